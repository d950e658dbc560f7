// The .muf archive writer and the packer that turns a directory tree into one archive.
#include "datakit/muf_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "datakit/bytes.h"

namespace dk {

namespace fs = std::filesystem;

// Turns forward slashes into backslashes and ASCII lowercase letters into uppercase, leaving every
// other byte as it is; for example "gfx/a.bmp" becomes "GFX\A.BMP".
std::string MufName(const std::string& path) {
    std::string n = path;
    for (char& c : n) {
        if (c == '/') c = '\\';
        else if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return n;
}

// Builds the archive as a u32 file count and a u32 directory size, then one directory entry per
// file (u32 offset from the archive's start, u32 size, the name, a zero byte), then the files'
// data in the same order. For one 3-byte file "a", the directory takes 8 + 1 + 1 = 10 bytes, its
// data starts at 8 + 10 = 18, and the archive is 21 bytes long.
bool MufArchiveBytes(const std::vector<MufFile>& files, std::vector<uint8_t>* out) {
    uint64_t directoryBytes = 0;
    uint64_t dataBytes = 0;
    for (const MufFile& f : files) {
        // The zero byte after each name ends it, so a name with a NUL inside is refused.
        if (f.name.find('\0') != std::string::npos) return false;
        directoryBytes += 8 + f.name.size() + 1;
        dataBytes += f.data.size();
    }
    // Every stored count, size and offset is a u32, so the totals are checked before anything is
    // built; on false, out is left unchanged.
    if (files.size() > UINT32_MAX || 8 + directoryBytes + dataBytes > UINT32_MAX) return false;

    Bytes b;
    b.u32(uint32_t(files.size())).u32(uint32_t(directoryBytes));
    // Data offsets count the 8-byte header, which directoryBytes does not include.
    uint64_t offset = 8 + directoryBytes;
    for (const MufFile& f : files) {
        b.u32(uint32_t(offset)).u32(uint32_t(f.data.size())).str(MufName(f.name)).u8(0);
        offset += f.data.size();
    }
    for (const MufFile& f : files) b.raw(f.data);
    *out = std::move(b.data);
    return true;
}

bool WriteMuf(const std::string& archivePath, const std::vector<MufFile>& files) {
    std::vector<uint8_t> bytes;
    // The file is written only when encoding succeeded.
    return MufArchiveBytes(files, &bytes) && WriteFile(archivePath, bytes);
}

bool CollectFiles(const std::string& dir, std::vector<MufFile>* out) {
    return CollectFilesIf(dir, out, nullptr);
}

// Skipping a directory through take does not stop the iterator from descending into it, so its
// files are still offered to take one by one.
bool CollectFilesIf(const std::string& dir, std::vector<MufFile>* out,
                    const std::function<bool(const fs::directory_entry&)>& take) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    std::vector<MufFile> files;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (take && !take(*it)) continue;
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // A file that cannot be opened fails the whole collection, and out stays unchanged.
        if (!in) return false;
        MufFile f;
        // The name is the path relative to dir, with '/' separators.
        f.name = it->path().lexically_relative(dir).generic_string();
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
        files.push_back(std::move(f));
    }
    if (ec) return false;
    // Sorting by the stored form keeps directory order identical to the archive names, with
    // letters compared case-blind.
    std::sort(files.begin(), files.end(),
              [](const MufFile& a, const MufFile& b) { return MufName(a.name) < MufName(b.name); });
    *out = std::move(files);
    return true;
}

bool PackMuf(const std::string& archivePath, const std::string& dir) {
    std::vector<MufFile> files;
    if (!CollectFiles(dir, &files)) return false;
    // An earlier copy of the archive inside the tree is not packed into itself.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const MufFile& f) {
                                   std::error_code e;
                                   // While the archive does not exist yet, equivalent reports an
                                   // error and returns false, so every file is kept.
                                   return fs::equivalent(fs::path(dir) / f.name, archivePath, e);
                               }),
                files.end());
    return WriteMuf(archivePath, files);
}

}  // namespace dk
