// File output for the kit's writers.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <system_error>

#include "datakit/bytes.h"

namespace dk {

namespace {
namespace fs = std::filesystem;

// The install that OutputRoot names, or "".
thread_local std::string g_outputRoot;
}  // namespace

OutputRoot::OutputRoot(const std::string& dir) : previous_(g_outputRoot) {
    g_outputRoot = dir;
}

OutputRoot::~OutputRoot() {
    g_outputRoot = previous_;
}

bool ClaimOutputPath(const std::string& path) {
    if (g_outputRoot.empty()) return true;
    std::error_code ec;
    fs::path root = fs::absolute(g_outputRoot, ec).lexically_normal();
    if (root.has_parent_path() && root.filename().empty()) root = root.parent_path();  // "DIR/"
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    const fs::path relative = full.lexically_relative(root);
    if (ec || relative.empty() || *relative.begin() == ".." || relative == ".") return true;
    // Each step below the install: a link goes, and a folder of the kit's own takes its place on
    // the way to the file.
    fs::path at = root;
    for (auto step = relative.begin(); step != relative.end(); ++step) {
        at /= *step;
        const bool file = std::next(step) == relative.end();
        const fs::file_status status = fs::symlink_status(at, ec);
        if (fs::is_symlink(status) && !fs::remove(at, ec)) return false;
        if (!file && (fs::is_symlink(status) || !fs::exists(status)) && !fs::create_directory(at, ec)) return false;
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temp)>& write) {
    if (!ClaimOutputPath(path)) return false;
    std::error_code ec;
    const fs::path target(path), parent = target.parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // A name of its own beside the path (same folder, so the rename cannot cross file systems),
    // made here and so written by nobody else.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = (parent / ("." + target.filename().string() + ".datakit." + std::to_string(::getpid()) +
                                            "." + std::to_string(serial++)))
                                     .string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        ::close(fd);
        if (write(temp) && std::rename(temp.c_str(), path.c_str()) == 0) return true;
        fs::remove(temp, ec);
        return false;
    }
    return false;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return ReplaceFile(path, [&bytes](const std::string& temp) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        return bool(out);
    });
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace dk
