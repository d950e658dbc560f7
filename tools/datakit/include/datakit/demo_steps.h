// The pieces of the demo install, one function per kind of data; demo.cpp runs them in order.
// Each writes its files under dir (the install root) and returns false on failure.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace dk {

bool DemoRegistry(const std::string& dir);  // DIR/registry.ini with SourcePath and TargetPath
bool DemoTitle(const std::string& dir);     // the title picture shown at start-up
bool DemoPalette(const std::string& dir);   // "def_pal.bin", the palette of 8-bit display modes
bool DemoFallbackTexture(const std::string& dir);  // "deftxtr.bmp", for textures that cannot be loaded
bool DemoMaps(const std::string& dir);      // every level's landscape map and one of each text dialect
bool DemoWaypoints(const std::string& dir); // "data/wp2/*.wp2", "data/mpwp2/*.wp2": every level's waypoints
bool DemoModels(const std::string& dir);    // the character bodies and the world objects' models
bool DemoEffects(const std::string& dir);   // the particle textures and the explosion frames
bool DemoSounds(const std::string& dir);    // every sound group's .aud files and every speech phrase
bool DemoMusic(const std::string& dir);     // "music/trackNN.wav", the CD tracks the game plays
bool DemoInterface(const std::string& dir);      // interface pictures: backgrounds, pointers, frames, font glyphs
bool DemoIngamePictures(const std::string& dir);  // the in-level windows' pictures (part of DemoInterface)
// The demo's location maps hold their content in the top-left corner: these many rows at the
// bottom and columns at the right are empty (colour key).
constexpr int kDemoMapEmptyRows = 16;
constexpr int kDemoMapEmptyCols = 24;
bool DemoInterfaceText(const std::string& dir);  // "data/if_t_eng.dat", the interface texts
bool DemoMovies(const std::string& dir);    // "movies/*.avi", loose (never packed): the intro and the others
bool DemoSettings(const std::string& dir);  // "data/if_op.dat", "data/if_mpop.dat", "demo-input.txt"
// What dir held before the kit's run: its regular files (size, modification time) and folders,
// by their paths relative to dir; links are neither listed nor followed.
struct DemoPriorStamp {
    std::uintmax_t size;
    std::filesystem::file_time_type written;
};
struct DemoPriorFiles {
    std::map<std::string, DemoPriorStamp> files;
    std::set<std::string> folders;
};
bool DemoListPriorFiles(const std::string& dir, DemoPriorFiles* out);  // false when dir cannot be read
// Packs the loose files of the steps before it into the install's .muf archives and removes them:
// keep it last. Only regular files that are not links and are new or changed since `prior` are
// packed (with no `prior`, every one); everything else under dir is left as it is, and no linked
// folder is entered.
bool DemoArchives(const std::string& dir, const DemoPriorFiles& prior = {});

}  // namespace dk
