// The settings loaders: the options and network options files read into the game's settings,
// and the key map and lighting accessors.
#include "world/cfg.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/mem.h"
#include "common/muf.h"
#include "engine/rnd_display.h"
#include "engine/rnd_state.h"
#include "net/net.h"
#include "ui/gui.h"
#include "ui/keymap.h"


namespace {

// CFG_ReadOptions stops collecting at this many characters even when no CR or LF has come, so a
// file with no line end is still read as one bounded line.
constexpr size_t kOptionLineChars = 254;
constexpr int kMaxVolumeStep = 16;  // the step a start at full volume gives
// The baud rate line must equal one of these strings exactly: "9600" matches, but "09600" or "9600
// " leaves the baud rate as it was.
constexpr const char* kBaudRates[] = {"110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",  "14400",
                                      "19200", "38400", "56000", "57600", "115200", "128000", "256000"};

// Splits the text into lines without their CR and LF.
std::vector<std::string> Lines(const uint8_t* bytes, size_t length) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(bytes[i]);
        // LF ends a line and CR is dropped wherever it stands, so "a\r\n\r\nb" gives the lines
        // "a", "", "b".
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // A last line with no LF after it is kept only when it has text, so "a\r\n" gives just {"a"}
    // and no empty line after it.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A decimal number at the start of the line (sign allowed), saturated; false when none.
bool Decimal(const std::string& line, long* out) {
    size_t i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        negative = line[i++] == '-';
    // A digit must come straight after the optional sign, so " 5", "+" and "" all give false and
    // *out is left unchanged.
    if (i >= line.size() || line[i] < '0' || line[i] > '9')
        return false;
    long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value > 100000000L ? 1000000000L : value * 10 + (line[i] - '0');
    *out = negative ? -value : value;
    return true;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// Reads a whole settings file; false when it is missing.
bool LoadFile(const char* path, std::vector<uint8_t>* out) {
    uint32_t size = 0;
    void* file = MUF_LoadFile(path, &size);
    if (!file)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    out->assign(bytes, bytes + size);
    // The loader's buffer is released with MEM_Free once it is copied, so the caller owns only the
    // vector.
    MEM_Free(file);
    return true;
}

}  // namespace

void CFG_ReadOptions(const uint8_t* bytes, size_t length) {
    std::string line;
    // Only the first line counts: collection ends at the first CR or LF, or at kOptionLineChars
    // characters.
    for (size_t i = 0; i < length && line.size() < kOptionLineChars; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r')
            break;
        line += static_cast<char>(bytes[i]);
    }
    // The value at a position, or -1 when the line does not reach it.
    auto at = [&](size_t pos) {
        // Each byte less the bias: '!' (33) gives 1. A byte below 32 gives a negative value, which
        // the clamps raise to 0.
        return pos < line.size() ? static_cast<uint8_t>(line[pos]) - CFG_OPT_VALUE_BIAS : -1;
    };
    auto onOff = [&](size_t pos, int32_t* setting) {
        // A position the line does not reach leaves its setting as it was. A reached value is
        // forced to 0..1, so '"' (34) gives 2, clamped to 1.
        if (pos < line.size())
            *setting = Clamp(at(pos), 0, 1);
    };
    // An empty line (an empty file, or one starting with a line end) leaves the display mode
    // alone. Any non-empty line reaches position 0.
    if (!line.empty()) {
        int mode = at(CFG_OPT_DISPLAY_MODE);
        // A mode outside 0..7, or one g_DisplayModeUsable marks unusable, falls back to 7 on a
        // hardware device where 7 is usable, and to 6 otherwise.
        if (mode < 0 || mode > 7 || !g_DisplayModeUsable[mode])
            mode = RND_IsHardwareDevice() && g_DisplayModeUsable[7] ? 7 : 6;
        g_Options.displayMode = mode;
    }
    onOff(CFG_OPT_LEVEL_MOVIES, &g_Options.levelMovies);
    onOff(CFG_OPT_EDGE_SCROLL, &g_Options.edgeScroll);
    onOff(CFG_OPT_CD_MUSIC, &g_Options.cdMusic);
    // The volume step uses the same reach test as the on/off settings, but its range is
    // 0..kMaxVolumeStep.
    if (line.size() > CFG_OPT_VOLUME_STEP)
        g_Options.volumeStep = Clamp(at(CFG_OPT_VOLUME_STEP), 0, kMaxVolumeStep);
    onOff(CFG_OPT_FOG, &g_Options.fog);
    onOff(CFG_OPT_WORLD_LIGHTING, &g_Options.worldLighting);
    onOff(CFG_OPT_MODEL_LIGHTING, &g_Options.modelLighting);
    // This runs after the reads, so at 8 bits per pixel fog and both lighting options end up off
    // whatever the file holds.
    if (g_DspBitsPerPixel == 8)
        g_Options.fog = g_Options.worldLighting = g_Options.modelLighting = 0;
}

int CFG_LoadOptions() {
    TRC_Trace("CFG_LoadOptions");
    std::vector<uint8_t> file;
    // A missing file returns 0 before any setting is touched.
    if (!LoadFile("data\\if_op.dat", &file))
        return 0;
    CFG_ReadOptions(file.data(), file.size());
    return 1;
}

void CFG_ReadNetOptions(const uint8_t* bytes, size_t length) {
    const std::vector<std::string> lines = Lines(bytes, length);
    size_t next = 0;
    // take consumes the next line even when it is blank, so each numeric field keeps its own line;
    // a blank one fails Decimal and its setter is skipped.
    auto take = [&](std::string* line) {
        if (next >= lines.size())
            return false;
        *line = lines[next++];
        return true;
    };
    // The three strings each skip the blank lines before them.
    auto takeText = [&](std::string* line) {
        while (next < lines.size() && lines[next].empty())
            ++next;
        return take(line);
    };
    std::string line;
    // A file with no lines changes nothing, not even the player name.
    if (!take(&line))
        return;
    // The buffer is zeroed and the copy leaves its last byte alone, so a long name is cut short
    // and still ends in a null.
    std::memset(g_PlayerName, 0, sizeof g_PlayerName);
    std::strncpy(g_PlayerName, line.c_str(), sizeof g_PlayerName - 1);
    if (takeText(&line))
        NET_SetIPAddress(line.c_str());
    if (takeText(&line))
        NET_SetConnString(line.c_str());
    if (takeText(&line))
        NET_SetPhoneNumber(line.c_str());
    // value is shared by the numeric fields, but each setter runs only when its own line parsed.
    // The saturation at 1000000000 keeps the int cast in range.
    long value = 0;
    if (take(&line) && Decimal(line, &value))
        NET_SetComPort(static_cast<int>(value));
    // The rate line is read even when it matches nothing. In that case no setter is called, and
    // the later fields keep their places.
    if (take(&line))
        for (const char* rate : kBaudRates)
            if (line == rate)
                NET_SetBaudRate(std::stoi(rate));
    if (take(&line) && Decimal(line, &value))
        NET_SetStopBits(static_cast<int>(value));
    if (take(&line) && Decimal(line, &value))
        NET_SetParity(static_cast<int>(value));
    if (take(&line) && Decimal(line, &value))
        NET_SetFlowControl(static_cast<int>(value));
}

int CFG_LoadNetOptions() {
    TRC_Trace("CFG_LoadNetOptions");
    std::vector<uint8_t> file;
    if (!LoadFile("data\\if_mpop.dat", &file))
        return 0;
    CFG_ReadNetOptions(file.data(), file.size());
    return 1;
}

// Each key getter reads the live key map word at its fixed index, so it returns whatever the map
// holds at the time of the call.
int CFG_GetKeyTurnLeft() {
    return g_KeyMap.words[34];
}

int CFG_GetKeyTurnRight() {
    return g_KeyMap.words[35];
}

int CFG_GetKeyBackward() {
    return g_KeyMap.words[33];
}

// The lighting and fog getters return g_Options as CFG_ReadOptions left it, including the 8-bit
// override.
int CFG_GetWorldLightingOption() {
    return g_Options.worldLighting;
}

int CFG_GetModelLightingOption() {
    return g_Options.modelLighting;
}

int CFG_GetFogOption() {
    return g_Options.fog;
}
