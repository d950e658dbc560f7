// The settings loaders: the options file ("data\if_op.dat", one line, each setting one character
// whose code is the value + 32) and the network options file ("data\if_mpop.dat": player name,
// address, connection string, phone number, com port, baud rate, stop bits, parity, flow
// control, one per line). Both files are written with CR LF line ends; a missing file keeps the
// defaults. Also the key map and lighting accessors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/rnd_display.h"  // g_DisplayModeUsable: the display modes that work here

// Reads the options file into g_Options: 1 when read, 0 when it is missing.
int CFG_LoadOptions();
// Reads the network options file into the player name and the network settings: 1 when read, 0
// when it is missing.
int CFG_LoadNetOptions();

// The parsers of the two files' contents. The options line is read up to its line end (at most
// 254 characters); a position the line does not reach keeps its setting, and each value is
// clamped to its range (display mode: an unusable one falls back to 7 or 6; on/off settings 0..1;
// volume step 0..16). The network options lines lose their CR and LF; the name keeps at most 16
// characters; numbers are read as decimals and handed to the setters, which refuse what is out of
// range; the baud rate must be one of the listed rates exactly.
void CFG_ReadOptions(const uint8_t* bytes, size_t length);
void CFG_ReadNetOptions(const uint8_t* bytes, size_t length);

// The options line's layout, shared by the reader and the writer: one character (value + 32) at
// each position, the fixed 0x28 at position 3, then CR LF written byte by byte.
enum : size_t {
    CFG_OPT_DISPLAY_MODE = 0,
    CFG_OPT_LEVEL_MOVIES = 1,
    CFG_OPT_EDGE_SCROLL = 2,
    CFG_OPT_FIXED = 3,
    CFG_OPT_CD_MUSIC = 4,
    CFG_OPT_VOLUME_STEP = 5,
    CFG_OPT_FOG = 6,
    CFG_OPT_WORLD_LIGHTING = 7,
    CFG_OPT_MODEL_LIGHTING = 8,
    CFG_OPTIONS_FILE_BYTES = 11,
};
constexpr uint8_t CFG_OPT_FIXED_BYTE = 0x28;
constexpr uint8_t CFG_OPT_VALUE_BIAS = 32;

// The settings writers: the options line of g_Options (exactly CFG_OPTIONS_FILE_BYTES bytes), and
// the network options file's nine CR LF lines (player name, address, connection string, phone
// number, com port, baud rate, stop bits, parity, flow control). The files are written whole by
// CFG_SaveOptions / CFG_SaveNetOptions: 1 when written, 0 when the file could not be written.
void CFG_WriteOptions(uint8_t out[CFG_OPTIONS_FILE_BYTES]);
std::string CFG_WriteNetOptions();
int CFG_SaveOptions();
int CFG_SaveNetOptions();

// Key map entries 34, 35 and 33: turn left, turn right, move backward.
int CFG_GetKeyTurnLeft();
int CFG_GetKeyTurnRight();
int CFG_GetKeyBackward();

// The lighting toggles of the options file (positions 7 and 8).
int CFG_GetWorldLightingOption();
int CFG_GetModelLightingOption();
// The fog toggle of the options file.
int CFG_GetFogOption();
