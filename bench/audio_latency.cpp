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

using namespace korvi;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kOpLevel = 1200;  // writes P1 for every sample, rereading it at each block

int LevelKernel(engine::KernelArgs& a) {
    int32_t *first, *end;
    int32_t value = engine::P(1);
    while (engine::ReadNext(a, 0, first, end) == 0) {
        if (engine::gRun.paramsChanged) {
            engine::gRun.paramsChanged = 0;
            value = engine::P(1);
        }
        for (int32_t* p = first; p < end; ++p)
            if (!engine::Emit(a, value)) return 0;
    }
    return 1;
}

std::atomic<int16_t> gWanted{0};
std::atomic<int64_t> gHeardAt{0};  // steady-clock ns when the wanted value was first played

int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

bool WriteSilence(const std::string& path, uint32_t seconds) {
    wavefile::PcmWaveFormat f = wavefile::MakePcmFormat(2, 44100);
    wavefile::WaveFile w;
    if (wavefile::CreateWaveFile(nullptr, path, f, w, wavefile::kCreateNew) != 0) return false;
    std::vector<uint8_t> zeros(f.nAvgBytesPerSec, 0);
    for (uint32_t s = 0; s < seconds; ++s)
        if (w.io->Write(zeros.data(), zeros.size()) != static_cast<int64_t>(zeros.size())) return false;
    return wavefile::FinishWaveFile(w, true) == 0 && w.Close() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    char dirTemplate[] = "/tmp/korvi-latency-XXXXXX";
    if (!::mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    const std::string source = dir + "/silence.wav";
    if (!WriteSilence(source, 60)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    audio::VirtualConfig config;
    config.pace = audio::Pace::RealTime;
    config.onPlayed = [](const uint8_t* data, size_t bytes) {
        const int16_t wanted = gWanted.load();
        if (!wanted || gHeardAt.load()) return;
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            int16_t v;
            std::memcpy(&v, data + i, 2);
            if (v == wanted) {
                gHeardAt.store(Now());
                return;
            }
        }
    };
    audio::VirtualBackend backend(config);
    audio::InstallAudio(&backend);
    audio::SetPreviewBufferCount(7);
    engine::RegisterKernel(kOpLevel, LevelKernel);

    platform::QueueEventLoop loop;
    platform::CliPrompter prompter(platform::CliPrompter::Policy::No);
    platform::IniFile settings(dir + "/korvi.ini");
    settings.WriteInt("KORVI", "LoopPreview", 1);
    engine::Services services{loop, prompter, settings};

    std::vector<double> latencies;
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the pre-roll is playing
        for (int i = 0; i < changes; ++i) {
            const int16_t value = static_cast<int16_t>(2000 + i);
            std::atomic<int64_t> changedAt{0};
            loop.Post([&, value] {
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
    engine::RunOperationOnFiles(services, request);
    driver.join();
    audio::InstallAudio(nullptr);
    std::remove(source.c_str());
    std::remove((dir + "/korvi.ini").c_str());
    ::rmdir(dir.c_str());

    std::sort(latencies.begin(), latencies.end());
    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / static_cast<double>(latencies.size());
    const double bound = 8 * 8192.0 / 176400.0 * 1000.0;
    std::printf("preview latency, PreRollBuffs 7, 44.1 kHz stereo, %zu changes: min %.1f ms, mean %.1f ms, "
                "max %.1f ms (queued buffers plus one block: %.1f ms)\n",
                latencies.size(), latencies.front(), mean, latencies.back(), bound);
    return 0;
}
