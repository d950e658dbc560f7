// Colour conversions shared by the display family: 5-6-5 pixels, the 3-3-2 default palette and
// the nearest palette entry for a true colour.
#include <cstring>

#include "ddraw_internal.h"

namespace plat::detail {

uint16_t PackRgb565(uint8_t r, uint8_t g, uint8_t b) {
    // Each channel keeps only its top bits: r 255, g 128, b 7 gives 31 << 11 | 32 << 5 | 0 =
    // 0xFC00.
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void FillPixels(uint8_t* pixels, size_t pitch, int bytes, int x0, int y0, int x1, int y1, uint32_t value) {
    if (x1 <= x0 || y1 <= y0)
        return;
    // An empty or inverted rectangle writes nothing. Any bytes value other than 1 is filled as
    // 16-bit pixels, and memcpy stores them even when the address is odd.
    const size_t rowBytes = size_t(x1 - x0) * size_t(bytes);
    uint8_t* first = pixels + size_t(y0) * pitch + size_t(x0) * size_t(bytes);
    if (bytes == 1) {
        std::memset(first, int(value & 0xFF), rowBytes);
    } else {
        const uint16_t v = uint16_t(value);
        for (size_t i = 0; i < rowBytes; i += 2)
            std::memcpy(first + i, &v, 2);
    }
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(pixels + size_t(y) * pitch + size_t(x0) * size_t(bytes), first, rowBytes);
}

PALETTEENTRY ThreeThreeTwoEntry(int index) {
    // For example, index 0xFF gives red 224, green 224 and blue 192.
    return PALETTEENTRY{uint8_t(((index >> 5) & 7) << 5), uint8_t(((index >> 2) & 7) << 5), uint8_t((index & 3) << 6),
                        0};
}

uint8_t NearestPaletteIndex(const PALETTEENTRY* entries, int count, uint8_t r, uint8_t g, uint8_t b) {
    if (!entries)
        count = 256;
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    // At most 256 entries are searched, and a count of 0 or less returns 0. The strict < keeps the
    // lowest index when two entries are equally near.
    for (int i = 0; i < count && i < 256; ++i) {
        const PALETTEENTRY e = entries ? entries[i] : ThreeThreeTwoEntry(i);
        const int dr = int(e.peRed) - r, dg = int(e.peGreen) - g, db = int(e.peBlue) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}

uint32_t ColourToPixel(int bitsPerPixel, const PALETTEENTRY* palette, int paletteCount, uint8_t r, uint8_t g,
                       uint8_t b) {
    if (bitsPerPixel == 16)
        return PackRgb565(r, g, b);
    // Every depth other than 16 is treated as palettised and gets a palette index.
    return NearestPaletteIndex(palette, paletteCount, r, g, b);
}

}  // namespace plat::detail
