// Writes the fuzz targets' seed corpus: valid files of each kind and the edge
// cases their readers must refuse or survive. Usage: make_corpus OUTDIR
// (creates OUTDIR/<target>/...). Nothing is downloaded: every file is made here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Written little-endian, low byte first: 0x1234 becomes 34 12. Bits above 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 255);
    b.push_back(v >> 8 & 255);
}
// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// No terminating NUL is copied, so a four-letter chunk id takes exactly four bytes.
void PutText(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }
// Writes id, size and body. A non-negative declared value replaces the true size, so a header can
// misstate its body. An odd body gets one pad byte to keep RIFF chunks word-aligned, and the pad
// is not counted in the size.
void Chunk(Bytes& b, const char* id, const Bytes& body, int64_t declared = -1) {
    PutText(b, id);
    Put32(b, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// The defaults are PCM (tag 1), mono, 8000 Hz and 16 bits with a 16-byte fmt body. Seeds override
// the fields in order, so {1, 2, 44100, 16} keeps fmtSize 16.
struct Fmt {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint16_t fmtSize = 16;
};
Bytes FmtBody(const Fmt& f) {
    Bytes b;
    // Channels times bytes per sample, with bits rounded up to whole bytes: 2 channels of 24 bits
    // give 6, and 0 bits give 0.
    const uint16_t align = static_cast<uint16_t>(f.channels * ((f.bits + 7) / 8));
    Put16(b, f.tag);
    Put16(b, f.channels);
    Put32(b, f.rate);
    // The byte rate is rate × align, for example 44100 × 4 = 176400 for 16-bit stereo.
    Put32(b, f.rate * align);
    Put16(b, align);
    Put16(b, f.bits);
    while (b.size() < f.fmtSize) b.push_back(0);
    return b;
}
// A sine in every channel, samples as the format's width, little-endian.
Bytes Samples(const Fmt& f, uint32_t frames) {
    Bytes b;
    const int width = (f.bits + 7) / 8;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < f.channels; ++c) {
            const double x = std::sin(0.07 * i * (c + 1));
            // A width of 0 bits (a broken header on purpose) has no samples to scale.
            const int64_t full = f.bits > 1 ? (1LL << (f.bits - 1)) - 1 : 0;
            const int64_t v = static_cast<int64_t>(std::lround(x * static_cast<double>(full)));
            // 8-bit samples are stored unsigned with 128 as zero. Wider ones are stored as two's
            // complement, using the low width bytes of the 64-bit value.
            uint64_t u = width == 1 ? static_cast<uint64_t>(v + 128) : static_cast<uint64_t>(v);
            for (int k = 0; k < width; ++k) b.push_back(static_cast<uint8_t>(u >> (8 * k)));
        }
    return b;
}
Bytes Riff(const Bytes& chunks, int64_t declared = -1) {
    Bytes b;
    PutText(b, "RIFF");
    // The RIFF size counts the four WAVE bytes plus the chunks, and declared overrides it as in
    // Chunk. An empty chunk list gives a 12-byte file that claims 4.
    Put32(b, declared < 0 ? static_cast<uint32_t>(chunks.size() + 4) : static_cast<uint32_t>(declared));
    PutText(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}
Bytes Wave(const Fmt& f, uint32_t frames) {
    Bytes c;
    Chunk(c, "fmt ", FmtBody(f));
    Chunk(c, "data", Samples(f, frames));
    return Riff(c);
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Creates missing directories and replaces any file of the same name. A failed write exits with
// status 1, so a partial corpus never ends with success.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

std::vector<std::pair<std::string, Bytes>> WaveSeeds() {
    std::vector<std::pair<std::string, Bytes>> s;
    s.push_back({"mono16.wav", Wave({}, 700)});
    s.push_back({"stereo16.wav", Wave({1, 2, 44100, 16}, 2500)});
    s.push_back({"mono8.wav", Wave({1, 1, 11025, 8}, 301)});
    s.push_back({"stereo24.wav", Wave({1, 2, 48000, 24}, 200)});
    s.push_back({"six_channels.wav", Wave({1, 6, 48000, 16}, 100)});
    s.push_back({"empty_data.wav", Wave({}, 0)});
    // Tag 3 is the WAVE code for IEEE float, but Samples still writes the samples as integers.
    s.push_back({"float32.wav", Wave({3, 1, 8000, 32}, 50)});
    // Zero rate, zero channels and zero bits each give a header the readers must refuse; with 0
    // channels, Samples writes no bytes.
    s.push_back({"rate0.wav", Wave({1, 1, 0, 16}, 50)});
    s.push_back({"channels0.wav", Wave({1, 0, 8000, 16}, 50)});
    s.push_back({"bits0.wav", Wave({1, 1, 8000, 0}, 10)});
    s.push_back({"fmt18.wav", Wave({1, 1, 8000, 16, 18}, 60)});
    // 0xFFFE is the extensible tag; here its 40-byte body is the 16 standard bytes followed by
    // zeros.
    s.push_back({"fmt40.wav", Wave({0xFFFE, 2, 8000, 16, 40}, 60)});
    {  // The header claims far more data than the file holds.
        Bytes c;
        Chunk(c, "fmt ", FmtBody({}));
        // 100 frames make 200 bytes, while the size field claims 0xFFFFFFF0.
        Chunk(c, "data", Samples({}, 100), 0xFFFFFFF0);
        s.push_back({"data_past_end.wav", Riff(c)});
    }
    {  // An odd data size (half a frame) and a pad byte before the next chunk.
        Bytes c;
        Chunk(c, "fmt ", FmtBody({1, 2, 8000, 16}));
        // 40 stereo 16-bit frames make 160 bytes; dropping one leaves 159, so Chunk adds a pad
        // byte before the LIST chunk.
        Bytes d = Samples({1, 2, 8000, 16}, 40);
        d.resize(d.size() - 1);
        Chunk(c, "data", d);
        Chunk(c, "LIST", Text("INFOISFT\x05\0\0\0korvi"));
        s.push_back({"odd_data_then_list.wav", Riff(c)});
    }
    {  // Tags before and after the samples, and an unknown chunk of odd size.
        Bytes c;
        Chunk(c, "LIST", Text("INFOINAM\x04\0\0\0song"));
        Chunk(c, "fmt ", FmtBody({}));
        // The body is three bytes, so a pad byte follows it.
        Chunk(c, "junk", Text("xyz"));
        Chunk(c, "data", Samples({}, 300));
        Chunk(c, "LIST", Text("INFO"));
        s.push_back({"chunks_around.wav", Riff(c)});
    }
    {  // data before fmt; no fmt; two data chunks; fmt too short.
        Bytes c;
        Chunk(c, "data", Samples({}, 20));
        Chunk(c, "fmt ", FmtBody({}));
        s.push_back({"data_first.wav", Riff(c)});
        Bytes n;
        Chunk(n, "data", Samples({}, 20));
        s.push_back({"no_fmt.wav", Riff(n)});
        Bytes two;
        Chunk(two, "fmt ", FmtBody({}));
        Chunk(two, "data", Samples({}, 20));
        Chunk(two, "data", Samples({}, 30));
        s.push_back({"two_data.wav", Riff(two)});
        Bytes shortFmt;
        Chunk(shortFmt, "fmt ", Bytes(10, 1));
        Chunk(shortFmt, "data", Samples({}, 20));
        s.push_back({"short_fmt.wav", Riff(shortFmt)});
    }
    {  // Chunk sizes that run past the end or wrap around.
        Bytes c;
        Chunk(c, "fmt ", FmtBody({}), 0xFFFFFFFF);
        s.push_back({"fmt_size_huge.wav", Riff(c)});
        Bytes r = Wave({}, 30);
        // Skipping 12 bytes drops r's RIFF, size and WAVE header so that Riff can rewrap the
        // chunks under a false size. The size 4 below covers only the WAVE tag.
        s.push_back({"riff_size_huge.wav", Riff(Bytes(r.begin() + 12, r.end()), 0xFFFFFFFF)});
        s.push_back({"riff_size_small.wav", Riff(Bytes(r.begin() + 12, r.end()), 4)});
        Bytes cut = Wave({}, 30);
        // The 30 bytes kept are the 12-byte header, the 8-byte fmt chunk header and 10 of the 16
        // fmt body bytes.
        cut.resize(30);
        s.push_back({"cut_in_fmt.wav", cut});
    }
    s.push_back({"empty.bin", {}});
    s.push_back({"riff_only.bin", Text("RIFF")});
    s.push_back({"riff_header.bin", Riff({})});
    s.push_back({"not_wave.bin", Text("RIFX\x10\0\0\0AVI LIST")});
    return s;
}

// A 192-byte zeroed header holds the magic text at offset 0 (left out when magic is false) and
// eight more bytes at 32. One 524-byte record follows for each entry.
Bytes Playlist(const std::vector<std::pair<std::string, std::pair<uint32_t, int32_t>>>& entries, bool magic = true) {
    Bytes b(192, 0);
    if (magic) std::memcpy(b.data(), "Mirel WaveList Ver 1.00 1997", 28);
    std::memcpy(b.data() + 32, "12/12/26", 8);
    for (const auto& [path, v] : entries) {
        Bytes e(524, 0);
        // The path field is cut at 512 bytes. A shorter path is followed by zeros; a 512-byte or
        // longer one fills the field with no terminating zero.
        std::memcpy(e.data(), path.data(), std::min<size_t>(path.size(), 512));
        Bytes n;
        Put32(n, v.first);
        Put32(n, static_cast<uint32_t>(v.second));
        // The two numbers go at 516 and 520, little-endian. The signed one is stored as its
        // two's-complement bits, so -1 becomes FF FF FF FF. Bytes 512 to 515 stay zero.
        std::memcpy(e.data() + 516, n.data(), 8);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Cue points and labels after the samples, cut short and overlapping, and
// CUE sheets.
std::vector<std::pair<std::string, Bytes>> MarkerSeeds() {
    std::vector<std::pair<std::string, Bytes>> s;
    // The claimed point count is followed by count records of 24 bytes each (id i+1, position
    // 100·i, data tag, two zeros, offset 100·i), so the claimed count can differ from the records
    // present.
    auto cue = [](uint32_t count, uint32_t claimed) {
        Bytes body;
        Put32(body, claimed);
        for (uint32_t i = 0; i < count; ++i) {
            Put32(body, i + 1);
            Put32(body, 100 * i);
            PutText(body, "data");
            Put32(body, 0);
            Put32(body, 0);
            Put32(body, 100 * i);
        }
        return body;
    };
    Bytes adtl;
    PutText(adtl, "adtl");
    Bytes labl;
    // The first label is id 1, then Intro and a zero: 10 bytes.
    Put32(labl, 1);
    PutText(labl, "Intro");
    labl.push_back(0);
    Chunk(adtl, "labl", labl);
    Chunk(adtl, "labl", Bytes{2, 0, 0, 0, 'x'}, 1000);  // claims more than there is
    Bytes c;
    Chunk(c, "fmt ", FmtBody({1, 2, 44100, 16}));
    Chunk(c, "data", Samples({1, 2, 44100, 16}, 300));
    Chunk(c, "cue ", cue(2, 2));
    Chunk(c, "LIST", adtl);
    s.push_back({"cue_and_labels.wav", Riff(c)});
    Bytes lying;
    Chunk(lying, "fmt ", FmtBody({}));
    Chunk(lying, "data", Samples({}, 50));
    // One record is written, while the count claims 0xFFFFFFFF.
    Chunk(lying, "cue ", cue(1, 0xFFFFFFFF));
    s.push_back({"cue_count_lies.wav", Riff(lying)});
    Bytes cut = Riff(c);
    // The file ends with the second labl chunk: 8 header bytes, a 5-byte body and a pad byte, 14
    // in all. Removing 9 leaves its id and one byte of its size field, while the RIFF and LIST
    // sizes still claim their full lengths.
    cut.resize(cut.size() - 9);
    s.push_back({"cut_in_labels.wav", cut});
    // The second track has an index 00 before its index 01. 74 is the last valid frame of a second
    // in CUE time, which counts 75 frames per second.
    s.push_back({"sheet.cue", Text("FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                   "    INDEX 00 00:01:00\n    INDEX 01 00:02:74\n")});
    // Contains a TRACK with no number, a minute count past 32 bits, an INDEX with no time and
    // negative fields.
    s.push_back({"sheet_bad.cue", Text("TRACK\nINDEX 01 99999999999:00:00\nINDEX x\nINDEX 01 -1:-1:-1\n")});
    return s;
}

std::vector<std::pair<std::string, Bytes>> PlaylistSeeds() {
    std::vector<std::pair<std::string, Bytes>> s;
    s.push_back({"three.wls", Playlist({{"/music/a.wav", {88200, 500}}, {"b.wav", {0, 0}}, {"c d.wav", {4, 1}}})});
    s.push_back({"one.wls", Playlist({{"x.wav", {1000, 12345}}})});
    s.push_back({"header_only.wls", Playlist({})});
    s.push_back({"wrong_magic.wls", Playlist({{"a.wav", {1, 1}}}, false)});
    // A 600-byte path fills the 512-byte field with no zero.
    s.push_back({"path_no_nul.wls", Playlist({{std::string(600, 'p'), {7, 7}}})});
    s.push_back({"times_extreme.wls",
                 Playlist({{"a", {0xFFFFFFFF, INT32_MAX}}, {"b", {0xFFFFFFFF, INT32_MAX}}, {"c", {0, INT32_MIN}},
                           {"d", {0, -1}}})});
    Bytes exact = Playlist({});
    // The file is exactly one record long: the 192-byte header plus 332 zero bytes. The next seed
    // is one byte shorter.
    exact.resize(524, 0);
    s.push_back({"exactly_one_entry_long.wls", exact});
    Bytes shortOne = Playlist({});
    shortOne.resize(523, 0);
    s.push_back({"one_short.wls", shortOne});
    Bytes tail = Playlist({{"a.wav", {2, 3}}, {"b.wav", {4, 5}}});
    // Two entries make 192 + 2 × 524 = 1240 bytes. Cutting 100 leaves 424 bytes of the second
    // record: its path, but neither number at 516 or 520.
    tail.resize(tail.size() - 100);
    s.push_back({"last_entry_cut.wls", tail});
    s.push_back({"empty.wls", {}});
    return s;
}

std::vector<std::pair<std::string, Bytes>> SettingsSeeds() {
    std::vector<std::pair<std::string, Bytes>> s;
    s.push_back({"korvi.ini", Text("[korvipaths]\nTempPath=/tmp/korvi\n[Settings]\nPreRollBuffs=7\nCleanDisp=1\n"
                                   "DispLimit=3\nNudge=100\nCDBlockSize=2352\nBkColorR=255\nBkColorG=255\n"
                                   "BkColorB=192\nWarningFlags=0xFFFFFFFF\nMaxUndoLevs=10\n"
                                   "WindowPos=0,1,-1,-1,-1,-1,10,20,810,620\nLastPath=/home/u/a.wav\nSYNCMODE=1\n")});
    // Numbers past 32 bits, negatives where counts and colour parts are expected, and a zero block
    // size.
    s.push_back({"settings_extreme.ini",
                 Text("[Settings]\nPreRollBuffs=99999999999999\nDispLimit=-5\nNudge=4294967296\nCDBlockSize=0\n"
                      "BkColorR=-1\nBkColorG=256\nWarningFlags=0x1FFFFFFFFF\nMaxUndoLevs=-2147483648\n"
                      "WindowPos=4294967295,3,-2147483648,2147483647,0,0,0,0,0,0\n")});
    // Preset rows have 11 values for ClickSet and ParaEQSet and 10 for the amp, q and freq
    // sections, some with spaces after the commas.
    s.push_back({"presets.ini",
                 Text("[ClickSet]\nLight=10,20,30,40,50,60,70,80,90,100,1\nHeavy=1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  0\n"
                      "[ParaEQSet]\nFlat=0,0,0,0,0,0,0,0,0,0,0\n"
                      "[ParaEQSet_amp]\nFlat=1,1,1,1,1,1,1,1,1,1\n"
                      "[ParaEQSet_q]\nFlat=0.7,0.7,0.7,0.7,0.7,0.7,0.7,0.7,0.7,0.7\n"
                      "[ParaEQSet_freq]\nFlat=31,62,125,250,500,1000,2000,4000,8000,16000\n")});
    // Rows with too few or too many values, integers just outside the 32-bit range, letters, empty
    // fields, and doubles that overflow or are NaN or infinity.
    s.push_back({"presets_bad.ini",
                 Text("[ParaEQSet]\nShort=1,2,3\nOver=2147483648,-2147483649,1,1,1,1,1,1,1,1,1\nJunk=a,b,c,d,e,f,g,h,i,j,k\n"
                      "Many=1,2,3,4,5,6,7,8,9,10,11,12,13\n"
                      "[ParaEQSet_amp]\nShort=1e309,-1e309,nan,inf,0,0,0,0,0,0\nOver=1,2\n"
                      "[ParaEQSet_q]\nShort=0,0,0,0,0,0,0,0,0,0\nOver=,,,,,,,,,\n"
                      "[ParaEQSet_freq]\nShort=-1,0,1e30,0,0,0,0,0,0,0\n")});
    // WindowPos with nine fields against the ten of the typical file, a row of eleven, and ten
    // empty fields.
    s.push_back({"window_pos_counts.ini",
                 Text("[Settings]\nWindowPos=1,2,3,4,5,6,7,8,9\nA=1,2,3,4,5,6,7,8,9,10,11\nB=,,,,,,,,,\n")});
    // Single values: a hex prefix with no digits, a leading-zero number containing a 9, and a hex
    // number past 64 bits.
    s.push_back({"flags.txt", Text("0x")});
    s.push_back({"flags_octal.txt", Text("0779")});
    s.push_back({"flags_long.txt", Text("0xFFFFFFFFFFFFFFFFFFFF")});
    s.push_back({"eleven.txt", Text("-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1")});
    s.push_back({"ten.txt", Text("0,1,-1,2,-2,3,-3,4,-4,5")});
    // A bracket with no name, a key with no value, an empty key, CRLF line ends, spaces around the
    // equals sign, a tab before a bracket and an escaped quote.
    s.push_back({"syntax.ini", Text("[\n]\n=\n[Settings\nkey\n==x\n[Settings]\r\nNudge = 5\r\n\t[a]b\nx=\"quoted\\\"\"\n")});
    Bytes nul = Text("[Settings]\nNudge=1");
    // A zero byte splits the Nudge value, and WarningFlags gets bytes above 0x7F.
    nul.push_back(0);
    PutText(nul, "2\nWarningFlags=\xff\xfe\n");
    s.push_back({"nul_and_high_bytes.ini", nul});
    s.push_back({"long_line.ini", Text("[Settings]\nLastPath=" + std::string(20000, 'x') + "\n")});
    s.push_back({"empty.ini", {}});
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Anything other than exactly one argument prints the usage line and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    // Wave seeds go to both wave_open and peak_file, and again below to wave_markers alongside the
    // marker seeds. Their names differ from the marker seeds' names, so no file is replaced.
    for (const auto& [name, bytes] : WaveSeeds()) {
        Write(out / "wave_open", name, bytes);
        Write(out / "peak_file", name, bytes);
    }
    for (const auto& [name, bytes] : PlaylistSeeds()) Write(out / "playlist", name, bytes);
    for (const auto& [name, bytes] : WaveSeeds()) Write(out / "wave_markers", name, bytes);
    for (const auto& [name, bytes] : MarkerSeeds()) Write(out / "wave_markers", name, bytes);
    // The same settings seeds serve both the settings and values targets.
    for (const auto& [name, bytes] : SettingsSeeds()) {
        Write(out / "settings", name, bytes);
        Write(out / "values", name, bytes);
    }
    return 0;
}
