// Line of sight for walkers: the plan segment is followed across the landscape's surfaces under
// one query stamp (floor triggers and steep faces in the walker's height band block), then the
// solid objects standing on the surfaces crossed are tested for a steep face across the segment.
#include <cmath>

#include "engine/lnd.h"
#include "engine/landscape_query.h"
#include "world/phy.h"
#include "world/wp.h"

namespace {

constexpr int kSightRecordMax = 1024;
constexpr float kSightSteepNy = 0.1f;
constexpr float kSightOverhead = 200.0f;

int32_t g_SightRecorded[kSightRecordMax];
int32_t g_SightRecordCount = 0;

float SightSide(const Vec3& a, const Vec3& b, const Vec3& p) {
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
}

// Each segment's end points lie strictly on opposite sides of the other's line (plan view).
bool SightProperlyCross(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    const float c1 = SightSide(a, b, c), c2 = SightSide(a, b, d);
    const float c3 = SightSide(c, d, a), c4 = SightSide(c, d, b);
    return ((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0));
}

// A steep face blocks unless all its heights are under the step level or all over the overhead.
bool SightBandClear(const float* heights, int n, float step, float overhead) {
    bool below = true, above = true;
    for (int i = 0; i < n; ++i) {
        if (!(heights[i] < step)) below = false;
        if (!(heights[i] > overhead)) above = false;
    }
    return below || above;
}

// The walk from one surface along from-to; each surface leads on through the first edge the
// segment crosses into a surface not yet visited. 1 when it ends on a surface without failing.
int SightWalk(int32_t surface, const Vec3& from, const Vec3& to, float step, float overhead) {
    Landscape* l = g_Landscape;
    const uint32_t stamp = g_LandscapeQueryStamp;
    for (;;) {
        LandscapeSurface& s = l->surfaces[surface];
        s.queryStamp = stamp;
        if (PHY_SurfaceHasFloorTrigger(surface)) return 0;
        if (s.normal.y <= kSightSteepNy) {
            float heights[6];
            int n = 0;
            for (uint16_t e : s.edges) {
                if (e < 1 || e > l->edgeCount) return 0;
                const LandscapeEdge& edge = l->edges[e];
                heights[n++] = edge.vertex1 <= l->vertexCount ? l->vertices[edge.vertex1].position.y : 0.0f;
                heights[n++] = edge.vertex2 <= l->vertexCount ? l->vertices[edge.vertex2].position.y : 0.0f;
            }
            if (!SightBandClear(heights, n, step, overhead)) return 0;
        }
        if (s.objectCount && g_SightRecordCount < kSightRecordMax) g_SightRecorded[g_SightRecordCount++] = surface;
        int32_t next = 0;
        for (uint16_t e : s.edges) {
            if (e < 1 || e > l->edgeCount) continue;
            LandscapeEdge& edge = l->edges[e];
            if (edge.queryStamp == stamp) continue;
            edge.queryStamp = stamp;
            if (edge.vertex1 > l->vertexCount || edge.vertex2 > l->vertexCount) return 0;
            const Vec3& a = l->vertices[edge.vertex1].position;
            const Vec3& b = l->vertices[edge.vertex2].position;
            if (!SightProperlyCross(from, to, a, b)) continue;
            const int32_t other = edge.otherEdge && edge.otherEdge <= l->edgeCount ? l->edges[edge.otherEdge].surface : 0;
            if (other < 1 || other > l->surfaceCount) return 0;
            if (l->surfaces[other].queryStamp != stamp) {
                next = other;
                break;
            }
        }
        if (!next) return 1;
        surface = next;
    }
}

// 1 when a solid object on a recorded surface has a steep face in the band across from-to.
int SightObjectBlocks(const Vec3& from, const Vec3& to, float step, float overhead) {
    Landscape* l = g_Landscape;
    const uint32_t stamp = g_LandscapeQueryStamp;
    for (int r = 0; r < g_SightRecordCount; ++r) {
        const LandscapeSurface& s = l->surfaces[g_SightRecorded[r]];
        const int count = s.objectCount < LND_SURFACE_OBJECTS_MAX ? s.objectCount : LND_SURFACE_OBJECTS_MAX;
        for (int k = 0; k < count; ++k) {
            const int32_t index = s.objectList[k];
            if (index < 1 || index > l->objectCount) continue;
            LandscapeObject& o = l->objects[index];
            if (!o.collisionMode || !o.active || o.queryStamp == stamp) continue;
            o.queryStamp = stamp;
            const bool spin = (o.spinMode & 1) != 0;
            const Vec3 origin = (o.positionRef >= 1 && o.positionRef <= l->vertexCount)
                                    ? l->vertices[o.positionRef].position
                                    : Vec3{0.0f, 0.0f, 0.0f};
            for (int32_t f = 0; f < o.surfaceCount; ++f) {
                const ObjectSurface& face = o.objectSurfaces[f];
                const Vec3 normal = spin ? MTH_RotateEulerXYZ(face.normal, o.angle) : face.normal;
                if (normal.y > kSightSteepNy) continue;
                Vec3 corners[3];
                float heights[3];
                bool valid = true;
                for (int c = 0; c < 3; ++c) {
                    const int32_t v = face.vrefs[c];
                    if (v < 0 || v >= o.vertexCount) {
                        valid = false;
                        break;
                    }
                    const Vec3 local = spin ? MTH_RotateEulerXYZ(o.vertices[v], o.angle) : o.vertices[v];
                    corners[c] = {local.x + origin.x, local.y + origin.y, local.z + origin.z};
                    heights[c] = corners[c].y;
                }
                if (!valid || SightBandClear(heights, 3, step, overhead)) continue;
                for (int c = 0; c < 3; ++c)
                    if (SightProperlyCross(from, to, corners[c], corners[(c + 1) % 3])) return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int WP_LineOfSight(const Vec3* from, const Vec3* to, int32_t surface, int ignoreSurfaces) {
    if (!from || !to || !g_Landscape) return 0;
    ++g_LandscapeQueryStamp;
    if (surface < 1 || surface > g_Landscape->surfaceCount) return 0;
    const float ground = float(LND_GetGroundHeight(from, surface));
    const float step = ground + g_PhyStepHeight;
    const float overhead = ground + kSightOverhead;
    // The ground query took a stamp of its own: the walk runs under a fresh one.
    ++g_LandscapeQueryStamp;
    g_SightRecordCount = 0;
    if (!SightWalk(surface, *from, *to, step, overhead) && !ignoreSurfaces) return 0;
    return SightObjectBlocks(*from, *to, step, overhead) ? 0 : 1;
}
