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

// An album handed on: each file of a play list (or each piece of a chopped
// side, in file order) exported with its track number, its title (the file's
// name) and the album's name, into one folder, as "NN Title.ext".
struct TrackExport {
    std::string in;
    std::string out;
    std::vector<Tag> tags;
};
// common tags (artist, date, ...) go to every track; an album among them
// replaces the one given; a title or track number among them is left out,
// since each track has its own.
std::vector<TrackExport> PlanTrackExports(const std::vector<std::string>& files, const std::string& album,
                                          const std::string& folder, const std::string& extension,
                                          const std::vector<Tag>& common);

}  // namespace korvi::formats
