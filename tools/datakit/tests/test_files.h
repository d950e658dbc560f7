// Small file helpers the data kit's install tests share: read a whole file, write one (with its
// folders).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace datakit_test {

inline std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Put(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace datakit_test
