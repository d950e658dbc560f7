// worldsim install DIR: a level of an installed game (the demo install) loaded the way the game
// loads it, through LVL_LoadLevel with the new campaign's team, and run headless for a number of
// frames of the game's own frame.
#pragma once
#include <iosfwd>
#include <string>

struct InstallRun {
    std::string dir;
    int level = 0;      // 0..16
    int frames = 600;
    int mode = 2;       // the options' display mode; 2, 320 x 240 x 16, keeps the frames cheap
};

extern const char* const kInstallHelp;

// Prints "level L loaded: N characters" once loaded and "level L ran F frames" at the end; 0, or
// 2 when the install cannot be started. A fatal error of the game ends the process there.
int RunInstall(const InstallRun& run, std::ostream& out);

// The same in steps (bench_level times the frames): the start-up and the level load (false with
// a message when the install cannot be started), one game frame, the unload and shutdown.
bool InstallStart(const InstallRun& run, std::ostream& out);
void InstallFrame();
void InstallStop();
