// A dialog's slider moved during a looping preview: the time until the first
// sample computed with the new value reaches the output device. The slider
// goes through the same pair model and dialog controller as the desktop
// dialog's trackbar (the File Conversion gain), the preview through the real
// engine and the virtual device consuming at real-time pace (44.1 kHz stereo,
// "PreRollBuffs" 7).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "commands/dialog_controller.h"
#include "engine/run_filter.h"
#include "operations/operation_table.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/slider_edit.h"
#include "restoration/conversion.h"
#include "wavefile/wave_file.h"
#include "played_probe.h"

using namespace korvi;
using namespace korvi::bench;

namespace {

constexpr int16_t kLevel = 10000;
// The window's run command over one file pair.
class Target final : public commands::RunTarget {
public:
    Target(engine::Services& s, std::string source) : services_(s), source_(std::move(source)) {}
    bool Available() const override { return true; }
    int SourceChannels() const override { return 2; }
    void RunOperation(int type, bool preview, int mode, const engine::RunParams& params,
                      engine::SettingsModel* model) override {
        engine::RunRequest r;
        r.type = type;
        r.preview = preview;
        r.channelMode = mode;
        r.params = params;
        r.source = source_;
        r.model = model;
        (void)engine::RunOperationOnFiles(services_, r);
    }

private:
    engine::Services& services_;
    std::string source_;
};

}  // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    char dirTemplate[] = "/tmp/korvi-dialog-latency-XXXXXX";
    if (!::mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    const std::string source = dir + "/level.wav";
    if (!bench::WriteLevelFile(source, 30, kLevel)) return 1;

    audio::VirtualConfig config = bench::ProbedRealTimeDevice();
    audio::VirtualBackend backend(config);
    audio::InstallAudio(&backend);
    audio::SetPreviewBufferCount(7);
    operations::RegisterProgramOperations();

    platform::QueueEventLoop loop;
    platform::CliPrompter prompter(platform::CliPrompter::Policy::No);
    platform::IniFile settings(dir + "/korvi.ini");
    (void)settings.WriteInt("KORVI", "LoopPreview", 1);
    engine::Services services{loop, prompter, settings};
    Target target(services, source);

    auto model = std::make_shared<restoration::ConversionModel>();
    commands::DialogController::Options options;
    options.kind = 1;
    options.presetsFile = dir + "/KorviPresets.INI";
    commands::DialogController controller(model, target, prompter, options);
    controller.Open();
    model->SelectRadio(restoration::ConversionModel::RadioForType(engine::kStereoToStereo));
    // The dialog's Left pair: -96.0 .. +10.0 dB in tenths.
    presets::SliderEdit left;
    (void)left.AttachTrackbar(restoration::ConversionModel::kMinGain, restoration::ConversionModel::kMaxGain, 0, 0, 10);

    std::vector<double> latencies, bytesLate;
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the pre-roll is playing
        for (int i = 0; i < moves; ++i) {
            std::atomic<int64_t> movedAt{0};
            std::atomic<uint64_t> playedAt{0};
            loop.Post([&, i] {
                // The thumb dragged to a new place, as the trackbar reports it.
                left.OnScroll(presets::SliderEdit::kThumbTrack, left.PositionOf(-30 - 20 * (i % 5)));
                const int tenths = left.GetValue();
                model->SetLeftGain(tenths);
                gHeardAt.store(0);
                gWanted.store(static_cast<int>(kLevel * restoration::ConversionModel::Factor(tenths)));
                playedAt.store(backend.LastOutput()->Bytes().size());
                movedAt.store(Now());
                controller.ValuesChanged();
            });
            while (!gHeardAt.load() || !movedAt.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            latencies.push_back(static_cast<double>(gHeardAt.load() - movedAt.load()) / 1e6);
            bytesLate.push_back((gHeardAt.load() - movedAt.load()) / 1e9 * 176400.0);
            // Moves at uneven moments, so they fall at different points of a buffer.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + 41 * i));
        }
        loop.Post([&] { (void)controller.Close(); });
    });
    controller.Preview();
    driver.join();
    audio::InstallAudio(nullptr);
    std::remove(source.c_str());
    std::remove((dir + "/korvi.ini").c_str());
    std::remove(options.presetsFile.c_str());
    ::rmdir(dir.c_str());

    std::sort(latencies.begin(), latencies.end());
    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / static_cast<double>(latencies.size());
    const double boundBytes = 7 * 8192.0 + 8192.0;  // queued buffers plus one block of 4096 samples
    const double bound = boundBytes / 176400.0 * 1000.0;
    std::printf("slider move to first changed sample played, File Conversion gain, PreRollBuffs 7, 44.1 kHz stereo, "
                "%zu moves: min %.1f ms, mean %.1f ms, max %.1f ms; bound (queued buffers plus one block, %.0f "
                "bytes): %.1f ms\n",
                latencies.size(), latencies.front(), mean, latencies.back(), boundBytes, bound);
    return latencies.back() <= bound ? 0 : 3;
}
