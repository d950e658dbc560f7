// The waypoint file: a 16-byte header, up to 328 placement markers of 32 bytes and two sets of
// 48-byte waypoints, little-endian. Decoded field by field with every count and link checked
// against the bytes and the set before use; each waypoint then finds its surface and ground.
#include <cstdio>
#include <cstring>

#include "common/app_services.h"
#include "common/match.h"
#include "common/mem.h"
#include "common/muf.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "world/wp.h"

// The index is the level id. WP_FileNameForLevel chooses between this table and the multiplayer
// one by game mode.
const char* const kWpFileNames[WP_LEVELS] = {
    "data\\wp2\\grave.wp2",  "data\\wp2\\town.wp2",     "data\\wp2\\farm.wp2",   "data\\wp2\\multi.wp2",
    "data\\wp2\\mall.wp2",   "data\\wp2\\air.wp2",      "data\\wp2\\sports.wp2", "data\\wp2\\hotel.wp2",
    "data\\wp2\\camp.wp2",   "data\\wp2\\hydro.wp2",    "data\\wp2\\docks.wp2",  "data\\wp2\\army.wp2",
    "data\\wp2\\hospital.wp2", "data\\wp2\\lab.wp2",    "data\\wp2\\sec.wp2",    "data\\wp2\\final1.wp2",
    "data\\wp2\\final2.wp2"};
const char* const kWpMpFileNames[WP_LEVELS] = {
    "data\\mpwp2\\mpgrave.wp2", "data\\mpwp2\\mptown.wp2",  "data\\mpwp2\\mpfarm.wp2", "data\\mpwp2\\mpmulti.wp2",
    "data\\mpwp2\\mpmall.wp2",  "data\\mpwp2\\mpair.wp2",   "data\\mpwp2\\mpsport.wp2", "data\\mpwp2\\mphotel.wp2",
    "data\\mpwp2\\mpcamp.wp2",  "data\\mpwp2\\mphyd.wp2",   "data\\mpwp2\\mpdock.wp2", "data\\mpwp2\\mparmy.wp2",
    "data\\mpwp2\\mphosp.wp2",  "data\\mpwp2\\mplab.wp2",   "data\\mpwp2\\mpsec.wp2",  "data\\mpwp2\\mpcon.wp2",
    "data\\mpwp2\\mpesc.wp2"};

// These globals are written only by WP_LoadImage after both sets have decoded, and WP_FreeFile
// clears them. g_WpLoaded tells whether g_WpSets holds blocks from MEM_Alloc.
Waypoint* g_WpSets[2] = {nullptr, nullptr};
uint32_t g_WpCounts[2] = {0, 0};
// After a load, the entries past g_WpMarkerCount have type 0, which readers of markers ignore.
Wp2Marker g_WpMarkers[WP_MARKERS_MAX];
uint32_t g_WpMarkerCount = 0;
int32_t g_WpLoaded = 0;

namespace {

constexpr uint32_t kWpTag = 4;

// Assembles the value from its bytes, low byte first, so the result does not depend on host byte
// order. The bytes 00 01 00 00 give 256, which is WP_VERSION.
uint32_t WpU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Sign-extended, so the bytes FF FF give -1. The link checks refuse that value.
int16_t WpI16(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}
// memcpy copies the bit pattern into the float without breaking the aliasing rules.
float WpF32(const uint8_t* p) {
    const uint32_t v = WpU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The bytes a header declares, or 0 when the header is refused.
size_t WpDeclaredSize(const uint8_t* header) {
    if (WpU32(header) != WP_VERSION) return 0;
    const uint32_t markers = WpU32(header + 4), set0 = WpU32(header + 8), set1 = WpU32(header + 12);
    if (markers > uint32_t(WP_MARKERS_MAX) || set0 > WP_SET_MAX || set1 > WP_SET_MAX) return 0;
    // The caps keep this sum small: two full sets need about 3 MB. As an example, 10 markers and
    // sets of 100 and 50 give 16 + 320 + 7200 = 7536 bytes.
    return WP_HEADER_SIZE + markers * WP_MARKER_SIZE + (size_t(set0) + set1) * WP_WAYPOINT_SIZE;
}

// Decodes one set; 0 when a link count or index is out of range.
int WpDecodeSet(const uint8_t* p, Waypoint* out, uint32_t count) {
    // Each 48-byte record holds x, y and z at offsets 0, 4 and 8, the surface hint at 12, the link
    // count at 14 and sixteen 16-bit links from 16.
    for (uint32_t i = 0; i < count; ++i, p += WP_WAYPOINT_SIZE) {
        Waypoint& w = out[i];
        w.x = WpF32(p);
        w.y = WpF32(p + 4);
        w.z = WpF32(p + 8);
        w.surface = WpI16(p + 12);
        w.linkCount = WpI16(p + 14);
        if (w.linkCount < 0 || w.linkCount > WP_LINKS_MAX) return 0;
        // All sixteen slots are copied, but only the first linkCount are checked. Slots past the
        // count may hold any value and must not be followed.
        for (int k = 0; k < WP_LINKS_MAX; ++k) {
            w.links[k] = WpI16(p + 16 + 2 * k);
            // A link indexes its own set only, so a link in set 0 can never reach into set 1.
            if (k < w.linkCount && (w.links[k] < 0 || uint32_t(w.links[k]) >= count)) return 0;
        }
    }
    return 1;
}

// Each waypoint's surface from its hint (a hint outside the landscape scans) and its ground.
void WpLocate(Waypoint* set, uint32_t count) {
    // With no landscape loaded, every hint becomes 0.
    const int32_t surfaces = g_Landscape ? g_Landscape->surfaceCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Waypoint& w = set[i];
        const Vec3 at{w.x, w.y, w.z};
        // The file's y serves only as the lookup point. It is then replaced by the ground height
        // on the located surface.
        const int32_t hint = (w.surface >= 1 && w.surface <= surfaces) ? w.surface : 0;
        w.surface = LND_LocateSurface(hint, &at);
        w.y = float(LND_GetGroundHeight(&at, w.surface));
    }
}

}  // namespace

int WP_FreeFile() {
    // Touches nothing when no file is loaded.
    if (!g_WpLoaded) return 2;
    for (int s = 0; s < 2; ++s) {
        if (g_WpSets[s]) MEM_Free(g_WpSets[s]);
        g_WpSets[s] = nullptr;
        g_WpCounts[s] = 0;
    }
    g_WpLoaded = 0;
    return 0;
}

int WP_LoadImage(const uint8_t* data, size_t size, int locate) {
    // The old file is freed first, so every refusal below returns with nothing loaded.
    WP_FreeFile();
    if (!data || size < WP_HEADER_SIZE) return 0;
    const size_t declared = WpDeclaredSize(data);
    // A buffer longer than the header declares is accepted, and its trailing bytes are ignored.
    if (declared == 0 || size < declared) return 0;
    const uint32_t markers = WpU32(data + 4);
    const uint32_t counts[2] = {WpU32(data + 8), WpU32(data + 12)};
    Waypoint* sets[2] = {nullptr, nullptr};
    // Markers follow the header, and set 0 then set 1 follow the markers, so the sets are decoded
    // before the markers.
    const uint8_t* p = data + WP_HEADER_SIZE + markers * WP_MARKER_SIZE;
    for (int s = 0; s < 2; ++s) {
        // A block even for an empty set, so that a loaded set always has an array.
        sets[s] = static_cast<Waypoint*>(MEM_Alloc(uint32_t((counts[s] ? counts[s] : 1) * sizeof(Waypoint)), kWpTag));
        // On a failed allocation or decode, both blocks are freed. Nothing has been installed in
        // the globals yet.
        if (!sets[s] || !WpDecodeSet(p, sets[s], counts[s])) {
            for (Waypoint* w : sets)
                if (w) MEM_Free(w);
            return 0;
        }
        p += counts[s] * WP_WAYPOINT_SIZE;
    }
    // Every slot is reset so that markers left from an earlier file read as type 0.
    for (Wp2Marker& m : g_WpMarkers) m.type = 0;
    const uint8_t* m = data + WP_HEADER_SIZE;
    for (uint32_t i = 0; i < markers; ++i, m += WP_MARKER_SIZE) {
        Wp2Marker& out = g_WpMarkers[i];
        out.type = WpU32(m);
        out.flags = WpU32(m + 4);
        out.x = WpF32(m + 8);
        out.y = WpF32(m + 12);
        out.z = WpF32(m + 16);
        out.woType = WpU32(m + 20);
        out.radius = WpF32(m + 24);
        out.reserved = WpU32(m + 28);
    }
    g_WpMarkerCount = markers;
    for (int s = 0; s < 2; ++s) {
        g_WpSets[s] = sets[s];
        g_WpCounts[s] = counts[s];
        // Locating runs after the set is installed and uses whatever landscape is loaded at that
        // moment.
        if (locate) WpLocate(sets[s], counts[s]);
    }
    g_WpLoaded = 1;
    return 1;
}

// Reads the header first to learn the full size, then reads the rest into one image in a single
// call and decodes it. WP_LoadImage copies what it keeps into its own blocks, so the image can be
// freed afterwards.
int WP_ReadStream(MufStream* stream, int locate) {
    WP_FreeFile();
    uint8_t header[WP_HEADER_SIZE];
    if (!stream || MUF_Read(header, WP_HEADER_SIZE, 1, stream) != 1) return 0;
    const size_t declared = WpDeclaredSize(header);
    // A refused header declares 0 bytes, so no block is made and the call returns 0.
    uint8_t* image = declared ? static_cast<uint8_t*>(MEM_Alloc(uint32_t(declared), kWpTag)) : nullptr;
    if (!image) return 0;
    std::memcpy(image, header, WP_HEADER_SIZE);
    const size_t rest = declared - WP_HEADER_SIZE;
    int ok = 0;
    // rest is 0 only for a file with no markers and two empty sets, which is the header alone.
    if (rest == 0 || MUF_Read(image + WP_HEADER_SIZE, rest, 1, stream) == 1) ok = WP_LoadImage(image, declared, locate);
    MEM_Free(image);
    return ok;
}

int WP_ReadFile(const char* name, int locate) {
    WP_FreeFile();
    if (!name) return 0;
    // The name up to and including its first ".", then "wp2" (a name without one gets ".wp2").
    char path[MUF_PATH_MAX];
    // For example, "town.lev" becomes "town.wp2" and "town" becomes "town.wp2". The cut is made at
    // the first "." anywhere in the name, including in a directory part.
    const char* dot = std::strchr(name, '.');
    const size_t stem = dot ? size_t(dot - name) + 1 : std::strlen(name);
    // Five bytes cover the longest suffix, ".wp2", plus its terminator.
    if (stem + 5 > sizeof path) return 0;
    std::memcpy(path, name, stem);
    // The copied length includes the terminating zero of the suffix.
    std::memcpy(path + stem, dot ? "wp2" : ".wp2", dot ? 4 : 5);
    MufStream* stream = MUF_Open(path, "rb");
    if (!stream) return 0;
    const int ok = WP_ReadStream(stream, locate);
    MUF_Close(stream);
    return ok;
}

int WP_LoadFile(const char* name) {
    // Loads with locate set, so waypoints get surfaces and ground heights from the level's
    // landscape. The function returns 0 whether or not the load succeeded.
    if (!WP_ReadFile(name, 1)) {
        char text[MUF_PATH_MAX + 32];
        std::snprintf(text, sizeof text, "WP2 File Not found: %s", name ? name : "");
        APP_FatalError(text);
    }
    return 0;
}

const char* WP_FileNameForLevel(int level) {
    if (level < 0 || level >= WP_LEVELS) return nullptr;
    return APP_IsMultiplayerGame() ? kWpMpFileNames[level] : kWpFileNames[level];
}

int WP_NearestWaypoint(const Vec3* point, Vec3* out, int set) {
    // Returns 0 for a set id other than 0 or 1, when nothing is loaded, or when the chosen set is
    // empty.
    if (!point || !out || set < 0 || set > 1 || !g_WpLoaded || g_WpCounts[set] == 0) return 0;
    const Waypoint* best = nullptr;
    // A waypoint whose squared plan distance is 1e12 or more is never chosen. A set lying entirely
    // that far away therefore gives 0.
    float bestSq = 1.0e12f;
    for (uint32_t i = 0; i < g_WpCounts[set]; ++i) {
        const Waypoint& w = g_WpSets[set][i];
        const float dx = w.x - point->x, dz = w.z - point->z;
        const float d = dx * dx + dz * dz;
        // The comparison is strict, so on a tie the waypoint earlier in the set is kept.
        if (d < bestSq) {
            bestSq = d;
            best = &w;
        }
    }
    if (!best) return 0;
    *out = {best->x, best->y, best->z};
    return 1;
}
