/*
 * Rewrites and reads WAV markers as a "cue " chunk of cue points plus a LIST/adtl chunk of labl
 * entries. Both entry points first run ReadLayout, which walks the RIFF chunk headers and records
 * each chunk's offset, size and LIST form, together with the index of the first data chunk.
 * WriteWaveMarkers copies every chunk after the samples except old marker chunks into a buffer and
 * appends the new marker chunks. It writes that buffer right after the data chunk, sets the file
 * to the new length, and only then patches the RIFF size at byte 4. ReadWaveMarkers pairs cue
 * point ids with labl or note texts and turns frames into data byte positions with blockAlign.
 */
#include "formats/wave_markers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace korvi::formats {

namespace {

// Little-endian 32-bit read; the top byte is cast before shifting so bit 31 does not pass through
// a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
// Appends v as four little-endian bytes, low byte first.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends exactly four characters of tag without its terminator, so tags must be four characters
// long, as "cue " with its space.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// One chunk header as found in the file; id and form hold four characters plus a terminator.
struct Chunk {
    char id[5] = {};
    uint64_t offset = 0;  // of the header
    uint32_t size = 0;
    char form[5] = {};    // LIST type
    // Offset just past the chunk: 8 header bytes, the body, and a pad byte when the size is odd,
    // so a chunk at 12 of size 5 ends at 26.
    uint64_t End() const { return offset + 8 + size + (size & 1u); }
};

// The chunks of a RIFF/WAVE file and where its data chunk ends.
bool ReadLayout(std::fstream& file, uint64_t length, std::vector<Chunk>& chunks, size_t& dataIndex, std::string& why) {
    // The 12-byte RIFF header: "RIFF", the RIFF size (not checked here), then "WAVE".
    uint8_t head[12];
    if (!file.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        why = "it is no RIFF/WAVE file";
        return false;
    }
    // SIZE_MAX marks that no data chunk has been seen yet; only the first data chunk is recorded.
    dataIndex = SIZE_MAX;
    uint64_t at = 12;
    // Walks headers while a full 8-byte header fits before the end; trailing bytes shorter than a
    // header are ignored.
    while (at + 8 <= length) {
        uint8_t h[12] = {};
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(h), 8)) break;
        Chunk c;
        std::memcpy(c.id, h, 4);
        c.offset = at;
        c.size = Le32(h + 4);
        // LIST chunks get their four-byte form type read, which IsMarkerChunk needs to tell adtl
        // from other lists.
        if (std::memcmp(c.id, "LIST", 4) == 0 && c.size >= 4 && file.read(reinterpret_cast<char*>(h + 8), 4))
            std::memcpy(c.form, h + 8, 4);
        if (c.End() > length) {
            // Only the last chunk may be cut short, and only the samples matter then.
            if (std::memcmp(c.id, "data", 4) != 0 || dataIndex != SIZE_MAX) {
                why = "its chunks run past the end of the file";
                return false;
            }
        }
        if (std::memcmp(c.id, "data", 4) == 0 && dataIndex == SIZE_MAX) dataIndex = chunks.size();
        chunks.push_back(c);
        // For a cut-short data chunk End lies past length, so the loop stops and that chunk is the
        // last one recorded.
        at = c.End();
    }
    if (dataIndex == SIZE_MAX) {
        why = "it has no data chunk";
        return false;
    }
    return true;
}

bool IsMarkerChunk(const Chunk& c) {
    return std::memcmp(c.id, "cue ", 4) == 0 ||
           (std::memcmp(c.id, "LIST", 4) == 0 && std::memcmp(c.form, "adtl", 4) == 0);
}

}  // namespace

// blockAlign turns marker byte positions into frames, so zero or negative is refused before
// anything is opened.
bool WriteWaveMarkers(const std::string& path, const std::vector<WaveMarker>& markers, int blockAlign,
                      std::string& why) {
    if (blockAlign <= 0) {
        why = "no sample format";
        return false;
    }
    std::error_code ec;
    // The length from the file system bounds the chunk walk, so chunk sizes past the end are
    // caught.
    const uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    std::vector<Chunk> chunks;
    size_t dataIndex = 0;
    if (!ReadLayout(file, length, chunks, dataIndex, why)) return false;
    const Chunk& data = chunks[dataIndex];
    // ReadLayout lets a cut-short data chunk through, but it is refused here because the tail is
    // written at data.End(), past the file's present end.
    if (data.End() > length) {
        why = "its data chunk is cut short";
        return false;
    }
    // The chunks after the samples, without the old markers, then the new ones.
    std::vector<uint8_t> tail;
    // ReadLayout may leave the stream failed after reading at the end; clearing it lets the
    // following seeks and reads work.
    file.clear();
    // Only chunks after the data chunk are rebuilt; chunks before it, marker chunks included, stay
    // where they are.
    for (size_t i = dataIndex + 1; i < chunks.size(); ++i) {
        if (IsMarkerChunk(chunks[i])) continue;
        // Each kept chunk is copied whole with its pad byte, so the tail keeps even alignment.
        std::vector<uint8_t> bytes(chunks[i].End() - chunks[i].offset);
        file.seekg(static_cast<std::streamoff>(chunks[i].offset));
        if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            why = "reading it failed";
            return false;
        }
        tail.insert(tail.end(), bytes.begin(), bytes.end());
    }
    if (!markers.empty()) {
        PutTag(tail, "cue ");
        // Chunk size is a four-byte count plus 24 bytes per cue point: three markers give 76.
        Put32(tail, static_cast<uint32_t>(4 + 24 * markers.size()));
        Put32(tail, static_cast<uint32_t>(markers.size()));
        for (size_t i = 0; i < markers.size(); ++i) {
            // Byte position to frame, rounding down: position 10 with blockAlign 4 gives frame 2.
            const uint32_t frame = static_cast<uint32_t>(markers[i].position / static_cast<uint64_t>(blockAlign));
            Put32(tail, static_cast<uint32_t>(i + 1));  // cue point id
            Put32(tail, frame);                          // position in play order
            PutTag(tail, "data");
            Put32(tail, 0);                              // chunk start
            Put32(tail, 0);                              // block start
            Put32(tail, frame);                          // sample offset
        }
        std::vector<uint8_t> adtl;
        PutTag(adtl, "adtl");
        for (size_t i = 0; i < markers.size(); ++i) {
            // Empty labels get "Marker n" from the one-based index, the same number as the cue
            // point id, so a reader can pair them.
            const std::string label = markers[i].label.empty() ? "Marker " + std::to_string(i + 1) : markers[i].label;
            PutTag(adtl, "labl");
            // labl size counts the four-byte cue id, the text and its terminator: "Intro" gives
            // 10.
            Put32(adtl, static_cast<uint32_t>(4 + label.size() + 1));
            Put32(adtl, static_cast<uint32_t>(i + 1));
            adtl.insert(adtl.end(), label.begin(), label.end());
            adtl.push_back(0);
            // A pad byte follows when that size is odd: "Take" gives size 9 and one pad byte.
            if ((label.size() + 1) & 1u) adtl.push_back(0);
        }
        PutTag(tail, "LIST");
        // The LIST size counts the "adtl" form and all labl subchunks; each subchunk is padded to
        // even, so the list is even too.
        Put32(tail, static_cast<uint32_t>(adtl.size()));
        tail.insert(tail.end(), adtl.begin(), adtl.end());
    }
    // Everything from the file start through the padded data chunk stays; the rebuilt tail follows
    // it.
    const uint64_t newLength = data.End() + tail.size();
    // The RIFF size field excludes the 8-byte "RIFF" header and must fit 32 bits.
    if (newLength - 8 > 0xFFFFFFFFull) {
        why = "the markers would take it past the 4 GB a WAV file can hold";
        return false;
    }
    // The tail first, then the length, then the RIFF size that covers it.
    file.seekp(static_cast<std::streamoff>(data.End()));
    file.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    file.flush();
    if (!file) {
        why = std::strerror(errno ? errno : EIO);
        return false;
    }
    file.close();
    // Cuts off whatever followed the old tail when the new tail is shorter than the old one.
    std::filesystem::resize_file(path, newLength, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // Reopened to patch the RIFF size at offset 4 once the file has its final length.
    std::fstream again(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<uint8_t> size;
    Put32(size, static_cast<uint32_t>(newLength - 8));
    again.seekp(4);
    again.write(reinterpret_cast<const char*>(size.data()), 4);
    again.flush();
    if (!again) {
        why = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool ReadWaveMarkers(const std::string& path, int blockAlign, std::vector<WaveMarker>& markers, std::string& why) {
    // Cleared first, so a failure leaves the vector empty.
    markers.clear();
    std::error_code ec;
    const uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    std::fstream file(path, std::ios::in | std::ios::binary);
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    std::vector<Chunk> chunks;
    size_t dataIndex = 0;
    if (!ReadLayout(file, length, chunks, dataIndex, why)) return false;
    std::vector<std::pair<uint32_t, uint32_t>> points;  // id, sample offset
    std::map<uint32_t, std::string> labels;
    for (const Chunk& c : chunks) {
        // Marker chunks that run past the file or claim more than 16 MiB are skipped rather than
        // failing the read; this bounds the body allocation.
        if (!IsMarkerChunk(c) || c.End() > length || c.size > (1u << 24)) continue;
        std::vector<uint8_t> body(c.size);
        file.clear();
        file.seekg(static_cast<std::streamoff>(c.offset + 8));
        if (!file.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()))) continue;
        if (std::memcmp(c.id, "cue ", 4) == 0 && body.size() >= 4) {
            const uint32_t count = Le32(body.data());
            // Reads no more points than fit in the body, even when the count claims more.
            for (uint32_t i = 0; i < count && 4 + 24 * (i + 1) <= body.size(); ++i) {
                const uint8_t* p = body.data() + 4 + 24 * i;
                // Each 24-byte cue point has its id at 0 and its sample offset at 20; the
                // play-order position and data references between them are ignored.
                points.emplace_back(Le32(p), Le32(p + 20));
            }
        } else {
            for (size_t at = 4; at + 8 <= body.size();) {
                const uint32_t size = Le32(body.data() + at + 4);
                // A subchunk that overruns the list ends the scan of this list.
                if (at + 8 + size > body.size()) break;
                if ((std::memcmp(body.data() + at, "labl", 4) == 0 || std::memcmp(body.data() + at, "note", 4) == 0) &&
                    size >= 4) {
                    const char* text = reinterpret_cast<const char*>(body.data() + at + 12);
                    // Text starts after the 4-byte cue id and ends at its first zero byte or after
                    // size-4 bytes; emplace keeps the first text seen for an id, so a labl before
                    // a note wins.
                    labels.emplace(Le32(body.data() + at + 8), std::string(text, strnlen(text, size - 4)));
                }
                // Advances past the subchunk and its pad byte when the size is odd.
                at += 8 + size + (size & 1u);
            }
        }
    }
    // Cue points keep the file's order; one without a label gets an empty one, and frame times
    // blockAlign gives the data byte position.
    for (const auto& [id, frame] : points) {
        auto label = labels.find(id);
        markers.push_back({static_cast<uint64_t>(frame) * static_cast<uint64_t>(blockAlign),
                           label == labels.end() ? std::string() : label->second});
    }
    return true;
}

}  // namespace korvi::formats
