// The names that the key configuration screen draws for a bound scan code, each with the font it
// is drawn in: 3 (the bitmap font) or -1 (the system font, for names whose characters the bitmap
// font lacks).
#pragma once

struct KeyName {
    const char* name;
    int font;
};

// The name of a scan code; -1 is "???", and an unlisted code "ooh, new key".
KeyName KEY_NameOf(int code);
