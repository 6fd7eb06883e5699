// A 16-bit WAV handed on in another format libsndfile writes (FLAC first of
// all), chosen by the output's extension, with its tags.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace korvi::formats {

// key (title, artist, album, tracknumber, comment, date, genre, copyright) and value.
using Tag = std::pair<std::string, std::string>;

// The tag keys export takes, as one line for usage texts.
const char* TagKeys();
bool IsTagKey(const std::string& key);

// The extensions export knows ("flac", "wav", ...), as one line.
const char* ExportExtensions();
// libsndfile's format for the output path's extension; 0 when unknown.
int ExportFormatFor(const std::string& path);

struct ExportResult {
    bool ok = false;
    bool inputFailed = false;  // the source, not the output, was the problem
    std::string error;         // names the file and the reason
};

// Writes wav's samples to out in the format its extension names. out is
// replaced only when the new file is complete.
ExportResult ExportWave(const std::string& wav, const std::string& out, const std::vector<Tag>& tags);

}  // namespace korvi::formats
