// GDI: bitmap files read from hand-laid bytes (both row orders, 1, 4, 8 and 24 bits), files whose
// header fields disagree with their bytes refused, the nearest-neighbour stretch into 8- and
// 16-bit surfaces with its clipping, colour tables, text in the built-in font, and handle checks.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "gdi.h"

namespace {
using namespace displaytest;
using Bytes = std::vector<uint8_t>;

// 3 x 2, 8 bits per pixel, bottom row first, a table of 4 colours.
const Bytes kEightBit = {
    // file header: "BM", file size 78, reserved, pixels at 70
    0x42, 0x4D, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00,
    // information header: 40 bytes, width 3, height 2, 1 plane, 8 bits, uncompressed, image 8
    // bytes, 2835 x 2835 pixels per metre, 4 colours used, 0 important
    0x28, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // colours (blue, green, red, 0): black, (200, 0, 0), (0, 5, 200), white
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0xC8, 0x05, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
    // bottom row 3 0 1 and a padding byte, then the top row 1 2 3
    0x03, 0x00, 0x01, 0x00,
    0x01, 0x02, 0x03, 0x00,
};

// 10 x 2, 1 bit per pixel, top row first (negative height), the full table of 2 colours.
const Bytes kOneBitTopDown = {
    // file header: file size 70, pixels at 62
    0x42, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,
    // information header: width 10, height -2, 1 plane, 1 bit, uncompressed, image size 0,
    // resolution 0, colours used 0 (all), important 0
    0x28, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // colours: black, (10, 20, 30)
    0x00, 0x00, 0x00, 0x00, 0x1E, 0x14, 0x0A, 0x00,
    // top row 1011000011, bottom row 0100111101, each padded to 4 bytes
    0xB0, 0xC0, 0x00, 0x00,
    0x4F, 0x40, 0x00, 0x00,
};

// Writes v little-endian, lowest byte first, into the four bytes from `at`; for example 78 becomes
// 4E 00 00 00, as in the file size of kEightBit.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap file from its parts, laid out as in the tables above: rows given top first, each
// already padded.
Bytes Build(int width, int height, int bits, const std::vector<RGBQUAD>& table, const std::vector<Bytes>& rows,
            bool topDown) {
    // The 14-byte file header and 40-byte information header start as zeros, so compression, image
    // size and resolution stay 0, and important colours stays 0 too.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The pixels start right after the table, 4 bytes per colour; kEightBit's 4 colours give 54 +
    // 16 = 70.
    const uint32_t offset = uint32_t(54 + table.size() * 4);
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    // A negative height marks top row first; the surface should read the same in both orders.
    Put32(b, 22, uint32_t(topDown ? -height : height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    Put32(b, 46, uint32_t(table.size()));
    // Each colour goes in as blue, green, red, then a 0 byte, the order the reader expects.
    for (const RGBQUAD& c : table)
        b.insert(b.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
    for (int i = 0; i < height; ++i) {
        // `rows` is always top first, so a bottom-first file takes them in reverse: with height 2,
        // row 1 goes in first.
        const Bytes& row = rows[size_t(topDown ? i : height - 1 - i)];
        b.insert(b.end(), row.begin(), row.end());
    }
    // The file size is set last, once the table and every row have been appended.
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

class GdiTest : public DisplayTest {
protected:
    std::string Write(const Bytes& bytes, const std::string& name = "picture.bmp") {
        const std::string path = scratch + "/" + name;
        // The file is written in binary mode; the stream closes at the end of the statement, so
        // the bytes are on disk before LoadImageA reads the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    HBITMAP Load(const Bytes& bytes) {
        // LR_CREATEDIBSECTION asks for a DIB section, which keeps the file's bits per pixel and
        // colour table, so GetObjectA and GetDIBColorTable report what the file holds.
        return static_cast<HBITMAP>(LoadImageA(nullptr, Write(bytes).c_str(), IMAGE_BITMAP, 0, 0,
                                               LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    }
    // Stretches the whole picture onto (x, y, w, h) of a surface; false when StretchBlt refused.
    bool Stretch(IDirectDrawSurface3* s, HBITMAP picture, int x, int y, int w, int h) {
        BITMAP info{};
        EXPECT_EQ(GetObjectA(picture, sizeof info, &info), int(sizeof info));
        HDC memory = CreateCompatibleDC(nullptr);
        // The old object is kept so it can be selected back before DeleteDC; a bitmap still
        // selected cannot be deleted (see HandlesAreCheckedAndASelectedBitmapIsKept).
        HGDIOBJ old = SelectObject(memory, picture);
        HDC dc = nullptr;
        EXPECT_EQ(s->GetDC(&dc), DD_OK);
        // COLORONCOLOR drops pixels rather than blending them, which gives the exact
        // nearest-neighbour results the tests compare.
        SetStretchBltMode(dc, COLORONCOLOR);
        // The whole picture is the source, so the surface rectangle alone sets the scale.
        const BOOL ok = StretchBlt(dc, x, y, w, h, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        // The surface's context is handed back with ReleaseDC before the memory context is taken
        // apart; DeleteDC would refuse it.
        s->ReleaseDC(dc);
        SelectObject(memory, old);
        DeleteDC(memory);
        return ok;
    }
    std::vector<std::vector<uint32_t>> Pixels(IDirectDrawSurface3* s, int width, int height) {
        // The grid is indexed rows[y][x], top row first, matching the Grid literals in the tests.
        std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rows[size_t(y)].push_back(PixelAt(s, x, y));
        return rows;
    }
};

using Grid = std::vector<std::vector<uint32_t>>;

// Every byte of every row beyond `usedBytes` (the padding) is still 0.
bool PaddingUntouched(IDirectDrawSurface3* s, size_t usedBytes) {
    DDSURFACEDESC d = LockDesc();
    s->GetSurfaceDesc(&d);
    const Bytes all = Snapshot(s);
    // Reads the snapshot as rows of lPitch bytes; any non-zero byte past the first `usedBytes` of
    // a row means a write ran past the visible width.
    for (size_t y = 0; y < d.dwHeight; ++y)
        for (size_t x = usedBytes; x < size_t(d.lPitch); ++x)
            if (all[y * size_t(d.lPitch) + x] != 0)
                return false;
    return true;
}
}  // namespace

TEST_F(GdiTest, ReadsTheHandLaidFiles) {
    struct Case {
        const char* name;
        const Bytes* file;
        int bits;  // of the display
        int width, height, sourceBits;
        Grid pixels;
    };
    // 5-6-5 values keep the top 5, 6 and 5 bits of red, green and blue: (0, 5, 200) gives 0 << 11
    // | (5 >> 2) << 5 | 200 >> 3 = 0x0039, and (10, 20, 30) gives 1 << 11 | 5 << 5 | 3 = 0x08A3.
    // On an 8-bit display the surface holds the table indices themselves.
    const Case cases[] = {
        {"8 bits into 5-6-5", &kEightBit, 16, 3, 2, 8, {{0xC800, 0x0039, 0xFFFF}, {0xFFFF, 0x0000, 0xC800}}},
        {"8 bits into 8 bits: the indices", &kEightBit, 8, 3, 2, 8, {{1, 2, 3}, {3, 0, 1}}},
        {"1 bit, top row first", &kOneBitTopDown, 8, 10, 2, 1,
         {{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 1, 1, 1, 0, 1}}},
        {"1 bit into 5-6-5", &kOneBitTopDown, 16, 10, 2, 1,
         {{0x08A3, 0, 0x08A3, 0x08A3, 0, 0, 0, 0, 0x08A3, 0x08A3}, {0, 0x08A3, 0, 0, 0x08A3, 0x08A3, 0x08A3, 0x08A3, 0, 0x08A3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the display, since the cases alternate between 16 and 8 bits.
        OpenDisplay(640, 480, c.bits);
        HBITMAP picture = Load(*c.file);
        ASSERT_NE(picture, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(picture, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmBitsPixel, c.sourceBits);
        Ref<IDirectDrawSurface3> s = Offscreen(c.width, c.height);
        ASSERT_TRUE(Stretch(s.get(), picture, 0, 0, c.width, c.height));
        EXPECT_EQ(Pixels(s.get(), c.width, c.height), c.pixels);
        EXPECT_TRUE(DeleteObject(picture));
    }
}

TEST_F(GdiTest, GivesTheColourTable) {
    HBITMAP picture = Load(kEightBit);
    ASSERT_NE(picture, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, picture);
    RGBQUAD table[256] = {};
    // The table has only the file's 4 colours; entry 2 is the (0, 5, 200) from kEightBit.
    ASSERT_EQ(GetDIBColorTable(memory, 0, 256, table), 4u) << "the 4 colours the file uses";
    EXPECT_EQ(table[2].rgbRed, 0);
    EXPECT_EQ(table[2].rgbGreen, 5);
    EXPECT_EQ(table[2].rgbBlue, 200);
    // A request is cut at the table's end: from entry 3 only 1 colour remains, and from entry 4
    // none.
    EXPECT_EQ(GetDIBColorTable(memory, 3, 10, table), 1u);
    EXPECT_EQ(GetDIBColorTable(memory, 4, 10, table), 0u);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(picture));
}

TEST_F(GdiTest, RefusesFilesWhoseFieldsDisagreeWithTheBytes) {
    struct Patch {
        const char* name;
        size_t at;
        Bytes bytes;
    };
    // Each patch overwrites bytes of kEightBit at a header offset. Against its sizes (78 bytes,
    // pixels at 70, 8 bytes of image): pixels at 64 overlap the table ending at 70, pixels at 72
    // end at 80, a file size of 79 is longer than the bytes and 77 is shorter than the pixels
    // need, an image size of 4 is below the 2 rows of 4 bytes, 9 runs past the end, and 256
    // colours need 1024 bytes of table before offset 70.
    const Patch patches[] = {
        {"not BM", 1, {'X'}},
        {"an OS/2 header", 14, {12, 0, 0, 0}},
        {"an unknown header size", 14, {41, 0, 0, 0}},
        {"header beyond the file", 14, {0x7C, 0, 0, 0}},
        {"width 0", 18, {0, 0, 0, 0}},
        {"negative width", 18, {0xFD, 0xFF, 0xFF, 0xFF}},
        {"height 0", 22, {0, 0, 0, 0}},
        {"a huge height", 22, {0, 0, 0, 0x40}},
        {"two planes", 26, {2, 0}},
        {"16 bits", 28, {16, 0}},
        {"32 bits", 28, {32, 0}},
        {"run-length compressed", 30, {1, 0, 0, 0}},
        {"image size too small", 34, {4, 0, 0, 0}},
        {"image size beyond the file", 34, {9, 0, 0, 0}},
        {"more colours than 8 bits hold", 46, {1, 1, 0, 0}},
        {"more important colours than used", 50, {5, 0, 0, 0}},
        {"pixels inside the colour table", 10, {0x40, 0, 0, 0}},
        {"pixels running past the end", 10, {0x48, 0, 0, 0}},
        {"file size beyond the file", 2, {0x4F, 0, 0, 0}},
        {"file size short of the pixels", 2, {0x4D, 0, 0, 0}},
        {"a colour table without room (256 colours)", 46, {0, 1, 0, 0}},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes file = kEightBit;
        // Only the patched bytes change, so each case holds a single disagreement.
        std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + long(p.at));
        EXPECT_EQ(Load(file), nullptr);
    }
    // Every prefix of both good files, from empty up to one byte short, must be refused.
    for (const Bytes* good : {&kEightBit, &kOneBitTopDown})
        for (size_t size = 0; size < good->size(); ++size)
            EXPECT_EQ(Load(Bytes(good->begin(), good->begin() + long(size))), nullptr) << "cut to " << size;

    // File size and image size 0 mean "not given".
    Bytes unsized = kEightBit;
    // With both fields 0, the sizes come from the header's width, height and bits alone, and the
    // file loads.
    Put32(unsized, 2, 0);
    Put32(unsized, 34, 0);
    HBITMAP picture = Load(unsized);
    EXPECT_NE(picture, nullptr);
    DeleteObject(picture);
}

TEST_F(GdiTest, ReadsFourAndTwentyFourBitsInBothRowOrders) {
    // RGBQUAD fields run blue, green, red, so entry 1 is pure red and entry 2 pure green.
    const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    // 4 bits: 3 x 2, rows 0 1 2 / 2 1 0 (nibbles, high first).
    const std::vector<Bytes> fourRows = {{0x01, 0x20, 0, 0}, {0x21, 0x00, 0, 0}};
    // 24 bits: 2 x 2, blue green red per pixel, rows padded to 8 bytes.
    const std::vector<Bytes> trueRows = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}};
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top row first" : "bottom row first");
        OpenDisplay(640, 480, 16);
        HBITMAP four = Load(Build(3, 2, 4, table, fourRows, topDown));
        ASSERT_NE(four, nullptr);
        Ref<IDirectDrawSurface3> s = Offscreen(3, 2);
        ASSERT_TRUE(Stretch(s.get(), four, 0, 0, 3, 2));
        // Index 1 becomes 0xF800 and index 2 becomes 0x07E0; the bottom row 2 1 0 is the top row
        // reversed.
        EXPECT_EQ(Pixels(s.get(), 3, 2), (Grid{{0, 0xF800, 0x07E0}, {0x07E0, 0xF800, 0}}));
        DeleteObject(four);

        HBITMAP rgb = Load(Build(2, 2, 24, {}, trueRows, topDown));
        ASSERT_NE(rgb, nullptr);
        Ref<IDirectDrawSurface3> t = Offscreen(2, 2);
        ASSERT_TRUE(Stretch(t.get(), rgb, 0, 0, 2, 2));
        // Pure blue, green and red map to the full 5-, 6- and 5-bit fields; white fills all 16
        // bits.
        EXPECT_EQ(Pixels(t.get(), 2, 2), (Grid{{0x001F, 0x07E0}, {0xF800, 0xFFFF}}));
        DeleteObject(rgb);
    }
}

TEST_F(GdiTest, StretchesByNearestNeighbour) {
    OpenDisplay(640, 480, 8);
    // All-black colours: on an 8-bit display the surface holds the indices 0 to 7, so the test
    // checks where each source pixel lands.
    const std::vector<RGBQUAD> table(8, RGBQUAD{0, 0, 0, 0});
    HBITMAP picture = Load(Build(4, 2, 8, table, {{0, 1, 2, 3}, {4, 5, 6, 7}}, false));
    ASSERT_NE(picture, nullptr);
    struct Case {
        int width, height;
        Grid pixels;
    };
    // A destination pixel takes the source pixel at its coordinate times source size over
    // destination size, rounded down. Stretching 4 to 6: x = 3 gives 3 * 4 / 6 = 2 and x = 5 gives
    // 3. Height 2 to 3: y = 2 gives 2 * 2 / 3 = 1, and rows 0 and 1 both take row 0.
    const Case cases[] = {
        {8, 4, {{0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6, 7, 7}, {4, 4, 5, 5, 6, 6, 7, 7}}},
        {2, 1, {{0, 2}}},
        {6, 2, {{0, 0, 1, 2, 2, 3}, {4, 4, 5, 6, 6, 7}}},
        {3, 3, {{0, 1, 2}, {0, 1, 2}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Ref<IDirectDrawSurface3> s = Offscreen(c.width, c.height);
        ASSERT_TRUE(Stretch(s.get(), picture, 0, 0, c.width, c.height));
        EXPECT_EQ(Pixels(s.get(), c.width, c.height), c.pixels);
    }
    DeleteObject(picture);
}

TEST_F(GdiTest, StretchIsClippedToTheSurface) {
    OpenDisplay(640, 480, 16);
    const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Each 2-pixel row is padded to 4 bytes, and both pixels are index 1, so the whole picture is
    // white.
    HBITMAP picture = Load(Build(2, 2, 8, table, {{1, 1, 0, 0}, {1, 1, 0, 0}}, false));
    ASSERT_NE(picture, nullptr);
    struct Case {
        const char* name;
        int x, y, w, h;
        int inked;  // pixels of the 5 x 5 surface drawn white
    };
    // Only the part inside the 5 x 5 surface is drawn: from -3 with width 6, columns 0 to 2 show,
    // giving 3 x 3 = 9; from 3 with width 8, columns 3 and 4 show, giving 2 x 2 = 4.
    const Case cases[] = {
        {"over the top left corner", -3, -3, 6, 6, 9},
        {"over the bottom right corner", 3, 3, 8, 8, 4},
        {"larger than the surface", -10, -10, 40, 40, 25},
        {"outside altogether", 100, 0, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IDirectDrawSurface3> s = Offscreen(5, 5);
        ASSERT_TRUE(Stretch(s.get(), picture, c.x, c.y, c.w, c.h));
        int inked = 0;
        for (const auto& row : Pixels(s.get(), 5, 5))
            for (uint32_t p : row)
                inked += p == 0xFFFF;
        EXPECT_EQ(inked, c.inked);
        // 5 pixels of 2 bytes each fill 10 bytes of each row; nothing past them may change.
        EXPECT_TRUE(PaddingUntouched(s.get(), 5 * 2));
    }
    DeleteObject(picture);
}

TEST_F(GdiTest, TrueColourTakesTheNearestPaletteEntry) {
    OpenDisplay(640, 480, 8);
    // Three pixels of 3 bytes (9 bytes) padded to 12: red 250, blue 120 and grey 200, in blue,
    // green, red order.
    HBITMAP picture = Load(Build(3, 1, 24, {}, {{0, 0, 250, 120, 0, 0, 200, 200, 200, 0, 0, 0}}, false));
    ASSERT_NE(picture, nullptr);
    // PALETTEENTRY runs red, green, blue, so entry 10 is red, 20 is a dark blue and 30 is white;
    // every other entry is black.
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
    entries[10] = {255, 0, 0, 0};
    entries[20] = {0, 0, 128, 0};
    entries[30] = {255, 255, 255, 0};
    Ref<IDirectDrawPalette> palette;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.out(), nullptr), DD_OK);
    Ref<IDirectDrawSurface3> s = Offscreen(3, 1);
    ASSERT_EQ(s->SetPalette(palette.get()), DD_OK);
    ASSERT_TRUE(Stretch(s.get(), picture, 0, 0, 3, 1));
    // Each colour takes the nearest entry: red 250 is 5 from entry 10 but 250 from black, blue 120
    // is 8 from entry 20, and grey 200 is nearer white than black.
    EXPECT_EQ(Pixels(s.get(), 3, 1), (Grid{{10, 20, 30}}));
    DeleteObject(picture);
}

TEST_F(GdiTest, AChangedColourTableShowsInTheNextStretch) {
    OpenDisplay(640, 480, 16);
    HBITMAP picture = Load(kEightBit);
    ASSERT_NE(picture, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(memory, picture);
    const RGBQUAD raised = {200, 8, 8, 0};  // (8, 8, 200)
    // Entry 2 becomes (8, 8, 200). The bitmap is then deselected before the stretch, so the new
    // colour must stay with the bitmap itself, not with this context.
    ASSERT_EQ(SetDIBColorTable(memory, 2, 1, &raised), 1u);
    SelectObject(memory, stock);
    DeleteDC(memory);
    Ref<IDirectDrawSurface3> s = Offscreen(3, 2);
    ASSERT_TRUE(Stretch(s.get(), picture, 0, 0, 3, 2));
    // Pixel (1, 0) is index 2 in the top row; (8, 8, 200) packs as 8 >> 3 = 1, 8 >> 2 = 2 and 200
    // >> 3 = 25.
    EXPECT_EQ(PixelAt(s.get(), 1, 0), uint32_t((1 << 11) | (2 << 5) | 25));
    DeleteObject(picture);
}

TEST_F(GdiTest, TextDrawsTheBuiltInGlyphs) {
    OpenDisplay(640, 480, 16);
    Ref<IDirectDrawSurface3> s = Offscreen(14, 12);
    HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Terminal");
    ASSERT_NE(font, nullptr);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SelectObject(dc, font);
    // TRANSPARENT leaves the cell backgrounds alone, so only glyph pixels turn white.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // Starting at x = 1, the H cell covers columns 1 to 6 and the dot cell columns 7 to 12.
    ASSERT_TRUE(TextOutA(dc, 1, 0, "H.", 2));
    s->ReleaseDC(dc);
    // The 5 x 7 glyphs sit in the middle of their 12-row, 6-column cells.
    const std::vector<std::string> expected = {
        "..............", "..............", ".#...#........", ".#...#........", ".#...#........",
        ".#####........", ".#...#........", ".#...#..##....", ".#...#..##....", "..............",
        "..............", "..............",
    };
    std::vector<std::string> drawn;
    for (const auto& row : Pixels(s.get(), 14, 12)) {
        std::string line;
        for (uint32_t p : row)
            line += p == 0xFFFF ? '#' : '.';
        drawn.push_back(line);
    }
    EXPECT_EQ(drawn, expected);

    // Opaque cells fill their background; text running off every edge stays inside.
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 0, 0));
    // Starting at (-4, -5), the first cell is cut at the top left, and the rest of the 23
    // characters run off the right edge.
    ASSERT_TRUE(TextOutA(dc, -4, -5, "\xA3 long text running off", 23));
    // A cell starting at (10, 9) crosses both the right and the bottom edges of the 14 x 12
    // surface.
    ASSERT_TRUE(TextOutA(dc, 10, 9, "edge", 4));
    s->ReleaseDC(dc);
    // Even without a glyph, the pound sign's cell is filled with the opaque background, the blue
    // 0x001F.
    EXPECT_EQ(PixelAt(s.get(), 0, 0), 0x001Fu) << "the first cell's background, the pound sign has no glyph";
    EXPECT_TRUE(PaddingUntouched(s.get(), 14 * 2));
    EXPECT_TRUE(DeleteObject(font));
}

// The extent of a text is the rectangle TextOutA fills with opaque cells, in the selected font's
// cell height; a memory context measures as a surface's does.
TEST_F(GdiTest, TextExtentIsTheRectangleTheTextFills) {
    OpenDisplay(640, 480, 16);
    Ref<IDirectDrawSurface3> s = Offscreen(40, 20);
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Terminal");
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SelectObject(dc, font);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(dc, 0, 0, "a/b c", 5));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "a/b c", 5, &size));
    s->ReleaseDC(dc);
    int width = 0, height = 0;
    const auto rows = Pixels(s.get(), 40, 20);
    // Any pixel not 0 counts as filled; the rectangle runs from (0, 0) to the furthest such pixel.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (rows[size_t(y)][size_t(x)] != 0) {
                width = std::max(width, x + 1);
                height = std::max(height, y + 1);
            }
    EXPECT_EQ(size.cx, width);
    EXPECT_EQ(size.cy, height);

    // A memory context with the same font must give the same extent as the surface's context.
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, font);
    SIZE measured{};
    ASSERT_TRUE(GetTextExtentPoint32A(memory, "a/b c", 5, &measured));
    EXPECT_EQ(measured.cx, size.cx);
    EXPECT_EQ(measured.cy, size.cy);
    // An empty string measures 0 wide and still succeeds; a negative count or a null context
    // fails.
    EXPECT_TRUE(GetTextExtentPoint32A(memory, "", 0, &measured));
    EXPECT_EQ(measured.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint32A(memory, "a", -1, &measured));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &measured));
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(GdiTest, HandlesAreCheckedAndASelectedBitmapIsKept) {
    OpenDisplay(640, 480, 16);
    HBITMAP picture = Load(kEightBit);
    ASSERT_NE(picture, nullptr);
    HDC one = CreateCompatibleDC(nullptr), two = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(one, picture);
    ASSERT_NE(stock, nullptr);
    // The second context is refused while the first still holds the bitmap.
    EXPECT_EQ(SelectObject(two, picture), nullptr) << "a bitmap is in one context at a time";
    EXPECT_FALSE(DeleteObject(picture)) << "still selected";
    // Selecting the stock object back returns the picture, which frees it for deletion.
    EXPECT_EQ(SelectObject(one, stock), picture);
    EXPECT_TRUE(DeleteObject(picture));
    EXPECT_EQ(GetObjectA(picture, sizeof(BITMAP), nullptr), 0) << "a deleted bitmap is unknown";
    int notAnObject = 0;
    // An address that is no handle is refused by both GetObjectA and SelectObject.
    EXPECT_EQ(GetObjectA(&notAnObject, sizeof(BITMAP), nullptr), 0);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&notAnObject), stock), nullptr);

    Ref<IDirectDrawSurface3> s = Offscreen(4, 4);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_FALSE(DeleteDC(dc)) << "a surface's context goes back with ReleaseDC";
    // `one` holds its stock bitmap again, and that cannot serve as a source.
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 4, 4, one, 0, 0, 1, 1, SRCCOPY)) << "the stock bitmap is not a picture";
    HBITMAP again = Load(kEightBit);
    SelectObject(two, again);
    // Source x 1 with width 3 ends at 4, one past the 3-pixel width.
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 4, 4, two, 1, 0, 3, 2, SRCCOPY)) << "source beyond the picture";
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 4, 4, two, 0, 0, 3, 2, 0x00EE0086)) << "only SRCCOPY";
    EXPECT_FALSE(StretchBlt(dc, 0, 0, -4, 4, two, 0, 0, 3, 2, SRCCOPY)) << "no mirroring";
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    DeleteDC(one);
    DeleteDC(two);
    // `again` was never deselected from `two`; deleting that context frees it.
    EXPECT_TRUE(DeleteObject(again)) << "deleting its context let it go";
}

TEST_F(GdiTest, LoadsGamePathsAndNothingElse) {
    std::filesystem::create_directories(scratch + "/Graphics/Interface");
    Write(kEightBit, "Graphics/Interface/Title.BMP");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The file is named relative to the working directory, so the directory is switched to scratch
    // and restored before the checks.
    std::filesystem::current_path(scratch);
    // A lowercase path with backslashes still finds Graphics/Interface/Title.BMP.
    HANDLE found = LoadImageA(nullptr, "graphics\\interface\\title.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    HANDLE missing = LoadImageA(nullptr, "graphics\\interface\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    // Without LR_LOADFROMFILE the name would be a resource, which is refused.
    HANDLE resource = LoadImageA(nullptr, "graphics\\interface\\title.bmp", IMAGE_BITMAP, 0, 0, 0);
    // Any width or height other than 0 asks for scaling at load, which is refused.
    HANDLE scaled = LoadImageA(nullptr, "graphics\\interface\\title.bmp", IMAGE_BITMAP, 6, 4, LR_LOADFROMFILE);
    std::filesystem::current_path(previous);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(resource, nullptr) << "only files";
    EXPECT_EQ(scaled, nullptr) << "no scaling at load";
    DeleteObject(found);
}
