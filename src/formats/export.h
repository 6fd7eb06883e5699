// A 16-bit WAV handed on in another format libsndfile writes (FLAC first of
// all), chosen by the output's extension, with its tags.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvi::platform {
class Prompter;
}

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

// An existing output is replaced only when the user says so; true when
// path does not exist.
bool MayReplace(platform::Prompter& prompter, const std::string& path);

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

struct AlbumResult {
    size_t written = 0;
    bool cancelled = false;    // the user kept a file whose name a track would take
    bool inputFailed = false;  // a track's source, not its output, was the problem
    std::string error;         // the first failure, naming the file and the reason
    bool Ok() const { return !cancelled && error.empty(); }
};
// Makes the folder when its parent exists, then exports the tracks in order,
// asking before a name that is taken is replaced; stops at the first failure
// or refusal. written is told of each track once it is complete.
AlbumResult ExportTracks(const std::vector<TrackExport>& plan, const std::string& folder, platform::Prompter& prompter,
                         const std::function<void(const TrackExport&)>& written = nullptr);

}  // namespace korvi::formats
