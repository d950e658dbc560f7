// The options screen: display mode, level movies, volume, CD music, edge scroll, the player name
// and the three renderer switches over OM.BMP; the keys and credits buttons; done (or a press
// outside) writes the settings files and returns to the window that opened the screen.
#pragma once
#include <cstdint>

// The copy of display mode, level movies and edge scroll that the rest of the game reads; set
// from g_Options whenever the options screen closes and copied back when it opens.
struct AppliedOptions {
    int32_t displayMode;
    int32_t levelMovies;
    int32_t edgeScroll;
};
extern AppliedOptions g_AppliedOptions;

constexpr int FE_OPTION_ITEMS = 36;  // 20 labels, values and buttons, 16 volume ticks
constexpr int FE_VOLUME_TICKS = 16;
// The top volume step: one past the last tick, which a start at full volume gives (every tick
// then shows lit, and the step plays at full volume like the top ticks).
constexpr int FE_VOLUME_TOP_STEP = 16;
extern int32_t g_OptionsItems[FE_OPTION_ITEMS];
extern int32_t g_OptionsRedraw;  // frames for which the whole background is still to be drawn

// The player-name field: the active flag and the three words after it (cursor shown, the time
// of its last flip, unused), as the multiplayer screens share it.
struct NameField {
    int32_t active;
    int32_t cursorOn;
    uint32_t flipTick;
    int32_t spare;
};
extern NameField g_OptionsNameField;

// The display mode names, drawn as they stand.
extern const char* const g_DisplayModeNames[8];

// Copies the applied options into g_Options, asks for a whole redraw and puts the name field into
// editing: the main menu's options button runs it before it opens the window.
void FE_PrepareOptions();
// Clears the pointer's press; with the window built, copies the applied options from g_Options,
// asks for a redraw and closes the window: 1, or 0 without a window.
int FE_CloseOptions();
// The done button: writes both settings files, clears the CD's track-finished flag, closes and
// opens the return window.
void FE_SaveOptions();
// The master volume in percent of a volume step 0..16: (step + 1) * 100 / 16 + 25, held at 100,
// so that steps 11 to 16 all play at full volume and none is quieter than a lower step. Every
// place that sets the master volume from the option takes it from here.
int FE_VolumeOfStep(int step);
// The volume step of a master volume in percent: percent / 6, within 0..16 (a system at full
// volume gives the top step 16).
int FE_VolumeStepOfPercent(int percent);
// The next usable display mode of the cycle 4..7 after the current one; when none of them is
// usable the current mode is kept.
int FE_NextDisplayMode(int mode);
