// korvi-batch apply on a source the wave layer cannot read: the wave layer's
// message, the run's code for a failed source, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace korvi {
namespace {

TEST(KorviBatchSource, UnreadableSourcesAreReportedByTheWaveLayer) {
    test::TempDir dir;
    test::WriteAll(dir.File("header.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    test::WriteAll(dir.File("text.wav"), std::vector<uint8_t>(100, 'x'));
    std::filesystem::create_directories(dir.File("folder.wav"));
    const std::string unsupported = "ERROR: The wavefile contains a format that is not supported by Korvi";
    const std::string cannotOpen =
        "ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";
    struct Case {
        const char* source;
        std::string message;
    };
    for (const Case& c : {Case{"header.wav", unsupported}, Case{"text.wav", unsupported},
                          Case{"missing.wav", cannotOpen}}) {
        // Operations that take their channel mode from the source, and one that writes nothing.
        for (const char* op : {"passthrough", "convert --values 1", "lowpass"}) {
            SCOPED_TRACE(std::string(c.source) + " " + op);
            std::string out;
            const int rc = test::RunCommand("KORVI_CONFIG_DIR='" + dir.Path() + "' " KORVI_BINARY_DIR
                                            "/korvi-batch apply " + op + " " + dir.File(c.source) + " " +
                                                dir.File("out.wav") + " </dev/null 2>&1",
                                            &out);
            EXPECT_EQ(9, rc);
            EXPECT_EQ("File Error: " + c.message + "\nresult=9\n", out);
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        }
    }
}

}  // namespace
}  // namespace korvi
