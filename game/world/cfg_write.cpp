// The settings writers: the options line and the network options lines in the layouts that
// CFG_ReadOptions and CFG_ReadNetOptions read, each line ended by CR LF written byte by byte (the
// files are written whole, in binary, so no line-end translation takes place).
#include <cstdio>

#include "common/muf.h"
#include "net/net.h"
#include "ui/gui.h"
#include "world/cfg.h"

namespace {

uint8_t CfgOptionByte(int32_t value) {
    return static_cast<uint8_t>(value + CFG_OPT_VALUE_BIAS);
}

// A text line: a null text is written empty, and the text stops at a line end of its own, so
// that every later value stays on its line.
void CfgAppendTextLine(std::string* out, const char* text) {
    for (const char* c = text ? text : ""; *c && *c != '\r' && *c != '\n'; ++c)
        *out += *c;
    *out += "\r\n";
}

void CfgAppendNumberLine(std::string* out, int value) {
    char line[16];
    std::snprintf(line, sizeof line, "%d", value);
    CfgAppendTextLine(out, line);
}

}  // namespace

void CFG_WriteOptions(uint8_t out[CFG_OPTIONS_FILE_BYTES]) {
    out[CFG_OPT_DISPLAY_MODE] = CfgOptionByte(g_Options.displayMode);
    out[CFG_OPT_LEVEL_MOVIES] = CfgOptionByte(g_Options.levelMovies);
    out[CFG_OPT_EDGE_SCROLL] = CfgOptionByte(g_Options.edgeScroll);
    out[CFG_OPT_FIXED] = CFG_OPT_FIXED_BYTE;
    out[CFG_OPT_CD_MUSIC] = CfgOptionByte(g_Options.cdMusic);
    out[CFG_OPT_VOLUME_STEP] = CfgOptionByte(g_Options.volumeStep);
    out[CFG_OPT_FOG] = CfgOptionByte(g_Options.fog);
    out[CFG_OPT_WORLD_LIGHTING] = CfgOptionByte(g_Options.worldLighting);
    out[CFG_OPT_MODEL_LIGHTING] = CfgOptionByte(g_Options.modelLighting);
    out[CFG_OPTIONS_FILE_BYTES - 2] = '\r';
    out[CFG_OPTIONS_FILE_BYTES - 1] = '\n';
}

std::string CFG_WriteNetOptions() {
    std::string out;
    char name[GUI_NAME_CHARS] = {};
    for (int i = 0; i < GUI_NAME_CHARS - 1 && g_PlayerName[i]; ++i)
        name[i] = g_PlayerName[i];
    CfgAppendTextLine(&out, name);
    CfgAppendTextLine(&out, NET_GetIPAddress());
    CfgAppendTextLine(&out, NET_GetConnString());
    CfgAppendTextLine(&out, NET_GetPhoneNumber());
    CfgAppendNumberLine(&out, NET_GetComPort());
    CfgAppendNumberLine(&out, NET_GetBaudRate());
    CfgAppendNumberLine(&out, NET_GetStopBits());
    CfgAppendNumberLine(&out, NET_GetParity());
    CfgAppendNumberLine(&out, NET_GetFlowControl());
    return out;
}

int CFG_SaveOptions() {
    uint8_t line[CFG_OPTIONS_FILE_BYTES];
    CFG_WriteOptions(line);
    return MUF_SaveFile("data\\if_op.dat", line, sizeof line);
}

int CFG_SaveNetOptions() {
    const std::string text = CFG_WriteNetOptions();
    return MUF_SaveFile("data\\if_mpop.dat", text.data(), static_cast<uint32_t>(text.size()));
}
