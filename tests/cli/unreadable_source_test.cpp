// korvi-batch apply on a source the wave layer cannot read: the wave layer's
// message, the file and the reason, the status for an unreadable input, and
// nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
        const char* reason;
    };
    for (const Case& c : {Case{"header.wav", unsupported, "it has no format chunk"},
                          Case{"text.wav", unsupported, "not a WAVE file"},
                          Case{"missing.wav", cannotOpen, "No such file or directory"}}) {
        // Operations that take their channel mode from the source, and one that writes nothing.
        for (const char* op : {"passthrough", "convert --set conversion=1", "lowpass"}) {
            SCOPED_TRACE(std::string(c.source) + " " + op);
            std::string out;
            const int rc = test::RunCommand("KORVI_CONFIG_DIR='" + dir.Path() + "' " KORVI_BINARY_DIR
                                            "/korvi-batch apply " + op + " " + dir.File(c.source) + " " +
                                                dir.File("out.wav") + " </dev/null 2>&1",
                                            &out);
            EXPECT_EQ(3, rc);
            EXPECT_EQ("File Error: " + c.message + "\nkorvi-batch: " + dir.File(c.source) + ": " + c.reason + "\n", out);
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        }
    }
}


// Something under a wave file's name that is not a regular file (a FIFO would
// hold the open for ever, a directory cannot be read) is refused at once, with
// a message, whichever command meets it and in either role.
TEST(KorviBatchSource, NotARegularFileIsRefusedWithAMessage) {
    test::TempDir dir;
    test::WriteWave(dir.File("ok.wav"), 1, 8000, test::Ramp(100));
    ASSERT_EQ(::mkfifo(dir.File("song.wav").c_str(), 0644), 0);
    std::filesystem::create_directories(dir.File(".wav"));
    const std::string cannotOpen =
        "File Error: ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";
    const std::string cannotWrite = "Korvi: Error writing to the file ";
    struct Case {
        const char* args;  // %s is the odd file
        std::string message;
    };
    const Case cases[] = {
        {"info %s", cannotOpen},
        {"apply passthrough %s OUT", cannotOpen},
        {"edit copy %s 0 0 OUT", cannotOpen},
        {"edit insert OK 0 %s", cannotOpen},
        {"edit cut %s 0 10", cannotOpen},
        {"playlist show %s", "Playlist error: Error Opening the file"},
        {"edit copy OK 0 0 %s", cannotWrite},
        {"apply passthrough OK %s", "Korvi32: Cannot write output WAVE file"},
    };
    for (const char* odd : {"song.wav", ".wav"}) {
        for (const Case& c : cases) {
            std::string args = c.args;
            args.replace(args.find("%s"), 2, test::ShellQuote(dir.File(odd)));
            if (auto at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, dir.File("out.wav"));
            if (auto at = args.find("OK"); at != std::string::npos) args.replace(at, 2, dir.File("ok.wav"));
            SCOPED_TRACE(args);
            std::string out;
            const int rc = test::RunCommand("KORVI_CONFIG_DIR='" + dir.Path() + "' XDG_CACHE_HOME='" + dir.Path() +
                                                "' timeout 20 " + test::BatchPath() + " " + args + " </dev/null 2>&1",
                                            &out);
            EXPECT_NE(rc, 0);
            EXPECT_NE(rc, 124) << "timed out";
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("song.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(".wav")));
}

}  // namespace
}  // namespace korvi
