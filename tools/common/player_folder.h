// The player folders of the tools that run several game processes in one install (fake-lobby,
// netgame-check): INSTALL/pI, a view of the install (a link to each of its entries) with its own
// copy of registry.ini. A tool owns the folders that link its mark, INSTALL/MARK, which it writes
// before it makes any; it removes or remakes only those, and refuses to start while one of the
// folders p1..pN it would make is there without its mark (somebody else's: the user's, or the
// other tool's). A view links the mark of each tool it is made for, and never another tool's
// mark: linking every entry of the install would hand a folder of one tool's to the other.
// A mark that folders the tool did not make may hold is retired and owns nothing (kRetiredMarks).
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace player_folder {

namespace fs = std::filesystem;

// A tool that owns player folders, and the name of its mark (in the install and in its folders).
struct Owner {
    const char* tool;
    const char* mark;
};

inline constexpr Owner kFakeLobby{"fake-lobby", "fake-lobby-player"};
inline constexpr Owner kNetgameCheck{"netgame-check", "netgame-check-player"};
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
    return fs::absolute(install, ec) / ("p" + std::to_string(player));
}

// Whether `folder` is a player folder of `owner`'s: a folder pI (not a link) holding a link named
// like the mark to a file of that name.
inline bool IsOwn(const fs::path& folder, const Owner& owner) {
    std::error_code ec;
    if (!IsFolderName(folder.filename().string()) || !fs::is_directory(fs::symlink_status(folder, ec))) return false;
    const fs::path link = folder / owner.mark;
    return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec).filename() == owner.mark;
}

// Why `owner` will not work in `install`, or "": it must be a game install (the data kit's data.muf
// and registry.ini), and none of the folders p1..pN it makes may be there unless it owns it.
inline std::string Refusal(const fs::path& install, int players, const Owner& owner) {
    std::error_code ec;
    const fs::path at = fs::absolute(install, ec);
    if (!fs::is_regular_file(at / "data.muf", ec) || !fs::is_regular_file(at / "registry.ini", ec))
        return at.string() + " is not a game install (no data.muf and registry.ini)";
    for (int i = 1; i <= players; ++i) {
        const fs::path folder = Path(at, i);
        if (fs::exists(fs::symlink_status(folder, ec)) && !IsOwn(folder, owner))
            return folder.string() + " is not a player folder of " + owner.tool + " (no " + owner.mark +
                   " link); move it away";
    }
    return "";
}

// Writes `owner`'s mark into the install (kept from run to run: a later run knows its folders by
// it); "" or what failed.
inline std::string WriteMark(const fs::path& install, const Owner& owner) {
    std::error_code ec;
    const fs::path mark = fs::absolute(install, ec) / owner.mark;
    FILE* f = std::fopen(mark.c_str(), "w");
    bool ok = f && std::fprintf(f, "%s: the player folders pI that link this file are its own\n", owner.tool) > 0;
    if (f && std::fclose(f) != 0) ok = false;
    return ok ? "" : "cannot write " + mark.string();
}

// Makes player folder `player` for `owners` (the first is the tool that makes it): a folder of the
// same name that the first owner owns goes first (the owner's Refusal let no other through); then
// the owners' marks are linked, first of all, so that the folder is known as theirs as soon as it
// holds anything; then every entry of the install but registry.ini, the player folders and the
// tools' marks; then a copy of registry.ini. "" or what failed.
inline std::string Make(const fs::path& install, int player, const std::vector<const Owner*>& owners) {
    std::error_code ec;
    const fs::path at = fs::absolute(install, ec), view = Path(at, player);
    if (!owners.empty() && IsOwn(view, *owners[0])) fs::remove_all(view, ec);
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
