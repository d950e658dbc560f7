// The labels the demo install's interface art writes beside its clickable items: for each
// picture, every item's hit region and the box its label takes, in the picture's pixels, so that
// a test can hold the art against what the screens draw over it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dk {

struct ArtLabel {
    std::string text;           // empty: the item has an outline only
    int rx, ry, rw, rh;         // the hit region's bounding box
    int lx, ly, lw, lh;         // the box the label's letters fill (zero size when empty)
};

// The colours (0xRRGGBB) of the outlines that the interface art draws at the clickable items'
// hit regions; the art uses them for nothing else.
std::vector<uint32_t> InterfaceOutlineColours();

// The labelled items of an interface picture named below the interface root (for example
// "outgame/backgrounds/ckm.bmp"); empty for a picture without clickable items.
std::vector<ArtLabel> InterfaceArtLabels(const std::string& picture);

}  // namespace dk
