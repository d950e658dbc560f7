// The developer test exports (krtest*.cpp): raw TCP test sockets that report through message
// boxes and window messages (krtest.cpp), the request layer over a test session (krtest_rq.cpp)
// and the loader checks with the library's one dialog (krtest_dll.cpp). The exports are in
// lobbex_exports.h; this header holds what the tests of the library look at.
#pragma once
#include <cstdint>
#include <string>

// A received block's window message: first parameter 1, second a malloc'd copy of the block with
// a zero after it, which the window frees. Blocks are at most this long.
constexpr uint32_t KRTEST_BLOCK = 256;
// The hex dump of a block that starts with 255: "XX " per byte, a line break after every 11 bytes,
// at most 290 characters.
constexpr uint32_t KRTEST_DUMP_MAX = 290;
std::string KrTestTelnetDump(const uint8_t* block, uint32_t length);

// The request codes TEST2KrRQSendReq indexes, and how many there are.
extern const uint32_t kKrTestCodes[];
extern const uint32_t kKrTestCodeCount;
// The transport table of TEST2KrRQChanCreate: bit 0 picks datagram (1) or stream (0); bit 1 qualifies
// both addresses by their KRADDR.
constexpr int KRTEST_TRANSPORT_DATAGRAM = 1;
constexpr int KRTEST_TRANSPORT_QUALIFIED = 2;

// The dialog "DLLDLG" as the library's resources hold it.
struct KRTEST_DLGITEM {
    const char* kind; // "BUTTON" (default push button) or "STATIC"
    const char* text;
    uint16_t id;
    int16_t x, y, cx, cy;
};
struct KRTEST_DIALOG {
    const char* name;
    const char* caption; // none: empty
    const char* font;
    uint16_t pointSize;
    int16_t x, y, cx, cy;
    const KRTEST_DLGITEM* items;
    uint32_t count;
};
extern const KRTEST_DIALOG kKrTestDialog;
