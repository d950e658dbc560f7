// Test helper for the scripted program runs: whether a colour shows near given points of a saved
// frame, so that a run can check where the game drew something (a blip on a map) without keeping
// a whole golden picture of it.
//
//   png_near FRAME.png NAME RRGGBB X Y R [NAME RRGGBB X Y R ...]
//
// Each case holds when some pixel of the square of half size R around (X, Y) has colour RRGGBB;
// a colour written !RRGGBB holds when none has. A failed case is named on stderr with the colours
// seen around its point. Exit code 0 when every case holds, 1 when one does not, 2 on bad use.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "png_read.h"

namespace {

bool ParseColour(const char* s, bool* none, uint32_t* colour) {
    *none = *s == '!';
    if (*none)
        ++s;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 16);
    if (std::string(s).size() != 6 || *end)
        return false;
    *colour = uint32_t(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (argc - 2) % 5 != 0 || argc == 2) {
        std::fprintf(stderr, "usage: %s FRAME.png NAME RRGGBB X Y R [NAME RRGGBB X Y R ...]\n", argv[0]);
        return 2;
    }
    const pngtest::Picture frame = pngtest::ReadPng(argv[1]);
    if (frame.width == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    int failed = 0;
    for (int arg = 2; arg < argc; arg += 5) {
        const char* name = argv[arg];
        bool none = false;
        uint32_t colour = 0;
        int x = 0, y = 0, r = 0;
        if (!ParseColour(argv[arg + 1], &none, &colour) || !pngtest::ParseInt(argv[arg + 2], &x) ||
            !pngtest::ParseInt(argv[arg + 3], &y) || !pngtest::ParseInt(argv[arg + 4], &r)) {
            std::fprintf(stderr, "case %s: colour RRGGBB or !RRGGBB, then X Y R\n", name);
            return 2;
        }
        bool seen = false;
        for (int py = y - r; py <= y + r; ++py)
            for (int px = x - r; px <= x + r; ++px)
                if (px >= 0 && py >= 0 && px < frame.width && py < frame.height && frame.at(px, py) == colour)
                    seen = true;
        if (seen == none) {
            ++failed;
            std::fprintf(stderr, "%s: %06X %s within %d of (%d, %d); seen there:", name, colour,
                         none ? "shows" : "does not show", r, x, y);
            for (int py = y - r; py <= y + r; ++py)
                for (int px = x - r; px <= x + r; ++px)
                    if (px >= 0 && py >= 0 && px < frame.width && py < frame.height)
                        std::fprintf(stderr, " %06X", frame.at(px, py));
            std::fprintf(stderr, "\n");
        }
    }
    return failed ? 1 : 0;
}
