// Fixtures for tests: scratch directories and wave files built byte by byte,
// independently of the program's own writer and reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvi::test {

// A fresh directory under the system temp dir, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);

void PutU16(std::vector<uint8_t>& b, uint16_t v);
void PutU32(std::vector<uint8_t>& b, uint32_t v);
void PutTag(std::vector<uint8_t>& b, const char* tag);

// The canonical 44-byte header followed by the samples.
std::vector<uint8_t> CanonicalWave(int channels, uint32_t rate, const std::vector<int16_t>& samples);
void WriteWave(const std::string& path, int channels, uint32_t rate, const std::vector<int16_t>& samples);

// A parsed wave file, read with a minimal reader of the test's own.
struct ParsedWave {
    bool ok = false;
    uint16_t formatTag = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0, avgBytes = 0;
    uint32_t riffSize = 0, dataSize = 0;
    uint64_t dataOffset = 0;
    uint64_t fileSize = 0;
    std::vector<int16_t> samples;
};
ParsedWave ParseWave(const std::string& path);

// Deterministic test signals.
std::vector<int16_t> Ramp(size_t count, int start = 0, int step = 1);
std::vector<int16_t> Noise(size_t count, uint32_t seed, int amplitude = 20000);

// Runs a shell command, returning its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

// text in single quotes for the shell, with any quote inside it kept.
std::string ShellQuote(const std::string& text);

// The korvi-batch built with these tests.
std::string BatchPath();

// How RunBatch starts korvi-batch; empty fields leave that part of the
// caller's environment as it is.
struct BatchSetting {
    std::string configDir;       // KORVI_CONFIG_DIR: settings and presets
    std::string cacheDir;        // XDG_CACHE_HOME: temporary files
    std::string workDir;         // the working directory
    std::string fileLimit;       // ulimit -f, in 1024-byte blocks
    bool discardStderr = false;  // *output then holds standard output alone
};

// Runs korvi-batch with args (words as the shell splits them, quoted by the
// caller where needed) and standard input closed. Returns its exit status;
// standard output and standard error together in *output, which is cleared
// first.
int RunBatch(const std::string& args, const BatchSetting& setting, std::string* output = nullptr);
// The usual case: a private settings directory, all output in out.
int RunBatch(const std::string& args, const std::string& configDir, std::string& out);

}  // namespace korvi::test
