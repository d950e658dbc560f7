// Test helper for the scripted program runs: compares rectangles of a saved frame with kept
// golden pictures, one PNG per rectangle, so that a run's windows are checked while the rest of
// the frame (the 3D view) is left out.
//
//   png_rects FRAME.png GOLDEN_DIR PREFIX [--update] NAME X Y W H [NAME X Y W H ...]
//
// Each rectangle is compared pixel for pixel with GOLDEN_DIR/PREFIX_NAME.png; a differing one is
// written beside FRAME as FRAME-NAME.png and named on stderr. --update writes the goldens instead.
// Exit code 0 when every rectangle matches (or was written), 1 on a difference, 2 on bad use.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_read.h"

namespace {

bool WritePicture(const std::string& path, const pngtest::Picture& p) {
    std::vector<uint8_t> rgb(p.pixels.size() * 3);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        rgb[i * 3] = uint8_t(p.pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(p.pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(p.pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FRAME.png GOLDEN_DIR PREFIX [--update] NAME X Y W H ...\n", argv[0]);
        return 2;
    }
    const std::string framePath = argv[1], goldenDir = argv[2], prefix = argv[3];
    int arg = 4;
    bool update = false;
    if (arg < argc && std::string(argv[arg]) == "--update") {
        update = true;
        ++arg;
    }
    if ((argc - arg) % 5 != 0 || arg == argc) {
        std::fprintf(stderr, "rectangles come as NAME X Y W H\n");
        return 2;
    }
    const pngtest::Picture frame = pngtest::ReadPng(framePath);
    if (frame.width == 0) {
        std::fprintf(stderr, "%s: no picture\n", framePath.c_str());
        return 1;
    }
    int failures = 0;
    for (; arg < argc; arg += 5) {
        const std::string name = argv[arg];
        int x = 0, y = 0, w = 0, h = 0;
        if (!pngtest::ParseInt(argv[arg + 1], &x) || !pngtest::ParseInt(argv[arg + 2], &y) ||
            !pngtest::ParseInt(argv[arg + 3], &w) || !pngtest::ParseInt(argv[arg + 4], &h) || w == 0 || h == 0 ||
            x + w > frame.width || y + h > frame.height) {
            std::fprintf(stderr, "%s: the rectangle is not inside the %dx%d frame\n", name.c_str(), frame.width,
                         frame.height);
            return 2;
        }
        pngtest::Picture part;
        part.width = w;
        part.height = h;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                part.pixels.push_back(frame.at(px, py));
        const std::string golden = goldenDir + "/" + prefix + "_" + name + ".png";
        if (update) {
            if (!WritePicture(golden, part)) {
                std::fprintf(stderr, "%s: cannot write\n", golden.c_str());
                return 1;
            }
            continue;
        }
        const pngtest::Picture kept = pngtest::ReadPng(golden);
        long different = -1;
        if (kept.width == w && kept.height == h) {
            different = 0;
            for (size_t i = 0; i < part.pixels.size(); ++i)
                different += kept.pixels[i] != part.pixels[i];
        }
        if (different != 0) {
            const std::string actual = framePath + "-" + name + ".png";
            WritePicture(actual, part);
            if (different < 0)
                std::fprintf(stderr, "%s: no golden picture of %dx%d (%s); drawn: %s\n", name.c_str(), w, h,
                             golden.c_str(), actual.c_str());
            else
                std::fprintf(stderr, "%s: %ld pixels differ from %s; drawn: %s\n", name.c_str(), different,
                             golden.c_str(), actual.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
