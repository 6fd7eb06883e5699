/*
 * Builds an engine run request from a KernelRun, runs it through RunOperationOnFiles in a scratch
 * directory, and collects the result, the run and clip globals and the destination's samples as
 * read by the test's own parser. KernelRunner keeps its directory, loop, prompter and settings
 * across runs. RunKernel wraps one run in two global resets. KernelRunTest resets only in its
 * constructor and destructor, so runs within one fixture share the program's globals.
 */
#include "support/kernel_run.h"

#include "engine/operation.h"
#include "engine/run_filter.h"
#include "support/globals.h"
#include "wavefile/block_stream.h"

namespace korvi::test {

KernelRunner::KernelRunner() : settings(dir.File("korvi.ini")), services{loop, prompter, settings} {}

KernelResult KernelRunner::Run(const KernelRun& r) {
    // n counts runs on this runner, so default destinations get distinct names: d0.wav, then
    // d1.wav, and so on.
    const int n = runs_++;
    engine::RunRequest request;
    request.type = r.type;
    // Channel mode -1 picks 3 for two channels and 0 for any other count; an explicit mode of 0 or
    // more is kept as given.
    request.channelMode = r.channelMode >= 0 ? r.channelMode : (r.channels == 2 ? 3 : 0);
    request.params = r.params;
    request.sync = r.sync;
    request.start = r.start;
    request.end = r.end;
    request.model = r.model;
    request.source = r.source;
    // Without a named source, the samples are written to s.wav, and each later run on the same
    // runner overwrites it.
    if (request.source.empty()) {
        request.source = dir.File("s.wav");
        WriteWave(request.source, r.channels, r.rate, r.samples);
    }
    // A destination is set when the type has no registered operation or its operation writes one;
    // otherwise it stays empty and nothing is parsed back.
    const engine::Operation* operation = engine::FindOperation(r.type);
    if (!operation || operation->writesDestination)
        request.destination = r.destination.empty() ? dir.File("d" + std::to_string(n) + ".wav") : r.destination;
    // Posted before the engine starts, so it waits in the queue ahead of anything the run posts; r
    // is captured by reference, not copied.
    if (r.beforeRun) loop.Post([this, &r] { r.beforeRun(loop); });
    engine::gRun.bypass = r.bypass ? 1 : 0;
    engine::gRun.keepResidue = r.keepResidue ? 1 : 0;

    KernelResult out;
    out.result = engine::RunOperationOnFiles(services, request);
    // completed and the clip flag are read from the globals straight after the run, before bypass
    // is cleared for the next run.
    out.completed = engine::gRun.completed;
    out.clipped = wavefile::gStream.clip != 0;
    engine::gRun.bypass = 0;
    out.destination = request.destination;
    if (!request.destination.empty()) {
        // A destination that fails to parse leaves out empty and outChannels at 0.
        ParsedWave w = ParseWave(request.destination);
        if (w.ok) {
            out.out = w.samples;
            out.outChannels = w.channels;
        }
    }
    out.messages = prompter.Messages();
    return out;
}

void KernelRunner::AtBlock(int block, std::function<void()> fn) {
    // Each hop reposts with block minus one, so fn runs after block minus one extra turns of the
    // loop; block 1 or less posts fn at once.
    if (block <= 1) loop.Post(std::move(fn));
    else loop.Post([this, block, fn] { AtBlock(block - 1, fn); });
}

KernelResult RunKernel(const KernelRun& run) {
    ResetGlobals();
    KernelRunner runner;
    KernelResult result = runner.Run(run);
    ResetGlobals();
    return result;
}

KernelRunTest::KernelRunTest() { ResetGlobals(); }
KernelRunTest::~KernelRunTest() { ResetGlobals(); }

std::vector<int16_t> KernelRunTest::Run(const KernelRun& run) {
    last_ = runner_.Run(run);
    return last_.out;
}

std::vector<int16_t> KernelRunTest::Run(int type, int channels, uint32_t rate, const std::vector<int16_t>& in,
                                        const engine::RunParams& params, KernelRun more) {
    more.type = type;
    more.channels = channels;
    more.rate = rate;
    more.params = params;
    // When more names a source file, in is ignored.
    if (more.source.empty()) more.samples = in;
    return Run(more);
}

}  // namespace korvi::test
