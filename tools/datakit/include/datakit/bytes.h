// Little-endian byte buffers for the writers of the data kit: every format is written field by
// field in its stated byte order, never by copying a struct.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dk {

class Bytes {
public:
    std::vector<uint8_t> data;

    Bytes& u8(uint32_t v) { data.push_back(uint8_t(v)); return *this; }
    Bytes& u16(uint32_t v) { u8(v); u8(v >> 8); return *this; }
    Bytes& u32(uint32_t v) { u16(v); u16(v >> 16); return *this; }
    Bytes& i16(int32_t v) { return u16(uint32_t(v)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& u16be(uint32_t v) { u8(v >> 8); u8(v); return *this; }
    Bytes& u32be(uint32_t v) { u16be(v >> 16); u16be(v); return *this; }
    Bytes& f32(float f) { uint32_t v; std::memcpy(&v, &f, 4); return u32(v); }
    Bytes& raw(const void* p, size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
    Bytes& str(const std::string& s) { return raw(s.data(), s.size()); }
    // A text in a fixed-size field, zero padded (cut to fit, always leaving the terminator).
    Bytes& fixed(const std::string& s, size_t width) {
        size_t n = s.size() < width ? s.size() : (width ? width - 1 : 0);
        raw(s.data(), n);
        data.insert(data.end(), width - n, 0);
        return *this;
    }
    Bytes& zeros(size_t n) { data.insert(data.end(), n, 0); return *this; }
    // Overwrites a 32-bit little-endian value at an earlier position (sizes, offsets).
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (8 * i));
    }
    size_t size() const { return data.size(); }
};

// The install being written (ghoulden-datakit DIR), while an OutputRoot names it: the paths under it
// are the kit's own. A writer writing a path under it first replaces a link there, at the file or
// at a folder on the way to it, by the file or a folder of its own (ClaimOutputPath): the link
// goes, and what it led to stays as it was, as a user's file at one of the kit's paths is written
// over and never followed elsewhere. The install's own path and the folders above it are the
// user's way to it, and are followed as any path is. Without an OutputRoot, paths are written as
// they are given.
class OutputRoot {
public:
    explicit OutputRoot(const std::string& dir);
    ~OutputRoot();
    OutputRoot(const OutputRoot&) = delete;
    OutputRoot& operator=(const OutputRoot&) = delete;

private:
    std::string previous_;
};

// Readies `path` for writing as above (a path outside the OutputRoot's install is left as it is);
// false when a link cannot be removed or a folder not made.
bool ClaimOutputPath(const std::string& path);

// Writes a file at `path` (creating parent directories and claiming the path): `write` fills a new
// file of its own beside it, which is then renamed over the path. Whatever stood there (a file, a
// link, a hard link to a file elsewhere) is replaced, never written into; false on failure, and the
// path is left as it was.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temp)>& write);

// Writes bytes to a file as ReplaceFile does; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);

}  // namespace dk
