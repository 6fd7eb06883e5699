// One waveform pane without the toolkit: its file, summary, selection, view
// range, zoom history, markers and the mapping between byte positions and
// pixel columns of its frame. The desktop view draws from this and forwards
// mouse and scroll input to it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/document_change.h"
#include "wavefile/summary.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::view {

struct Rect {
    int left = 0, top = 0, right = 600, bottom = 200;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct Marker {
    uint32_t position = 0;
    std::string label;
};

struct ZoomState {
    uint32_t viewStart = 0, viewEnd = 1;
    int verticalZoom = 1, verticalOffset = 0;
};

// What a left click in the frame grabs.
struct DragTarget {
    enum Kind { None, Marker, SelStart, SelEnd, ZoomBox, Band } kind = None;
    int marker = -1;
};

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, Thumb };
enum class VScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb };

class CWavePane {
public:
    static constexpr int kMaxMarkers = 100;
    static constexpr int kZoomHistory = 5;
    static constexpr int kSummaryValuesPerChannel = 2048;

    // Back to the values of a pane without a file.
    void Reset();

    // Loads a file: info text, summary buffer, whole file selected and
    // summarised. False (reported) when the file cannot be read.
    [[nodiscard]] bool Load(platform::Prompter& prompter, const std::string& path, bool show);
    bool HasFile() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The file got a new name; nothing is read.
    void Rename(const std::string& path);

    // Recomputes the summary for [viewStart, viewEnd) (end 0 = end of data), or
    // reuses the whole-file summary when the view is the whole file. Views
    // inside the bytes the whole-file summary read are computed from those,
    // without reading. force: the file has changed; everything is read again.
    void Refresh(platform::Prompter& prompter, uint32_t viewStart, uint32_t viewEnd, bool force);
    // Refresh from the current view.
    void Refresh(platform::Prompter& prompter) { Refresh(prompter, viewStart_, viewEnd_, true); }

    // Long summaries pump the window's events and stop when told (see
    // wavefile::SummaryPump); nullptr: read without pumping. The pump must
    // outlive the pane or be taken away first.
    void SetSummaryPump(const wavefile::SummaryPump* pump) { pump_ = pump; }
    // The last summary was cancelled: it is incomplete and never reused as
    // the whole-file summary; the next Refresh reads it again.
    bool SummaryCancelled() const { return summaryCancelled_; }
    // Summaries read from the file so far (reused ones are not counted).
    unsigned long SummaryReads() const { return summaryReads_; }

    // Peak file of [a, b) (both 0: whole file): 0 built, 1 already built, -1 or an open code on failure.
    [[nodiscard]] int BuildPeakFile(uint32_t a, uint32_t b);
    int PeakLevel() const { return peakLevel_; }
    bool PeakFileBuilt() const { return peakBuilt_; }
    const std::string& PeakFilePath() const { return peakPath_; }
    void DeletePeakFile();

    // --- state
    uint32_t DataLength() const { return dataLength_; }
    int Channels() const { return channels_; }
    uint32_t Rate() const { return rate_; }
    const std::string& InfoText() const { return info_; }
    const std::vector<int16_t>& Summary() const { return summary_; }
    bool WholeSummaryValid() const { return wholeValid_; }
    // Values the drawing uses: min(capacity, view bytes / 2).
    size_t DrawCount() const;
    // Joined line when the frame has at least view bytes / (channels x 64) pixels, else strokes.
    bool DrawsJoinedLine() const;

    uint32_t SelStart() const { return selStart_; }
    uint32_t SelEnd() const { return selEnd_; }
    void SetSelStart(uint32_t p);
    void SetSelEnd(uint32_t p);
    void SetSelection(uint32_t start, uint32_t end);
    uint32_t ViewStart() const { return viewStart_; }
    uint32_t ViewEnd() const { return viewEnd_; }
    // Sets the view range without reading (the next Refresh uses it).
    void SetView(uint32_t start, uint32_t end) {
        viewStart_ = start;
        viewEnd_ = end;
    }
    int VerticalZoom() const { return verticalZoom_; }
    int VerticalOffset() const { return verticalOffset_; }
    uint32_t RightClickPosition() const { return rightClick_; }
    void SetRightClickPosition(uint32_t p) { rightClick_ = std::min(p, dataLength_); }
    const std::vector<ZoomState>& ZoomHistory() const { return zoomHistory_; }

    // --- geometry
    void SetFrame(const Rect& frame) { frame_ = frame; }
    const Rect& Frame() const { return frame_; }
    int PixelOf(uint32_t position) const;
    uint32_t PositionOf(int x) const;
    // Pixel span of the selection, at least 2 pixels wide.
    std::pair<int, int> SelectionPixels() const;
    // Scroll thumb for the view start, 0..10000.
    int ScrollThumb() const;

    // --- zoom and scrolling
    // Zooms into the selection, or into a box drawn with Shift held (pixels).
    void ZoomIn(platform::Prompter& prompter, const std::optional<Rect>& box = std::nullopt);
    void ZoomOut(platform::Prompter& prompter);
    void Rewind(platform::Prompter& prompter);
    void FastForward(platform::Prompter& prompter);
    void Scroll(platform::Prompter& prompter, ScrollCode code, int thumb = 0);
    void ScrollOffset(VScrollCode code, int thumb = 0);
    void ScrollZoom(VScrollCode code, int thumb = 0);

    // --- markers
    const std::vector<Marker>& Markers() const { return markers_; }
    // False when 100 markers exist already.
    bool AddMarker(uint32_t position);
    void ClearMarkers();
    // Removes every marker drawn less than 5 pixels from position; returns how many.
    int DeleteMarkersNear(uint32_t position);
    void MoveMarker(int index, uint32_t position);
    // [largest marker below p (0), smallest marker at or above p (data length)], clamped.
    std::pair<uint32_t, uint32_t> MarkedArea(uint32_t p) const;
    void QuantizeMarkers(uint32_t block);
    uint32_t BeginMarker() const { return beginMarker_; }
    uint32_t EndMarker() const { return endMarker_; }
    void SetMarkersToSelection();

    // Heard after the selection or the markers changed (kSelection, kMarkers;
    // start/end: the selection afterwards). The pane does not know which file
    // of the document it shows: file is always Both here.
    [[nodiscard]] platform::Subscription Subscribe(document::DocumentSignal::Slot listener) {
        return changes_.Subscribe(std::move(listener));
    }

    // --- mouse
    // What a left click at x grabs (marker first, then the selection edges).
    DragTarget HitTest(int x, bool shift) const;
    // Ends a drag of the selection start, end or a marker at x.
    void FinishDrag(const DragTarget& target, int x);
    // A finished rubber band from x1 to x2.
    void SelectBand(int x1, int x2);
    // Double click: the marked area around x, or the whole view without markers.
    void SelectAround(int x);

private:
    // Notes the selection and markers on entry and tells the listeners on
    // exit what differs; nested calls tell once, from the outermost.
    class ChangeWatch;
    struct Marks {
        uint32_t selStart, selEnd, beginMarker, endMarker;
        std::vector<Marker> markers;
    };
    Marks TakeMarks() const { return {selStart_, selEnd_, beginMarker_, endMarker_, markers_}; }
    void TellChanges(const Marks& before);

    void SortMarkers();
    void ComputeSummary(platform::Prompter& prompter, uint32_t s, uint32_t e);

    std::string path_;
    std::string peakPath_;
    uint32_t dataLength_ = 1;
    int channels_ = 1;
    uint32_t rate_ = 1;
    uint32_t selStart_ = 0, selEnd_ = 1;
    uint32_t viewStart_ = 0, viewEnd_ = 1;
    int verticalZoom_ = 1;
    int verticalOffset_ = 0;
    std::vector<ZoomState> zoomHistory_;
    std::vector<Marker> markers_;
    uint32_t beginMarker_ = 0, endMarker_ = 0;
    uint32_t rightClick_ = 0;
    Rect frame_;
    bool show_ = true;
    std::string info_;
    std::vector<int16_t> summary_;
    std::vector<int16_t> whole_;
    bool wholeValid_ = false;
    wavefile::SummaryHead head_;  // what the whole-file summary read
    bool peakBuilt_ = false;
    int peakLevel_ = 0;
    int watchDepth_ = 0;
    const wavefile::SummaryPump* pump_ = nullptr;
    unsigned long summaryReads_ = 0;
    bool summaryCancelled_ = false;
    document::DocumentSignal changes_;  // survives Reset: a signal copies as empty and assigns as nothing
};

// "Mono, 44.1kHz" / "Stereo, 44.1kHz".
std::string PaneInfoText(int channels, uint32_t rate);
// "%H:%M:%S" of the whole seconds and ".%03d" of the thousandths.
std::string PaneTimeText(uint32_t bytes, int channels, uint32_t rate);

}  // namespace korvi::view
