// The shared library exports exactly its table: the public names are found by name, the
// internal ones are not, and the library answers through its own definitions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether `name`, looked up through the library's handle (which also searches what the library
// depends on), is defined by the library itself.
bool DefinedByLibrary(void* library, const char* name) {
    // Looking up through the handle also searches the library's dependencies, so a found address
    // alone does not prove the library defines the name; the file check below decides.
    void* symbol = dlsym(library, name);
    if (!symbol) return false;
    Dl_info info;
    // A zero result from dladdr or a null object path counts as "not defined here", as does a name
    // dlsym could not find.
    if (!dladdr(symbol, &info) || !info.dli_fname) return false;
    const std::string file = info.dli_fname;
    // Only the file name after the last slash is compared. With no slash, rfind gives npos and
    // npos + 1 wraps to 0, so the whole path is compared.
    return file.substr(file.rfind('/') + 1) == "liblobbex.so";
}

TEST(Exports, PublicNamesOnlyAndTheyWork) {
    // RTLD_NOW resolves every reference at load, so an unresolved dependency fails here.
    // RTLD_LOCAL keeps the library's names out of the global scope, so lookups go through this
    // handle only.
    void* library = dlopen(LOBBEX_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"kr_log", "kr_error", "kr_exit", "kr_abort", "KrAbort", "KrError", "KrWarn", "KrInfo", "KrDebug", "KrTraceMsg",
          "KrSetTrace", "KrGetTrace", "KrLogInit", "KrLogInitNotice", "KrTraceClose", "KrLogAPICall", "KrLogReturnVal",
          "KrGetLastError", "KrGetErrorText", "KrDisplayError", "KrEnableAutoErrorMessageBoxes", "LobbexVersion",
          "KrErrorGet", "KrRegisterMonitorCallback", "KrMonitorNotify", "KrProgramException", "BuildSockAddr",
          "strmcpy", "KrIPX_DoPeriodicUpdate", "KrIPX_GetMachineInfo", "KrIPX_GetNumberRemoteMachine",
          "KrIPX_GetLocalAdr", "KrLoadBinaryObject", "KrSaveBinaryObject", "KrStringToTlAddr", "KRTLADDRtostr",
          "KrTlToSockAddr", "KrGetTime", "KrGetLocalDate", "KrTimeToLocalDate", "KrSTInit", "KrSTCleanup",
          "KrSTSetDetail", "KrSTUpdateName", "KrSTDetailOff", "KrSTDetailOn", "KrSTQueryRequest",
          "KrSTResultRequest", "KrNetInit", "KrNetCleanup", "TEST1Connect", "TEST1Listen", "TEST1Name",
          "TEST1Send", "TEST1Receive", "TEST2KrRQInit", "TEST2KrRQTerm", "TEST2KrRQStep", "TEST2KrRQChanCreate",
          "TEST2KrRQSendReq", "TEST2KrRQChanDestroy", "TEST2KrRQThread", "DLLFunction1", "DLLFunction2",
          "DLLFunction3", "DLLFunction4", "DLLDialogBox"}) {
        // Each public name must resolve to a definition inside liblobbex.so itself.
        EXPECT_TRUE(DefinedByLibrary(library, name)) << name << " is exported";
    }
    for (const char* name : {"KrTimeout", "KrUntimeout", "KrLockEnter", "KrEventWait", "LookupDirectory",
                             "LoadManifestEntry", "KrAvlInsert", "KrTmoModuleInit", "KrAddrPack", "KrErrorSet",
                             "KrWinsockStartup", "KrErrorTextFor", "xdr_int", "xdr_string", "KrSTHandleRequest",
                             "KrSTChildAdd", "KrTestTelnetDump"}) {
        // An internal name passes if it is absent or if it resolves to a definition in another
        // object.
        EXPECT_FALSE(DefinedByLibrary(library, name)) << name << " stays inside the library";
    }
    using GetText = int (*)(int, char*, int);
    using Version = uint32_t (*)(char*, int);
    // These casts assume the exports have exactly these signatures; calls through a mismatched
    // type would be undefined.
    auto getText = reinterpret_cast<GetText>(dlsym(library, "KrGetErrorText"));
    auto version = reinterpret_cast<Version>(dlsym(library, "LobbexVersion"));
    ASSERT_TRUE(getText && version);
    char text[64];
    // The 64-byte buffer holds the expected message plus its terminator.
    EXPECT_EQ(getText(-44, text, sizeof text), 0);
    EXPECT_STREQ(text, "Game server rejected our request to join the game.");
    // The same buffer is reused: the version call overwrites the message text.
    EXPECT_EQ(version(text, sizeof text), 0x01020020u);
    EXPECT_STREQ(text, "Lobbex v1.02.20");
    dlclose(library);
}

}  // namespace
