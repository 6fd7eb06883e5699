/*
 * Exports a 16-bit PCM WAV through libsndfile in the format its output extension picks, and plans
 * and runs album exports of many such files. ExportWave reads the source with the program's wave
 * reader, turns its little-endian bytes into shorts one block at a time, and writes them with the
 * tags into out + ".part". That file is renamed over out only once it is closed successfully.
 * PlanTrackExports builds each track's numbered name and tags without touching the disk.
 * ExportTracks then makes the folder, asks before replacing an existing output and calls
 * ExportWave for each track in plan order, stopping at the first failure.
 */
#include "formats/export.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/sound_file.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "wavefile/wave_file.h"

namespace korvi::formats {

namespace fs = std::filesystem;

namespace {

struct TagKey {
    const char* name;
    int id;
};
// Lowercase tag names against libsndfile's string ids; TagId searches this table in order.
constexpr TagKey kTagKeys[] = {
    {"title", SF_STR_TITLE},     {"artist", SF_STR_ARTIST}, {"album", SF_STR_ALBUM},
    {"tracknumber", SF_STR_TRACKNUMBER}, {"comment", SF_STR_COMMENT}, {"date", SF_STR_DATE},
    {"genre", SF_STR_GENRE},     {"copyright", SF_STR_COPYRIGHT},
};

struct ExportFormat {
    const char* extension;
    int format;
};
// 16-bit PCM wherever the container holds it, so nothing is lost on the way.
constexpr ExportFormat kFormats[] = {
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, {"aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},   {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},   {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},   {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// Case-insensitive, with "track" taken as "tracknumber"; 0 for any other key, which IsTagKey and
// ExportWave read as no tag.
int TagId(const std::string& key) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "track") lower = "tracknumber";
    for (const auto& k : kTagKeys)
        if (lower == k.name) return k.id;
    return 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

const char* TagKeys() { return "title, artist, album, tracknumber (or track), comment, date, genre, copyright"; }
bool IsTagKey(const std::string& key) { return TagId(key) != 0; }
const char* ExportExtensions() { return "flac, wav, aiff, aif, w64, rf64, caf, au, ogg, oga, opus, mp3"; }

// extension() keeps the dot and may be mixed case: "Side.FLAC" gives ".flac", then "flac"; no
// extension gives an empty string that matches nothing, so 0.
int ExportFormatFor(const std::string& path) {
    std::string ext = Lower(fs::path(path).extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    for (const auto& f : kFormats)
        if (ext == f.extension) return f.format;
    return 0;
}

ExportResult ExportWave(const std::string& wav, const std::string& out, const std::vector<Tag>& tags) {
    ExportResult result;
    const int format = ExportFormatFor(out);
    // The format is checked before the source is opened, so an unknown extension fails without any
    // reading.
    if (!format) {
        result.error = "Cannot export to " + out + ": its extension names no format Korvi writes (" +
                       ExportExtensions() + ")";
        return result;
    }
    wavefile::WaveFile source;
    const int opened = wavefile::OpenWaveFile(wav, source, wavefile::WaveAccess::Read);
    if (opened != wavefile::kWaveOk) {
        result.inputFailed = true;
        result.error = "Cannot export " + wav + ": " + wavefile::WaveFileErrorText(opened);
        return result;
    }
    SF_INFO info{};
    info.channels = source.format.nChannels;
    info.samplerate = static_cast<int>(source.format.nSamplesPerSec);
    info.format = format;
    // libsndfile refuses combinations the chosen format cannot hold, such as a channel count or
    // rate it does not take.
    if (!sf_format_check(&info)) {
        result.error = "Cannot export to " + out + ": that format does not take " +
                       std::to_string(info.channels) + "-channel sound at " + std::to_string(info.samplerate) + " Hz";
        return result;
    }
    // Written under a name of its own, then renamed over out when complete.
    const std::string part = out + ".part";
    // An existing .part file is refused, not reused, because fail would delete it.
    if (platform::FileExists(part)) {
        result.error = "Cannot export to " + out + ": " + part + " is in the way";
        return result;
    }
    // Every failure after this point removes the partial file; the lambda returns result, so
    // callers write return fail(...).
    auto fail = [&](const std::string& reason) {
        platform::DeleteFile(part);
        result.error = "Cannot write " + out + ": " + reason;
        return result;
    };
    SoundFile file;
    if (!file.OpenWrite(part, info)) return fail(file.Error());
    for (const auto& [key, value] : tags) {
        const int id = TagId(key);
        // One unknown key stops the whole export, and nothing of out is touched.
        if (!id) return fail("no tag is called " + key + " (" + TagKeys() + ")");
        if (sf_set_string(file.Handle(), id, value.c_str()) != 0)
            return fail("the tag " + key + " cannot be written: " + file.Error());
    }
    // Two bytes per sample per channel, the 16-bit layout this reads: a stereo frame is 4 bytes.
    const int frameBytes = source.format.nChannels * 2;
    // The buffer is rounded down to whole frames: with 3 channels (6 bytes), 65536 % 6 = 4, so it
    // holds 65532 bytes.
    std::vector<uint8_t> bytes(64 * 1024 - (64 * 1024) % frameBytes);
    std::vector<short> samples(bytes.size() / 2);
    // A trailing partial frame in the data chunk is left out, so every read below is whole frames.
    uint64_t left = source.data.cksize - source.data.cksize % static_cast<uint32_t>(frameBytes);
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, bytes.size()));
        // A short read counts as a fault of the source; when errno was not set, EIO's text stands
        // in for the reason.
        if (source.io->Read(bytes.data(), want) != static_cast<int64_t>(want)) {
            result.inputFailed = true;
            return fail(std::string("reading ") + wav + " failed: " + std::strerror(errno ? errno : EIO));
        }
        for (size_t i = 0; i < want / 2; ++i)
            samples[i] = static_cast<short>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        const sf_count_t frames = static_cast<sf_count_t>(want / frameBytes);
        if (sf_writef_short(file.Handle(), samples.data(), frames) != frames) return fail(file.Error());
        left -= want;
    }
    (void)source.Close();
    // A failed close removes the part file, so out keeps whatever it held before.
    if (file.Close() != 0) return fail("the file could not be finished; the disk may be full");
    std::error_code ec;
    // rename replaces an existing out in one step.
    fs::rename(part, out, ec);
    if (ec) return fail(ec.message());
    result.ok = true;
    return result;
}

std::vector<TrackExport> PlanTrackExports(const std::vector<std::string>& files, const std::string& album,
                                          const std::string& folder, const std::string& extension,
                                          const std::vector<Tag>& common) {
    // An album in common replaces the given name, title and tracknumber are dropped because each
    // track sets its own, and unknown keys are dropped silently here.
    std::string albumName = album;
    std::vector<Tag> shared;
    for (const auto& [key, value] : common) {
        const int id = TagId(key);
        if (id == SF_STR_ALBUM)
            albumName = value;
        else if (id != SF_STR_TITLE && id != SF_STR_TRACKNUMBER && id != 0)
            shared.emplace_back(key, value);
    }
    // Two digits keep the names in order in any file list; more tracks need more.
    const int digits = files.size() > 99 ? static_cast<int>(std::to_string(files.size()).size()) : 2;
    std::string ext = extension;
    // Both "flac" and ".flac" are accepted.
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    std::vector<TrackExport> plan;
    for (size_t i = 0; i < files.size(); ++i) {
        TrackExport t;
        t.in = files[i];
        // The file name without folder or extension: "/in/Side A.wav" as the third file becomes
        // "03 Side A.flac" in folder.
        const std::string title = fs::path(files[i]).stem().string();
        std::string number = std::to_string(i + 1);
        const std::string padded = std::string(static_cast<size_t>(std::max(0, digits - static_cast<int>(number.size()))), '0') + number;
        t.out = (fs::path(folder) / (padded + " " + title + "." + ext)).string();
        t.tags.emplace_back("title", title);
        // An empty album name writes no album tag.
        if (!albumName.empty()) t.tags.emplace_back("album", albumName);
        t.tags.emplace_back("tracknumber", number);
        t.tags.insert(t.tags.end(), shared.begin(), shared.end());
        plan.push_back(std::move(t));
    }
    return plan;
}

bool MayReplace(platform::Prompter& prompter, const std::string& path) {
    std::error_code ec;
    // When existence cannot be checked, the path is taken as free and true is returned.
    if (!fs::exists(path, ec)) return true;
    return prompter.Ask("The destination file alreadys exists, do you want to overwrite " + path, "File exists",
                        platform::Buttons::YesNo, platform::Icon::Question) == platform::Answer::Yes;
}

AlbumResult ExportTracks(const std::vector<TrackExport>& plan, const std::string& folder, platform::Prompter& prompter,
                         const std::function<void(const TrackExport&)>& written) {
    AlbumResult result;
    // Made when its parent exists; a mistyped path is not built up.
    std::error_code ec;
    // create_directory makes only the last level, so a missing parent fails; after the attempt the
    // folder is checked again, and the reason is added only when ec holds one.
    if (!fs::is_directory(folder, ec) && (fs::create_directory(folder, ec), !fs::is_directory(folder, ec))) {
        result.error = "Cannot make the folder " + folder + (ec ? ": " + ec.message() : std::string());
        return result;
    }
    for (const auto& t : plan) {
        // True only when both names lead to the same existing file; otherwise the export goes
        // ahead.
        if (fs::equivalent(t.in, t.out, ec)) {
            result.error = t.in + " would be written over itself";
            return result;
        }
        // Refusing one name stops the album, and later tracks are not tried; written still counts
        // the tracks finished before.
        if (!MayReplace(prompter, t.out)) {
            result.cancelled = true;
            return result;
        }
        const ExportResult one = ExportWave(t.in, t.out, t.tags);
        if (!one.ok) {
            result.error = one.error;
            result.inputFailed = one.inputFailed;
            return result;
        }
        ++result.written;
        // The callback runs only for tracks whose file is complete and renamed into place.
        if (written) written(t);
    }
    return result;
}

}  // namespace korvi::formats
