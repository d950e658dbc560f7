// The key name table of the key configuration screen, by scan code, with its font.
#include "ui/key_names.h"

namespace {

constexpr int kKeyNameSys = -1;
constexpr int kKeyNameBig = 3;

// Runs of consecutive codes that share a font.
struct KeyNameRun {
    // The scan code of names[0]; entry i names code first + i.
    int first;
    int font;
    // Entries past a run's last name are null, which marks those codes as outside the run.
    const char* names[13];
};

// Searched in order, a code passes over any run where it is out of range or its slot is null: code
// 30 is out of range for runs 1 and 14, null in run 26 (offset 4), and found in run 28 at offset
// 2, "A" in the big font.
constexpr KeyNameRun kKeyNameRuns[] = {
    {1, kKeyNameBig, {"Escape"}},
    {2, kKeyNameSys, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="}},
    {14, kKeyNameBig, {"BackSpace", "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}},
    {26, kKeyNameSys, {"[", "]"}},
    {28, kKeyNameBig, {"Return", "LeftControl", "A", "S", "D", "F", "G", "H", "J", "K", "L"}},
    {39, kKeyNameSys, {";", "'", "` \xAC"}},
    {42, kKeyNameBig, {"LeftShift"}},
    {43, kKeyNameSys, {"\\"}},
    {44, kKeyNameBig, {"Z", "X", "C", "V", "B", "N", "M"}},
    {51, kKeyNameSys, {",", ".", "ForwardSlash"}},
    {54, kKeyNameBig, {"RightShift"}},
    {55, kKeyNameSys, {"NumPad *"}},
    {56, kKeyNameBig, {"LeftAlt", "Space", "CapsLock"}},
    {59, kKeyNameSys, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"}},
    {69, kKeyNameBig, {"NumLock", "ScrollLock"}},
    {71, kKeyNameSys, {"NumPad 7", "NumPad 8", "NumPad 9", "NumPad -", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad +",
                "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 0", "NumPad ."}},
    {87, kKeyNameSys, {"f11", "f12"}},
    {100, kKeyNameSys, {"f13", "f14", "f15"}},
    {112, kKeyNameSys, {"Kana"}},
    {121, kKeyNameSys, {"Convert"}},
    {123, kKeyNameSys, {"Noconvert"}},
    {125, kKeyNameSys, {"Yen"}},
    {141, kKeyNameSys, {"NumPad ="}},
    {144, kKeyNameSys, {"Circumflex", "At", "Colon", "Underline", "Kanji", "Stop", "Ax", "Unlabeled"}},
    {156, kKeyNameBig, {"NumPad Enter", "RightControl"}},
    {179, kKeyNameBig, {"Escape"}},
    {181, kKeyNameSys, {"NumPad /"}},
    {183, kKeyNameSys, {"unknown"}},
    {184, kKeyNameBig, {"RightAlt"}},
    {199, kKeyNameBig, {"Home", "CursorUp", "pageUp"}},
    {203, kKeyNameBig, {"CursorLeft"}},
    {205, kKeyNameBig, {"CursorRight"}},
    {207, kKeyNameBig, {"End", "CursorDown", "PageDown", "Inster", "Delete"}},
    {219, kKeyNameSys, {"left doze key", "right doze key", "app doze key"}},
};

}  // namespace

KeyName KEY_NameOf(int code) {
    // -1 is the key map's unbound value and gets its own name before the search.
    if (code == -1)
        return {"???", kKeyNameSys};
    for (const KeyNameRun& run : kKeyNameRuns) {
        const int i = code - run.first;
        if (i >= 0 && i < 13 && run.names[i])
            return {run.names[i], run.font};
    }
    // Codes that no run lists, above 221 among them, come back in the system font.
    return {"ooh, new key", kKeyNameSys};
}
