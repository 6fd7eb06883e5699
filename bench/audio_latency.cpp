// Preview latency: the time from a parameter change to the first changed
// sample reaching the output device, with "PreRollBuffs" 7, through the
// virtual device consuming at real-time pace (44.1 kHz stereo).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "engine/audio_state.h"
#include "engine/kernels.h"
#include "engine/run_filter.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"
#include "wavefile/wave_file.h"
#include "played_probe.h"

using namespace korvi;
using namespace korvi::bench;

namespace {

// The operation number under which main registers LevelKernel and which it puts in the run
// request; the two must match.
constexpr int kOpLevel = 1200;  // writes P1 for every sample, rereading it at each block

// The input's sample values are ignored. Each block's first..end range only sets how many samples
// to emit, so the output is P1 repeated. A new P1 takes effect only at the next block boundary,
// which is why main's bound adds one block to the queued buffers. Returns 0 when Emit refuses a
// sample and 1 when ReadNext reports no more input.
int LevelKernel(engine::KernelArgs& a) {
    int32_t *first, *end;
    int32_t value = engine::P(1);
    while (engine::ReadNext(a, 0, first, end) == 0) {
        // The flag is cleared before P1 is reread, so one update is read once; an update that
        // arrives mid-block waits for the next ReadNext.
        if (engine::gRun.paramsChanged) {
            engine::gRun.paramsChanged = 0;
            value = engine::P(1);
        }
        for (int32_t* p = first; p < end; ++p)
            if (!engine::Emit(a, value)) return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Default 8 changes. A zero or non-numeric argument gives 1, so latencies is never empty when
    // its front, back and mean are taken.
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    char dirTemplate[] = "/tmp/korvi-latency-XXXXXX";
    if (!::mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    const std::string source = dir + "/silence.wav";
    if (!bench::WriteLevelFile(source, 60, 0)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    audio::VirtualConfig config = bench::ProbedRealTimeDevice();
    audio::VirtualBackend backend(config);
    audio::InstallAudio(&backend);
    // Seven preview buffers, the figure used in the printed line and in the bound.
    audio::SetPreviewBufferCount(7);
    engine::RegisterKernel(kOpLevel, LevelKernel);

    platform::QueueEventLoop loop;
    platform::CliPrompter prompter(platform::CliPrompter::Policy::No);
    platform::IniFile settings(dir + "/korvi.ini");
    (void)settings.WriteInt("KORVI", "LoopPreview", 1);
    engine::Services services{loop, prompter, settings};

    std::vector<double> latencies;
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the pre-roll is playing
        for (int i = 0; i < changes; ++i) {
            // The values 2000, 2001, ... differ from each other and from the starting P1 of 1000,
            // so the probe stamps only the sample from the change just made.
            const int16_t value = static_cast<int16_t>(2000 + i);
            std::atomic<int64_t> changedAt{0};
            loop.Post([&, value] {
                // gHeardAt is cleared before gWanted is set, so a stamp left by the previous
                // change cannot count for this one.
                gHeardAt.store(0);
                gWanted.store(value);
                changedAt.store(Now());
                engine::UpdateRunParameters({value});
            });
            while (!gHeardAt.load() || !changedAt.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            latencies.push_back(static_cast<double>(gHeardAt.load() - changedAt.load()) / 1e6);
            // Changes at uneven moments, so they fall at different points of a buffer.
            std::this_thread::sleep_for(std::chrono::milliseconds(400 + 37 * i));
        }
        loop.Post([] { audio::StopCommand(); });
    });

    engine::RunRequest request;
    request.type = kOpLevel;
    request.preview = true;
    request.channelMode = engine::kStereoToStereo;
    request.params = {1000};
    request.source = source;
    (void)engine::RunOperationOnFiles(services, request);
    driver.join();
    // Uninstalled before backend goes out of scope at the end of main.
    audio::InstallAudio(nullptr);
    std::remove(source.c_str());
    std::remove((dir + "/korvi.ini").c_str());
    ::rmdir(dir.c_str());

    std::sort(latencies.begin(), latencies.end());
    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / static_cast<double>(latencies.size());
    // Seven queued buffers plus one block, 8192 bytes each, at 176400 bytes per second (44100
    // frames × 2 channels × 2 bytes): 65536 / 176400 × 1000 ≈ 371.5 ms. The bound is only printed;
    // the exit code does not depend on it.
    const double bound = 8 * 8192.0 / 176400.0 * 1000.0;
    std::printf("preview latency, PreRollBuffs 7, 44.1 kHz stereo, %zu changes: min %.1f ms, mean %.1f ms, "
                "max %.1f ms (queued buffers plus one block: %.1f ms)\n",
                latencies.size(), latencies.front(), mean, latencies.back(), bound);
    return 0;
}
