// The request-layer test exports (krtest.h): start and stop the request layer with Windows
// Sockets, open a test session from number texts (read with automatic base), send a request by its
// index in the code table and post its status to the test program's window.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "krcgame_join.h"
#include "krcgame_modules.h"
#include "krlog.h"
#include "krnetdb.h"
#include "krrq_sess.h"
#include "krsock.h"
#include "krspeech.h"
#include "krtest.h"
#include "lobbex_exports.h"
#include "winsock.h"

// The harness's request codes: a data message, the game server's join, a ping, the three speech
// messages and a status query.
const uint32_t kKrTestCodes[] = {0, 16, 2032, 8192, 8193, 8194, 2036};
const uint32_t kKrTestCodeCount = sizeof kKrTestCodes / sizeof kKrTestCodes[0];

namespace {
constexpr char kKrModule[] = "krtest_rq";

struct TestRq {
    std::mutex lock;
    HWND window = nullptr;
    UINT message = 0;
};
TestRq& Rq() {
    static TestRq* rq = new TestRq;
    return *rq;
}

uint32_t Number(const char* text) { return text ? (uint32_t)std::strtoul(text, nullptr, 0) : 0; }

// A clone that a listening test session made for a peer is closed when the peer has gone (the
// program never saw it, so nobody else would).
void CloseGoneClone(KRSESS_HNDL* session, uint32_t code) {
    if (code == KRSESS_CODE_CLOSED && session->parent) KrSessClose(session);
}

// Handler kind 1: every request is completed without a response.
void CompleteAll(KRSESS_HNDL* session, void*, uint32_t code, uint8_t*, uint32_t, KRREQ_HNDL* request) {
    KrSReqNoRespComplete(session, request);
    CloseGoneClone(session, code);
}

// Handler kind 2: speech requests are queued for playing, every request completed.
void QueueSpeech(KRSESS_HNDL* session, void* context, uint32_t code, uint8_t* data, uint32_t length,
                 KRREQ_HNDL* request) {
    KrSpeechReqHandler(session, context, code, data, length, request);
    CloseGoneClone(session, code);
}

void SentDone(KRSESS_HNDL*, uint32_t status, uint8_t*, uint32_t, void* context) {
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> hold(Rq().lock);
        window = Rq().window;
        message = Rq().message;
    }
    if (window) PostMessageA(window, message, reinterpret_cast<WPARAM>(context), (LPARAM)status);
}

KRTLADDR Tl(const sockaddr_in& address, bool datagram) {
    KRTLADDR tl{};
    tl.family = datagram ? KRTL_UDP : KRTL_TCP;
    tl.port = address.sin_port;
    tl.addr = address.sin_addr.s_addr;
    return tl;
}
}  // namespace

LOBBEX_API int TEST2KrRQInit(uint32_t, char* name, char* address) {
    if (name) std::strcpy(name, "You are You");
    if (address) std::strcpy(address, "You are where you are");
    char host[256] = "";
    sockaddr_in own{};
    if (KrWinsockStartup(host, &own) == 0 && address) std::strcpy(address, inet_ntoa(own.sin_addr));
    KrRqModuleInit();
    return 0;
}

LOBBEX_API int TEST2KrRQTerm(void) {
    KrRqModuleCleanup();
    KrWinsockCleanup();
    return 0;
}

LOBBEX_API int TEST2KrRQStep(void) { return 4660; }

LOBBEX_API KRSESS_HNDL* TEST2KrRQChanCreate(uint32_t, int kind, int transport, int passive, const char* localPort,
                                           const char* localAddr, const char* remoteHost, const char* remotePort,
                                           const char* remoteAddr) {
    sockaddr_in local{}, remote{};
    if (passive) {
        BuildSockAddr(&local, "0.0.0.0", (int)Number(localPort));
        BuildSockAddr(&remote, "0.0.0.0", 0);
    } else {
        BuildSockAddr(&local, "0.0.0.0", 0);
        if (BuildSockAddr(&remote, remoteHost ? remoteHost : "", (int)Number(remotePort)) != 0) return nullptr;
    }
    KRSREQ_HNDLR handler = kind == 1 ? CompleteAll : kind == 2 ? QueueSpeech : nullptr;
    const bool datagram = (transport & KRTEST_TRANSPORT_DATAGRAM) != 0;
    if (!(transport & KRTEST_TRANSPORT_QUALIFIED))
        return KrSessOpen(passive, datagram ? 1 : 0, &local, &remote, handler, nullptr);
    const KRTLADDR localTl = KrQualifiedTlAddr(Number(localAddr), Tl(local, datagram));
    const KRTLADDR remoteTl = KrQualifiedTlAddr(Number(remoteAddr), Tl(remote, datagram));
    return KrSessOpenEx(passive, &localTl, passive ? nullptr : &remoteTl, handler, nullptr, 0xFFFFFFFFu);
}

LOBBEX_API int TEST2KrRQSendReq(HWND window, KRSESS_HNDL* session, uint32_t codeIndex, uint32_t, const void* data,
                                uint32_t length, uint32_t, uint32_t, void* context, UINT message) {
    {
        std::lock_guard<std::mutex> hold(Rq().lock);
        Rq().window = window;
        Rq().message = message;
    }
    if (codeIndex >= kKrTestCodeCount) {
        KR_LOG(KrWarning, "TEST2KrRQSendReq: no request code %u", codeIndex);
        return 1;
    }
    return KrCReq(session, kKrTestCodes[codeIndex], data, length, SentDone, context);
}

LOBBEX_API int TEST2KrRQChanDestroy(void) { return 0; }
LOBBEX_API int TEST2KrRQThread(void) { return 0; }
