// The raw TCP test sockets (krtest.h): KrNetInit binds a base socket to this machine's address,
// TEST1Listen accepts one connection on it, TEST1Connect opens an outgoing one, and a thread per
// connection receives blocks of up to 256 bytes and posts each to the test program's window as a
// heap copy of its own (the receive buffer has room for the block and its zero, and is used again
// at once). Everything is reported through message boxes, as a developer's test program expects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "krlog.h"
#include "krtest.h"
#include "lobbex_exports.h"
#include "winsock.h"
#include "winthread.h"

namespace {
constexpr char kKrModule[] = "krtest";

// The test state, shared by the calls and the receive threads.
struct TestNet {
    std::mutex lock;
    HWND window = nullptr;
    UINT message = 0;
    bool started = false; // KrNetInit started Windows Sockets
    SOCKET base = INVALID_SOCKET;
    SOCKET outgoing = INVALID_SOCKET;
    SOCKET accepted = INVALID_SOCKET;
    bool listening = false;
};
TestNet& Net() {
    static TestNet* net = new TestNet; // lives as long as the process: threads may outlive a cleanup
    return *net;
}

int Box(const char* text, const char* caption, UINT type = MB_OK) {
    MessageBoxA(nullptr, text, caption, type);
    return 0;
}

// Posts a copy of the block (and its zero) to the test window; the window frees it.
void PostBlock(const char* block, int length) {
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        window = Net().window;
        message = Net().message;
    }
    char* copy = static_cast<char*>(std::malloc((size_t)length + 1));
    if (!copy) return;
    std::memcpy(copy, block, (size_t)length + 1);
    if (!window || !PostMessageA(window, message, 1, reinterpret_cast<LPARAM>(copy))) std::free(copy);
}

// Receives until the connection ends, posting every block.
void ReceiveLoop(SOCKET s, const char* errorFormat) {
    char block[KRTEST_BLOCK + 1];
    for (;;) {
        const int got = PlatRecv(s, block, KRTEST_BLOCK, 0);
        if (got == 0) {
            Box("Connection broken. Thread ending.", "Error");
            return;
        }
        if (got < 0) {
            char text[80];
            std::snprintf(text, sizeof text, errorFormat, WSAGetLastError());
            Box(text, "Error with recv()");
            return;
        }
        block[got] = 0;
        PostBlock(block, got);
        if ((uint8_t)block[0] == 255) {
            const std::string dump = KrTestTelnetDump(reinterpret_cast<const uint8_t*>(block), (uint32_t)got);
            Box(dump.c_str(), "Telnet Command Received");
        }
    }
}

DWORD AcceptThread(void*) {
    SOCKET base;
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        base = Net().base;
    }
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const SOCKET s = accept(base, reinterpret_cast<sockaddr*>(&peer), &size);
    if (s == INVALID_SOCKET) {
        char text[80];
        std::snprintf(text, sizeof text, "Error %d, thread ending.", WSAGetLastError());
        Box(text, "Error with recv()");
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        Net().accepted = s;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Thread received connection from %s, port %u", inet_ntoa(peer.sin_addr),
                  (unsigned)ntohs(peer.sin_port));
    Box(text, "accept()");
    ReceiveLoop(s, "Error %d, thread ending.");
    return 0;
}

DWORD ConnectThread(void* socket) {
    ReceiveLoop((SOCKET)(intptr_t)socket, "Error %d, connect thread ending.");
    return 0;
}

bool StartThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, &id);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

// A host's first address: dotted text, or a name looked up; false when it cannot be found.
bool Resolve(const char* host, in_addr* address) {
    if (!host) return false;
    if (inet_aton(host, address)) return true;
    const hostent* h = gethostbyname(host);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return false;
    std::memcpy(address, h->h_addr_list[0], sizeof *address);
    return true;
}

void CloseIf(SOCKET* s) {
    if (*s == INVALID_SOCKET) return;
    shutdown(*s, SHUT_RDWR);
    closesocket(*s);
    *s = INVALID_SOCKET;
}
}  // namespace

std::string KrTestTelnetDump(const uint8_t* block, uint32_t length) {
    std::string out;
    char two[4];
    for (uint32_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X ", block[i]);
        const bool lineEnds = i % 11 == 10;
        if (out.size() + 3 + (lineEnds ? 1 : 0) > KRTEST_DUMP_MAX) break;
        out += two;
        if (lineEnds) out += "\n";
    }
    return out;
}

LOBBEX_API int KrNetInit(HWND window, UINT message, char* addressText, uint16_t port) {
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        Net().window = window;
        Net().message = message;
    }
    PostMessageA(window, message, 0, reinterpret_cast<LPARAM>("Congratulations, message received from INIT"));
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return Box("No Suitable Winsock Found.", "Winsock Error");
    if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
        WSACleanup();
        return Box("Winsock found, but wrong version.", "Winsock Error");
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        WSACleanup();
        return Box("Winsock loaded, but unable to create base socket.", "socket() error");
    }
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    in_addr own{};
    if (!Resolve(host, &own)) {
        closesocket(s);
        WSACleanup();
        return Box(host, "gethostbyname() failed");
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr = own;
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        closesocket(s);
        WSACleanup();
        return Box("Binding of base socket failed.", "bind() error");
    }
    // Port 0 lets the system choose: the box shows the port it chose.
    socklen_t size = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        CloseIf(&Net().base);
        Net().base = s;
        Net().started = true;
    }
    const char* dotted = inet_ntoa(own);
    if (addressText) std::strcpy(addressText, dotted);
    char text[80];
    std::snprintf(text, sizeof text, "IP Address: %s, Port:%u", dotted, (unsigned)ntohs(local.sin_port));
    Box(text, "Assigned Address");
    return 1;
}

LOBBEX_API int KrNetCleanup(void) {
    std::lock_guard<std::mutex> hold(Net().lock);
    // The connections are shut down, so that the receive threads end; their sockets are the
    // threads' until then.
    for (SOCKET s : {Net().accepted, Net().outgoing, Net().base})
        if (s != INVALID_SOCKET) shutdown(s, SHUT_RDWR);
    if (Net().started) WSACleanup();
    Net().started = false;
    Net().window = nullptr;
    Net().listening = false;
    return 0;
}

LOBBEX_API int TEST1Connect(HWND, const char* host, uint16_t port) {
    in_addr address{};
    if (!Resolve(host, &address)) return Box("gethostbyname() could not find that host.", host ? host : "");
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return Box("Creation of outgoing socket failed.", "socket()");
    char text[96];
    std::snprintf(text, sizeof text, "About to connect to %s, port %u", inet_ntoa(address), (unsigned)port);
    Box(text, "TEST1Connect");
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr = address;
    if (connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        std::snprintf(text, sizeof text, "connect() failed with error code %d", WSAGetLastError());
        closesocket(s);
        return Box(text, "connect()");
    }
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        CloseIf(&Net().outgoing);
        Net().outgoing = s;
        Net().listening = false;
    }
    return StartThread(ConnectThread, (void*)(intptr_t)s) ? 1 : 0;
}

LOBBEX_API int TEST1Listen(HWND) {
    SOCKET base;
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        Net().listening = true;
        base = Net().base;
    }
    if (listen(base, 3) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Listen() error code: %d", WSAGetLastError());
        return Box(text, "listen() error");
    }
    StartThread(AcceptThread, nullptr);
    return 0;
}

LOBBEX_API int TEST1Name(const char* host, uint32_t* address, char* text) {
    in_addr found{};
    if (!Resolve(host, &found)) return Box("Could not find address of that host.", "gethostbyname");
    if (address) *address = found.s_addr;
    if (text) std::strcpy(text, inet_ntoa(found));
    return 1;
}

LOBBEX_API int TEST1Send(const void* data, int length) {
    SOCKET s;
    {
        std::lock_guard<std::mutex> hold(Net().lock);
        s = Net().listening ? Net().accepted : Net().outgoing;
    }
    if (s == INVALID_SOCKET || !data || length <= 0) return 0;
    const int sent = PlatSend(s, static_cast<const char*>(data), length, 0);
    if (sent < length) Box("Couldn't send all you asked for.", "send()");
    return sent > 0 ? sent : 0;
}

LOBBEX_API int TEST1Receive(void) {
    return Box("You made it to the DLL, congratulations!", "TEST1Receive", MB_SYSTEMMODAL);
}
