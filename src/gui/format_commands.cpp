/*
 * Carries out a document window's file-format commands. Files that the wave reader refuses are
 * converted into working copies, the destination and play lists are exported with tags, markers go
 * to and from CUE sheets and saved cue points, and a file is resampled into a new document. Every
 * question to the user goes through Prompts(), and a cancelled prompt ends the command with
 * nothing changed. Working copies made by import or resampling are recorded in one shared
 * WorkingCopies, which ReleaseWorkingCopies later prunes against the paths that documents still
 * show.
 */
#include "gui/format_commands.h"

#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "commands/command_table.h"
#include "formats/cue_sheet.h"
#include "formats/export.h"
#include "formats/import.h"
#include "formats/wave_markers.h"
#include "formats/working_copies.h"
#include "gui/app.h"
#include "gui/doc_view.h"
#include "gui/wx_platform.h"
#include "platform/file_system.h"
#include "wavefile/wave_file.h"

namespace korvi::gui {

namespace fs = std::filesystem;

// Pairs of description and patterns separated by '|'. The upper-case spellings let names like
// TRACK.WAV match where pattern matching is case-sensitive.
const char* const kOpenSourceFilter =
    "Sound files (*.wav;*.flac;*.aif;*.aiff;*.w64;*.rf64;*.caf;*.au;*.ogg;*.oga;*.opus;*.mp3)|"
    "*.wav;*.WAV;*.flac;*.FLAC;*.aif;*.aiff;*.AIF;*.AIFF;*.w64;*.rf64;*.caf;*.au;*.ogg;*.oga;*.opus;*.mp3;*.MP3|"
    "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";

namespace {

// A function-local static: it is built on first use, and every window shares the one record of
// working copies.
formats::WorkingCopies& Copies() {
    static formats::WorkingCopies copies;
    return copies;
}

const char* const kExportFilter =
    "FLAC (*.flac)|*.flac|Wave File (*.wav)|*.wav|AIFF (*.aiff)|*.aiff|Wave 64 (*.w64)|*.w64|"
    "Ogg Vorbis (*.ogg)|*.ogg|Opus (*.opus)|*.opus|MP3 (*.mp3)|*.mp3|All files (*.*)|*.*||";

formats::ImportReport ImportBusy(const std::string& path, uint32_t rate) {
    // The busy cursor lasts until the import returns.
    wxBusyCursor busy;
    formats::ImportOptions options;
    options.rate = rate;
    // Keep the window painting while a long file converts.
    options.progress = [](double) {
        // Yield(true) only yields when it is not already yielding, so a nested call from this
        // callback does not re-enter it.
        if (wxTheApp) wxTheApp->Yield(true);
        return true;
    };
    return formats::ImportToWorkingCopy(path, options);
}

void ExportDestination(KorviView& view) {
    auto& doc = view.Doc().Model();
    const std::string dest = doc.GetDestPath();
    // With no destination file there is nothing to export, and no prompt is shown.
    if (dest.empty()) return;
    // Proposed beside the source, named after it, as FLAC.
    fs::path proposed = fs::path(doc.GetPathName()).replace_extension(".flac");
    auto out = Prompts().AskSavePath("Export Destination", kExportFilter, proposed.string());
    if (!out) return;
    // The format is chosen only by the extension of the name. A name with no known extension gets
    // a warning and nothing is written.
    if (!formats::ExportFormatFor(*out)) {
        Prompts().Message(std::string("Korvi cannot tell the format from the name ") + *out +
                              ". Please end it with one of: " + formats::ExportExtensions(),
                          "Export Destination", platform::Icon::Warning);
        return;
    }
    std::vector<formats::Tag> tags;
    // The tags are asked for in this order. Cancelling any prompt stops the whole export, while an
    // empty answer only leaves that tag out.
    const std::pair<const char*, const char*> fields[] = {
        {"title", "Title:"}, {"artist", "Artist:"}, {"album", "Album:"}, {"tracknumber", "Track number:"}};
    for (const auto& [key, prompt] : fields) {
        auto value = Prompts().AskText(prompt, "Export Destination", "");
        if (!value) return;
        if (!value->empty()) tags.emplace_back(key, *value);
    }
    if (!formats::MayReplace(Prompts(), *out)) return;
    wxBusyCursor busy;
    // The file exported is the destination path read before the prompts, not the proposed
    // source-based name.
    const formats::ExportResult result = formats::ExportWave(dest, *out, tags);
    if (!result.ok) Prompts().Message(result.error, "Export Destination", platform::Icon::Error);
}

}  // namespace

void ExportAlbum(const std::vector<std::string>& files, const std::string& listPath) {
    if (files.empty()) return;
    const char* const caption = "Export Play List";
    // The album's name is the list's; its tracks go into a folder of that name beside it.
    fs::path proposed = listPath.empty() ? fs::path(wxGetHomeDir().utf8_string()) / "Album.flac"
                                         : fs::path(listPath).replace_extension(".flac");
    auto named = Prompts().AskSavePath(caption, kExportFilter, proposed.string());
    if (!named) return;
    if (!formats::ExportFormatFor(*named)) {
        Prompts().Message(std::string("Korvi cannot tell the format from the name ") + *named +
                              ". Please end it with one of: " + formats::ExportExtensions(),
                          caption, platform::Icon::Warning);
        return;
    }
    auto artist = Prompts().AskText("Artist:", caption, "");
    if (!artist) return;
    const fs::path name(*named);
    const std::string album = name.stem().string();
    // For /m/Trip.flac the album is "Trip", the tracks go to /m/Trip, and every track takes the
    // ".flac" extension.
    const std::string folder = (name.parent_path() / album).string();
    std::vector<formats::Tag> common;
    if (!artist->empty()) common.emplace_back("artist", *artist);
    // The plan is built before anything is written, so plan.size() gives the total for the failure
    // message, e.g. "3 of 10 tracks".
    const auto plan = formats::PlanTrackExports(files, album, folder, name.extension().string(), common);
    formats::AlbumResult result;
    {
        wxBusyCursor busy;
        result = formats::ExportTracks(plan, folder, Prompts(), [](const formats::TrackExport&) {
            if (wxTheApp) wxTheApp->Yield(true);
        });
    }
    // A cancelled export ends with no message.
    if (result.cancelled) return;
    if (!result.Ok()) {
        Prompts().Message(result.error + "\n" + std::to_string(result.written) + " of " +
                              std::to_string(plan.size()) + " tracks were exported.",
                          caption, platform::Icon::Error);
        return;
    }
    Prompts().Message(std::to_string(result.written) + (result.written == 1 ? " track was" : " tracks were") +
                          " exported to " + folder,
                      caption, platform::Icon::Information);
}

namespace {

// Uses the active pane's markers. Block align is channels * 2, so for a 16-bit frame a stereo file
// takes 4 bytes per frame.
void WriteCueSheet(KorviView& view) {
    auto& pane = view.Model().ActivePane();
    const std::string wav = view.Model().ActiveFile();
    if (wav.empty() || !pane.HasFile()) return;
    std::vector<uint64_t> markers;
    for (const auto& m : pane.Markers()) markers.push_back(m.position);
    std::string sheet, why;
    // Only the file name goes into the sheet, so the sheet refers to a wave file beside it.
    if (!formats::MakeCueSheet(fs::path(wav).filename().string(), markers, pane.Channels() * 2, pane.Rate(), sheet,
                               why)) {
        Prompts().Message("Cannot write a CUE sheet for " + wav + ": " + why, "Write CUE Sheet",
                          platform::Icon::Warning);
        return;
    }
    const std::string cue = formats::CueSheetPathFor(wav);
    if (!formats::MayReplace(Prompts(), cue)) return;
    std::ofstream out(cue, std::ios::binary | std::ios::trunc);
    out << sheet;
    // The stream is flushed before it is tested so that a failed write shows up in the state
    // check.
    out.flush();
    if (!out) {
        Prompts().Message("Error writing to the file " + cue +
                              "\nThe disk may be full or the file permissions may be incorrect.",
                          "Write CUE Sheet", platform::Icon::Error);
        return;
    }
    int tracks = 0;
    // Counts each "  TRACK " entry in the generated sheet for the report. The search restarts one
    // past each hit.
    for (size_t at = sheet.find("  TRACK "); at != std::string::npos; at = sheet.find("  TRACK ", at + 1)) ++tracks;
    Prompts().Message("The CUE sheet " + cue + " lists " + std::to_string(tracks) +
                          (tracks == 1 ? " track." : " tracks."),
                      "Write CUE Sheet", platform::Icon::Information);
}

void ReadCueSheet(KorviView& view) {
    auto& pane = view.Model().ActivePane();
    const std::string wav = view.Model().ActiveFile();
    if (wav.empty() || !pane.HasFile()) return;
    auto path = Prompts().AskOpenPath("Read CUE Sheet", "CUE sheet (*.cue)|*.cue|All files (*.*)|*.*||",
                                      formats::CueSheetPathFor(wav));
    if (!path) return;
    std::ifstream in(*path, std::ios::binary);
    // Reads the whole file into text. A stream that is neither good nor at EOF means the read
    // failed.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint64_t> markers;
    std::string why;
    if (!in.good() && !in.eof()) why = "it cannot be read";
    if (!why.empty() || !formats::ReadCueSheet(text, pane.Channels() * 2, pane.Rate(), markers, why)) {
        Prompts().Message("Cannot read the CUE sheet " + *path + ": " + why, "Read CUE Sheet",
                          platform::Icon::Warning);
        return;
    }
    // The old markers are only cleared once the sheet has parsed, so a bad sheet leaves them as
    // they were.
    pane.ClearMarkers();
    for (uint64_t m : markers)
        if (m <= pane.DataLength()) (void)pane.AddMarker(static_cast<uint32_t>(m));
}

void Resample(KorviView& view) {
    auto& pane = view.Model().ActivePane();
    const std::string wav = view.Model().ActiveFile();
    if (wav.empty() || !pane.HasFile()) return;
    // The proposed rate is 48000 when the pane is at 44100, and 44100 for any other rate.
    auto text = Prompts().AskText("New sample rate (Hz):", "Resample", pane.Rate() == 44100 ? "48000" : "44100");
    if (!text) return;
    char* end = nullptr;
    const long rate = std::strtol(text->c_str(), &end, 10);
    // Rejects empty text, trailing characters and rates out of range: "48k" fails on 'k', and
    // "500" fails the range check.
    if (end == text->c_str() || *end || rate < 1000 || rate > 768000) {
        Prompts().Message("The sample rate must be a whole number of Hz from 1000 to 768000.", "Resample",
                          platform::Icon::Warning);
        return;
    }
    const formats::ImportReport report = ImportBusy(wav, static_cast<uint32_t>(rate));
    if (report.status != formats::kImportOk) {
        Prompts().Message(report.error, "Resample", platform::Icon::Error);
        return;
    }
    Prompts().Message(report.Summary(), "Resample", platform::Icon::Information);
    // The resampled copy is recorded as a working copy and opens as a new document.
    Copies().Add(report.copy);
    App().OpenDocument(report.copy);
}

// The pane's markers, taken before a save reloads the pane.
std::vector<formats::WaveMarker> PaneMarkers(const view::CWavePane& pane) {
    std::vector<formats::WaveMarker> markers;
    for (const auto& m : pane.Markers()) markers.push_back({m.position, m.label});
    return markers;
}

// Markers into a saved file; a file without markers is left alone unless it
// has old ones to drop.
void StoreMarkers(const std::vector<formats::WaveMarker>& markers, int channels, const std::string& path) {
    // A file with no path or no channels is not touched.
    if (path.empty() || channels <= 0) return;
    const int blockAlign = channels * 2;
    std::string why;
    std::vector<formats::WaveMarker> old;
    // With no markers, the file is only rewritten if it already holds markers to drop. A failed
    // read also leaves it alone.
    if (markers.empty() && (!formats::ReadWaveMarkers(path, blockAlign, old, why) || old.empty())) return;
    if (!formats::WriteWaveMarkers(path, markers, blockAlign, why))
        Prompts().Message("The markers could not be saved in " + path + ": " + why, "Markers",
                          platform::Icon::Warning);
}

}  // namespace

// Only the source pane is filled. If the file's markers cannot be read, the pane is left as it is
// with no message.
void LoadFileMarkers(KorviView& view) {
    auto& pane = view.Model().m_source;
    std::vector<formats::WaveMarker> markers;
    std::string why;
    if (!pane.HasFile() || !formats::ReadWaveMarkers(pane.Path(), pane.Channels() * 2, markers, why)) return;
    for (const auto& m : markers)
        if (m.position <= pane.DataLength()) (void)pane.AddMarker(static_cast<uint32_t>(m.position));
}

void SaveDestinationAsWithMarkers(KorviView& view) {
    auto& doc = view.Doc().Model();
    const std::string before = doc.GetDestPath();
    const bool wasTemp = doc.m_bDestIsTemp != 0;
    // The markers and channel count are taken before saving, because the save reloads the pane.
    const auto markers = PaneMarkers(view.Model().m_dest);
    const int channels = view.Model().m_dest.Channels();
    doc.OnSaveDestinationAs();
    const std::string& after = doc.GetDestPath();
    // Markers are only stored when the file now has a different path, or a temporary destination
    // became a lasting one.
    if (!after.empty() && (after != before || (wasTemp && !doc.m_bDestIsTemp))) StoreMarkers(markers, channels, after);
}

void SaveSourceAsWithMarkers(KorviView& view) {
    auto& doc = view.Doc().Model();
    const std::string before = doc.GetPathName();
    const auto markers = PaneMarkers(view.Model().m_source);
    const int channels = view.Model().m_source.Channels();
    doc.OnSaveSourceAs();
    // Markers are only written when Save As actually moved the source to a new path.
    if (doc.GetPathName() != before) StoreMarkers(markers, channels, doc.GetPathName());
}

std::optional<std::string> SourceToOpen(const std::string& path) {
    int code;
    {
        // The probe is closed at the end of this scope, so the file is not held open while it is
        // imported or opened.
        wavefile::WaveFile probe;
        code = wavefile::OpenWaveFile(path, probe, wavefile::WaveAccess::Read);
    }
    // Only these two refusals lead to an import. Success and any other error return the path
    // unchanged, and opening then reports the error.
    if (code != wavefile::kWaveUnsupportedFormat && code != wavefile::kWaveBadResolution) return path;
    if (!formats::CanImport(path)) return path;
    // A rate of 0 is passed here, while Resample passes the rate the user asked for.
    const formats::ImportReport report = ImportBusy(path, 0);
    if (report.status != formats::kImportOk) {
        Prompts().Message(report.error, "Import", platform::Icon::Error);
        return std::nullopt;
    }
    Prompts().Message(report.Summary(), "Import", platform::Icon::Information);
    Copies().Add(report.copy);
    return report.copy;
}

// Collects the source and destination paths of every other KorviDocument. Leaving out closing lets
// its copies be released.
void ReleaseWorkingCopies(const wxDocument* closing) {
    std::vector<std::string> open;
    if (App().Docs())
        for (wxDocument* d : App().Docs()->GetDocumentsVector()) {
            auto* doc = dynamic_cast<KorviDocument*>(d);
            if (!doc || doc == closing) continue;
            open.push_back(doc->Model().GetPathName());
            open.push_back(doc->Model().GetDestPath());
        }
    (void)Copies().Release(open, Prompts());
}

// True for the four commands handled here, so the caller can try other handlers on false.
bool RunFormatCommand(KorviView& view, int id) {
    switch (id) {
    case commands::kCmdExportDestination: ExportDestination(view); return true;
    case commands::kCmdWriteCueSheet: WriteCueSheet(view); return true;
    case commands::kCmdResample: Resample(view); return true;
    case commands::kCmdReadCueSheet: ReadCueSheet(view); return true;
    default: return false;
    }
}

}  // namespace korvi::gui
