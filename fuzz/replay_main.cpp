// Replays corpus files through a fuzz target's entry function, without
// libFuzzer: every file under the directories (or the files) named on the
// command line is fed once. A fault shows as a crash or a sanitizer report;
// an empty corpus fails, so a missing seed directory cannot pass unnoticed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static bool Feed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

int main(int argc, char** argv) {
    size_t fed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) ok = Feed(e.path()) && ok, ++fed;
        } else if (fs::exists(arg, ec)) {
            ok = Feed(arg) && ok;
            ++fed;
        }
    }
    std::printf("%zu inputs replayed\n", fed);
    if (fed == 0) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    return ok ? 0 : 1;
}
