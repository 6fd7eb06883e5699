// Every example of the README and of the manual, run as written: the command
// lines of their ```sh blocks that start with "korvi-batch ", in order, in one
// folder with the fixture files they name and the built korvi-batch first on
// PATH. "# => TEXT" lines after a command are its standard output, line by
// line; every command must end with status 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/test_support.h"

namespace korvi {
namespace {

struct Example {
    std::string command;
    std::vector<std::string> output;  // empty: not checked
    int line = 0;
};

std::vector<Example> Extract(const std::string& path) {
    std::ifstream in(path);
    std::vector<Example> examples;
    std::string line;
    bool inSh = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            inSh = !inSh && line == "```sh";
            continue;
        }
        if (!inSh) continue;
        if (line.rfind("korvi-batch ", 0) == 0)
            examples.push_back({line, {}, number});
        else if (line.rfind("# => ", 0) == 0 && !examples.empty())
            examples.back().output.push_back(line.substr(5));
    }
    return examples;
}

// What the examples take for a transfer: ten seconds of stereo sound.
void WriteFixtures(const test::TempDir& dir) {
    std::vector<int16_t> side(2 * 441000);
    const auto noise = test::Noise(side.size(), 5, 3000);
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = static_cast<int16_t>(noise[i] + 8000 * std::sin(2 * 3.14159265358979 * 440 * double(i / 2) / 44100));
    test::WriteWave(dir.File("side-a.wav"), 2, 44100, side);
}

void RunExamples(const std::string& document) {
    const auto examples = Extract(std::string(KORVI_SOURCE_DIR) + "/" + document);
    ASSERT_FALSE(examples.empty()) << document << " has no examples";
    test::TempDir dir;
    WriteFixtures(dir);
    for (const auto& e : examples) {
        SCOPED_TRACE(document + ":" + std::to_string(e.line) + ": " + e.command);
        std::string out, err;
        const std::string env = "cd " + test::ShellQuote(dir.Path()) + " && PATH=" +
                                test::ShellQuote(KORVI_BINARY_DIR) + ":\"$PATH\" KORVI_CONFIG_DIR=. XDG_CACHE_HOME=. ";
        const int rc = test::RunCommand(env + "sh -c " + test::ShellQuote(e.command) + " 2>stderr.txt </dev/null",
                                        &out);
        std::ifstream errFile(dir.File("stderr.txt"));
        err.assign(std::istreambuf_iterator<char>(errFile), {});
        EXPECT_EQ(rc, 0) << err;
        EXPECT_EQ(err.find("korvi-batch: "), std::string::npos) << err;
        if (!e.output.empty()) {
            std::string expected;
            for (const auto& l : e.output) expected += l + "\n";
            EXPECT_EQ(out, expected) << err;
        }
    }
}

TEST(Examples, EveryReadmeExampleRunsAsWritten) { RunExamples("README.md"); }

TEST(Examples, EveryManualExampleRunsAsWritten) { RunExamples("docs/korvi-batch.1.md"); }

}  // namespace
}  // namespace korvi
