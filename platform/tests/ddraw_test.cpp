// DirectDraw: the driver table, display modes, the flip chain and what a flip shows, colour fills
// in each pixel format, fast blits with source colour keys, locks, video memory and lost
// surfaces. Refused rectangles must leave every byte of a surface (its padding too) untouched.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display_fixture.h"

namespace {
using namespace displaytest;

// Adds no members of its own, so every test below starts from exactly the state that DisplayTest
// sets up and tears down.
class DirectDrawTest : public DisplayTest {};

// Two distinct GUIDs, so the enumeration and creation tests can check that each card is matched by
// its exact GUID and not by position.
constexpr GUID kCardA = {0x11111111u, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kCardB = {0x44444444u, 0x5555, 0x6666, {8, 7, 6, 5, 4, 3, 2, 1}};

// A null guid marks the driver as having no GUID, as the primary driver has. Otherwise the GUID is
// copied in. The fields not set here keep their DisplayDriverSpec defaults.
plat::DisplayDriverSpec Driver(const GUID* guid, const char* description, uint32_t videoMemory) {
    plat::DisplayDriverSpec d;
    d.hasGuid = guid != nullptr;
    if (guid)
        d.guid = *guid;
    d.description = description;
    d.videoMemory = videoMemory;
    return d;
}

// One callback record. The guid is zeroed when hasGuid is false, so a comparison of guid only
// means something when hasGuid holds.
struct Seen {
    bool hasGuid;
    GUID guid;
    std::string description;
};
struct Enumeration {
    std::vector<Seen> seen;
    // Record keeps returning TRUE until this many drivers have been seen. The default of 100 is
    // far above the three drivers any test lists, so enumeration runs to the end.
    size_t stopAfter = 100;
};

// Appends the driver it is given, then returns FALSE once the count reaches stopAfter. For
// example, with stopAfter 1 it returns FALSE after the first driver, and enumeration ends there.
// The second string argument is ignored.
BOOL Record(GUID* guid, LPSTR description, LPSTR, void* context) {
    auto* e = static_cast<Enumeration*>(context);
    e->seen.push_back(Seen{guid != nullptr, guid ? *guid : GUID{}, description});
    return e->seen.size() < e->stopAfter;
}

// The video memory total tells the drivers apart.
uint32_t VideoMemoryOf(IDirectDraw* dd) {
    // GetCaps needs dwSize set first. A failed call yields 0, which cannot match the non-zero
    // sizes the tests expect, so a failure shows up as a mismatch.
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    return dd->GetCaps(&caps, nullptr) == DD_OK ? caps.dwVidMemTotal : 0;
}

// A null rect fills the whole surface. ASSERT_EQ in a void helper only returns from this helper,
// so the calling test goes on after a failed fill, with the failure recorded.
void Fill(IDirectDrawSurface3* s, uint32_t colour, const RECT* rect = nullptr) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

// Writes one row of 8-bit values (or 16-bit words) at row y.
void PutRow(IDirectDrawSurface3* s, int y, const std::vector<uint16_t>& values) {
    // The surface stays locked until the Unlock below. Any ASSERT failure in between returns early
    // and leaves it locked.
    DDSURFACEDESC d = LockDesc();
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // Rows are found by the pitch, not by the width, because rows are padded (see the pitch check
    // in the flip chain test). The size_t casts keep the product from overflowing int.
    auto* row = static_cast<uint8_t*>(d.lpSurface) + size_t(y) * size_t(d.lPitch);
    for (size_t x = 0; x < values.size(); ++x) {
        // The depth decides how a value is written. At 8 bits only its low byte is stored. At 16
        // bits the word is copied in host byte order, so 0xF800 is stored as that 16-bit pixel.
        if (d.ddpfPixelFormat.dwRGBBitCount == 8)
            row[x] = uint8_t(values[x]);
        else
            std::memcpy(row + x * 2, &values[x], 2);
    }
    // This must run before any later Lock, Blt, Flip or GetDC on the surface, since all of them
    // return DDERR_SURFACEBUSY while it is locked.
    s->Unlock(nullptr);
}

// Reads the first width pixels of row y one by one through PixelAt. They are widened to uint32_t
// so whole rows compare against literal vectors.
std::vector<uint32_t> Row(IDirectDrawSurface3* s, int y, int width) {
    std::vector<uint32_t> out;
    for (int x = 0; x < width; ++x)
        out.push_back(PixelAt(s, x, y));
    return out;
}

// The size of the last frame shown, {0, 0} when none has been.
std::pair<int, int> ShownSize() {
    // LastFrame fills these out-parameters. Only width and height are used here.
    const uint32_t* frame = nullptr;
    int width = 0, height = 0;
    if (!plat::LastFrame(&frame, &width, &height))
        return {0, 0};
    return {width, height};
}

// Returns the XRGB value of one shown pixel. The sentinel 0xFFFFFFFF has a top byte that no
// expected pixel in these tests has, so a missing frame or a point past its size can never pass
// for a real colour.
uint32_t ShownPixel(int x, int y) {
    const uint32_t* frame = nullptr;
    int width = 0, height = 0;
    if (!plat::LastFrame(&frame, &width, &height) || x >= width || y >= height)
        return 0xFFFFFFFF;
    // The shown frame is row-major with a stride of exactly width pixels. Unlike a surface, it has
    // no padding.
    return frame[size_t(y) * size_t(width) + size_t(x)];
}
}  // namespace

TEST_F(DirectDrawTest, EnumeratesTheDriversInOrderAndStopsWhenAsked) {
    // The three drivers have 1, 2 and 3 MiB of video memory. Only the first has no GUID.
    plat::SetDisplayDrivers({Driver(nullptr, "Primary", 1u << 20), Driver(&kCardA, "Card A", 2u << 20),
                             Driver(&kCardB, "Card B", 3u << 20)});
    Enumeration all;
    ASSERT_EQ(DirectDrawEnumerateA(Record, &all), DD_OK);
    ASSERT_EQ(all.seen.size(), 3u);
    EXPECT_FALSE(all.seen[0].hasGuid) << "the primary driver has no GUID";
    EXPECT_EQ(all.seen[0].description, "Primary");
    EXPECT_TRUE(all.seen[1].hasGuid && all.seen[1].guid == kCardA);
    EXPECT_TRUE(all.seen[2].hasGuid && all.seen[2].guid == kCardB);
    EXPECT_EQ(all.seen[2].description, "Card B");

    // With stopAfter 1, the callback returns FALSE on its first call. The enumeration must still
    // report DD_OK and must make no further calls.
    Enumeration first;
    first.stopAfter = 1;
    ASSERT_EQ(DirectDrawEnumerateA(Record, &first), DD_OK);
    EXPECT_EQ(first.seen.size(), 1u);
}

TEST_F(DirectDrawTest, CreatesTheDriverNamedByItsGuid) {
    // Each case installs its own driver list, then opens by GUID. A null guid asks for the primary
    // driver.
    struct Case {
        const char* name;
        std::vector<plat::DisplayDriverSpec> drivers;
        const GUID* guid;
        HRESULT result;
        uint32_t videoMemory;  // of the driver opened
    };
    // Card B is listed but refuses to open. This separates DDERR_NODIRECTDRAWHW (a known driver
    // that fails) from DDERR_INVALIDPARAMS (a GUID that no driver has).
    plat::DisplayDriverSpec closed = Driver(&kCardB, "Card B", 3u << 20);
    closed.opens = false;
    const std::vector<plat::DisplayDriverSpec> two = {Driver(nullptr, "Primary", 1u << 20),
                                                      Driver(&kCardA, "Card A", 2u << 20), closed};
    const Case cases[] = {
        {"primary", two, nullptr, DD_OK, 1u << 20},
        {"second card", two, &kCardA, DD_OK, 2u << 20},
        {"card that does not open", two, &kCardB, DDERR_NODIRECTDRAWHW, 0},
        {"unknown card", {Driver(nullptr, "Primary", 1u << 20)}, &kCardA, DDERR_INVALIDPARAMS, 0},
        {"no display at all", {}, nullptr, DDERR_NODIRECTDRAWHW, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::SetDisplayDrivers(c.drivers);
        // The GUID is copied into a local so that a non-const pointer can be passed.
        GUID guid = c.guid ? *c.guid : GUID{};
        Ref<IDirectDraw> object;
        EXPECT_EQ(DirectDrawCreate(c.guid ? &guid : nullptr, object.out(), nullptr), c.result);
        // An object must be handed out exactly when the call succeeds, and never on an error.
        EXPECT_EQ(object.get() != nullptr, c.result == DD_OK);
        if (object.get()) {
            // Video memory tells which driver was opened: 1 MiB is Primary and 2 MiB is Card A.
            EXPECT_EQ(VideoMemoryOf(object.get()), c.videoMemory);
        }
    }
}

TEST_F(DirectDrawTest, SetsOnlyTheModesTheDriverLists) {
    plat::DisplayDriverSpec only8 = Driver(nullptr, "8 bits only", 4u << 20);
    // This driver lists only two 8-bit modes. By the cases below, the default spec accepts
    // 640x480x16, 320x240x8 and 1600x1200x16 but refuses 700x500 and 32 bits.
    only8.modes = {{640, 480, 8}, {320, 240, 8}};
    struct Case {
        bool only8;
        int width, height, bits;
        HRESULT result;
    };
    const Case cases[] = {
        {false, 640, 480, 16, DD_OK},  {false, 320, 240, 8, DD_OK},
        {false, 1600, 1200, 16, DD_OK}, {false, 700, 500, 16, DDERR_UNSUPPORTEDMODE},
        {false, 640, 480, 32, DDERR_UNSUPPORTEDMODE}, {true, 640, 480, 8, DD_OK},
        {true, 640, 480, 16, DDERR_UNSUPPORTEDMODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        // The driver list is replaced on each pass, so every case opens a fresh object against
        // just one driver.
        plat::SetDisplayDrivers({c.only8 ? only8 : plat::DisplayDriverSpec{}});
        Ref<IDirectDraw> object;
        ASSERT_EQ(DirectDrawCreate(nullptr, object.out(), nullptr), DD_OK);
        EXPECT_EQ(object->SetDisplayMode(c.width, c.height, c.bits), c.result);
    }

    plat::SetDisplayDrivers({plat::DisplayDriverSpec{}});
    OpenDisplay(640, 480, 16);
    struct Modes {
        std::vector<plat::DisplayModeSpec> seen;
        size_t stopAfter;
    } modes{{}, 100};
    // A lambda without captures converts to the plain callback pointer. It returns
    // DDENUMRET_CANCEL once stopAfter modes have been collected.
    auto collect = [](DDSURFACEDESC* d, void* context) -> HRESULT {
        auto* m = static_cast<Modes*>(context);
        m->seen.push_back({int(d->dwWidth), int(d->dwHeight), int(d->ddpfPixelFormat.dwRGBBitCount)});
        return m->seen.size() < m->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
    };
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, collect), DD_OK);
    // The default driver lists 20 modes in all.
    EXPECT_EQ(modes.seen.size(), 20u);
    // With stopAfter 3, the third callback cancels. The enumeration still returns DD_OK and has
    // collected exactly three modes.
    modes = {{}, 3};
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, collect), DD_OK);
    EXPECT_EQ(modes.seen.size(), 3u);
}

TEST_F(DirectDrawTest, FlipChainNeedsExclusiveModeAndOneBackBuffer) {
    // The objects are built by hand here, rather than through OpenDisplay, so that the
    // cooperative-level errors can be checked before exclusive mode is set.
    ASSERT_EQ(DirectDrawCreate(nullptr, first.out(), nullptr), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(dd.out())), DD_OK);
    // Exclusive mode needs both a window and DDSCL_FULLSCREEN. Each one missing is refused on its
    // own.
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS)
        << "exclusive mode needs a window";
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS) << "and full screen";

    DDSURFACEDESC chain = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                               DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
    chain.dwBackBufferCount = 1;
    Ref<IDirectDrawSurface3> s;
    // Before exclusive mode is set, a flip chain is refused with DDERR_NOEXCLUSIVEMODE.
    EXPECT_EQ(dd->CreateSurface(&chain, s.out(), nullptr), DDERR_NOEXCLUSIVEMODE);

    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX), DD_OK);
    DDSURFACEDESC twoBacks = chain;
    twoBacks.dwBackBufferCount = 2;
    // Only one back buffer is supported, so asking for a count of 2 fails with DDERR_INVALIDCAPS
    // and creates nothing.
    EXPECT_EQ(dd->CreateSurface(&twoBacks, s.out(), nullptr), DDERR_INVALIDCAPS);
    ASSERT_EQ(dd->CreateSurface(&chain, s.out(), nullptr), DD_OK);
    Ref<IDirectDrawSurface3> again;
    // Only one primary surface may exist at a time.
    EXPECT_EQ(dd->CreateSurface(&chain, again.out(), nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);

    DDSURFACEDESC d = LockDesc();
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u) << "the primary surface has the display mode's size";
    // The pitch is larger than 640 pixels times 2 bytes, so code that steps rows by the width
    // alone lands on the wrong bytes.
    EXPECT_GT(d.lPitch, 640 * 2) << "rows are padded: users must go by the pitch";

    // Releasing the Ref frees the primary slot, which lets the next CreateSurface succeed.
    s.reset();
    EXPECT_EQ(dd->CreateSurface(&chain, s.out(), nullptr), DD_OK) << "a released primary can be made again";
}

TEST_F(DirectDrawTest, FlipShowsTheBackBufferThroughThePalette) {
    OpenDisplay(320, 240, 8);
    MakeFlipChain();
    // Every entry but 1 and 2 is black. Entry 1 is reddish (200,10,10) and entry 2 is bluish
    // (10,10,200).
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
    entries[1] = {200, 10, 10, 0};
    entries[2] = {10, 10, 200, 0};
    Ref<IDirectDrawPalette> palette;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.out(), nullptr), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette.get()), DD_OK);
    ASSERT_EQ(back->SetPalette(palette.get()), DD_OK);

    // 0xF00000 is much nearer to entry 1's (200,10,10) than to black or to entry 2.
    Fill(back.get(), 0xF00000);  // nearest entry: 1
    RECT corner{0, 0, 2, 2};
    Fill(back.get(), 0x0000F0, &corner);  // entry 2
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(ShownSize(), std::pair(320, 240));
    // Entry 2 is shown as XRGB, where 10,10,200 becomes 0x0A0AC8. Entry 1 is likewise shown as
    // 0xC80A0A.
    EXPECT_EQ(ShownPixel(0, 0), 0x0A0AC8u);
    EXPECT_EQ(ShownPixel(2, 0), 0xC80A0Au);
    EXPECT_EQ(ShownPixel(319, 239), 0xC80A0Au);
    // The back buffer was never drawn before this flip, so after the swap it reads 0.
    EXPECT_EQ(PixelAt(back.get(), 5, 5), 0u) << "the back buffer now holds the old front buffer";

    // The palette is shared: a change shows at the next flip.
    entries[1] = {0, 255, 0, 0};
    // Only entry 1 changes. Two flips then bring the red-filled buffer back to the front: the
    // first shows the never-drawn buffer, and the second shows the filled one, now through the new
    // green.
    ASSERT_EQ(palette->SetEntries(0, 1, 1, &entries[1]), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(ShownPixel(5, 5), 0x00FF00u) << "entry 1 shown with its new colour";

    // Only the front buffer of the chain may be flipped.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    Ref<IDirectDrawSurface3> other = Offscreen(4, 4);
    // A surface outside the chain cannot be named as the flip target.
    EXPECT_EQ(primary->Flip(other.get(), DDFLIP_WAIT), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, FlipShowsSixteenBitPixelsExpanded) {
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    // Here 0x8410 has red 16, green 32 and blue 16. Widened, 16 becomes (16<<3)|(16>>2) = 0x84 and
    // 32 becomes (32<<2)|(32>>4) = 0x82, giving 0x848284.
    const std::vector<uint16_t> pixels = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0x0000};
    const std::vector<uint32_t> shown = {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0xFFFFFF, 0x000000};
    PutRow(back.get(), 7, pixels);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(ShownPixel(int(i), 7), shown[i]) << "pixel " << std::hex << pixels[i];
}

// Every 16-bit value in both formats, through a mode whose rows end off a multiple of eight
// pixels: each channel widened to 8 bits by repeating its top bits.
TEST_F(DirectDrawTest, FlipShowsEverySixteenBitValueExpandedInBothFormats) {
    // The channel is shifted to the top of a byte, and its own top bits refill the low bits. For 5
    // bits this is v<<3 | v>>2, so 0x1F gives 0xFF and 0 gives 0. For 6 bits it is v<<2 | v>>4.
    const auto widen = [](uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    for (const bool rgb555 : {false, true}) {
        SCOPED_TRACE(rgb555 ? "5-5-5" : "5-6-5");
        // The default driver is reduced to one 643x110 mode. That gives 70730 pixels, enough to
        // hold each of the 65536 16-bit values once.
        plat::DisplayDriverSpec driver = plat::DefaultDisplayDrivers()[0];
        driver.modes = {{643, 110, 16}};
        driver.rgb555 = rgb555;
        plat::SetDisplayDrivers({driver});
        // Everything from the previous pass is released before opening again, since only one
        // primary surface may exist at a time.
        primary.reset();
        back.reset();
        dd.reset();
        first.reset();
        OpenDisplay(643, 110, 16);
        MakeFlipChain();
        std::vector<uint16_t> row(643);
        for (int y = 0; y < 110; ++y) {
            for (int x = 0; x < 643; ++x)
                row[size_t(x)] = uint16_t(y * 643 + x);
            PutRow(back.get(), y, row);
        }
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        int wrong = 0;
        for (uint32_t v = 0; v < 0x10000; ++v) {
            // In 5-5-5, the top bit is ignored and red sits in bits 10-14. In 5-6-5, red is bits
            // 11-15 and green has 6 bits.
            const uint32_t r = rgb555 ? widen((v >> 10) & 0x1F, 5) : widen(v >> 11, 5);
            const uint32_t g = rgb555 ? widen((v >> 5) & 0x1F, 5) : widen((v >> 5) & 0x3F, 6);
            const uint32_t expected = (r << 16) | (g << 8) | widen(v & 0x1F, 5);
            const uint32_t seen = ShownPixel(int(v % 643), int(v / 643));
            // Every mismatch is counted, but only the first five are reported, which keeps a
            // broken conversion from flooding the log.
            if (seen != expected && ++wrong <= 5)
                ADD_FAILURE() << "value " << std::hex << v << ": shown " << seen << ", expected " << expected;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Each flip shows its own frame whole (the shown frame is handed over, not copied, so the buffers
// go round), and the last one stays readable after the surfaces are gone.
TEST_F(DirectDrawTest, EveryFlipShowsItsOwnFrameAndTheLastOutlivesTheSurfaces) {
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    // Each colour is followed by its inverse in the corner, so every frame differs from the one
    // before it both in the body and in the corner.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    for (const uint32_t colour : colours) {
        Fill(back.get(), colour);
        RECT corner{630, 470, 640, 480};
        Fill(back.get(), colour ^ 0xFFFFFF, &corner);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        // These points lie outside the 10x10 corner. The point 629,479 sits just left of it.
        for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {320, 240}, {0, 479}, {629, 479}})
            EXPECT_EQ(ShownPixel(x, y), colour) << std::hex << colour << " at " << std::dec << x << "," << y;
        EXPECT_EQ(ShownPixel(639, 479), colour ^ 0xFFFFFF) << std::hex << colour;
    }
    // The last colour filled was black with a white corner. The frame must stay readable after
    // both surfaces are released.
    primary.reset();
    back.reset();
    EXPECT_EQ(ShownSize(), std::pair(640, 480)) << "the last frame outlives the surfaces";
    EXPECT_EQ(ShownPixel(100, 100), 0x000000u);
    EXPECT_EQ(ShownPixel(635, 475), 0xFFFFFFu);
}

// A flipped frame is read later than it is shown (only when someone asks for its pixels), yet it
// is the frame as the flip showed it: drawing into the front buffer afterwards and changing the
// palette change nothing in it. An observer that reads no pixels gets none, each frame's size
// and number still; one that reads them gets the frame.
TEST_F(DirectDrawTest, AFrameIsShownAsFlippedHoweverLateItIsRead) {
    struct Case {
        int bits;
        uint32_t drawn, shown;  // the fill's colour, and the pixel as shown
    };
    // At 8 bits, 0xF00000 maps to entry 1 (200,10,10) and is shown as 0xC80A0A. At 16 bits, pure
    // blue is exact in 5-6-5 and is shown as 0x0000FF.
    for (const Case c : {Case{8, 0xF00000, 0xC80A0A}, Case{16, 0x0000FF, 0x0000FF}}) {
        SCOPED_TRACE(c.bits);
        // Everything from the previous pass is released before opening again, since only one
        // primary surface may exist at a time.
        primary.reset();
        back.reset();
        dd.reset();
        first.reset();
        OpenDisplay(320, 240, c.bits);
        MakeFlipChain();
        std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
        entries[1] = {200, 10, 10, 0};
        Ref<IDirectDrawPalette> palette;
        if (c.bits == 8) {
            ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.out(), nullptr), DD_OK);
            ASSERT_EQ(primary->SetPalette(palette.get()), DD_OK);
            ASSERT_EQ(back->SetPalette(palette.get()), DD_OK);
        }
        std::vector<std::pair<int, int>> unread;  // (width, frame) of each call; the pixels were null
        // The first flip below is expected to be numbered one past the current count.
        const int frame = int(plat::FrameCount()) + 1;
        // The false argument asks for no pixels. The observer is still called once per flip, with
        // a null pointer, the width and the frame number.
        plat::SetFrameObserver(
            [&](const uint32_t* xrgb, int width, int, uint64_t frame) {
                EXPECT_EQ(xrgb, nullptr);
                unread.emplace_back(width, int(frame));
            },
            false);
        Fill(back.get(), c.drawn);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        // This drawing into the front buffer happens after the flip, so the shown frame must not
        // pick it up.
        Fill(primary.get(), 0);  // after the flip, into the buffer the flip showed
        if (c.bits == 8) {
            const PALETTEENTRY green{0, 255, 0, 0};
            ASSERT_EQ(palette->SetEntries(0, 1, 1, &green), DD_OK);
        }
        EXPECT_EQ(ShownSize(), std::pair(320, 240));
        EXPECT_EQ(ShownPixel(0, 0), c.shown);
        EXPECT_EQ(ShownPixel(319, 239), c.shown);
        // Exactly one call must have been made, for the one flip, carrying width 320 and the
        // expected frame number.
        EXPECT_EQ(unread, (std::vector<std::pair<int, int>>{{320, frame}}));

        std::vector<uint32_t> seen;
        // Without the second argument, the observer receives each frame's pixels and copies them
        // out.
        plat::SetFrameObserver([&](const uint32_t* xrgb, int width, int height, uint64_t) {
            ASSERT_NE(xrgb, nullptr);
            seen.assign(xrgb, xrgb + size_t(width) * size_t(height));
        });
        // At 8 bits, 0x00F000 is 15 away from entry 1 (now 0,255,0) and 240 away from black, so it
        // picks entry 1, which is shown as 0x00FF00.
        Fill(back.get(), c.bits == 8 ? 0x00F000 : c.drawn);  // 8 bits: entry 1, green now
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        ASSERT_EQ(seen.size(), size_t(320 * 240));
        EXPECT_EQ(seen.front(), c.bits == 8 ? 0x00FF00u : c.shown);
        EXPECT_EQ(ShownPixel(319, 239), seen.back());
        // Both observers captured loop locals by reference, so the observer is cleared before
        // those locals go out of scope.
        plat::SetFrameObserver(nullptr);
    }
}

TEST_F(DirectDrawTest, ColourFillIsConvertedToThePixelFormat) {
    struct Case {
        const char* name;
        int bits;
        bool palette;
        uint32_t colour;
        uint32_t pixel;
    };
    // Worked conversions: 0xFF8000 gives r 31, g 32, b 0, so 0xF800|0x400 = 0xFC00. 0x123456 gives
    // r 2, g 13, b 10, so 0x1000|0x1A0|0xA = 0x11AA. 0x1020E0 is nearer to entry 3 (0,0,250) than
    // to entry 2 (0,0,128).
    const Case cases[] = {
        {"orange in 5-6-5", 16, false, 0xFF8000, 0xFC00},
        {"truncated channels", 16, false, 0x123456, 0x11AA},
        {"white in 5-6-5", 16, false, 0xFFFFFF, 0xFFFF},
        {"nearest palette entry", 8, true, 0xF01010, 1},
        {"nearest of the blue ones", 8, true, 0x1020E0, 3},
        {"3-3-2 without a palette", 8, false, 0xFFFFFF, 255},
        {"black without a palette", 8, false, 0x000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDisplay(640, 480, c.bits);
        Ref<IDirectDrawSurface3> s = Offscreen(4, 3);
        if (c.palette) {
            // All other entries are mid-grey, so the nearest-entry search has real competitors to
            // entries 1 to 3.
            std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{128, 128, 128, 0});
            entries[1] = {250, 0, 0, 0};
            entries[2] = {0, 0, 128, 0};
            entries[3] = {0, 0, 250, 0};
            Ref<IDirectDrawPalette> palette;
            ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.out(), nullptr), DD_OK);
            ASSERT_EQ(s->SetPalette(palette.get()), DD_OK);
        }
        // Right and bottom are exclusive, so this rectangle covers pixels 1 and 2 of row 1 only.
        RECT rect{1, 1, 3, 2};
        Fill(s.get(), c.colour, &rect);
        EXPECT_EQ(Row(s.get(), 0, 4), std::vector<uint32_t>(4, 0));
        EXPECT_EQ(Row(s.get(), 1, 4), (std::vector<uint32_t>{0, c.pixel, c.pixel, 0}));
        EXPECT_EQ(Row(s.get(), 2, 4), std::vector<uint32_t>(4, 0));
    }
}

TEST_F(DirectDrawTest, ColourFillRefusesRectanglesOutsideTheSurface) {
    OpenDisplay(640, 480, 16);
    Ref<IDirectDrawSurface3> s = Offscreen(4, 3);
    const std::vector<uint8_t> before = Snapshot(s.get());
    // These are, in turn: a negative left, a right past the width of 4, a bottom past the height
    // of 3, a zero width, and a rectangle with left above right and top above bottom.
    const RECT rects[] = {{-1, 0, 2, 2}, {0, 0, 5, 1}, {0, 2, 4, 4}, {2, 1, 2, 3}, {3, 2, 1, 1}};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xFFFFFF;
    for (const RECT& r : rects) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                     std::to_string(r.bottom));
        EXPECT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_INVALIDRECT);
    }
    // The snapshot covers every byte, row padding included, so a refused fill may not write even
    // where it cannot be seen.
    EXPECT_EQ(Snapshot(s.get()), before);
    // Without DDBLT_COLORFILL, Blt refuses outright, even with a full-surface target.
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, &fx), DDERR_UNSUPPORTED) << "only colour fills";
}

TEST_F(DirectDrawTest, BltFastCopiesAndSkipsTheKeyRange) {
    OpenDisplay(640, 480, 8);
    Ref<IDirectDrawSurface3> source = Offscreen(4, 2);
    PutRow(source.get(), 0, {0, 1, 2, 3});
    PutRow(source.get(), 1, {4, 5, 0, 6});
    struct Case {
        const char* name;
        uint32_t flags;
        DDCOLORKEY key;
        std::vector<uint32_t> row1, row2;  // destination rows 1 and 2, all 9 before
    };
    // With key {0,0} only the value 0 is transparent. With {2,4}, the values 2, 3 and 4 are
    // skipped, so source row 0,1,2,3 leaves 9,9 in place of 2,3. The last case also shows that the
    // key works without DDBLTFAST_WAIT.
    const Case cases[] = {
        {"plain", DDBLTFAST_WAIT, {0, 0}, {9, 0, 1, 2, 3, 9}, {9, 4, 5, 0, 6, 9}},
        {"black is transparent", DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY, {0, 0}, {9, 9, 1, 2, 3, 9},
         {9, 4, 5, 9, 6, 9}},
        {"a range of keys", DDBLTFAST_SRCCOLORKEY, {2, 4}, {9, 0, 1, 9, 9, 9}, {9, 9, 5, 0, 6, 9}},
    };
    const std::vector<uint32_t> untouched(6, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 6x4 destination full of 9s is made for each case, and the 4x2 source lands at
        // 1,1.
        Ref<IDirectDrawSurface3> dest = Offscreen(6, 4);
        for (int y = 0; y < 4; ++y)
            PutRow(dest.get(), y, std::vector<uint16_t>(6, 9));
        ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &c.key), DD_OK);
        ASSERT_EQ(dest->BltFast(1, 1, source.get(), nullptr, c.flags), DD_OK);
        EXPECT_EQ(Row(dest.get(), 0, 6), untouched);
        EXPECT_EQ(Row(dest.get(), 1, 6), c.row1);
        EXPECT_EQ(Row(dest.get(), 2, 6), c.row2);
        EXPECT_EQ(Row(dest.get(), 3, 6), untouched);
    }
}

// Keyed blits of rows of every length up to 40 (whole runs of 8 or 16 pixels and what is left), in
// both depths, with key ranges at and past the ends of the pixel values: each destination pixel is
// the source's unless that is in the range, and nothing left or right of the blit changes.
TEST_F(DirectDrawTest, KeyedBltFastOfEveryRowLengthAndKeyRange) {
    struct Key {
        uint32_t low, high;
    };
    // {9,3} has low above high, so it skips nothing. {0,0xFFFFFFFF} skips everything. Ranges
    // starting past 0xFF or 0xFFFF skip nothing at that depth, which checks that the key is not
    // truncated.
    const Key keys[] = {{0, 0},          {3, 9},         {9, 3},          {0x100, 0xFFFFFFFF}, {0x10000, 0xFFFFFFFF},
                        {200, 0x10000}, {0, 0xFFFFFFFF}, {0xFF, 0xFF},    {0xFFFF, 0xFFFF},    {0x7FF0, 0x8010}};
    for (const int bits : {8, 16}) {
        OpenDisplay(640, 480, bits);
        const uint32_t top = bits == 8 ? 0xFF : 0xFFFF;
        uint32_t seed = 12345;
        // A linear congruential generator with a fixed seed makes each run draw the same pixels.
        // The >>8 drops the weakest low bits.
        const auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int width = 1; width <= 40; ++width) {
            Ref<IDirectDrawSurface3> source = Offscreen(width, 1);
            std::vector<uint16_t> pixels(static_cast<size_t>(width));
            for (uint16_t& p : pixels) {
                // Mostly near the keys' ends, where an off-by-one shows.
                const uint32_t near[] = {0, 1, 3, 9, 10, 0xFF, 0xFE, 0x7FF0, 0x8010, 0x8011, 0xFFFF};
                // Three in four pixels are taken from the near list, and the rest are random. All
                // are masked to the depth.
                p = uint16_t((next() % 4 ? near[next() % 11] : next()) & top);
            }
            PutRow(source.get(), 0, pixels);
            for (const Key& key : keys) {
                SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width) + ", key " +
                             std::to_string(key.low) + ".." + std::to_string(key.high));
                DDCOLORKEY k{key.low, key.high};
                ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
                // The destination is 4 pixels wider and full of 0x55. The blit goes in at x = 2,
                // leaving two guard pixels on each side that must stay 0x55.
                Ref<IDirectDrawSurface3> dest = Offscreen(width + 4, 1);
                PutRow(dest.get(), 0, std::vector<uint16_t>(size_t(width) + 4, 0x55));
                ASSERT_EQ(dest->BltFast(2, 0, source.get(), nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
                std::vector<uint32_t> expected(size_t(width) + 4, 0x55);
                // A pixel is kept only when it lies outside the inclusive range from low to high.
                for (int x = 0; x < width; ++x)
                    if (pixels[size_t(x)] < key.low || pixels[size_t(x)] > key.high)
                        expected[size_t(x) + 2] = pixels[size_t(x)];
                ASSERT_EQ(Row(dest.get(), 0, width + 4), expected);
            }
        }
        // These are released before the next depth is opened, since only one primary surface may
        // exist at a time.
        primary.reset();
        back.reset();
        dd.reset();
        first.reset();
    }
}

TEST_F(DirectDrawTest, BltFastRefusesRectanglesOutsideEitherSurface) {
    OpenDisplay(640, 480, 16);
    Ref<IDirectDrawSurface3> source = Offscreen(4, 4);
    Fill(source.get(), 0xFFFFFF);
    Ref<IDirectDrawSurface3> dest = Offscreen(8, 6);
    const std::vector<uint8_t> before = Snapshot(dest.get());
    struct Case {
        const char* name;
        // x and y are unsigned, so uint32_t(-1) passes a negative x as a huge value that must
        // still be refused.
        uint32_t x, y;
        RECT source;
    };
    // The destination is 8x6 and the source 4x4. At x = 5, the last column needed is 9, past 8. At
    // y = 3, the last row is 7, past 6. The source rectangles go past its right edge, above its
    // top, or have zero width.
    const Case cases[] = {
        {"past the right edge", 5, 0, {0, 0, 4, 4}},
        {"past the bottom", 0, 3, {0, 0, 4, 4}},
        {"left of the surface (negative x)", uint32_t(-1), 0, {0, 0, 2, 2}},
        {"source past its right edge", 0, 0, {2, 0, 5, 2}},
        {"source above its top", 0, 0, {0, -1, 2, 2}},
        {"empty source", 0, 0, {1, 1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dest->BltFast(c.x, c.y, source.get(), &c.source, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    }
    EXPECT_EQ(Snapshot(dest.get()), before);
    // 4 + 4 = 8 and 2 + 4 = 6 land exactly on the edges, so this is accepted.
    EXPECT_EQ(dest->BltFast(4, 2, source.get(), nullptr, DDBLTFAST_WAIT), DD_OK) << "the last position that fits";
    // White in 5-6-5 is 0xFFFF, and it reaches the bottom-right pixel.
    EXPECT_EQ(PixelAt(dest.get(), 7, 5), 0xFFFFu);
}

TEST_F(DirectDrawTest, BltFastNeedsOneFormatAndAKey) {
    OpenDisplay(640, 480, 16);
    Ref<IDirectDrawSurface3> wide = Offscreen(4, 4);
    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                           DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 4, 4);
    // A palette-indexed format is asked for, to differ from the 16-bit offscreen surface.
    d.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0};
    Ref<IDirectDrawSurface3> narrow;
    ASSERT_EQ(dd->CreateSurface(&d, narrow.out(), nullptr), DD_OK);
    EXPECT_EQ(wide->BltFast(0, 0, narrow.get(), nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPIXELFORMAT);
    Ref<IDirectDrawSurface3> other = Offscreen(4, 4);
    // No source colour key was set on other, so asking for one fails.
    EXPECT_EQ(wide->BltFast(0, 0, other.get(), nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
    // A null source is refused.
    EXPECT_EQ(wide->BltFast(0, 0, nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, BltFastWithinOneSurfaceReadsBeforeWriting) {
    OpenDisplay(640, 480, 8);
    Ref<IDirectDrawSurface3> s = Offscreen(8, 1);
    PutRow(s.get(), 0, {1, 2, 3, 4, 5, 6, 7, 8});
    RECT left{0, 0, 7, 1};
    // The source and the destination overlap, shifted right by one. A forward copy that wrote
    // before reading would spread 1 over the whole row, whereas the expected row keeps every value
    // moved along by one place.
    ASSERT_EQ(s->BltFast(1, 0, s.get(), &left, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Row(s.get(), 0, 8), (std::vector<uint32_t>{1, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(DirectDrawTest, LockGivesThePitchAndBlocksOtherUse) {
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    RECT part{3, 2, 6, 4};
    DDSURFACEDESC whole = LockDesc(), inner = LockDesc();
    ASSERT_EQ(back->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* base = static_cast<uint8_t*>(whole.lpSurface);
    // While the surface is locked, a second lock, a fill, a flip of its chain and GetDC are all
    // refused with DDERR_SURFACEBUSY.
    EXPECT_EQ(back->Lock(nullptr, &inner, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    HDC dc = nullptr;
    EXPECT_EQ(back->GetDC(&dc), DDERR_SURFACEBUSY);
    ASSERT_EQ(back->Unlock(nullptr), DD_OK);
    // Unlocking twice is an error.
    EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);

    ASSERT_EQ(back->Lock(&part, &inner, DDLOCK_WAIT, nullptr), DD_OK);
    // A partial lock points at top times pitch plus left times 2 bytes from the start of the whole
    // surface, here 2 rows and 3 pixels in.
    EXPECT_EQ(static_cast<uint8_t*>(inner.lpSurface), base + 2 * whole.lPitch + 3 * 2);
    ASSERT_EQ(back->Unlock(nullptr), DD_OK);
    // Right 641 lies past the 640-pixel width.
    RECT outside{600, 470, 641, 480};
    EXPECT_EQ(back->Lock(&outside, &inner, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(DirectDrawTest, SurfacesGoToVideoMemoryWhileItLasts) {
    // A card with just enough memory for the game's flip chain.
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    DDSURFACEDESC mode = LockDesc();
    ASSERT_EQ(primary->GetSurfaceDesc(&mode), DD_OK);
    // The chain is two buffers, each 480 rows of pitch bytes. It is measured on the default driver
    // before the small one is installed.
    const uint32_t chainBytes = uint32_t(2 * 480 * mode.lPitch);
    back.reset();
    primary.reset();
    // Only the video memory size is changed. The rest of the spec keeps its defaults.
    plat::DisplayDriverSpec small;
    small.videoMemory = chainBytes;
    plat::SetDisplayDrivers({small});
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    // free starts at 1 so the check that it is 0 proves the call wrote it.
    uint32_t total = 0, free = 1;
    ASSERT_EQ(dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
    EXPECT_EQ(total, chainBytes);
    EXPECT_EQ(free, 0u) << "the chain fills video memory";

    DDSURFACEDESC d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 16, 16);
    Ref<IDirectDrawSurface3> s;
    EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DDERR_OUTOFVIDEOMEMORY);
    // Without DDSCAPS_VIDEOMEMORY, the surface may go anywhere, so it lands in system memory.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DD_OK);
    DDSCAPS caps{};
    s->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY) << "without a placement it falls back to system memory";

    back.reset();
    primary.reset();
    ASSERT_EQ(dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
    // Only the chain's memory comes back. The system memory surface s, still held, never used
    // video memory.
    EXPECT_EQ(free, chainBytes) << "released surfaces give their memory back";
}

TEST_F(DirectDrawTest, LostSurfacesRefuseUseUntilRestored) {
    OpenDisplay(640, 480, 16);
    MakeFlipChain();
    Ref<IDirectDrawSurface3> system = Offscreen(8, 8);
    // This marks every display memory surface as lost. System memory surfaces are not affected.
    plat::LoseDisplaySurfaces();
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK) << "system memory is never lost";

    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    DDSURFACEDESC d = LockDesc();
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(back->BltFast(0, 0, system.get(), nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    // The refused flip must not count as a frame, while the flip after Restore must add exactly
    // one.
    const uint64_t frames = plat::FrameCount();

    ASSERT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK) << "restoring the front buffer restores its chain";
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(plat::FrameCount(), frames + 1);

    // The mode is changed through the first interface. The chain is lost again, while system
    // memory stays.
    ASSERT_EQ(first->SetDisplayMode(320, 240, 16), DD_OK);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST) << "a mode change loses display memory";
    EXPECT_EQ(system->IsLost(), DD_OK);
}

TEST_F(DirectDrawTest, PalettesAreCheckedAndAttachedOnlyToEightBitSurfaces) {
    OpenDisplay(640, 480, 16);
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{1, 2, 3, 0});
    Ref<IDirectDrawPalette> palette, small;
    // Caps without a size flag, or a null entries pointer, are both refused.
    EXPECT_EQ(dd->CreatePalette(0, entries.data(), palette.out(), nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, nullptr, palette.out(), nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_4BIT, entries.data(), small.out(), nullptr), DD_OK);
    PALETTEENTRY got[17];
    // A 4-bit palette has 16 entries. Reading 17 from entry 0, or writing 7 from entry 10 (which
    // would end at 17), goes past the end.
    EXPECT_EQ(small->GetEntries(0, 0, 16, got), DD_OK);
    EXPECT_EQ(small->GetEntries(0, 0, 17, got), DDERR_INVALIDPARAMS);
    EXPECT_EQ(small->SetEntries(0, 10, 7, got), DDERR_INVALIDPARAMS);

    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.out(), nullptr), DD_OK);
    Ref<IDirectDrawSurface3> s = Offscreen(4, 4);
    // At 16 bits, an offscreen surface takes no palette, even one that is valid.
    EXPECT_EQ(s->SetPalette(palette.get()), DDERR_INVALIDPIXELFORMAT) << "a 16-bit surface has no palette";
}
