// Every way a command can fail: the program's own message, then a line naming
// the file (or the value) and the reason, and the exit status for that kind.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace korvi {
namespace {

// Appends v lowest byte first, taking bytes of its bytes; for v = 44100 (0xAC44) and bytes = 4 it
// pushes 0x44, 0xAC, 0x00, 0x00.
void Le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A RIFF/WAVE file with one format chunk and one data chunk of the given bytes.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t dataBytes) {
    // The header comes to 44 bytes, so the file is 44 + dataBytes long.
    std::vector<uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    // The RIFF size counts everything after its own eight bytes: 4 for "WAVE", 8 + 16 for the
    // format chunk, and 8 for the data chunk's header, which is 36, plus the data.
    Le(out, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Le(out, 16, 4);
    Le(out, tag, 2);
    Le(out, channels, 2);
    Le(out, 44100, 4);
    // Byte rate and block align follow from channels and bits; Wave(1, 2, 24, 600) gives 44100 * 2
    // * 24 / 8 = 264600 bytes a second and 6 bytes a frame.
    Le(out, 44100u * channels * bits / 8, 4);
    Le(out, static_cast<uint32_t>(channels * bits / 8), 2);
    Le(out, bits, 2);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Le(out, dataBytes, 4);
    // The samples are zeros; only the header matters to these tests, and the declared sizes match
    // the real length.
    out.resize(out.size() + dataBytes, 0);
    return out;
}

// The extensible header other programs write for 24-bit files: a 40-byte
// format chunk whose sub-format GUID starts with the PCM tag.
std::vector<uint8_t> ExtensibleWave(uint16_t bits) {
    std::vector<uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    // 4 for "WAVE", 8 + 40 for the format chunk, 8 for the data header and 60 data bytes make 120.
    Le(out, 4 + 48 + 8 + 60, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    // The 40-byte body is the 16 basic bytes, the 2-byte extension size and the 22 bytes of the
    // extension.
    Le(out, 40, 4);
    // The extensible tag leaves the real encoding to the sub-format GUID further on, so a reader
    // must look past this tag to see 24-bit PCM.
    Le(out, 0xFFFE, 2);
    Le(out, 2, 2);
    Le(out, 44100, 4);
    Le(out, 44100u * 2 * bits / 8, 4);
    Le(out, 2u * bits / 8, 2);
    Le(out, bits, 2);
    Le(out, 22, 2);    // extension size
    Le(out, bits, 2);  // valid bits
    Le(out, 3, 4);     // front left and right
    Le(out, 1, 2);     // PCM, then the rest of the GUID
    // Fourteen more bytes complete the 16-byte GUID after its 2-byte start.
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) out.push_back(b);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    // Sixty bytes are ten frames of 24-bit stereo (6 bytes each), matching the RIFF size above.
    Le(out, 60, 4);
    out.resize(out.size() + 60, 0);
    return out;
}

// Each test gets its own temporary folder, which is also the config and cache folder, so presets
// and caches of one test never reach another.
class Messages : public ::testing::Test {
protected:
    // out holds this command's output alone.
    int Run(const std::string& args, std::string& out) {
        // RunCommand adds to the string it is given, so without this each case would see the
        // output of the ones before.
        out.clear();
        // stdin from /dev/null means any question the program asks gets no answer, and stderr is
        // merged so messages land in out.
        return test::RunCommand("cd " + test::ShellQuote(dir_.Path()) + " && KORVI_CONFIG_DIR=. XDG_CACHE_HOME=. " +
                                    test::BatchPath() + " " + args + " </dev/null 2>&1",
                                &out);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { test::WriteAll(dir_.File(name), bytes); }
    test::TempDir dir_;
};

TEST_F(Messages, AnInputThatCannotBeReadIsNamedWithTheReason) {
    const std::string cannotOpen =
        "File Error: ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";
    const std::string unsupported = "File Error: ERROR: The wavefile contains a format that is not supported by Korvi";
    const std::string resolution =
        "File Error: ERROR: The wave file was recorded at a resolution that is not supported by Korvi.";
    test::WriteWave(dir_.File("ok.wav"), 1, 44100, test::Ramp(100));
    // A directory under a .wav name, to be refused as input.
    std::filesystem::create_directories(dir_.File("folder.wav"));
    Write("text.wav", std::vector<uint8_t>(200, 'x'));
    // The file starts with "ID3", which the expected reason reports as looking like MP3.
    Write("song.mp3", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64});
    // Plain PCM at 24 bits gets the resolution message, while the same depth in the extensible
    // header below gets the unsupported one; the reason line is the same for both.
    Write("deep.wav", Wave(1, 2, 24, 600));
    Write("studio.wav", ExtensibleWave(24));
    Write("float.wav", Wave(3, 2, 32, 800));
    Write("byte.wav", Wave(1, 1, 8, 100));
    Write("three.wav", Wave(1, 3, 16, 600));
    Write("empty.wav", {});
    // Twelve bytes of RIFF header and eight of format header leave 10 of the 16 format bytes after
    // the cut to 30.
    auto cut = Wave(1, 2, 16, 0);
    cut.resize(30);  // inside the format chunk
    Write("cut.wav", cut);
    struct Case {
        const char* file;
        std::string message;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.wav", cannotOpen, "No such file or directory"},
        {"folder.wav", cannotOpen, "this is a directory"},
        {"text.wav", unsupported, "not a WAVE file"},
        {"song.mp3", unsupported, "not a WAVE file (it looks like MP3)"},
        {"deep.wav", resolution, "only 16-bit PCM WAV files can be opened; this file is 24-bit"},
        {"studio.wav", unsupported, "only 16-bit PCM WAV files can be opened; this file is 24-bit"},
        {"float.wav", unsupported, "only 16-bit PCM WAV files can be opened; this file is 32-bit floating point"},
        {"byte.wav", resolution, "only 16-bit PCM WAV files can be opened; this file is 8-bit"},
        {"three.wav", unsupported, "only mono and stereo files can be opened; this file has 3 channels"},
        {"empty.wav", unsupported, "the file is empty"},
        {"cut.wav", unsupported, "the format chunk is cut short"},
    };
    // Eleven files times eight commands make 88 runs, each expected to fail with status 3.
    for (const Case& c : cases) {
        // Every command that reads a wave file, in every role it reads one.
        for (const char* command : {"info %s", "apply lowpass %s out.wav", "apply mark-silence %s",
                                    "edit cut %s 0 10", "edit insert ok.wav 0 %s", "edit mix %s ok.wav 0 50 50",
                                    "play %s", "playlist create l.wls ok.wav %s"}) {
            std::string args = command;
            // Each command template holds exactly one %s, which takes the file's name.
            args.replace(args.find("%s"), 2, c.file);
            SCOPED_TRACE(args);
            std::string out;
            EXPECT_EQ(Run(args, out), 3);
            // The play list editor has a message of its own for a file it refuses.
            if (std::string(command).rfind("playlist", 0) != 0) {
                EXPECT_NE(out.find(c.message), std::string::npos) << out;
            }
            // The trailing newline makes the reason the whole rest of its line, not just its
            // start.
            EXPECT_NE(out.find(std::string("korvi-batch: ") + c.file + ": " + c.reason + "\n"), std::string::npos) << out;
            // A failed read must leave no output file behind; out.wav is never created by any run
            // here.
            EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wav")));
        }
    }
}

TEST_F(Messages, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
    test::WriteWave(dir_.File("ok.wav"), 1, 44100, test::Ramp(100));
    // A directory standing where an output file should be written.
    std::filesystem::create_directories(dir_.File("folder.wav"));
    struct Case {
        const char* args;
        std::string message;
        std::string reason;
    };
    const Case cases[] = {
        {"apply lowpass ok.wav nowhere/out.wav", "Korvi32: Cannot write output WAVE file",
         "nowhere/out.wav: No such file or directory"},
        {"apply lowpass ok.wav folder.wav", "Korvi32: Cannot write output WAVE file", "folder.wav: this is a directory"},
        {"edit copy ok.wav 0 0 nowhere/out.wav", "Korvi: Error writing to the file nowhere/out.wav",
         "nowhere/out.wav: No such file or directory"},
        {"edit reverse ok.wav 0 0 folder.wav", "Korvi: Error writing to the file folder.wav",
         "folder.wav: this is a directory"},
        {"make-waves nowhere/tone.wav", "Make Waves: Error writing to the wave file nowhere/tone.wav",
         "nowhere/tone.wav: No such file or directory"},
        {"make-waves ok.wav/tone.wav", "Make Waves: Error writing to the wave file ok.wav/tone.wav",
         "ok.wav/tone.wav: Not a directory"},
        {"playlist create nowhere/l.wls ok.wav", "Playlist error: Error Opening the file",
         "nowhere/l.wls: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // Status 4 marks a failed write, apart from 3 for a failed read.
        EXPECT_EQ(Run(c.args, out), 4);
        // The program's own message must be followed at once by the line naming the file and the
        // reason.
        EXPECT_NE(out.find(c.message + "\nkorvi-batch: " + c.reason + "\n"), std::string::npos) << out;
        // A failed write prints no result= line.
        EXPECT_EQ(out.find("result="), std::string::npos) << out;
    }
}

TEST_F(Messages, ABadValueNamesItselfAndItsRange) {
    test::WriteWave(dir_.File("ok.wav"), 2, 44100, test::Ramp(2 * 44100));
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"apply graphic-eq --set 62Hz=+12dB ok.wav out.wav",
         "korvi-batch: --set 62Hz=+12dB is out of range: 62Hz takes -14.0 dB .. +9.5 dB"},
        {"apply dynamics --set threshold=5dB ok.wav out.wav",
         "korvi-batch: --set threshold=5dB is out of range: threshold takes -50.0 dB .. 0.0 dB"},
        {"apply dynamics --set release=5s ok.wav out.wav",
         "korvi-batch: --set release=5s is out of range: release takes 0.05 s .. 4.00 s"},
        {"apply dynamics --set threshold=-10Hz ok.wav out.wav",
         "korvi-batch: --set threshold=-10Hz: '-10Hz': threshold is given in dB"},
        {"apply reverb --set size=2 ok.wav out.wav",
         "korvi-batch: --set: reverb has no setting 'size'; it has output-mix, decay, room-size, tone, early-level"},
        {"apply graphic-eq --values 20,40 ok.wav out.wav",
         "korvi-batch: --values for graphic-eq takes 11 values (31Hz, 62Hz, 125Hz, 250Hz, 500Hz, 1kHz, 2kHz, 4kHz, "
         "8kHz, 16kHz, gain), not 2"},
        {"apply graphic-eq --values 50,150,50,50,50,50,50,50,50,50,50 ok.wav out.wav",
         "korvi-batch: --values: value 2 (62Hz) is 150; it takes 0 .. 100 (position)"},
        {"apply lowpass --start 2s ok.wav out.wav", "korvi-batch: --start 2s is at or past the end of ok.wav, 1.000 s"},
        {"apply lowpass --end 1:xx ok.wav out.wav", "korvi-batch: --end: '1:xx' is not a position"},
        {"apply lowpass --frobnicate ok.wav out.wav", "korvi-batch: unknown option '--frobnicate' for lowpass"},
        {"apply nosuch ok.wav out.wav", "korvi-batch: unknown operation 'nosuch'"},
        {"edit cut ok.wav 1:xx 0", "korvi-batch: '1:xx' is not a position"},
        {"presets show dynamics", "korvi-batch: presets show takes OPERATION and NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // Status 2 marks a bad value or usage, and the check below proves nothing was written
        // before the value was rejected.
        EXPECT_EQ(Run(c.args, out), 2);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wav")));
    }
}

TEST_F(Messages, PresetsFromTheCommandLine) {
    std::string out;
    // Saved and read back through the file the dialogs use.
    ASSERT_EQ(Run("presets save dynamics Speech --set threshold=-20dB --set ratio=4:1 --set attack=5ms", out), 0) << out;
    ASSERT_EQ(Run("presets show dynamics Speech", out), 0) << out;
    // release=3.00s is shown though the save did not set it.
    EXPECT_NE(out.find("threshold=-20.0dB\nrelease=3.00s\nratio=4.0:1\nattack=5.0ms\n"), std::string::npos) << out;
    // The raw record lines up with the lines above: -200, 300, 40 and 50 go with -20.0 dB, 3.00 s,
    // 4.0:1 and 5.0 ms.
    EXPECT_NE(out.find("values=-200,300,40,50,0,0,0,-20,30,0,0\n"), std::string::npos) << out;
    EXPECT_NE(test::ReadAll(dir_.File("KorviPresets.INI")).size(), 0u);
    // Overwriting and deleting ask; without --yes the answer is No.
    EXPECT_EQ(Run("presets save dynamics Speech --set threshold=-30dB", out), 5) << out;
    EXPECT_NE(out.find("Setting Exists: The preset Speech already exists. Do you want to overwrite it?"),
              std::string::npos);
    EXPECT_EQ(Run("presets delete dynamics Speech", out), 5) << out;
    EXPECT_EQ(Run("presets delete --yes dynamics Speech", out), 0) << out;
    // After the delete the name is unknown, which counts as a bad value.
    EXPECT_EQ(Run("presets show dynamics Speech", out), 2) << out;
    EXPECT_NE(out.find("korvi-batch: there is no preset 'Speech' for dynamics"), std::string::npos) << out;
    // The presets that come with Korvi are listed, and cannot be deleted.
    ASSERT_EQ(Run("presets list", out), 0) << out;
    EXPECT_NE(out.find("dynamics\tGentle vocal\t(comes with Korvi)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("paragraphic-eq\tHum 60 Hz\t(comes with Korvi)\n"), std::string::npos) << out;
    // Status 1 is a refusal: the name is found but the preset comes with Korvi.
    EXPECT_EQ(Run("presets delete --yes dynamics 'Gentle vocal'", out), 1) << out;
    EXPECT_NE(out.find("Delete Setting: The preset Gentle vocal comes with Korvi and cannot be deleted."),
              std::string::npos)
        << out;
    // The paragraphic equalizer's bands go with its record, as in its dialog.
    ASSERT_EQ(Run("presets save paragraphic-eq Low --preset 'Hum 60 Hz' --band-amp 0.5,1,1,1,1,1,1,1,1,1", out), 0)
        << out;
    ASSERT_EQ(Run("presets show paragraphic-eq Low", out), 0) << out;
    EXPECT_NE(out.find("filters=10\nvalues=0,0,0,10,0,0,0,0,0,0,0\nband-amp=0.5,1,1,1,1,1,1,1,1,1\n"
                       "band-octaves=0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,1\n"
                       "band-freq=60,60,180,180,300,300,420,420,540,10240\n"),
              std::string::npos)
        << out;
    // dynamics has no bands, so --band-amp is a bad value for it.
    EXPECT_EQ(Run("presets save dynamics X --band-amp 1,1,1,1,1,1,1,1,1,1", out), 2) << out;
    // An operation without presets is a usage error, not an empty list.
    EXPECT_EQ(Run("presets list mark-silence", out), 2) << out;
    EXPECT_NE(out.find("korvi-batch: mark-silence keeps no presets"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The sound system's own lines about every device it tries stay out of the
// output; when no server answers, the message says which one was looked for.
TEST(AudioProbing, IsQuietAndANoServerAnswerSaysWhatToStart) {
    test::TempDir dir;
    std::string out;
    // PULSE_SERVER names a socket in the empty test folder, so no server is there to answer.
    const std::string env = "cd " + test::ShellQuote(dir.Path()) +
                            " && KORVI_CONFIG_DIR=. PULSE_SERVER=unix:" + dir.Path() + "/no-server ";
    const int rc = test::RunCommand(env + test::BatchPath() + " devices 2>&1 </dev/null", &out);
    // The quiet checks come before the skip, so they hold even on a machine where a device
    // answers.
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_EQ(out.find("jack"), std::string::npos) << out;
    if (rc == 0) GTEST_SKIP() << "a sound device answers without a server here";
    // Status 6 marks no sound device answering, and the message must repeat the PULSE_SERVER value
    // that was tried.
    EXPECT_EQ(rc, 6) << out;
    EXPECT_NE(out.find("korvi-batch: no sound device answered. korvi-batch looked for PulseAudio (or PipeWire's pulse "
                       "server) at PULSE_SERVER=unix:" + dir.Path() + "/no-server. Start one with 'pulseaudio --start'"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace korvi
