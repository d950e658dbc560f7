// The loader test exports (krtest.h): the greeting, the beeps and the library's one dialog,
// "DLLDLG". The dialog runs modally as the platform's boxes do: it is shown (printed) and its
// default push button is pressed at once; the dialog procedure ends it on any command.
#include <cstdio>

#include "krtest.h"
#include "lobbex_exports.h"
#include "win32.h"

namespace {
constexpr KRTEST_DLGITEM kDialogItems[] = {
    {"BUTTON", "OK", 101, 3, 43, 147, 14},
    {"STATIC", "A dialog box in a DLL", 102, 42, 17, 93, 10},
};

struct DialogRun {
    bool ended = false;
    intptr_t result = 0;
};

// The dialog procedure: any command ends the dialog with 1.
intptr_t DialogProc(DialogRun* run, UINT message) {
    if (message == WM_COMMAND) {
        run->ended = true;
        run->result = 1;
        return 1;
    }
    return message == WM_INITDIALOG ? 1 : 0;
}
}  // namespace

const KRTEST_DIALOG kKrTestDialog = {"DLLDLG", "", "Helv", 8, 42, 134, 153, 60, kDialogItems, 2};

LOBBEX_API int DLLFunction1(void) {
    MessageBoxA(nullptr, "Hello from the Lobbex library.", "DLLFunction1", MB_SYSTEMMODAL);
    MessageBeep(MB_OK);
    return 1;
}
LOBBEX_API int DLLFunction2(void) {
    MessageBeep(MB_OK);
    return 1;
}
LOBBEX_API int DLLFunction3(void) {
    MessageBeep(MB_OK);
    return 1;
}
LOBBEX_API int DLLFunction4(void) {
    MessageBeep(MB_OK);
    return 1;
}

LOBBEX_API int DLLDialogBox(HWND) {
    // Shown as the platform shows its boxes: the dialog's texts, then the default button pressed.
    const KRTEST_DIALOG& d = kKrTestDialog;
    std::fprintf(stderr, "[%s] %s\n", d.name, d.items[1].text);
    std::fflush(stderr);
    DialogRun run;
    DialogProc(&run, WM_INITDIALOG);
    DialogProc(&run, WM_COMMAND);
    return run.ended ? (int)run.result : 0;
}
