/*
 * Builds and reads 16-bit PCM wave files byte by byte, makes scratch directories, generates
 * repeatable signals and starts the batch program through bash. CanonicalWave writes a fixed
 * 44-byte header with one fmt and one data chunk. ParseWave walks the chunks from byte 12 and
 * stops at the first data chunk that follows a fmt chunk. RunBatch turns a BatchSetting into one
 * shell script and passes it to RunCommand, which returns the exit status and collects standard
 * output. Operations are registered during static initialisation, so runs by type can find them.
 */
#include "support/test_support.h"

#include <sys/wait.h>

#include "operations/operation_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korvi::test {

// Every test program runs operations by type, as the program does once it starts.
static const bool gOperationsRegistered = (operations::RegisterProgramOperations(), true);

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the created path afterwards; on failure
    // it throws rather than leave path_ empty.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first so remove_all can enter directories a test made
    // read-only; errors go to ec and are ignored, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, low byte first: 0x1234 is pushed as 0x34, then 0x12.
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

std::vector<uint8_t> CanonicalWave(int channels, uint32_t rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    // n counts data bytes, two per sample; 1000 samples give n = 2000 and a RIFF size of 2036,
    // which is the 2044-byte file less the 8-byte RIFF header.
    uint32_t n = static_cast<uint32_t>(samples.size() * 2);
    PutTag(b, "RIFF");
    PutU32(b, 36 + n);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 1);
    PutU16(b, static_cast<uint16_t>(channels));
    PutU32(b, rate);
    // Byte rate is rate × 2 × channels; 44100 Hz stereo gives 176400, with a block align of 4.
    PutU32(b, rate * 2 * static_cast<uint32_t>(channels));
    PutU16(b, static_cast<uint16_t>(2 * channels));
    PutU16(b, 16);
    PutTag(b, "data");
    PutU32(b, n);
    for (int16_t s : samples) PutU16(b, static_cast<uint16_t>(s));
    return b;
}

void WriteWave(const std::string& path, int channels, uint32_t rate, const std::vector<int16_t>& samples) {
    WriteAll(path, CanonicalWave(channels, rate, samples));
}

namespace {
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
}  // namespace

ParsedWave ParseWave(const std::string& path) {
    ParsedWave w;
    auto b = ReadAll(path);
    w.fileSize = b.size();
    // A file under 12 bytes or lacking the RIFF and WAVE tags returns with ok false and only
    // fileSize set.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    w.riffSize = Get32(b, 4);
    size_t at = 12;
    bool haveFmt = false;
    // Chunks are walked while a full 8-byte chunk header fits; a fmt chunk is parsed only if its
    // first 16 bytes are present.
    while (at + 8 <= b.size()) {
        uint32_t size = Get32(b, at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && at + 8 + 16 <= b.size()) {
            w.formatTag = Get16(b, at + 8);
            w.channels = Get16(b, at + 10);
            w.rate = Get32(b, at + 12);
            w.avgBytes = Get32(b, at + 16);
            w.blockAlign = Get16(b, at + 20);
            w.bits = Get16(b, at + 22);
            haveFmt = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFmt) {
            w.dataSize = size;
            w.dataOffset = at + 8;
            // A declared size larger than the file is cut to the bytes present, and an odd
            // trailing byte is dropped.
            size_t avail = std::min<size_t>(size, b.size() - (at + 8));
            for (size_t i = 0; i + 1 < avail; i += 2) w.samples.push_back(static_cast<int16_t>(Get16(b, at + 8 + i)));
            w.ok = true;
            return w;
        }
        // Chunks are padded to even length, so an odd size skips one byte more: a size of 5
        // advances 14 bytes.
        at += 8 + size + (size & 1u);
    }
    return w;
}

std::vector<int16_t> Ramp(size_t count, int start, int step) {
    std::vector<int16_t> v(count);
    int x = start;
    for (auto& s : v) {
        s = static_cast<int16_t>(x);
        x += step;
        // Values wrap as in 16-bit arithmetic: a step of 1 from 32767 gives -32768.
        if (x > 32767) x -= 65536;
        if (x < -32768) x += 65536;
    }
    return v;
}

std::vector<int16_t> Noise(size_t count, uint32_t seed, int amplitude) {
    std::vector<int16_t> v(count);
    // Seed 0 is replaced by 1, so it yields the same stream as seed 1.
    uint32_t state = seed ? seed : 1;
    for (auto& s : v) {
        // A linear congruential step modulo 2^32; the top 24 bits are reduced into [-amplitude,
        // amplitude], which is 40001 values at the default amplitude.
        state = state * 1664525u + 1013904223u;
        int r = static_cast<int>((state >> 8) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
        s = static_cast<int16_t>(r);
    }
    return v;
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    int status = ::pclose(p);
    // A command ended by a signal returns -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Each quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string BatchPath() { return KORVI_BINARY_DIR "/korvi-batch"; }

int RunBatch(const std::string& args, const BatchSetting& setting, std::string* output) {
    std::string script;
    if (!setting.workDir.empty()) script += "cd " + ShellQuote(setting.workDir) + " && ";
    if (!setting.fileLimit.empty()) script += "ulimit -f " + setting.fileLimit + " && ";
    if (!setting.configDir.empty()) script += "KORVI_CONFIG_DIR=" + ShellQuote(setting.configDir) + " ";
    if (!setting.cacheDir.empty()) script += "XDG_CACHE_HOME=" + ShellQuote(setting.cacheDir) + " ";
    // args is added unquoted so the shell splits the caller's words; standard input is /dev/null,
    // and standard error is either discarded or merged into the captured output.
    script += ShellQuote(BatchPath()) + " " + args + " </dev/null" + (setting.discardStderr ? " 2>/dev/null" : " 2>&1");
    if (output) output->clear();
    // bash, whose ulimit -f counts 1024-byte blocks wherever it runs.
    return RunCommand("bash -c " + ShellQuote(script), output);
}

int RunBatch(const std::string& args, const std::string& configDir, std::string& out) {
    BatchSetting setting;
    setting.configDir = configDir;
    return RunBatch(args, setting, &out);
}

}  // namespace korvi::test
