// Small file helpers the data kit's install tests share: read a whole file, write one (with its
// folders), list a folder's tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// Every entry under dir, links neither followed nor resolved: regular files as `describe` gives
// them, links by their targets, folders by a plain "dir".
inline std::map<std::string, std::string> Tree(const std::filesystem::path& dir,
                                               std::string (*describe)(const std::filesystem::path&) = Read) {
    std::map<std::string, std::string> tree;
    for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).generic_string();
        if (e.is_symlink()) tree[name] = "link to " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_directory()) tree[name] = "dir";
        else tree[name] = describe(e.path());
    }
    return tree;
}

}  // namespace datakit_test
