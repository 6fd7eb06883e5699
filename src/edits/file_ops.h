// Edits that work on wave files on disk, block by block: copy, cut, insert,
// mix, crossfade, reverse, gain curves and gap interpolation. Positions are
// byte offsets into the data chunk, rounded down to whole frames; an end of 0
// means the end of the data.
// Results: kEditOk (1) on success; kEditFailed (0) after telling the user once
// what went wrong; kEditCancelled (2), silently, when the user cancelled.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace korvi::platform {
class Prompter;
class EventLoop;
}
namespace korvi::engine {
struct Services;
}

namespace korvi::edits {

enum EditResult : int { kEditFailed = 0, kEditOk = 1, kEditCancelled = 2 };

// What the program around the edits lends them while one runs: an event loop
// pumped once per block, so that a Cancel button can call RequestCancel, and a
// busy indicator switched on for the outermost edit and off when it ends (the
// desktop program shows a busy cursor). Installed for a scope, the previous
// one put back after it; with none installed an edit pumps and shows nothing.
struct EditHost {
    platform::EventLoop* loop = nullptr;
    std::function<void(bool busy)> busy;
};
class ScopedEditHost {
public:
    explicit ScopedEditHost(EditHost host);
    ~ScopedEditHost();
    ScopedEditHost(const ScopedEditHost&) = delete;
    ScopedEditHost& operator=(const ScopedEditHost&) = delete;

private:
    EditHost previous_;
};

// Bytes moved per read or write. Memory stays a few of these whatever the file size.
constexpr uint32_t kEditTransferBytes = 1u << 20;

// Copies [srcStart, srcEnd) of src to dst from dstStart on, at most
// dstEnd - dstStart bytes when dstEnd is given. A missing dst is created with
// the source's format; an existing one must have the same channels and rate.
// A dst shorter than dstStart is extended with silence first.
[[nodiscard]] EditResult WaveCopyRange(platform::Prompter& prompter, const std::string& src, const std::string& dst,
                                       uint32_t srcStart, uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd);

// Removes [start, end) and closes the gap; the file is cut short after its data.
// Not cancellable once data moves: stopping half way would leave audio twice.
[[nodiscard]] EditResult WaveCutRange(platform::Prompter& prompter, const std::string& path, uint32_t start,
                                      uint32_t end);

// Inserts the whole data of inserted into target at position, through a
// temporary copy of the target's tail. When a later step fails, the target is
// put back as it was where that can be done, and the tail copy is kept and named.
// A cancelled insert puts the target back and removes the tail copy.
[[nodiscard]] EditResult WaveInsertFile(platform::Prompter& prompter, const std::string& target, uint32_t position,
                                        const std::string& inserted);

// Adds (dstLevel * dst + srcLevel * src) / 100 into dst, in place.
[[nodiscard]] EditResult WaveMixInto(platform::Prompter& prompter, const std::string& src, const std::string& dst,
                                     uint32_t srcStart, uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd,
                                     int srcLevel, int dstLevel);

// Curve types of WaveCrossfade.
enum CrossfadeCurve : int { kFadeMute = 0, kFadeLinear = 1, kFadeLogIn = 2, kFadeLogOut = 3 };

// What a crossfade needs from around it. In write mode the services' loop,
// when given, is pumped once per block (else the installed host's).
// A preview sends the blend to the preview output instead of writing it (the
// output device itself is installed by the audio library).
struct CrossfadeOutput {
    engine::Services* services = nullptr;
};

// Blends [srcStart, srcEnd) of src into dst from dstStart on with two gain
// ramps over the fade length (dstEnd - dstStart when given, else the range).
// Levels are percent.
[[nodiscard]] EditResult WaveCrossfade(platform::Prompter& prompter, const std::string& src, const std::string& dst,
                                       uint32_t srcStart, uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd,
                                       int srcStartLevel, int srcStopLevel, int dstStartLevel, int dstStopLevel,
                                       int curve, bool preview, CrossfadeOutput* output);

// Writes [srcStart, srcEnd) of src backwards into dst from dstStart on.
[[nodiscard]] EditResult WaveReverseCopy(platform::Prompter& prompter, const std::string& src, const std::string& dst,
                                         uint32_t srcStart, uint32_t srcEnd, uint32_t dstStart);

// Gain curve types of WaveGainRange.
enum GainCurve : int { kGainSilence = 0, kGainLinear = 1, kGainLogIn = 2, kGainLogOut = 3, kGainCurve = 11 };

// The gain at fraction x of the range: types 1..3 take linear factors, type 11
// a cubic Bezier in dB through level1, control1, control2, level2.
double GainAt(int type, double x, double level1, double level2, double control1, double control2);

// Multiplies [start, end) in place by the gain curve, with clipping.
[[nodiscard]] EditResult WaveGainRange(platform::Prompter& prompter, const std::string& path, uint32_t start,
                                       uint32_t end, double level1, double level2, int type, double control1,
                                       double control2);

// The longest gap WaveInterpolateGap fills, in bytes.
constexpr uint32_t kMaxInterpolateBytes = 2048;

// Replaces [start, end) by prediction from the audio around it, per channel.
// The context window stays inside the data near either end of the file.
[[nodiscard]] EditResult WaveInterpolateGap(platform::Prompter& prompter, const std::string& path, uint32_t start,
                                            uint32_t end, int mode);

}  // namespace korvi::edits
