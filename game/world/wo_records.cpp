// The landscape record getters the world objects use (by name, by number, the surfaces) and the
// default use, cannot-use and combine handlers.
#include <cstring>

#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "win32.h"
#include "world/wo.h"

const LandscapeObject* LND_GetObjectRecord(const char* name) {
    if (!name || !*name)
        return nullptr;
    const int32_t index = LND_FindObject(name);
    return index ? &g_Landscape->objects[index] : nullptr;
}

// No text stands in for a missing record: a caller reading the fields of "object not found"
// would read whatever follows the text.
const LandscapeObject* LND_GetObjectByIndex(int32_t index) {
    if (!g_Landscape || !g_Landscape->objects || index < 1 || index > g_Landscape->objectCount)
        return nullptr;
    return &g_Landscape->objects[index];
}

const LandscapeSurface* LND_GetSurfaceRecord(int32_t index) {
    if (!g_Landscape || !g_Landscape->surfaces || index < 1 || index > g_Landscape->surfaceCount)
        return nullptr;
    return &g_Landscape->surfaces[index];
}

void WOUse(Bod*, Bod*) {
    OutputDebugStringA("\ncalled WOUse \n");
}

void WOCantUse(Bod*, Bod*) {
    OutputDebugStringA("\ncalled WOCantUse \n");
}

void WOCombine(Bod*, Bod*) {
    OutputDebugStringA("\ncalled WOCombine \n");
}

const WOUseHandler g_WODefaultUseHandlers[WO_USE_HANDLERS] = {WOCantUse, WOUse, WOCombine};
