// Stand-in for the particles: no particles; the per-frame pass and the reset are recorded.
#include "world/ptc.h"

#include "common/calltrace.h"

// Zero-initialised; nothing here writes it.
Matrix34 g_PtcMatrix = {};

void PTC_ResetPools() {
    TRC_Trace("PTC_ResetPools");
}

// The matrix is ignored; only the call is recorded.
void PTC_UpdateAndDraw(const Matrix34*) {
    TRC_Trace("PTC_UpdateAndDraw");
}

// p and d are both read, so neither may be null; PTC_EmitShortBurst records the same fields in the
// same format.
void PTC_EmitBurst(const Vec3* p, const Vec3* d, int count, int kind) {
    TRC_Trace("PTC_EmitBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d", p->x, p->y, p->z, d->x, d->y, d->z, count, kind);
}

void PTC_EmitShortBurst(const Vec3* p, const Vec3* d, int count, int kind) {
    TRC_Trace("PTC_EmitShortBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d", p->x, p->y, p->z, d->x, d->y, d->z, count,
               kind);
}

// Only the two vectors are recorded; this burst has no count or kind.
void PTC_EmitRemoteBurst(const Vec3* p, const Vec3* d) {
    TRC_Trace("PTC_EmitRemoteBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", p->x, p->y, p->z, d->x, d->y, d->z);
}

// p and n are both read, so neither may be null.
void PTC_BloodBurst(const Vec3* p, const Vec3* n) {
    TRC_Trace("PTC_BloodBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", p->x, p->y, p->z, n->x, n->y, n->z);
}
