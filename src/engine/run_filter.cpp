#include "engine/run_filter.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>

#include "engine/audio_state.h"
#include "engine/fp_check.h"
#include "engine/kernels.h"
#include "engine/operation.h"
#include "engine/preview.h"
#include "engine/progress.h"
#include "engine/run_messages.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"
#include "wavefile/edit_intent.h"

namespace korvi::engine {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using wavefile::gStream;

namespace {

constexpr size_t kScratchBytes = 65568;

// Everything a run holds, released on every way out.
class RunScope {
public:
    RunScope(Services& services) : services_(services) {
        gRun.busy = 1;
        gRun.services = &services;
        gStream.loop = &services.loop;
    }
    ~RunScope() {
        if (previewOpen) StopPreviewOutput();
        progress.reset();
        gStream.raw = {};
        gStream.samples = {};
        gRun.scratch = {};
        gStream.pvNext = gStream.pvEnd = nullptr;
        // A destination given up early still gets sizes that match its data.
        // Best effort: every way here that matters has already been reported.
        if (destination.IsOpen()) {
            (void)wavefile::FinishWaveFile(destination, false);
            (void)destination.Close();
        }
        // A sync run that did not finish is taken back: the file as it was.
        if (syncIntent) (void)syncIntent->RollBack();
        if (source.IsOpen()) (void)source.Close();  // read only: nothing to lose
        // A run that ended early still puts what it wrote under the name, as
        // before, unless that would replace a file that was there with a
        // failed run's output: then the old file stays.
        if (!partPath.empty()) {
            // Nor does a part that does not open as a wave file (its header
            // never reached the disk) take the name: that would be a broken file.
            uint32_t bytes = 0, rate = 0;
            int channels = 0;
            const int saved = errno;  // the failure's own, for whoever reports it
            if ((keepOldOnExit && finalExisted) ||
                (keepOldOnExit && wavefile::GetWaveInfo(nullptr, partPath, bytes, channels, rate) != wavefile::kWaveOk))
                platform::DeleteFile(partPath);
            else
                (void)platform::RenameFile(partPath, finalPath);
            errno = saved;
        }
        gRun.keepResidue = 0;
        gRun.busy = 0;
        gRun.services = nullptr;
    }
    void Message(RunMessage id) { ShowRunMessage(services_.prompter, id); }

    wavefile::WaveFile source;
    wavefile::WaveFile destination;
    std::unique_ptr<ProgressWindow> progress;
    bool previewOpen = false;
    // A new or replaced destination is written as partPath beside finalPath
    // (the file the destination name leads to) and renamed over it at the end,
    // so a killed run leaves the name with the old file, or none.
    std::string partPath, finalPath;
    bool finalExisted = false;
    bool keepOldOnExit = false;
    // A sync run writes into the destination in place: what it overwrites is
    // kept beside it until the run is done.
    std::unique_ptr<wavefile::RollbackIntent> syncIntent;

private:
    Services& services_;
};

// The file a destination name leads to, through any symbolic links, so the
// finished file replaces that file and the links keep pointing at it.
std::string LinkTarget(const std::string& path) {
    std::error_code ec;
    auto target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

std::string PartPathBeside(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".korvi-part")).string();
}

}  // namespace

int RunFilter(Services& services, const std::string& sourcePath, const std::string& destinationPath, bool preview,
              int type, SettingsModel* model) {
    gStream.cancel = 0;
    gStream.clip = 0;
    gStream.readFailed = 0;
    gRun.operationType = type;
    gRun.producedBytes = 0;
    gRun.completed = false;
    ResetMathErrors();

    if (AudioBusyPlaying()) return kRunRefused;
    if (gRun.busy) {
        gStream.cancel = 1;  // a second request stops the running one
        return kRunRefused;
    }
    RunScope run(services);
    gStream.loopPreview = services.settings.ReadInt("KORVI", "LoopPreview", 1);

    try {
        gStream.raw.assign(wavefile::kBlockBytes, 0);
        gStream.samples.assign(wavefile::kSampleBufferInts, 0);
        gRun.scratch.assign(kScratchBytes, 0);
    } catch (const std::bad_alloc&) {
        run.Message(kRunMsgNoMemory);
        return kRunNoMemory;
    }

    if (wavefile::OpenWaveFile(sourcePath, run.source, wavefile::WaveAccess::Read) != wavefile::kWaveOk) {
        if (!gStream.cancel) run.Message(kRunMsgCannotReadInput);
        return kRunSourceFailed;
    }

    const Operation* operation = FindOperation(type);
    const bool writes = !operation || operation->writesDestination;
    const bool toFile = !preview && !destinationPath.empty() && writes;
    if (toFile && platform::FileExists(destinationPath)) {
        // Writing over the source would destroy the very samples being read.
        if (platform::SameFile(sourcePath, destinationPath)) {
            run.Message(kRunMsgOntoItself);
            return kRunWriteFailed;
        }
        if (!gRun.sync && AskRunQuestion(services.prompter, kRunMsgOverwrite, destinationPath) != Answer::Yes)
            return kRunOk;
    }

    const bool sourceStereo = run.source.format.nChannels == 2;
    const int mode = gRun.channelMode;
    if (!sourceStereo && mode != kMonoToMono && mode != kMonoToStereo) {
        run.Message(kRunMsgNeedsStereo);
        return kRunNeedsStereo;
    }
    if (sourceStereo && (mode == kMonoToMono || mode == kMonoToStereo)) {
        run.Message(kRunMsgNeedsMono);
        return kRunNeedsMono;
    }
    gRun.stereo = sourceStereo ? 1 : 0;

    const uint32_t frame = run.source.format.nBlockAlign == 4 ? 4u : 2u;
    gStream.rangeStart -= gStream.rangeStart % frame;
    gStream.rangeEnd -= gStream.rangeEnd % frame;
    wavefile::PcmWaveFormat destFormat =
        wavefile::MakePcmFormat(DestinationChannels(mode), run.source.format.nSamplesPerSec);
    destFormat.wBitsPerSample = run.source.format.wBitsPerSample;

    uint32_t start = gStream.rangeStart;
    uint32_t end = gStream.rangeEnd;
    bool grows = false;
    uint32_t existingBytes = 0;
    uint64_t existingLength = 0;
    wavefile::IoInfo io;

    if (toFile) {
        int createMode = gRun.sync ? wavefile::kCreateOverwrite : wavefile::kCreateNew;
        std::string writePath = destinationPath;
        if (!gRun.sync) {
            run.finalPath = LinkTarget(destinationPath);
            // Only a regular file may be replaced: a FIFO, device or directory
            // under the name is refused, not renamed over.
            std::error_code ec;
            const auto type = std::filesystem::status(run.finalPath, ec).type();
            if (!ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found) {
                run.Message(kRunMsgCannotWriteOutput);
                return kRunWriteFailed;
            }
            run.partPath = PartPathBeside(run.finalPath);
            run.finalExisted = platform::FileExists(run.finalPath);
            // A folder that takes no new files still lets its files be rewritten in place.
            if (platform::IsWritable(run.partPath))
                writePath = run.partPath;
            else
                run.partPath.clear();
        }
        if (wavefile::CreateWaveFile(&services.prompter, writePath, destFormat, run.destination, createMode) !=
            wavefile::kWaveOk) {
            if (!run.partPath.empty()) platform::DeleteFile(run.partPath);
            run.partPath.clear();
            run.Message(kRunMsgCannotWriteOutput);
            return kRunWriteFailed;
        }
        if (run.finalExisted) {
            // The new file takes the old one's permissions along with its name.
            std::error_code ec;
            std::filesystem::permissions(run.partPath, std::filesystem::status(run.finalPath, ec).permissions(), ec);
        }
        existingBytes = run.destination.data.cksize;
        existingLength = run.destination.io->Length();
        if (gRun.sync) {
            const uint32_t d = existingBytes;
            uint64_t target = run.destination.data.dwDataOffset;
            if (d >= start) {
                target += start;
                if (end > d) grows = true;
            } else {
                if (d < 4) return kRunOk;
                if (AskRunQuestion(services.prompter, kRunMsgSyncAppend) != Answer::Yes) return kRunOk;
                target += d;
                grows = true;
            }
            if (run.destination.io->Seek(static_cast<int64_t>(target), SEEK_SET) < 0) {
                run.Message(kRunMsgSeekFailed);
                return kRunSeekFailed;
            }
            // What the run can overwrite: its own length (as many bytes per
            // frame as the destination takes), or all the rest of the file
            // for an operation that changes the length.
            const uint32_t sourceBytes = run.source.data.cksize;
            const uint64_t rangeEnd = end == 0 || end > sourceBytes ? sourceBytes : end;
            const uint64_t rangeBytes = rangeEnd > start ? rangeEnd - start : 0;
            const uint64_t perFrame = destFormat.nChannels == run.source.format.nChannels ? 1 : 2;
            uint64_t spanEnd = operation && operation->changesLength ? existingLength
                                                                      : target + rangeBytes * perFrame;
            spanEnd = std::min(spanEnd, existingLength);
            auto intent = std::make_unique<wavefile::RollbackIntent>();
            const uint64_t dataOffset = run.destination.data.dwDataOffset;
            const uint64_t spanBytes = spanEnd > target ? spanEnd - target : 0;
            // The two sizes are kept at once; the samples the run overwrites
            // are kept by a thread of the record's own, step by step ahead of
            // the run, so the run neither waits for a copy of the whole range
            // nor writes anywhere before what was there is safe.
            int region = -1;
            const bool built = intent->Begin(destinationPath, existingLength) && intent->AddRegion(4, 4) >= 0 &&
                               intent->AddRegion(dataOffset - 4, 4) >= 0 && intent->Capture() &&
                               (region = intent->AddRegion(target, spanBytes)) >= 0;
            if (built) intent->SetSaved(region, 0);
            if (!built || !intent->Arm() || !intent->StartCapturing(region)) {
                run.Message(kRunMsgCannotWriteOutput);
                return kRunWriteFailed;
            }
            wavefile::RollbackIntent* keep = intent.get();
            run.destination.io->SetWriteGuard([keep, region, target, spanBytes](uint64_t offset, uint64_t size) {
                if (offset + size <= target || offset >= target + spanBytes) return true;
                return keep->WaitSaved(region, std::min(offset + size - target, spanBytes));
            });
            run.syncIntent = std::move(intent);
        }
        if (run.destination.io->GetInfo(io) != wavefile::kRiffOk) {
            run.Message(kRunMsgUnknown);
            return kRunNoBuffer;
        }
    }

    gRun.sampleRate = destFormat.nSamplesPerSec;
    const uint32_t sourceBytes = run.source.data.cksize;
    if (start >= sourceBytes ||
        run.source.io->Seek(static_cast<int64_t>(run.source.data.dwDataOffset + start), SEEK_SET) < 0) {
        run.Message(kRunMsgSeekFailed);
        return kRunSeekFailed;
    }
    gStream.readPos = start;
    if (end == 0 || end > sourceBytes) end = sourceBytes;
    gStream.rangeEnd = end;

    run.progress = CreateProgressWindow();

    if (preview && !toFile && writes) {
        if (AudioBusyPlaying()) return kRunOk;
        if (OpenPreviewOutput(services, destFormat, end - start) != 0) return kRunOk;
        run.previewOpen = true;
    }

    gRun.paramsChanged = 0;
    const uint64_t before = toFile ? run.destination.io->Tell() : 0;
    KernelFn kernel = operation ? operation->kernel : nullptr;
    KernelArgs args{run.source, toFile ? &run.destination : nullptr, toFile ? &io : nullptr, model};
    int completed = kernel ? kernel(args) : 1;
    if (operation && operation->changesLength && gRun.sync) grows = true;
    // A source that failed part-way is not a finished run, whatever the kernel says.
    const bool readFailed = gStream.readFailed && !gStream.cancel;

    if (toFile) {
        // Whatever ended the run, the destination is left with sizes that match its data.
        io.dirty = true;
        (void)run.destination.io->SetInfo(io);  // buffered, so it cannot fail
        uint64_t written = run.destination.io->Tell() - run.destination.data.dwDataOffset;
        gRun.producedBytes = run.destination.io->Tell() - before;
        if (written > existingBytes) grows = true;
        // Salvage is best effort on the way to reporting the failure.
        if (!completed && !gStream.cancel) {
            (void)wavefile::SalvageWaveFile(run.destination, existingBytes);
            run.keepOldOnExit = true;
            run.Message(kRunMsgCannotWriteOutput);
            return kRunWriteFailed;
        }
        if (readFailed) {
            run.keepOldOnExit = true;
            // What was written stays, with sizes that match it; the run failed.
            (void)wavefile::FinishWaveFile(run.destination, grows);
            run.Message(kRunMsgCannotReadInput);
            return kRunSourceFailed;
        }
        if (wavefile::FinishWaveFile(run.destination, grows) != wavefile::kWaveOk) {
            (void)wavefile::SalvageWaveFile(run.destination, existingBytes);
            run.keepOldOnExit = true;
            run.Message(kRunMsgCannotWriteOutput);
            return kRunWriteFailed;
        }
        // A sync run whose output came out shorter ends the data earlier: the
        // old samples past the new end go, so the file's length and sizes agree.
        // Only when the data was the file's last chunk: anything after it stays.
        const uint64_t oldDataEnd = run.destination.data.dwDataOffset + existingBytes;
        const uint64_t newDataEnd = run.destination.data.dwDataOffset + run.destination.data.cksize;
        if (gRun.sync && newDataEnd < oldDataEnd && oldDataEnd >= existingLength &&
            run.destination.io->Truncate(newDataEnd) != wavefile::kRiffOk) {
            run.Message(kRunMsgCannotWriteOutput);
            return kRunWriteFailed;
        }
        if (run.destination.Close() != 0) {
            run.keepOldOnExit = true;
            run.Message(kRunMsgCannotWriteOutput);
            return kRunWriteFailed;
        }
        if (!run.partPath.empty()) {
            // On disk before it takes the name: then the name holds the whole new file.
            const std::string part = std::move(run.partPath);
            run.partPath.clear();
            if (!platform::SyncFile(part) || platform::RenameFile(part, run.finalPath) != platform::RenameResult::Ok) {
                platform::DeleteFile(part);
                run.Message(kRunMsgCannotWriteOutput);
                return kRunWriteFailed;
            }
            // The new name on disk too. Best effort: the file is complete under
            // it either way; only a power cut right now could bring back the old one.
            (void)platform::SyncFile(std::filesystem::path(run.finalPath).parent_path().string());
        }
        if (run.syncIntent) {
            if (!run.syncIntent->Done()) {
                run.Message(kRunMsgCannotWriteOutput);
                return kRunWriteFailed;
            }
            run.syncIntent.reset();
        }
        gRun.completed = !gStream.cancel;
    } else if (readFailed) {
        run.Message(kRunMsgCannotReadInput);
        return kRunSourceFailed;
    } else if (run.previewOpen && !gStream.cancel) {
        (void)wavefile::SubmitPreviewBuffer(1);  // 0 once the last buffer is queued: not a failure
        while (gAudioState == kAudioPlaying && !gStream.cancel) services.loop.DispatchOne();
        gRun.completed = !gStream.cancel;
    } else if (!toFile && !preview) {
        gRun.completed = completed && !gStream.cancel;
    }
    return kRunOk;
}

int RunOperationOnFiles(Services& services, const RunRequest& request) {
    if (AudioBusyPlaying()) {
        wavefile::RequestCancel();
        StopPreviewOutput();
        return kRunRefused;
    }
    SetRunParameters(request.channelMode, request.params, request.sync ? 1 : 0);
    wavefile::SetRunRange(request.start, request.end);
    return RunFilter(services, request.source, request.preview ? std::string() : request.destination,
                     request.preview, request.type, request.model);
}

}  // namespace korvi::engine
