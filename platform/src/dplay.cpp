// DirectPlay 3's factories, its lobby and the COM calls that create them (see dplay.h): the list
// of service providers with the TCP/IP one usable (and IPX on a machine marked as on an IPX
// network), compound addresses, and the lobby launch kept
// in the machine's registry. The GUID values are this platform's own; callers compare them only with these constants.
#include "dplay.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>

#include "dplay_internal.h"
#include "registry.h"

// Service-provider GUIDs; kProviders lists all four, and Session::InitializeConnection accepts
// these four and no other provider.
const GUID DPSPGUID_TCPIP = {0x6e0f0a01, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x01}};
const GUID DPSPGUID_IPX = {0x6e0f0a02, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x02}};
const GUID DPSPGUID_MODEM = {0x6e0f0a03, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x03}};
const GUID DPSPGUID_SERIAL = {0x6e0f0a04, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x04}};
// Class and interface identifiers that CoCreateInstance and the QueryInterface methods compare
// requests against.
const GUID CLSID_DirectPlay = {0x6e0f0b01, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x10}};
const GUID IID_IDirectPlay3A = {0x6e0f0b02, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x11}};
const GUID IID_IDirectPlayLobby2A = {0x6e0f0b03, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x12}};
// Address element types: DPAID_ServiceProvider leads every address built in this layer, DPAID_INet
// carries the host text read back by RememberedINet and SetConnectionSettings, and DPAID_Modem is
// what GetPlayerAddress packs.
const GUID DPAID_ServiceProvider = {0x6e0f0c01, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x20}};
const GUID DPAID_INet = {0x6e0f0c02, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x21}};
const GUID DPAID_Phone = {0x6e0f0c03, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x22}};
const GUID DPAID_Modem = {0x6e0f0c04, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x23}};
const GUID DPAID_ComPort = {0x6e0f0c05, 0x4d2b, 0x11d0, {0x9a, 0x01, 0x47, 0x68, 0x6f, 0x75, 0x6c, 0x24}};

namespace plat::dp {
namespace {

// One enumerated connection: its GUID, the text handed to the enumeration callback as the DPNAME
// short name, and whether IsProviderUsable reports it usable without the IPX override.
struct Provider {
    const GUID* guid;
    const char* name;
    bool usable;
};
// EnumProviders offers the entries in this order, so IPX comes first; only TCP/IP is usable unless
// the machine is marked as on an IPX network.
const Provider kProviders[] = {
    {&DPSPGUID_IPX, "IPX Connection For DirectPlay", false},
    {&DPSPGUID_TCPIP, "Internet TCP/IP Connection For DirectPlay", true},
    {&DPSPGUID_MODEM, "Modem Connection For DirectPlay", false},
    {&DPSPGUID_SERIAL, "Serial Connection For DirectPlay", false},
};

// One address element: 16-byte type, 4-byte little-endian size, data.
constexpr DWORD kElementHead = 20;

// The last addresses CreateCompoundAddress made, by where it wrote them: an address carries no
// size of its own, so InitializeConnection reads the elements behind the provider from here.
struct Made {
    // The caller's buffer pointer; RememberedINet matches on it and also on the first 36 bytes, so
    // a reused buffer whose provider element changed is not matched.
    const void* at;
    // A snapshot of the packed bytes, so later writes into the caller's buffer do not change what
    // RememberedINet reads.
    std::vector<uint8_t> bytes;
};
// Number of test entries EnumProviders appends after kProviders; DpSetExtraProviders sets it and
// clamps negative counts to zero.
std::atomic<int> g_ExtraProviders{0};
// Guards g_Made, which PackAddress and RememberedINet may touch from different threads.
std::mutex g_MadeLock;
// Newest first, because PackAddress uses push_front: RememberedINet meets the latest packing at a
// pointer before older ones.
std::deque<Made> g_Made;
// Cap on g_Made; packing a 65th address drops the oldest record from the back.
constexpr size_t kMadeKept = 64;

// Calls `take` for each element; false when an element runs past the end.
template <typename Take>
bool WalkAddress(const uint8_t* p, DWORD size, Take take) {
    // Offset of the next element head; a walk that ends well-formed leaves it equal to size.
    DWORD at = 0;
    // The loop stops once fewer than 20 bytes remain; a null pointer walks nothing and counts as
    // well-formed only when size is 0.
    while (p && size - at >= kElementHead) {
        const GUID type = GetGuid(p + at);
        // Bytes 16 to 19 of the head hold the size in little endian, e.g. 10 00 00 00 gives 16.
        const DWORD length = DWORD(p[at + 16]) | DWORD(p[at + 17]) << 8 | DWORD(p[at + 18]) << 16 |
                             DWORD(p[at + 19]) << 24;
        // Checked against what remains after the head, by subtraction, so a huge length cannot
        // push `at` past `size` by wrapping.
        if (length > size - at - kElementHead) return false;
        // A false from `take` ends the walk early, and the address still counts as well-formed.
        if (!take(type, length, p + at + kElementHead)) return true;
        at += kElementHead + length;
    }
    // Leftover bytes too short for a head make the address malformed: size 41 holding one 36-byte
    // element leaves 5 bytes and returns false.
    return at == size;
}

}  // namespace

// Any GUID that is neither the IPX override nor in kProviders is unusable.
bool IsProviderUsable(const GUID& provider) {
    // A machine on an IPX network (the registry value Ipx) runs IPX sessions like TCP/IP ones.
    if (provider == DPSPGUID_IPX && DpMachineOnIpx()) return true;
    for (const Provider& p : kProviders)
        if (*p.guid == provider) return p.usable;
    return false;
}

// Adds up 20 head bytes plus the data size for each element, in 64 bits so the sum can be checked
// against the DWORD range. A null or short buffer gets the needed size back with
// DPERR_BUFFERTOOSMALL, so callers can ask for the size first. Each successful pack is also
// recorded in g_Made.
HRESULT PackAddress(const DPCOMPOUNDADDRESSELEMENT* elements, DWORD count, void* address, DWORD* size) {
    // elements may be null only when count is zero; zero elements pack to 0 bytes.
    if (!size || (count && !elements)) return DPERR_INVALIDPARAMS;
    uint64_t need = 0;
    for (DWORD i = 0; i < count; ++i) need += kElementHead + uint64_t(elements[i].dwDataSize);
    // A total above 0xFFFFFFFF could not be reported through *size.
    if (need > 0xFFFFFFFFu) return DPERR_INVALIDPARAMS;
    if (!address || *size < need) {
        *size = DWORD(need);
        return DPERR_BUFFERTOOSMALL;
    }
    uint8_t* out = static_cast<uint8_t*>(address);
    for (DWORD i = 0; i < count; ++i) {
        PutGuid(out, elements[i].guidDataType);
        // Little endian, the same order WalkAddress reads.
        for (int b = 0; b < 4; ++b) out[16 + b] = uint8_t(elements[i].dwDataSize >> (8 * b));
        // Zero-size elements skip the copy, so their lpData may be null.
        if (elements[i].dwDataSize) std::memcpy(out + kElementHead, elements[i].lpData, elements[i].dwDataSize);
        out += kElementHead + elements[i].dwDataSize;
    }
    *size = DWORD(need);
    std::lock_guard<std::mutex> guard(g_MadeLock);
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    // Keyed by the buffer pointer, because an address carries no size of its own and
    // InitializeConnection only gets the pointer.
    g_Made.push_front({address, std::vector<uint8_t>(bytes, bytes + need)});
    if (g_Made.size() > kMadeKept) g_Made.pop_back();
    return DP_OK;
}

// Finds the newest record made at `address` whose first 36 bytes still match the buffer, and
// returns the text of its DPAID_INet element. The walk never stops early, so when several INet
// elements are present the last one wins. Returns false when no record matches or the matching
// record has no INet element.
bool RememberedINet(const void* address, std::string* text) {
    const uint8_t* head = static_cast<const uint8_t*>(address);
    std::lock_guard<std::mutex> guard(g_MadeLock);
    for (const Made& m : g_Made) {
        // Records too short to hold a provider element are skipped.
        if (m.at != address || m.bytes.size() < kElementHead + 16 ||
            std::memcmp(m.bytes.data(), head, kElementHead + 16) != 0)
            continue;
        bool found = false;
        WalkAddress(m.bytes.data(), DWORD(m.bytes.size()), [&](const GUID& type, DWORD length, const uint8_t* data) {
            if (type == DPAID_INet) {
                // strnlen bounds the text by the element size, so text without a terminator ends
                // at the element's end.
                text->assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), length));
                found = true;
            }
            return true;
        });
        // Only the first matching record is consulted, even when it holds no INet element.
        return found;
    }
    return false;
}

std::vector<uint8_t> TcpIpAddress(const std::string& inet) {
    uint8_t provider[16];
    PutGuid(provider, DPSPGUID_TCPIP);
    const DPCOMPOUNDADDRESSELEMENT elements[] = {{DPAID_ServiceProvider, 16, provider},
                                                 {DPAID_INet, DWORD(inet.size() + 1), inet.c_str()}};
    std::vector<uint8_t> out(2 * kElementHead + 16 + inet.size() + 1);
    DWORD size = DWORD(out.size());
    PackAddress(elements, 2, out.data(), &size);
    return out;
}

// Each entry's address is a single 36-byte provider element packed on the stack. A false from the
// callback ends the enumeration with DP_OK.
HRESULT EnumProviders(LPDPENUMCONNECTIONSCALLBACK callback, void* context) {
    if (!callback) return DPERR_INVALIDPARAMS;
    for (const Provider& p : kProviders) {
        uint8_t provider[16];
        PutGuid(provider, *p.guid);
        const DPCOMPOUNDADDRESSELEMENT element = {DPAID_ServiceProvider, 16, provider};
        uint8_t address[kElementHead + 16];
        DWORD size = sizeof address;
        PackAddress(&element, 1, address, &size);
        // DPNAME holds a non-const pointer; it points at the static name and is only valid during
        // the callback.
        DPNAME name = {sizeof(DPNAME), 0, const_cast<char*>(p.name), nullptr};
        if (!callback(p.guid, address, size, &name, 0, context)) return DP_OK;
    }
    // The test entries follow the built-in ones. Each has a GUID whose first field grows with the
    // index and a name numbered from 1, so index 0 gives "Test Connection 1".
    const int extra = g_ExtraProviders.load();
    for (int i = 0; i < extra; ++i) {
        const GUID guid = {0x7e570000u + uint32_t(i), 0x4d2b, 0x11d0, {0x9a, 0x01, 0x54, 0x65, 0x73, 0x74, 0, 0}};
        uint8_t provider[16];
        PutGuid(provider, guid);
        const DPCOMPOUNDADDRESSELEMENT element = {DPAID_ServiceProvider, 16, provider};
        uint8_t address[kElementHead + 16];
        DWORD size = sizeof address;
        PackAddress(&element, 1, address, &size);
        std::string text = "Test Connection " + std::to_string(i + 1);
        DPNAME name = {sizeof(DPNAME), 0, text.data(), nullptr};
        // guid, address and text are locals, so a callback that keeps them must copy them.
        if (!callback(&guid, address, size, &name, 0, context)) break;
    }
    return DP_OK;
}

namespace {

// The connection a lobby hands the game: the DPLCONNECTION, its session description, the player
// name, both texts and the address, in one block whose pointers point inside it.
std::vector<uint8_t> ConnectionBlock(const DpLobbyLaunch& l) {
    // The address is always a TCP/IP one built from the launch's host text.
    const std::vector<uint8_t> address = TcpIpAddress(l.address);
    // Rounds up to a multiple of 8, e.g. 41 becomes 48, so the DPSESSIONDESC2 and the DPNAME
    // placed after the DPLCONNECTION start aligned.
    auto align = [](size_t n) { return (n + 7) & ~size_t(7); };
    const size_t descAt = align(sizeof(DPLCONNECTION));
    const size_t nameAt = align(descAt + sizeof(DPSESSIONDESC2));
    // The two strings and the address follow the DPNAME without padding: session name, player
    // name, then the address bytes.
    const size_t sessionTextAt = nameAt + sizeof(DPNAME);
    const size_t playerTextAt = sessionTextAt + l.sessionName.size() + 1;
    const size_t addressAt = playerTextAt + l.playerName.size() + 1;
    std::vector<uint8_t> block(addressAt + address.size());
    uint8_t* base = block.data();
    std::memcpy(base + sessionTextAt, l.sessionName.c_str(), l.sessionName.size() + 1);
    std::memcpy(base + playerTextAt, l.playerName.c_str(), l.playerName.size() + 1);
    std::memcpy(base + addressAt, address.data(), address.size());
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.guidInstance = l.instance;
    desc.guidApplication = l.application;
    desc.dwMaxPlayers = l.maxPlayers;
    // Pointers are taken from this buffer's address; GetConnectionSettings rebases them with
    // Relocate when it copies the block out.
    desc.lpszSessionNameA = reinterpret_cast<char*>(base + sessionTextAt);
    std::memcpy(base + descAt, &desc, sizeof desc);
    const DPNAME name = {sizeof(DPNAME), 0, reinterpret_cast<char*>(base + playerTextAt), nullptr};
    std::memcpy(base + nameAt, &name, sizeof name);
    DPLCONNECTION c{};
    c.dwSize = sizeof c;
    c.dwFlags = l.flags;
    c.lpSessionDesc = reinterpret_cast<DPSESSIONDESC2*>(base + descAt);
    c.lpPlayerName = reinterpret_cast<DPNAME*>(base + nameAt);
    // The provider is TCP/IP whatever the stored launch says.
    c.guidSP = DPSPGUID_TCPIP;
    c.lpAddress = base + addressAt;
    c.dwAddressSize = DWORD(address.size());
    std::memcpy(base, &c, sizeof c);
    return block;
}

// The machine's pending lobby launch, if one is stored and reads whole.
bool StoredLaunch(DpLobbyLaunch* out) {
    // Reads the binary value LobbyLaunch under HKLM Software\Platform\DirectPlay; a missing key
    // means no launch.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Platform\\DirectPlay", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    std::vector<uint8_t> bytes;
    // The first query only learns the type and size; the second reads the data.
    LONG result = RegQueryValueExA(key, "LobbyLaunch", nullptr, &type, nullptr, &size);
    // Values that are not REG_BINARY or are larger than 8192 bytes count as no launch.
    if (result == ERROR_SUCCESS && type == REG_BINARY && size <= 8192) {
        bytes.resize(size);
        result = RegQueryValueExA(key, "LobbyLaunch", nullptr, &type, bytes.data(), &size);
        // A failed second read empties the bytes, so the function returns false.
        bytes.resize(result == ERROR_SUCCESS ? size : 0);
    }
    RegCloseKey(key);
    // An empty value or one DpParseLobbyLaunch rejects also counts as not lobbied.
    return !bytes.empty() && DpParseLobbyLaunch(bytes.data(), bytes.size(), out);
}

// State PickSession shares with Connect: the instance wanted, the instance picked, and whether
// anything was picked.
struct Listing {
    GUID instance;
    GUID found = {};
    bool any = false;
};

BOOL PickSession(const DPSESSIONDESC2* desc, DWORD*, DWORD flags, void* context) {
    auto* l = static_cast<Listing*>(context);
    // The closing call with a null description and DPESC_TIMEDOUT ends the enumeration.
    if (flags & DPESC_TIMEDOUT || !desc) return FALSE;
    // A session whose instance matches is always taken, even over an earlier pick; with a zero
    // instance the first session seen is taken and later ones are ignored.
    if (desc->guidInstance == l->instance || (l->instance == GUID{} && !l->any)) {
        l->found = desc->guidInstance;
        l->any = true;
    }
    return TRUE;
}

// Settings come from SetConnectionSettings, held in this object, or from the launch stored in the
// registry; Connect prefers the former, GetConnectionSettings reads only the latter.
class Lobby final : public IDirectPlayLobby2A {
public:
    HRESULT QueryInterface(REFIID interfaceId, void** object) override {
        if (!object) return DPERR_INVALIDPARAMS;
        *object = nullptr;
        if (!(interfaceId == IID_IDirectPlayLobby2A)) return DPERR_NOINTERFACE;
        AddRef();
        *object = static_cast<IDirectPlayLobby2A*>(this);
        return DP_OK;
    }
    // The count starts at 1, which covers the reference DirectPlayLobbyCreateA hands out.
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // Follows the usual size-query pattern: a null or short buffer gets the block size and
    // DPERR_BUFFERTOOSMALL. The block is built anew from the registry on each call.
    HRESULT GetConnectionSettings(DWORD, void* data, DWORD* size) override {
        if (!size) return DPERR_INVALIDPARAMS;
        DpLobbyLaunch launch;
        if (!StoredLaunch(&launch)) return DPERR_NOTLOBBIED;
        const std::vector<uint8_t> block = ConnectionBlock(launch);
        if (!data || *size < block.size()) {
            *size = DWORD(block.size());
            return DPERR_BUFFERTOOSMALL;
        }
        // The block's pointers point inside it: build it again in the caller's buffer.
        std::memcpy(data, block.data(), block.size());
        // Rebases the copied pointers so they point into the caller's buffer rather than into the
        // temporary block.
        Relocate(static_cast<uint8_t*>(data), block.data());
        *size = DWORD(block.size());
        return DP_OK;
    }
    // Copies the description into this object only; nothing is written to the registry. A
    // malformed address rejects the whole call and leaves earlier settings in place.
    HRESULT SetConnectionSettings(DWORD, DWORD, const DPLCONNECTION* c) override {
        if (!c || !c->lpSessionDesc) return DPERR_INVALIDPARAMS;
        DpLobbyLaunch l;
        l.flags = c->dwFlags;
        l.instance = c->lpSessionDesc->guidInstance;
        l.application = c->lpSessionDesc->guidApplication;
        l.maxPlayers = c->lpSessionDesc->dwMaxPlayers;
        l.sessionFlags = c->lpSessionDesc->dwFlags;
        if (c->lpSessionDesc->lpszSessionNameA) l.sessionName = c->lpSessionDesc->lpszSessionNameA;
        if (c->lpPlayerName && c->lpPlayerName->lpszShortNameA) l.playerName = c->lpPlayerName->lpszShortNameA;
        if (c->lpAddress) {
            // Takes the last DPAID_INet text in the address; an address without one leaves the
            // host text empty.
            const bool whole = WalkAddress(static_cast<const uint8_t*>(c->lpAddress), c->dwAddressSize,
                                           [&](const GUID& type, DWORD length, const uint8_t* data) {
                                               if (type == DPAID_INet)
                                                   l.address.assign(reinterpret_cast<const char*>(data),
                                                                    strnlen(reinterpret_cast<const char*>(data), length));
                                               return true;
                                           });
            if (!whole) return DPERR_INVALIDPARAMS;
        }
        settings_ = l;
        haveSettings_ = true;
        return DP_OK;
    }
    // Makes a TCP/IP session object, initializes it with the launch's host text, then either hosts
    // a new session or enumerates and joins the one the launch names.
    HRESULT Connect(DWORD, IDirectPlay3A** directPlay, void* outer) override {
        if (!directPlay) return DPERR_INVALIDPARAMS;
        *directPlay = nullptr;
        if (outer) return DPERR_NOINTERFACE;
        DpLobbyLaunch l;
        if (haveSettings_)
            l = settings_;
        else if (!StoredLaunch(&l))
            return DPERR_NOTLOBBIED;
        // NewDirectPlay returns the object with one reference, which the caller receives on
        // success.
        IDirectPlay3A* dp = NewDirectPlay(&DPSPGUID_TCPIP);
        HRESULT result = InitTcpIp(dp, l.address);
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.guidApplication = l.application;
        desc.dwMaxPlayers = l.maxPlayers;
        desc.dwFlags = l.sessionFlags;
        std::string name = l.sessionName;
        desc.lpszSessionNameA = name.data();
        if (result == DP_OK && (l.flags & DPLCONNECTION_CREATESESSION)) {
            result = dp->Open(&desc, DPOPEN_CREATE | DPOPEN_RETURNSTATUS);
        } else if (result == DP_OK) {
            // With a zero instance in the launch, PickSession takes the first session found.
            Listing listing{l.instance};
            result = dp->EnumSessions(&desc, 0, PickSession, &listing, DPENUMSESSIONS_ALL);
            // An enumeration that finds nothing returns DP_OK, so this turns it into
            // DPERR_NOSESSIONS.
            if (result == DP_OK && !listing.any) result = DPERR_NOSESSIONS;
            // Join looks this instance up in the table EnumSessions has just filled.
            desc.guidInstance = listing.found;
            if (result == DP_OK) result = dp->Open(&desc, DPOPEN_JOIN);
        }
        // On any failure the object is released and *directPlay stays null.
        if (result != DP_OK) {
            dp->Release();
            return result;
        }
        // The launch has been taken up: the next start of the game is not lobbied.
        DpStoreLobbyLaunch(nullptr);
        *directPlay = dp;
        return DP_OK;
    }
    // Walks the address twice: a first pass only checks that the whole address is well-formed, so
    // the callback never sees elements of a malformed one; the second hands each element to the
    // callback until it returns FALSE.
    HRESULT EnumAddress(LPDPENUMADDRESSCALLBACK callback, const void* address, DWORD size, void* context) override {
        // A null address with size 0 is an empty address: DP_OK with no callbacks.
        if (!callback || (!address && size)) return DPERR_INVALIDPARAMS;
        const uint8_t* p = static_cast<const uint8_t*>(address);
        if (!WalkAddress(p, size, [](const GUID&, DWORD, const uint8_t*) { return true; })) return DPERR_INVALIDPARAMS;
        WalkAddress(p, size, [&](const GUID& type, DWORD length, const uint8_t* data) {
            return callback(type, length, data, context) != FALSE;
        });
        return DP_OK;
    }
    HRESULT CreateCompoundAddress(const DPCOMPOUNDADDRESSELEMENT* elements, DWORD count, void* address,
                                  DWORD* size) override {
        return PackAddress(elements, count, address, size);
    }

private:
    // Moves the pointers of a connection block copied from `from` to its new place `to`.
    static void Relocate(uint8_t* to, const uint8_t* from) {
        // Rebases a non-null pointer by its offset from `from`, e.g. from+48 becomes to+48; null
        // pointers stay null.
        auto move = [&](auto* pointer) {
            using T = std::remove_reference_t<decltype(*pointer)>;
            if (*pointer) *pointer = reinterpret_cast<T>(to + (reinterpret_cast<const uint8_t*>(*pointer) - from));
        };
        // Fields are read and written through memcpy and locals, which works whatever the
        // alignment of the caller's buffer.
        DPLCONNECTION c;
        std::memcpy(&c, to, sizeof c);
        move(&c.lpSessionDesc);
        move(&c.lpPlayerName);
        move(&c.lpAddress);
        std::memcpy(to, &c, sizeof c);
        DPSESSIONDESC2 d;
        // Uses lpSessionDesc after it has been rebased, so this step must come after the
        // DPLCONNECTION is written back.
        std::memcpy(&d, c.lpSessionDesc, sizeof d);
        move(&d.lpszSessionNameA);
        std::memcpy(c.lpSessionDesc, &d, sizeof d);
        DPNAME n;
        std::memcpy(&n, c.lpPlayerName, sizeof n);
        move(&n.lpszShortNameA);
        std::memcpy(c.lpPlayerName, &n, sizeof n);
    }

    // Starts at 1 for the reference DirectPlayLobbyCreateA returns.
    std::atomic<ULONG> references_{1};
    // Valid only when haveSettings_ is set.
    DpLobbyLaunch settings_;
    bool haveSettings_ = false;
};

// Counts CoInitialize calls not yet matched by CoUninitialize; CoCreateInstance refuses while the
// count is zero.
std::mutex g_ComLock;
int g_ComStarts = 0;

}  // namespace
}  // namespace plat::dp

using namespace plat::dp;

// Negative counts are stored as zero.
void plat::DpSetExtraProviders(int count) {
    g_ExtraProviders.store(count < 0 ? 0 : count);
}

// Any provider pointer, null included, is accepted; aggregation through `outer` is refused.
PLATAPI HRESULT DirectPlayCreate(const GUID* serviceProvider, IDirectPlay3A** directPlay, void* outer) {
    if (!directPlay) return DPERR_INVALIDPARAMS;
    *directPlay = nullptr;
    if (outer) return DPERR_NOINTERFACE;
    *directPlay = NewDirectPlay(serviceProvider);
    return DP_OK;
}

// The lobby GUID and the trailing arguments are ignored; aggregation is refused.
PLATAPI HRESULT DirectPlayLobbyCreateA(const GUID*, IDirectPlayLobby2A** lobby, void* outer, void*, DWORD) {
    if (!lobby) return DPERR_INVALIDPARAMS;
    *lobby = nullptr;
    if (outer) return DPERR_NOINTERFACE;
    *lobby = new Lobby;
    return DP_OK;
}

// The first call returns S_OK and later ones S_FALSE, the nesting convention of COM.
PLATAPI HRESULT CoInitialize(void*) {
    std::lock_guard<std::mutex> guard(g_ComLock);
    return g_ComStarts++ == 0 ? S_OK : S_FALSE;
}

// Calls beyond the matching count leave it at zero.
PLATAPI void CoUninitialize(void) {
    std::lock_guard<std::mutex> guard(g_ComLock);
    if (g_ComStarts > 0) --g_ComStarts;
}

// Serves only CLSID_DirectPlay with IID_IDirectPlay3A, and the object is made with a null
// provider.
PLATAPI HRESULT CoCreateInstance(REFCLSID classId, void* outer, DWORD, REFIID interfaceId, void** object) {
    if (!object) return DPERR_INVALIDPARAMS;
    *object = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_ComLock);
        if (g_ComStarts == 0) return CO_E_NOTINITIALIZED;
    }
    if (!(classId == CLSID_DirectPlay)) return REGDB_E_CLASSNOTREG;
    if (!(interfaceId == IID_IDirectPlay3A)) return DPERR_NOINTERFACE;
    IDirectPlay3A* directPlay = nullptr;
    // A non-null `outer` makes DirectPlayCreate fail with DPERR_NOINTERFACE, and *object stays
    // null.
    HRESULT result = DirectPlayCreate(nullptr, &directPlay, outer);
    *object = directPlay;
    return result;
}
