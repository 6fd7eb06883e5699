/*
 * Holds a waveform pane's state: its file, the summary values for the current view, the selection,
 * markers and zoom history, and the mapping between data positions and pixels. Load reads the
 * format and resets per-file state. Refresh then either reuses the cached whole-file summary or
 * calls ComputeSummary, which tries the head cache first and the file second. Each mutator that
 * can move the selection or markers opens a ChangeWatch. Only the outermost watch snapshots the
 * marks, and on exit it emits a single notice, so nested setters report once.
 */
#include "view/wave_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/prompter.h"
#include "wavefile/peak_file.h"
#include "wavefile/summary.h"
#include "wavefile/wave_file.h"

namespace korvi::view {

std::string PaneInfoText(int channels, uint32_t rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%4.1fkHz", channels == 2 ? "Stereo, " : "Mono, ", rate / 1000.0);
    return text;
}

// Positions are bytes of 16-bit samples, so 176400 bytes of stereo at 44100 Hz is one second,
// shown as "00:00:01.000"; hours wrap at 24.
std::string PaneTimeText(uint32_t bytes, int channels, uint32_t rate) {
    const double perSecond = static_cast<double>(rate) * channels * 2.0;
    const double seconds = perSecond > 0 ? bytes / perSecond : 0.0;
    const long whole = static_cast<long>(seconds);
    const int thousandths = static_cast<int>((seconds - static_cast<double>(whole)) * 1000.0);
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03d", (whole / 3600) % 24, (whole / 60) % 60, whole % 60,
                  thousandths);
    return text;
}

class CWavePane::ChangeWatch {
public:
    // watchDepth_ counts open watches, and only the watch that raised it from 0 takes the
    // snapshot.
    explicit ChangeWatch(CWavePane& pane) : pane_(pane), outermost_(pane.watchDepth_++ == 0) {
        if (outermost_) before_ = pane.TakeMarks();
    }
    ~ChangeWatch() {
        // The depth is lowered before the comparison, so any watch opened while the notice is sent
        // counts as outermost again.
        --pane_.watchDepth_;
        if (outermost_) pane_.TellChanges(before_);
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

private:
    CWavePane& pane_;
    bool outermost_;
    Marks before_;
};

void CWavePane::TellChanges(const Marks& before) {
    unsigned what = 0;
    // A marker change is any difference in the begin or end marker, the count, or any position or
    // label. Both flags travel in one notice, with the selection ordered low to high.
    if (before.selStart != selStart_ || before.selEnd != selEnd_) what |= document::DocumentChange::kSelection;
    if (before.beginMarker != beginMarker_ || before.endMarker != endMarker_ ||
        before.markers.size() != markers_.size())
        what |= document::DocumentChange::kMarkers;
    else
        for (size_t i = 0; i < markers_.size(); ++i)
            if (before.markers[i].position != markers_[i].position || before.markers[i].label != markers_[i].label) {
                what |= document::DocumentChange::kMarkers;
                break;
            }
    if (what)
        changes_.Emit({what, document::DocumentChange::File::Both, std::min(selStart_, selEnd_),
                       std::max(selStart_, selEnd_)});
}

void CWavePane::SetSelStart(uint32_t p) {
    ChangeWatch watch(*this);
    // A position beyond the data is held to its length; start may still exceed end.
    selStart_ = std::min(p, dataLength_);
}
void CWavePane::SetSelEnd(uint32_t p) {
    ChangeWatch watch(*this);
    selEnd_ = std::min(p, dataLength_);
}
void CWavePane::SetSelection(uint32_t start, uint32_t end) {
    ChangeWatch watch(*this);
    // The nested setters open inner watches, so the pair produces a single notice.
    SetSelStart(start);
    SetSelEnd(end);
}

void CWavePane::Reset() {
    // The watch depth must survive the reassignment so the watch opened here still balances it on
    // exit; the frame and pump are kept as well.
    ChangeWatch watch(*this);
    const Rect frame = frame_;
    const int depth = watchDepth_;
    const wavefile::SummaryPump* pump = pump_;
    *this = CWavePane();
    frame_ = frame;
    watchDepth_ = depth;
    pump_ = pump;
}

bool CWavePane::Load(platform::Prompter& prompter, const std::string& path, bool show) {
    ChangeWatch watch(*this);
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    // A file whose format cannot be read leaves the pane unchanged.
    if (wavefile::GetWaveInfo(&prompter, path, bytes, channels, rate) != 0) return false;
    // Markers belong to a file: a reload of the same file keeps them.
    if (path != path_) {
        markers_.clear();
        beginMarker_ = endMarker_ = 0;
        zoomHistory_.clear();
    }
    path_ = path;
    peakPath_ = wavefile::PeakFilePath(path);
    peakBuilt_ = false;
    peakLevel_ = 0;
    show_ = show;
    dataLength_ = bytes;
    channels_ = channels;
    rate_ = rate;
    info_ = PaneInfoText(channels, rate);
    // One value per channel times kSummaryValuesPerChannel, plus one spare element; the capacity
    // used elsewhere is size - 1.
    summary_.assign(static_cast<size_t>(kSummaryValuesPerChannel * channels + 1), 0);
    whole_.clear();
    wholeValid_ = false;
    selStart_ = 0;
    selEnd_ = dataLength_;
    rightClick_ = 0;
    // Refresh signals a read error only through info_, which is why the result is tested against
    // that text.
    Refresh(prompter, 0, dataLength_, true);
    return info_ != "Error reading file";
}

void CWavePane::Rename(const std::string& path) {
    // Only the names change, so the peak file must be built again; the summary and markers stay as
    // they are.
    path_ = path;
    peakPath_ = wavefile::PeakFilePath(path);
    peakBuilt_ = false;
}

void CWavePane::ComputeSummary(platform::Prompter& prompter, uint32_t s, uint32_t e) {
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    uint32_t vs = s, ve = e;
    const int capacity = static_cast<int>(summary_.size()) - 1;
    summaryCancelled_ = false;
    // A whole-file read cached in head_ can serve a zoom without touching the file; the view takes
    // vs and ve as they stand after the call.
    if (wavefile::SummarizeHead(head_, summary_.data(), capacity, vs, ve)) {
        viewStart_ = vs;
        viewEnd_ = ve;
        if (vs == 0 && ve == dataLength_) {
            whole_ = summary_;
            wholeValid_ = true;
        }
        return;
    }
    // Counts the summaries that had to read the file.
    ++summaryReads_;
    // A view of the whole file keeps what it read for the zooms that follow.
    const bool whole = s == 0 && (e == 0 || e >= dataLength_);
    int rc = wavefile::GetWaveInfo(&prompter, path_, bytes, channels, rate, summary_.data(), capacity, vs, ve, pump_,
                                   whole ? &head_ : nullptr);
    if (rc == wavefile::kSummaryCancelled) {
        // The file is fine; only the picture is incomplete. The view keeps the
        // range it asked for.
        summaryCancelled_ = true;
        wholeValid_ = false;
        viewStart_ = vs;
        viewEnd_ = ve;
        return;
    }
    // Any other failure marks the pane broken: the info text changes, and the selection and view
    // shrink to 0 .. 1 so drawing still has a non-empty range.
    if (rc != 0) {
        head_ = {};
        info_ = "Error reading file";
        selStart_ = viewStart_ = 0;
        selEnd_ = viewEnd_ = 1;
        return;
    }
    // The file may have changed length since it was loaded.
    if (channels != channels_) {
        // A changed channel count means the summary has the wrong size. It is rebuilt for the new
        // count with the cache cleared, and the read is repeated.
        head_ = {};
        channels_ = channels;
        summary_.assign(static_cast<size_t>(kSummaryValuesPerChannel * channels + 1), 0);
        wholeValid_ = false;
        ComputeSummary(prompter, s, e);
        return;
    }
    // Length and rate are taken from this read, and the selection is held within the new length.
    dataLength_ = bytes;
    rate_ = rate;
    selStart_ = std::min(selStart_, dataLength_);
    selEnd_ = std::min(selEnd_, dataLength_);
    viewStart_ = vs;
    viewEnd_ = ve;
    if (vs == 0 && ve == dataLength_) {
        whole_ = summary_;
        wholeValid_ = true;
    } else if (e == 0 || e >= dataLength_) {
        wholeValid_ = false;
    }
}

void CWavePane::Refresh(platform::Prompter& prompter, uint32_t s, uint32_t e, bool force) {
    if (path_.empty()) return;
    ChangeWatch watch(*this);  // a file that shrank or broke moves the selection
    if (force) {
        // The file has changed: nothing read before may be shown again.
        wholeValid_ = false;
        head_ = {};
    }
    viewStart_ = s;
    viewEnd_ = e;
    // A hidden pane reads nothing and shows a flat line; an end of 0 stands for the whole data.
    if (!show_) {
        std::fill(summary_.begin(), summary_.end(), int16_t{0});
        if (viewEnd_ == 0) viewEnd_ = dataLength_;
        return;
    }
    // Only an unforced whole-file view with a valid cache reuses whole_; every other range is
    // summarised afresh.
    if (s != 0 || e != dataLength_ || !wholeValid_ || force) {
        ComputeSummary(prompter, s, e);
    } else {
        summary_ = whole_;
        viewStart_ = 0;
        viewEnd_ = dataLength_;
    }
}

int CWavePane::BuildPeakFile(uint32_t a, uint32_t b) {
    // Returns 1 when already built, 0 after building, or the builder's nonzero code, which leaves
    // peakBuilt_ false.
    if (peakBuilt_) return 1;
    int level = 0;
    int rc = wavefile::BuildPeakFile(path_, peakPath_, a, b, level);
    if (rc != 0) return rc;
    peakBuilt_ = true;
    peakLevel_ = level;
    return 0;
}

void CWavePane::DeletePeakFile() {
    if (!peakPath_.empty()) platform::DeleteFile(peakPath_);
    peakBuilt_ = false;
}

size_t CWavePane::DrawCount() const {
    // The view holds (viewEnd - viewStart) / 2 sample values, because positions are bytes of
    // 16-bit samples.
    const size_t capacity = summary_.empty() ? 0 : summary_.size() - 1;
    const size_t half = viewEnd_ > viewStart_ ? (viewEnd_ - viewStart_) / 2 : 0;
    if (half < capacity || viewEnd_ < dataLength_ || capacity == 0) return std::min(capacity, half);
    // A view to the data's end has windows rounded up: fewer values, the last one partial.
    const size_t window = (half + capacity - 1) / capacity;
    return (half + window - 1) / window;
}

bool CWavePane::DrawsJoinedLine() const {
    const uint64_t span = viewEnd_ > viewStart_ ? viewEnd_ - viewStart_ : 0;
    // A joined line is drawn once the frame has a pixel for every 64 bytes per channel in view; a
    // 500-pixel frame joins a 32000-byte mono view.
    return static_cast<uint64_t>(std::max(frame_.Width(), 0)) >= span / (static_cast<uint64_t>(channels_) * 64);
}

// --- geometry --------------------------------------------------------------

int CWavePane::PixelOf(uint32_t p) const {
    // Positions outside the view pin to the frame's edges, and an empty view maps every position
    // to the left edge.
    if (p > viewEnd_) return frame_.right;
    if (p < viewStart_ || viewEnd_ == viewStart_) return frame_.left;
    // Rounds to the nearest pixel: position 500 of a 0 .. 1000 view over a 300-pixel frame at left
    // 10 lands at x = 160.
    const double v = static_cast<double>(p - viewStart_) * frame_.Width() / static_cast<double>(viewEnd_ - viewStart_);
    return frame_.left + static_cast<int>(std::floor(v + 0.5));
}

uint32_t CWavePane::PositionOf(int x) const {
    if (x < frame_.left) return viewStart_;
    if (x > frame_.right) return viewEnd_;
    if (frame_.right == frame_.left || viewEnd_ < viewStart_) return viewStart_;
    const double f = static_cast<double>(x - frame_.left) / frame_.Width() * static_cast<double>(viewEnd_ - viewStart_);
    return viewStart_ + static_cast<uint32_t>(f);
}

std::pair<int, int> CWavePane::SelectionPixels() const {
    int a = PixelOf(selStart_), b = PixelOf(selEnd_);
    // A selection narrower than two pixels is widened to two so it stays visible.
    if (b - a < 2) b = a + 2;
    return {a, b};
}

int CWavePane::ScrollThumb() const {
    if (dataLength_ == 0) return 0;
    // The thumb runs 0 .. 10000 over the data length, the same scale the Thumb case of Scroll maps
    // back.
    return static_cast<int>(static_cast<double>(viewStart_) / dataLength_ * 10000.0);
}

// --- zoom and scrolling ------------------------------------------------------

void CWavePane::ZoomIn(platform::Prompter& prompter, const std::optional<Rect>& box) {
    ZoomState state{viewStart_, viewEnd_, verticalZoom_, verticalOffset_};
    // The history holds at most kZoomHistory states; when it is full, the newest entry is
    // replaced.
    if (static_cast<int>(zoomHistory_.size()) >= kZoomHistory)
        zoomHistory_.back() = state;
    else
        zoomHistory_.push_back(state);
    if (box) {
        const int l = std::min(box->left, box->right), r = std::max(box->left, box->right);
        const int t = std::min(box->top, box->bottom), b = std::max(box->top, box->bottom);
        // A box selects the positions under its x range and scales the zoom so the box's height
        // fills the frame: a box a quarter of the frame high quadruples it. The offset then moves
        // by the distance from the frame's centre to the box's centre.
        SetSelection(PositionOf(l), PositionOf(r));
        if (b - t != 0) verticalZoom_ = frame_.Height() * verticalZoom_ / (b - t);
        verticalOffset_ += (b - t) / 2 + t - frame_.Height() / 2 - frame_.top;
    }
    rightClick_ = 0;
    // The view then shows the selection, whether or not a box set it.
    Refresh(prompter, selStart_, selEnd_, false);
}

void CWavePane::ZoomOut(platform::Prompter& prompter) {
    // With no history, zooming out shows the whole file at unit zoom and no offset.
    if (zoomHistory_.empty()) {
        viewStart_ = 0;
        viewEnd_ = dataLength_;
        verticalZoom_ = 1;
        verticalOffset_ = 0;
    } else {
        ZoomState s = zoomHistory_.back();
        zoomHistory_.pop_back();
        viewStart_ = s.viewStart;
        viewEnd_ = s.viewEnd;
        verticalZoom_ = s.verticalZoom;
        verticalOffset_ = s.verticalOffset;
    }
    rightClick_ = 0;
    Refresh(prompter, viewStart_, viewEnd_, false);
}

void CWavePane::Rewind(platform::Prompter& prompter) {
    const uint32_t width = viewEnd_ - viewStart_;
    // Keeps the view's width, held to the data length, and starts it at 0.
    Refresh(prompter, 0, std::min(width, dataLength_), false);
}

void CWavePane::FastForward(platform::Prompter& prompter) {
    const uint32_t width = std::min(viewEnd_ - viewStart_, dataLength_);
    Refresh(prompter, dataLength_ - width, dataLength_, false);
}

void CWavePane::Scroll(platform::Prompter& prompter, ScrollCode code, int thumb) {
    const uint32_t width = std::min(viewEnd_ - viewStart_, dataLength_);
    // last is the largest start that still shows a full-width view.
    const int64_t last = static_cast<int64_t>(dataLength_) - width;
    int64_t start = viewStart_;
    switch (code) {
    case ScrollCode::LineLeft: start -= width / 10; break;
    case ScrollCode::LineRight: start += width / 10; break;
    case ScrollCode::PageLeft: start -= width; break;
    case ScrollCode::PageRight: start += width; break;
    case ScrollCode::Thumb: {
        // The thumb is mapped to a byte position, and the end is cut at the data's end, so the
        // view can come out narrower than before.
        start = static_cast<int64_t>(static_cast<uint64_t>(std::clamp(thumb, 0, 10000)) * dataLength_ / 10000);
        const uint32_t end = static_cast<uint32_t>(std::min<int64_t>(start + width, dataLength_));
        Refresh(prompter, static_cast<uint32_t>(start), end, false);
        return;
    }
    }
    start = std::clamp<int64_t>(start, 0, last);
    Refresh(prompter, static_cast<uint32_t>(start), static_cast<uint32_t>(start + width), false);
}

void CWavePane::ScrollOffset(VScrollCode code, int thumb) {
    switch (code) {
    case VScrollCode::LineUp:
    // Each step moves the offset by 1000 units, and the result is held to -32000 .. 32000.
    case VScrollCode::PageUp: verticalOffset_ -= 1000; break;
    case VScrollCode::LineDown:
    case VScrollCode::PageDown: verticalOffset_ += 1000; break;
    case VScrollCode::Thumb: verticalOffset_ = thumb; break;
    }
    verticalOffset_ = std::clamp(verticalOffset_, -32000, 32000);
}

void CWavePane::ScrollZoom(VScrollCode code, int thumb) {
    switch (code) {
    case VScrollCode::LineUp:
    // Line and page steps keep the zoom within 1 .. 10, while the thumb allows up to 100.
    case VScrollCode::PageUp: verticalZoom_ = std::max(1, verticalZoom_ - 1); break;
    case VScrollCode::LineDown:
    case VScrollCode::PageDown: verticalZoom_ = std::min(10, verticalZoom_ + 1); break;
    case VScrollCode::Thumb: verticalZoom_ = std::clamp(thumb, 1, 100); break;
    }
}

// --- markers -----------------------------------------------------------------

void CWavePane::SortMarkers() {
    // A stable sort keeps markers at the same position in their existing order.
    std::stable_sort(markers_.begin(), markers_.end(),
                     [](const Marker& a, const Marker& b) { return a.position < b.position; });
}

bool CWavePane::AddMarker(uint32_t position) {
    ChangeWatch watch(*this);
    if (static_cast<int>(markers_.size()) >= kMaxMarkers) return false;
    // The label is the count before adding, so labels follow the order of insertion, not position.
    markers_.push_back({position, std::to_string(markers_.size())});
    SortMarkers();
    return true;
}

void CWavePane::ClearMarkers() {
    ChangeWatch watch(*this);
    markers_.clear();
    beginMarker_ = endMarker_ = 0;
}

int CWavePane::DeleteMarkersNear(uint32_t position) {
    ChangeWatch watch(*this);
    // Removes every marker whose pixel is within 4 pixels of the position's pixel, so the reach
    // depends on the zoom; returns the number removed.
    const int px = PixelOf(position);
    const size_t before = markers_.size();
    markers_.erase(std::remove_if(markers_.begin(), markers_.end(),
                                  [&](const Marker& m) { return std::abs(PixelOf(m.position) - px) < 5; }),
                   markers_.end());
    return static_cast<int>(before - markers_.size());
}

void CWavePane::MoveMarker(int index, uint32_t position) {
    ChangeWatch watch(*this);
    // An index outside the list is ignored; after sorting, the moved marker may sit at another
    // index.
    if (index < 0 || index >= static_cast<int>(markers_.size())) return;
    markers_[static_cast<size_t>(index)].position = position;
    SortMarkers();
}

std::pair<uint32_t, uint32_t> CWavePane::MarkedArea(uint32_t p) const {
    // Finds the nearest marker before p and the nearest at or after it, defaulting to 0 and the
    // data length; a marker exactly at p bounds the area from above.
    uint32_t lo = 0, hi = dataLength_;
    for (const auto& m : markers_) {
        if (m.position < p) lo = std::max(lo, m.position);
        if (m.position >= p) hi = std::min(hi, m.position);
    }
    return {std::min(lo, dataLength_), std::min(hi, dataLength_)};
}

void CWavePane::QuantizeMarkers(uint32_t block) {
    ChangeWatch watch(*this);
    if (block == 0) return;
    // Rounds each position down to a multiple of block; rounding down never swaps two markers, so
    // the order holds.
    for (auto& m : markers_) m.position = block * (m.position / block);
}

void CWavePane::SetMarkersToSelection() {
    ChangeWatch watch(*this);
    beginMarker_ = std::min(selStart_, selEnd_);
    endMarker_ = std::max(selStart_, selEnd_);
}

// --- mouse -------------------------------------------------------------------

DragTarget CWavePane::HitTest(int x, bool shift) const {
    // Within 8 pixels, markers come before the selection edges and the start before the end;
    // elsewhere shift starts a zoom box.
    constexpr int kGrab = 8;
    for (size_t i = 0; i < markers_.size(); ++i)
        if (std::abs(PixelOf(markers_[i].position) - x) <= kGrab) return {DragTarget::Marker, static_cast<int>(i)};
    if (std::abs(PixelOf(selStart_) - x) <= kGrab) return {DragTarget::SelStart, -1};
    if (std::abs(PixelOf(selEnd_) - x) <= kGrab) return {DragTarget::SelEnd, -1};
    return {shift ? DragTarget::ZoomBox : DragTarget::Band, -1};
}

void CWavePane::FinishDrag(const DragTarget& target, int x) {
    ChangeWatch watch(*this);
    const uint32_t p = PositionOf(x);
    switch (target.kind) {
    case DragTarget::SelStart:
        // Dragging an edge past the other one swaps their roles, so the selection never inverts.
        if (p > selEnd_)
            SetSelection(selEnd_, p);
        else
            SetSelStart(p);
        break;
    case DragTarget::SelEnd:
        if (p < selStart_)
            SetSelection(p, selStart_);
        else
            SetSelEnd(p);
        break;
    case DragTarget::Marker: MoveMarker(target.marker, p); break;
    default: break;
    }
}

void CWavePane::SelectBand(int x1, int x2) { SetSelection(PositionOf(std::min(x1, x2)), PositionOf(std::max(x1, x2))); }

void CWavePane::SelectAround(int x) {
    ChangeWatch watch(*this);
    // Without markers the whole view is selected; otherwise the area between the markers around x
    // is selected.
    if (markers_.empty()) {
        SetSelection(viewStart_, viewEnd_);
        return;
    }
    auto [lo, hi] = MarkedArea(PositionOf(x));
    SetSelection(lo, hi);
}

}  // namespace korvi::view
