// The player folders of the tools that run several game processes in one install (fake-lobby,
// netgame-check): INSTALL/pI, a view of the install (a link to each of its entries) with its own
// copy of registry.ini. A tool owns the folders that link its mark, INSTALL/MARK, which it writes
// before it makes any; it removes or remakes only those, and refuses to start while one of the
// folders p1..pN it would make is there without its mark (somebody else's: the user's, or the
// other tool's), or holds anything no tool made (a file the user or a game put there: a folder is
// removed entry by entry, its own entries only, so nothing else is ever lost). A view links the
// mark of each tool it is made for, and never another tool's mark: linking every entry of the
// install would hand a folder of one tool's to the other.
// A mark that folders the tool did not make may hold is retired and owns nothing (kRetiredMarks).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace player_folder {

namespace fs = std::filesystem;

// A tool that owns player folders, the name of its mark (in the install and in its folders), and
// the files its own programs write in its folders (each also as NAME.part while it is written).
struct Owner {
    const char* tool;
    const char* mark;
    std::span<const char* const> outputs;
};

// fake-lobby starts whatever program it is given: what that writes is not the lobby's.
// netgame-check's peers (netpeer) write their digests and marks, and the count of their frames;
// over DirectPlay the check writes each peer's log.
inline constexpr const char* kNetgameCheckOutputs[] = {"digest.txt",         "digest.txt.start", "digest.txt.ready",
                                                       "digest.txt.stopped", "digest.txt.left",  "digest.txt.ended",
                                                       "log.txt",            "digest.txt.matchend",
                                                       "digest.txt.fewer",   "digest.txt.frames"};
inline constexpr Owner kFakeLobby{"fake-lobby", "fake-lobby-player", {}};
inline constexpr Owner kNetgameCheck{"netgame-check", "netgame-check-player", kNetgameCheckOutputs};
inline constexpr const Owner* kOwners[] = {&kFakeLobby, &kNetgameCheck};
// Marks that make no folder anybody's: netgame-check's mark before netgame-check-player. The
// fake-lobby of that time linked every entry of the install into its player folders, this mark
// among them, so a folder that a hand run of it made holds the link as the check's own folders
// do; taking the folder for the check's would remove it with whatever the user put there. No view
// links a retired mark either.
inline constexpr const char* kRetiredMarks[] = {"netgame-player"};

// The owner of this name (fake-lobby, netgame-check), or null.
inline const Owner* OwnerNamed(const std::string& tool) {
    for (const Owner* o : kOwners)
        if (tool == o->tool) return o;
    return nullptr;
}

// "p" and a number: the name of a player's folder, never one of the install's own entries.
inline bool IsFolderName(const std::string& name) {
    return name.size() > 1 && name[0] == 'p' && name.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Whether `name` is the mark of any tool, or a retired one: no view links it but for the tools
// it is made for.
inline bool IsMarkName(const std::string& name) {
    for (const Owner* o : kOwners)
        if (name == o->mark) return true;
    for (const char* retired : kRetiredMarks)
        if (name == retired) return true;
    return false;
}

inline fs::path Path(const fs::path& install, int player) {
    std::error_code ec;
    return (fs::absolute(install, ec) / ("p" + std::to_string(player))).lexically_normal();
}

// Whether `link` is a symbolic link to `target`, an absolute path: its text names it, or it leads to
// the same file (the install reached by another path).
inline bool LinksTo(const fs::path& link, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
    const fs::path to = fs::read_symlink(link, ec);
    if (ec) return false;
    if ((to.is_absolute() ? to : link.parent_path() / to).lexically_normal() == target.lexically_normal()) return true;
    return fs::equivalent(link, target, ec) && !ec;
}

// Whether `folder` is a player folder of `owner`'s: a folder pI (not a link) holding a link named
// like the mark to the mark of the install it lies in. A link to a mark elsewhere (a folder copied
// from another install, or the user's own link) makes it nobody's.
inline bool IsOwn(const fs::path& folder, const Owner& owner) {
    std::error_code ec;
    const fs::path at = folder.lexically_normal().parent_path();
    return IsFolderName(folder.filename().string()) && fs::is_directory(fs::symlink_status(folder, ec)) &&
           LinksTo(folder / owner.mark, at / owner.mark);
}

// Whether `name` in a player folder is the registry file or one the registry writes beside it
// while it changes: its lock, and a temporary file ("registry.ini.tmp.PID.N") that a process ended
// in the middle of a write leaves.
inline bool IsRegistryName(const std::string& name) {
    if (name == "registry.ini" || name == "registry.ini.lock") return true;
    const std::string temp = "registry.ini.tmp.";
    if (name.rfind(temp, 0) != 0) return false;
    const std::string rest = name.substr(temp.size());
    const size_t dot = rest.find('.');
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    return dot != std::string::npos && digits(rest.substr(0, dot)) && digits(rest.substr(dot + 1));
}

// The entries of `folder`, by name.
inline std::vector<std::string> Entries(const fs::path& folder, std::error_code& ec) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether entry `name` of the player folder `folder` is one the tools make: a link to the
// install's entry of that name (the view, the marks), the registry file and the registry's own
// files beside it, or what the programs of a tool whose mark the folder links write there.
inline bool IsMade(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const fs::path at = folder.lexically_normal().parent_path(), entry = folder / name;
    if (LinksTo(entry, at / name)) return true;
    if (!fs::is_regular_file(fs::symlink_status(entry, ec))) return false;
    if (IsRegistryName(name)) return true;
    for (const Owner* o : kOwners) {
        if (!LinksTo(folder / o->mark, at / o->mark)) continue;
        for (const char* out : o->outputs)
            if (name == out || name == std::string(out) + ".part") return true;
    }
    return false;
}

// The first entry of the player folder `folder` that no tool made (a file the user or a game put
// there), as a path; "" when it holds only what the tools make.
inline std::string Foreign(const fs::path& folder) {
    std::error_code ec;
    for (const std::string& name : Entries(folder, ec))
        if (!IsMade(folder, name)) return (folder / name).string();
    return ec ? folder.string() : "";
}

// Removes `owner`'s player folder `folder`, the entries the tools made one by one and its marks
// last (a folder left half removed is still known as the tool's), then the folder, which is empty by
// then: an entry nobody made stays, and so does the folder. "" or the first path that stays.
inline std::string Remove(const fs::path& folder, const Owner& owner) {
    std::error_code ec;
    if (!IsOwn(folder, owner)) return folder.string();
    if (const std::string foreign = Foreign(folder); !foreign.empty()) return foreign;
    const std::vector<std::string> names = Entries(folder, ec);
    if (ec) return folder.string();
    for (const bool marks : {false, true})
        for (const std::string& name : names)
            if (IsMarkName(name) == marks && IsMade(folder, name) && !fs::remove(folder / name, ec))
                return (folder / name).string();
    return fs::remove(folder, ec) ? "" : folder.string();
}

// Why `owner` will not work in `install`, or "": it must be a game install (the data kit's data.muf
// and registry.ini), and none of the folders p1..pN it makes may be there unless it owns it and
// it holds nothing that no tool made.
inline std::string Refusal(const fs::path& install, int players, const Owner& owner) {
    std::error_code ec;
    const fs::path at = fs::absolute(install, ec).lexically_normal();
    if (!fs::is_regular_file(at / "data.muf", ec) || !fs::is_regular_file(at / "registry.ini", ec))
        return at.string() + " is not a game install (no data.muf and registry.ini)";
    for (int i = 1; i <= players; ++i) {
        const fs::path folder = Path(at, i), mark = folder / owner.mark;
        if (!fs::exists(fs::symlink_status(folder, ec))) continue;
        if (!IsOwn(folder, owner)) {
            // What is there: a link (the mark read through it may well lead to the install's own
            // mark, so the link itself is named), something else that is no folder, or a folder
            // whose mark is missing or leads elsewhere.
            const fs::file_status status = fs::symlink_status(folder, ec);
            const std::string why =
                fs::is_symlink(status) ? "it is a link to " + fs::read_symlink(folder, ec).string() + ", not a folder"
                : !fs::is_directory(status) ? "it is not a folder"
                : fs::is_symlink(fs::symlink_status(mark, ec))
                    ? "its " + std::string(owner.mark) + " link leads to " + fs::read_symlink(mark, ec).string() +
                          ", not to " + (at / owner.mark).string()
                    : "no " + std::string(owner.mark) + " link";
            return folder.string() + " is not a player folder of " + owner.tool + " (" + why + "); move it away";
        }
        if (const std::string foreign = Foreign(folder); !foreign.empty())
            return foreign + " was not made by " + owner.tool + ", which makes its player folder " +
                   folder.filename().string() + " anew; move it away";
    }
    return "";
}

// Writes `owner`'s mark into the install (kept from run to run: a later run knows its folders by
// it); "" or what failed. The text goes to a new file beside it that is then renamed over the
// mark: whatever stood there (a link of the user's, a hard link to a file elsewhere) is replaced,
// and what it led to is never written.
inline std::string WriteMark(const fs::path& install, const Owner& owner) {
    std::error_code ec;
    const fs::path mark = fs::absolute(install, ec).lexically_normal() / owner.mark;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = mark.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        const std::string text = std::string(owner.tool) + ": the player folders pI that link this file are its own\n";
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (::close(fd) != 0) ok = false;
        if (ok && std::rename(temp.c_str(), mark.c_str()) == 0) return "";
        fs::remove(temp, ec);
        break;
    }
    return "cannot write " + mark.string();
}

// Makes player folder `player` for `owners` (the first is the tool that makes it): a folder of the
// same name that the first owner owns goes first, entry by entry (the owner's Refusal let no other
// folder through, nor one holding what no tool made; such a folder stays, and is not made); then
// the owners' marks are linked, first of all, so that the folder is known as theirs as soon as it
// holds anything; then every entry of the install but registry.ini, the player folders and the
// tools' marks; then a copy of registry.ini. "" or what failed.
inline std::string Make(const fs::path& install, int player, const std::vector<const Owner*>& owners) {
    std::error_code ec;
    const fs::path at = fs::absolute(install, ec).lexically_normal(), view = Path(at, player);
    if (!owners.empty() && IsOwn(view, *owners[0]))
        if (const std::string left = Remove(view, *owners[0]); !left.empty()) return "cannot remove " + left;
    if (!fs::create_directories(view, ec)) return "cannot make " + view.string();
    for (const Owner* o : owners) {
        fs::create_symlink(at / o->mark, view / o->mark, ec);
        if (ec) return "cannot link " + (at / o->mark).string();
    }
    for (const fs::directory_entry& e : fs::directory_iterator(at, ec)) {
        const std::string name = e.path().filename().string();
        if (name == "registry.ini" || IsMarkName(name) || IsFolderName(name)) continue;
        fs::create_symlink(e.path(), view / name, ec);
        if (ec) return "cannot link " + e.path().string();
    }
    if (ec) return "cannot list " + at.string();
    if (fs::exists(at / "registry.ini", ec)) fs::copy_file(at / "registry.ini", view / "registry.ini", ec);
    if (ec) return "cannot copy the registry file";
    return "";
}

}  // namespace player_folder
