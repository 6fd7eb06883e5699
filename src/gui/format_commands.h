// The window's side of other file formats: files the RIFF layer refuses are
// opened as working copies, the destination is exported with tags, markers
// become a CUE sheet, and a file is resampled into a new source.
#pragma once
#include <optional>
#include <string>
#include <vector>

class wxDocument;

namespace korvi::gui {

class KorviView;

// The Open Source dialog's filter: every format that opens, then WAV alone.
extern const char* const kOpenSourceFilter;

// The path to open for path: itself when the RIFF layer takes it (or fails
// for a reason of its own, which opening then reports), else a 16-bit working
// copy after telling the user what was converted. Nothing when the import
// failed (the message has been shown).
std::optional<std::string> SourceToOpen(const std::string& path);

// Markers travel inside the saved file as cue points: read when a source
// opens, written when a file is saved under a name.
void LoadFileMarkers(KorviView& view);
void SaveDestinationAsWithMarkers(KorviView& view);
void SaveSourceAsWithMarkers(KorviView& view);

// Working copies that no window other than closing (which may be nullptr)
// shows any more are removed; changed ones only when the user agrees.
void ReleaseWorkingCopies(const wxDocument* closing);

// The files of a play list as an album: the user names it (and so its folder
// and format) and its artist; each file becomes a numbered, tagged track.
void ExportAlbum(const std::vector<std::string>& files, const std::string& listPath);

// Export Destination, Write CUE Sheet and Resample; false for other commands.
bool RunFormatCommand(KorviView& view, int id);

}  // namespace korvi::gui
