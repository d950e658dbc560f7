// The key map file writer: 41 little-endian words and the final byte, 165 bytes in all.
#include "common/muf.h"
#include "ui/keymap.h"

void KEY_WriteKeyMapFile(const KeyMap& map, uint8_t out[KEY_MAP_FILE_BYTES]) {
    for (int i = 0; i < KEY_MAP_WORDS; ++i) {
        const uint32_t w = static_cast<uint32_t>(map.words[i]);
        for (int b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
    }
    out[KEY_MAP_FILE_BYTES - 1] = map.last;
}

int KEY_SaveKeyMap() {
    uint8_t file[KEY_MAP_FILE_BYTES];
    KEY_WriteKeyMapFile(g_KeyMap, file);
    return MUF_SaveFile("data\\ifkeymap.dat", file, KEY_MAP_FILE_BYTES);
}
