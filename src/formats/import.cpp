/*
 * Converts any file libsndfile reads into a 16-bit PCM WAV working copy, at most stereo and
 * optionally resampled. ImportFile reads the source in blocks of doubles and keeps its first two
 * channels. It passes them through soxr when the rate changes, then quantizes them to 16 bits,
 * with triangular dither when the rate or word length changes. The samples are written through
 * WorkingCopyWriter into a reserved .part file, which is renamed over the output only when
 * finished. Each failure deletes that file and returns an ImportReport with a status and message,
 * while the same report records what was done for Summary. ImportToWorkingCopy reserves a fresh
 * .wav name first and removes it again when the import fails.
 */
#include "formats/import.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "formats/sound_file.h"
#include "platform/file_system.h"
#include "platform/temp_name.h"
#include "wavefile/wave_file.h"

namespace korvi::formats {

namespace fs = std::filesystem;

namespace {

// Frames per read; the buffers below are this times the channel count.
constexpr size_t kBlockFrames = 16384;
// A WAV file's sizes are 32-bit: the data may not pass this.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Defined after ImportFile in a second unnamed namespace, so it is declared here for ImportFile's
// use.
std::string ReserveName(const fs::path& folder, const std::string& stem, const std::string& ext);

// Triangular (TPDF) dither of one LSB peak either side: the sum of two
// uniform values in [-0.5, 0.5). A small, fast generator with a fixed seed
// keeps a conversion repeatable.
class TpdfDither {
public:
    // A zero state would stay zero through every xorshift step, so zero is replaced by 1.
    explicit TpdfDither(uint64_t seed) : state_(seed ? seed : 1) {}
    // Two uniforms summed give a triangular spread over (-1, 1) LSB, most often near 0.
    double Next() { return Uniform() + Uniform(); }

private:
    double Uniform() {
        // xorshift64*, top 53 bits as a fraction.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t r = state_ * 0x2545F4914F6CDD1DULL;
        // Shifting off 11 bits leaves 53, which the constant scales into [0, 1) before the 0.5
        // shift.
        return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    }
    uint64_t state_;
};

struct SoxrDeleter {
    // Lets the unique_ptr free the resampler on every return path of ImportFile.
    void operator()(soxr* s) const { soxr_delete(s); }
};

// Integer encodings of 16 bits or fewer fit the copy exactly; everything else
// (wider integers, float, lossy codecs) is rounded with dither.
bool FitsSixteenBits(int format) {
    // Only the encoding bits count, not the container: FLAC with PCM_16 fits, FLAC with PCM_24
    // does not.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_NMS_ADPCM_16:
        return true;
    default:
        return false;
    }
}

// major picks the container's name, otherwise the encoding's; "unknown" when libsndfile gives no
// name.
std::string FormatName(int format, bool major) {
    SF_FORMAT_INFO info{};
    info.format = format & (major ? SF_FORMAT_TYPEMASK : SF_FORMAT_SUBMASK);
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "unknown";
    return info.name;
}

// More than two channels are written as a count, such as "6 channels".
std::string ChannelWords(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

// Writes 16-bit frames through the program's wave writer into a new file.
class WorkingCopyWriter {
public:
    // Create must succeed before Write or Finish; until then file_ is not open.
    bool Create(const std::string& path, int channels, uint32_t rate) {
        wavefile::PcmWaveFormat format = wavefile::MakePcmFormat(channels, rate);
        return wavefile::CreateWaveFile(nullptr, path, format, file_, wavefile::kCreateNew) == wavefile::kWaveOk;
    }
    bool Full() const { return full_; }
    bool Write(const int16_t* samples, size_t count) {
        const size_t bytes = count * 2;
        // The limit is tested before counting, so a refused block writes nothing and sets full_,
        // which ImportFile reads to report too long rather than a disk error.
        if (written_ + bytes > kMaxDataBytes) {
            full_ = true;
            return false;
        }
        written_ += bytes;
        // Samples are in host order; the file is little-endian, as is every host we build for.
        static_assert(std::endian::native == std::endian::little);
        // A short write returns false with Full() still false, which ImportFile reads as a write
        // error.
        return file_.io->Write(samples, bytes) == static_cast<int64_t>(bytes);
    }
    bool Finish() {
        if (!file_.IsOpen()) return false;
        const bool finished = wavefile::FinishWaveFile(file_, true) == wavefile::kWaveOk;
        // Close runs even when finishing failed, and both must succeed for true.
        return file_.Close() == 0 && finished;
    }
    ~WorkingCopyWriter() {
        // Closes a file left open by an early return; deleting the file itself is left to
        // ImportFile.
        if (file_.IsOpen()) (void)file_.Close();
    }

private:
    wavefile::WaveFile file_;
    uint64_t written_ = 0;
    bool full_ = false;
};

// Scales, limits, dithers and rounds one block of normalised samples.
class SixteenBitQuantizer {
public:
    SixteenBitQuantizer(bool dither, uint64_t seed) : dither_(dither), tpdf_(seed) {}
    // Counts over-range samples across every block this quantizer converts.
    int64_t limited = 0;

    void Convert(const double* in, size_t count, int16_t* out) {
        for (size_t i = 0; i < count; ++i) {
            // 0.5 becomes 16384; 1.0 becomes 32768, which counts as limited and is clamped to
            // 32767, while -1.0 gives -32768 and is not counted.
            double y = in[i] * 32768.0;
            // Above full scale in the original itself (float files can be),
            // not the dither's last LSB at a full-scale peak.
            if (y > 32767.5 || y < -32768.5) ++limited;
            if (dither_) y += tpdf_.Next();
            y = std::floor(y + 0.5);
            // Rounding is half up; the clamp keeps dither at a peak, such as 32767.4 + 0.9, inside
            // the 16-bit range.
            out[i] = static_cast<int16_t>(std::clamp(y, -32768.0, 32767.0));
        }
    }

private:
    bool dither_;
    TpdfDither tpdf_;
};

// Taking the report by value keeps what was already filled in, such as the source's description,
// in the failure report.
ImportReport Fail(ImportReport report, int status, std::string text) {
    report.status = status;
    report.error = std::move(text);
    return report;
}

}  // namespace

std::string ImportReport::Summary() const {
    std::string text = fs::path(original).filename().string() + " (" + source.container + ", " + source.encoding +
                       ", " + std::to_string(source.rate) + " Hz, " + ChannelWords(source.channels) +
                       ") was converted to a 16-bit PCM working copy, " + std::to_string(rate) + " Hz " +
                       ChannelWords(channels) + ":\n" + copy;
    // Each further line appears only for a step that actually took place.
    if (resampled)
        text += "\nResampled from " + std::to_string(source.rate) + " Hz to " + std::to_string(rate) + " Hz.";
    if (dithered) text += "\nThe word length was reduced to 16 bits with triangular dither.";
    if (source.channels > 2)
        text += "\nOnly the first two of its " + std::to_string(source.channels) + " channels were kept.";
    if (limited > 0)
        text += "\n" + std::to_string(limited) + (limited == 1 ? " sample" : " samples") +
                " above full scale " + (limited == 1 ? "was" : "were") + " limited.";
    return text;
}

bool CanImport(const std::string& path, std::string* why) {
    SoundFile file;
    if (file.OpenRead(path)) return true;
    if (why) *why = file.Error();
    return false;
}

ImportReport ImportFile(const std::string& in, const std::string& out, const ImportOptions& options) {
    ImportReport report;
    report.original = in;
    report.copy = out;
    SoundFile source;
    if (!source.OpenRead(in))
        return Fail(report, kImportUnreadable, "Korvi cannot read the file " + in + ": " + source.Error());
    const SF_INFO& info = source.Info();
    // Recorded before the checks, so even a failed import describes its source.
    report.source = {FormatName(info.format, true), FormatName(info.format, false), info.channels,
                     static_cast<uint32_t>(info.samplerate), info.frames};
    if (info.channels < 1 || info.samplerate < 1)
        return Fail(report, kImportUnreadable, "Korvi cannot read the file " + in + ": it holds no sound");
    const uint32_t inRate = static_cast<uint32_t>(info.samplerate);
    // A rate of 0 in options keeps the source's rate.
    const uint32_t outRate = options.rate ? options.rate : inRate;
    if (outRate < 1000 || outRate > 768000)
        return Fail(report, kImportBadRate,
                    "Cannot resample " + in + " to " + std::to_string(outRate) +
                        " Hz: the rate must be 1000 to 768000 Hz");
    const int inChannels = info.channels;
    // Mono stays mono; 6 channels become 2.
    const int outChannels = std::min(inChannels, 2);
    report.rate = outRate;
    report.channels = outChannels;
    report.resampled = outRate != inRate;
    // Resampled values fall between 16-bit steps, so resampling always brings dither with it.
    report.dithered = report.resampled || !FitsSixteenBits(info.format);

    // A stream of unknown length (SF_COUNT_MAX) is checked as it is written.
    const double expectedFrames =
        info.frames == SF_COUNT_MAX ? 0.0 : static_cast<double>(info.frames) * outRate / inRate;
    // This is only an estimate from the header: the writer checks the real byte count again as
    // each block is written.
    if (expectedFrames * outChannels * 2 > static_cast<double>(kMaxDataBytes))
        return Fail(report, kImportTooLong,
                    "Cannot convert " + in + ": at 16 bits it would pass the 4 GB a WAV file can hold");

    std::unique_ptr<soxr, SoxrDeleter> resampler;
    if (report.resampled) {
        soxr_error_t err = nullptr;
        // Interleaved doubles in and out, the same layout sf_readf_double gives.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        // One thread per channel where the library was built for it.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(static_cast<unsigned>(outChannels));
        resampler.reset(
            soxr_create(inRate, outRate, static_cast<unsigned>(outChannels), &err, &io, &quality, &runtime));
        if (err || !resampler)
            return Fail(report, kImportBadRate,
                        "Cannot resample " + in + " to " + std::to_string(outRate) +
                            " Hz: " + (err ? err : "no resampler"));
    }

    // The copy goes to a name of its own beside out and takes out's name only when whole.
    const fs::path outFolder = fs::path(out).has_parent_path() ? fs::path(out).parent_path() : fs::path(".");
    // ReserveName creates the file empty; when "copy.wav.part" is taken, "copy.wav-1.part" is
    // tried next.
    const std::string part = ReserveName(outFolder, fs::path(out).filename().string(), ".part");
    if (part.empty())
        return Fail(report, kImportWriteFailed, "Cannot write the working copy " + out + ": " + std::strerror(errno));
    WorkingCopyWriter writer;
    bool tooLong = false;
    // tooLong is tested first, so a full writer reports the size limit rather than an errno text.
    auto failWrite = [&](int savedErrno) {
        platform::DeleteFile(part);
        if (tooLong)
            return Fail(report, kImportTooLong,
                        "Cannot convert " + in + ": at 16 bits it would pass the 4 GB a WAV file can hold");
        std::string reason = savedErrno ? std::strerror(savedErrno) : "the disk may be full";
        return Fail(report, kImportWriteFailed, "Cannot write the working copy " + out + ": " + reason);
    };
    // Cleared so that a failure leaving errno at 0 reads as "the disk may be full".
    errno = 0;
    if (!writer.Create(part, outChannels, outRate)) return failWrite(errno);

    SixteenBitQuantizer quantizer(report.dithered, options.ditherSeed);
    std::vector<double> frames(kBlockFrames * static_cast<size_t>(inChannels));
    std::vector<double> kept(kBlockFrames * static_cast<size_t>(outChannels));
    const double ratio = static_cast<double>(outRate) / inRate;
    // Output room for one block plus slack: 44.1 to 48 kHz gives 16384*1.088... + 64 = 17897
    // frames per channel.
    std::vector<double> resampled(report.resampled ? static_cast<size_t>(kBlockFrames * ratio + 64) * outChannels : 0);
    // Large enough for the biggest block emit is ever handed, resampled or not.
    std::vector<int16_t> pcm(std::max(kept.size(), resampled.size()));
    int64_t readFrames = 0;

    auto emit = [&](const double* values, size_t count) {
        quantizer.Convert(values, count, pcm.data());
        // count is in samples, so it is divided by the channel count to give frames.
        report.frames += static_cast<int64_t>(count / outChannels);
        errno = 0;
        if (writer.Write(pcm.data(), count)) return true;
        tooLong = writer.Full();
        return false;
    };
    auto drain = [&](const double* input, size_t inFrames) {
        // With input == nullptr the resampler is flushed of its last samples.
        size_t used = 0;
        // With input, soxr_process is called until every input frame is used; when flushing, it is
        // called until a call fills less than the buffer, meaning nothing is left inside.
        do {
            size_t produced = 0;
            const size_t capacity = resampled.size() / outChannels;
            // used comes back as the number of input frames soxr consumed on this call.
            if (soxr_process(resampler.get(), input ? input + used * outChannels : nullptr, inFrames - used, &used,
                             resampled.data(), capacity, &produced) != nullptr)
                return false;
            if (produced && !emit(resampled.data(), produced * outChannels)) return false;
            if (input) {
                input += used * outChannels;
                inFrames -= used;
                used = 0;
                if (inFrames == 0) break;
            } else if (produced < capacity) {
                break;
            }
        } while (true);
        return true;
    };

    for (;;) {
        const sf_count_t got = sf_readf_double(source.Handle(), frames.data(), static_cast<sf_count_t>(kBlockFrames));
        // A zero count with an error set is a failure; with no error it is the end of the data.
        if (got < 0 || (got == 0 && sf_error(source.Handle()) != SF_ERR_NO_ERROR)) {
            platform::DeleteFile(part);
            return Fail(report, kImportUnreadable, "Korvi cannot read the file " + in + ": " + source.Error());
        }
        if (got == 0) break;
        const size_t n = static_cast<size_t>(got);
        const double* block = frames.data();
        // Only more than two channels reach this copy; the first two of each frame are kept, and
        // index f*2 holds because outChannels is 2 here.
        if (outChannels != inChannels) {
            for (size_t f = 0; f < n; ++f) {
                kept[f * 2] = frames[f * inChannels];
                kept[f * 2 + 1] = frames[f * inChannels + 1];
            }
            block = kept.data();
        }
        const bool ok = resampler ? drain(block, n) : emit(block, n * outChannels);
        // Resampler errors from drain leave through this same path.
        if (!ok) return failWrite(errno);
        readFrames += got;
        // Asked after every block, also when the length is unknown: the answer is what cancels.
        const bool known = info.frames > 0 && info.frames != SF_COUNT_MAX;
        if (options.progress &&
            !options.progress(known ? std::min(1.0, static_cast<double>(readFrames) / static_cast<double>(info.frames))
                                    : 0.0)) {
            platform::DeleteFile(part);
            return Fail(report, kImportCancelled, "The conversion of " + in + " was cancelled");
        }
    }
    // Flushing after the last block writes the samples still held inside soxr.
    if (resampler && !drain(nullptr, 0)) return failWrite(errno);
    // Read after the flush, so samples limited during the flush are counted too.
    report.limited = quantizer.limited;
    errno = 0;
    if (!writer.Finish()) return failWrite(errno);
    std::error_code ec;
    // Replaces whatever out held; on failure the part file is removed and out is left as it was.
    fs::rename(part, out, ec);
    if (ec) {
        platform::DeleteFile(part);
        return Fail(report, kImportWriteFailed, "Cannot write the working copy " + out + ": " + ec.message());
    }
    return report;
}

namespace {

// stem + ext in folder, else stem-1 + ext and so on: the first that can be
// created anew. Empty (errno set) when none can.
std::string ReserveName(const fs::path& folder, const std::string& stem, const std::string& ext) {
    // O_EXCL makes creation fail when the name exists, so no two callers receive the same name:
    // "side.wav" taken leads to "side-1.wav", then "side-2.wav", up to 9999. Any error other than
    // EEXIST stops the search with open's errno.
    for (int n = 0; n < 10000; ++n) {
        const fs::path candidate = folder / (n == 0 ? stem + ext : stem + "-" + std::to_string(n) + ext);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate.string();
        }
        if (errno != EEXIST) return {};
    }
    // Every name tried was taken.
    errno = EEXIST;
    return {};
}

}  // namespace

std::string ReserveWorkingCopyName(const std::string& original, const std::string& dir) {
    // The stem drops folder and extension: "/music/Side A.flac" with dir "/tmp" reserves
    // "/tmp/Side A.wav", created empty.
    return ReserveName(dir.empty() ? fs::path(".") : fs::path(dir), fs::path(original).stem().string(), ".wav");
}

ImportReport ImportToWorkingCopy(const std::string& in, const ImportOptions& options, const std::string& dir) {
    // An empty dir means the platform's temporary directory.
    const std::string copy = ReserveWorkingCopyName(in, dir.empty() ? platform::TempDirectory() : dir);
    if (copy.empty()) {
        ImportReport report;
        report.original = in;
        return Fail(report, kImportWriteFailed,
                    "Cannot make a working copy of " + in + " in " + (dir.empty() ? platform::TempDirectory() : dir) +
                        ": " + std::strerror(errno));
    }
    ImportReport report = ImportFile(in, copy, options);
    // Removes the reserved copy, including the empty file ReserveName made, so a failed import
    // leaves nothing behind.
    if (report.status != kImportOk) platform::DeleteFile(copy);
    return report;
}

}  // namespace korvi::formats
