// The key name table of the key configuration screen, by scan code, with its font.
#include "ui/key_names.h"

namespace {

constexpr int kSys = -1;
constexpr int kBig = 3;

// Runs of consecutive codes that share a font.
struct KeyNameRun {
    int first;
    int font;
    const char* names[13];
};

constexpr KeyNameRun kKeyNameRuns[] = {
    {1, kBig, {"Escape"}},
    {2, kSys, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="}},
    {14, kBig, {"BackSpace", "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}},
    {26, kSys, {"[", "]"}},
    {28, kBig, {"Return", "LeftControl", "A", "S", "D", "F", "G", "H", "J", "K", "L"}},
    {39, kSys, {";", "'", "` \xAC"}},
    {42, kBig, {"LeftShift"}},
    {43, kSys, {"\\"}},
    {44, kBig, {"Z", "X", "C", "V", "B", "N", "M"}},
    {51, kSys, {",", ".", "ForwardSlash"}},
    {54, kBig, {"RightShift"}},
    {55, kSys, {"NumPad *"}},
    {56, kBig, {"LeftAlt", "Space", "CapsLock"}},
    {59, kSys, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"}},
    {69, kBig, {"NumLock", "ScrollLock"}},
    {71, kSys, {"NumPad 7", "NumPad 8", "NumPad 9", "NumPad -", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad +",
                "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 0", "NumPad ."}},
    {87, kSys, {"f11", "f12"}},
    {100, kSys, {"f13", "f14", "f15"}},
    {112, kSys, {"Kana"}},
    {121, kSys, {"Convert"}},
    {123, kSys, {"Noconvert"}},
    {125, kSys, {"Yen"}},
    {141, kSys, {"NumPad ="}},
    {144, kSys, {"Circumflex", "At", "Colon", "Underline", "Kanji", "Stop", "Ax", "Unlabeled"}},
    {156, kBig, {"NumPad Enter", "RightControl"}},
    {179, kBig, {"Escape"}},
    {181, kSys, {"NumPad /"}},
    {183, kSys, {"unknown"}},
    {184, kBig, {"RightAlt"}},
    {199, kBig, {"Home", "CursorUp", "pageUp"}},
    {203, kBig, {"CursorLeft"}},
    {205, kBig, {"CursorRight"}},
    {207, kBig, {"End", "CursorDown", "PageDown", "Inster", "Delete"}},
    {219, kSys, {"left doze key", "right doze key", "app doze key"}},
};

}  // namespace

KeyName KEY_NameOf(int code) {
    if (code == -1)
        return {"???", kSys};
    for (const KeyNameRun& run : kKeyNameRuns) {
        const int i = code - run.first;
        if (i >= 0 && i < 13 && run.names[i])
            return {run.names[i], run.font};
    }
    return {"ooh, new key", kSys};
}
