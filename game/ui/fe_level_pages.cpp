// The three text pages about the chosen level's location: the loading page (with the location's
// picture), the level-completed page and the level-failed page. Each draws the page background,
// a title and the level's body text word-wrapped in font 3; they draw into the current frame and
// never flip. A level id outside 0..16 draws the background and nothing else; a text the file did
// not provide draws as "".
#include <cstdio>

#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/hud_flow.h"
#include "ui/img.h"
#include "ui/txt.h"

namespace {

constexpr int kPageFont = 3;
constexpr int kTitleX = 174, kTitleY = 23;
constexpr int kBodyLeft = 165, kBodyTop = 55, kBodyRight = 620;
constexpr int kWordLimit = 1000;
constexpr int kPictureX = 21, kPictureY = 21, kPictureW = 122, kPictureH = 124;

// Level id -> SPICS picture (AIRPORT, GRAVE, DOCK, HOTEL, SPORT, FARM, TOWN, WATER, HOSPITAL,
// FACTORY, LABS, SECURE, SHOP, ESCAPE); the drive-in, campground and training camp have none.
constexpr int kPictureOfLevel[17] = {1, 6, 5, -1, 12, 0, 4, 3, -1, 7, 2, -1, 8, 10, 11, 9, 13};

bool ValidLevel(int level) {
    return level >= 0 && level < TXT_LOCATIONS;
}

void DrawOne(char c, int x, int y) {
    const char text[2] = {c, '\0'};
    FNT_DrawText(text, x, y, 0, kPageFont);
}

void DrawBackground() {
    g_ImgLoadLevel.redraw = 1;
    IMG_DrawBitmap(&g_ImgLoadLevel, 0, 0, 0, 640, 480, IMG_OPAQUE);
}

void DrawPage(const char* title, const char* body, bool picture) {
    DrawBackground();
    const int level = g_ChosenLevel;
    if (!ValidLevel(level)) {
        FNT_DrawText("", kTitleX, kTitleY, 0, kPageFont);
        return;
    }
    if (picture) {
        const int index = FE_LocationPictureIndex(level);
        if (index >= 0) {
            ImageHolder& holder = g_ImgLocationPictures[index];
            holder.redraw = 1;
            IMG_DrawBitmap(&holder, 0, kPictureX, kPictureY, kPictureX + kPictureW, kPictureY + kPictureH, IMG_OPAQUE);
        }
    }
    FNT_DrawText(title, kTitleX, kTitleY, 0, kPageFont);
    FE_DrawWrappedBody(body, DrawOne);
}

}  // namespace

int FE_LocationPictureIndex(int level) {
    return ValidLevel(level) ? kPictureOfLevel[level] : -1;
}

int FE_DrawWrappedBody(const char* text, void (*drawChar)(char c, int x, int y)) {
    if (!text)
        return 0;
    // Font 3 is the small font's block.
    const FontBlock& font = g_Fonts[FNT_SMALL];
    const int lineHeight = font.height[0];
    const int blank = font.width[static_cast<unsigned char>(' ')];
    int x = kBodyLeft, y = kBodyTop, lines = 1;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            // Measure the word after the blank: up to the next blank or the end.
            int word = 0;
            for (int i = 1; i <= kWordLimit && p[i] && p[i] != ' '; ++i)
                word += static_cast<unsigned char>(p[i]) < FNT_CODES ? font.width[static_cast<unsigned char>(p[i])] : 0;
            if (x + word + blank >= kBodyRight) {
                x = kBodyLeft;
                y += lineHeight;
                ++lines;
                continue;
            }
        } else if (c == '\n') {
            x = kBodyLeft;
            y += lineHeight;
            ++lines;
            continue;
        }
        if (drawChar)
            drawChar(static_cast<char>(c), x, y);
        x += c < FNT_CODES ? font.width[c] : 0;
    }
    return lines;
}

void FE_DrawLoadingScreen() {
    const int level = g_ChosenLevel;
    char title[256];
    std::snprintf(title, sizeof title, "%s", ValidLevel(level) ? TXT_Str(g_LocationNames[level]) : "");
    DrawPage(title, ValidLevel(level) ? g_LoadingTexts[level] : nullptr, true);
}

void FE_DrawLevelWonScreen() {
    const int level = g_ChosenLevel;
    char title[256];
    if (ValidLevel(level))
        std::snprintf(title, sizeof title, "%s %s", TXT_Str(g_LocationNames[level]), TXT_Str(g_LevelWonLoading));
    else
        title[0] = '\0';
    DrawPage(title, ValidLevel(level) ? g_LevelWonTexts[level] : nullptr, false);
}

void FE_DrawLevelFailedScreen() {
    const int level = g_ChosenLevel;
    char title[256];
    if (ValidLevel(level))
        std::snprintf(title, sizeof title, "%s %s", TXT_Str(g_LevelFailedLoading), TXT_Str(g_LocationNames[level]));
    else
        title[0] = '\0';
    DrawPage(title, ValidLevel(level) ? g_LevelFailedTexts[level] : nullptr, false);
}
