// The positional sounds' emitter list: looping sounds on objects, points and zones, the round-robin
// update that re-levels at most 3 of them a frame, and stopping them. The list owns its emitters;
// a pointer that is no longer on the list is ignored when stopped, and an object's emitters stop
// when its record goes away, so a held pointer never reaches freed memory.
#include <cstddef>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "shell/snd_device.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/world_label.h"

SoundEmitter* g_SndEmitterHead = nullptr;
SoundEmitter* g_SndEmitterCursor = nullptr;

namespace {

constexpr int kEmittersPerFrame = 3;

// Characters and world objects share the head of their control records, transform included.
static_assert(offsetof(CharacterControl, transform) == offsetof(WorldObjectControl, transform));
constexpr size_t kTransformOffset = offsetof(CharacterControl, transform);

void EmitterSourceOf(const void* record, float out[3]) {
    Matrix34 transform;
    std::memcpy(&transform, static_cast<const char*>(record) + kTransformOffset, sizeof transform);
    out[0] = transform.m[9];
    out[1] = transform.m[10];
    out[2] = transform.m[11];
}

bool EmitterIsLive(const SoundEmitter* emitter) {
    for (const SoundEmitter* e = g_SndEmitterHead; e; e = e->next)
        if (e == emitter)
            return true;
    return false;
}

// Whether the emitter is heard at the listener now, and at what attenuation.
int EmitterLevel(const SoundEmitter* e, int* attenuation) {
    int pan = 0;
    if (e->zone)
        return SND_ZoneVolume(e->zone, &pan, attenuation, e->volume);
    float source[3] = {e->point[0], e->point[1], e->point[2]};
    if (e->object)
        EmitterSourceOf(e->object, source);
    return SND_SphereVolume(source, &pan, attenuation, e->volume, e->radius);
}

void EmitterStart(SoundEmitter* e, int attenuation) {
    SoundSlot* slot = SND_GetPlayableBuffer(e->entry);
    if (!slot->buffer)
        return;
    e->slot = slot;
    slot->buffer->SetVolume(attenuation);
    slot->buffer->Play(0, 0, DSBPLAY_LOOPING);
    e->playing = 1;
}

// Starts a silent emitter that has come into hearing, re-levels a playing one, and stops one
// that has fallen silent (its slot is recycled by a later play).
void EmitterRelevel(SoundEmitter* e) {
    int attenuation = 0;
    const int audible = EmitterLevel(e, &attenuation);
    if (!e->playing) {
        if (audible)
            EmitterStart(e, attenuation);
        return;
    }
    if (audible) {
        if (e->slot && e->slot->buffer)
            e->slot->buffer->SetVolume(attenuation);
        return;
    }
    SND_StopBuffer(e->slot);
    e->slot = nullptr;
    e->playing = 0;
}

void EmitterUnlinkAndFree(SoundEmitter* e) {
    if (e->playing)
        SND_StopBuffer(e->slot);
    if (g_SndEmitterCursor == e)
        g_SndEmitterCursor = e->next ? e->next : (g_SndEmitterHead != e ? g_SndEmitterHead : nullptr);
    if (e->prev)
        e->prev->next = e->next;
    else
        g_SndEmitterHead = e->next;
    if (e->next)
        e->next->prev = e->prev;
    MEM_Free(e);
}

void EmitterFreeAll() {
    while (g_SndEmitterHead)
        EmitterUnlinkAndFree(g_SndEmitterHead);
    g_SndEmitterCursor = nullptr;
}

// The first step shared by the three plays: whether anything may start at all.
SoundEntry* EmitterEntryFor(SoundId id) {
    if (APP_IsPlayHalted() || !g_SndEmittersReady)
        return nullptr;
    SoundEntry* entry = SND_FindEntry(id);
    return entry->buffer ? entry : nullptr;
}

// Makes a looping emitter at the head of the list, tests it at once and starts it when audible.
SoundEmitter* EmitterCreate(SoundEntry* entry, int volume, float radius, void* object, const float* point,
                            const SoundZone* zone) {
    auto* e = static_cast<SoundEmitter*>(MEM_Alloc(sizeof(SoundEmitter), SND_MEM_TAG));
    if (!e)
        return nullptr;
    e->prev = nullptr;
    e->next = g_SndEmitterHead;
    if (g_SndEmitterHead)
        g_SndEmitterHead->prev = e;
    g_SndEmitterHead = e;
    if (!g_SndEmitterCursor)
        g_SndEmitterCursor = e;
    e->entry = entry;
    e->slot = nullptr;
    e->volume = volume;
    e->radius = radius;
    e->object = object;
    e->zone = zone;
    if (point)
        for (int k = 0; k < 3; ++k)
            e->point[k] = point[k];
    e->playing = 0;
    EmitterRelevel(e);
    return e;
}

}  // namespace

void SND_InitEmitters() {
    g_SndEmitterHead = nullptr;
    g_SndEmitterCursor = nullptr;
    g_SndEmittersReady = 1;
}

int SND_EmitterCount() {
    int n = 0;
    for (const SoundEmitter* e = g_SndEmitterHead; e; e = e->next)
        ++n;
    return n;
}

SoundEmitter* SND_PlayOnObject(void* record, SoundId id, int volume, uint32_t looping, float radius) {
    TRC_Trace("SND_PlayOnObject", "%s,0x%x,%d,%u,%.0f", BOD_TraceLabelOfRecord(record), id, volume, looping, radius);
    SoundEntry* entry = EmitterEntryFor(id);
    if (!entry || !record)
        return nullptr;
    if (!looping) {
        // A one-shot sound plays at the record's current position; the record itself is its owner's
        // and is left as it is.
        float source[3];
        EmitterSourceOf(record, source);
        SND_PlayAt(id, source, volume, radius);
        return nullptr;
    }
    return EmitterCreate(entry, volume, radius, record, nullptr, nullptr);
}

SoundEmitter* SND_PlayAtPoint(const float* position, SoundId id, int volume, uint32_t looping, float radius) {
    if (id == SND_NO_SOUND || !position)
        return nullptr;
    SoundEntry* entry = EmitterEntryFor(id);
    if (!entry)
        return nullptr;
    if (!looping) {
        SND_PlayAt(id, position, volume, radius);
        return nullptr;
    }
    return EmitterCreate(entry, volume, radius, nullptr, position, nullptr);
}

SoundEmitter* SND_PlayInZone(const SoundZone* zone, SoundId id, int volume, uint32_t looping) {
    SoundEntry* entry = EmitterEntryFor(id);
    if (!entry || !zone)
        return nullptr;
    if (looping != 1) {
        int pan = 0, attenuation = 0;
        if (SND_ZoneVolume(zone, &pan, &attenuation, volume)) {
            SoundSlot* slot = SND_GetPlayableBuffer(entry);
            if (slot->buffer) {
                slot->buffer->SetVolume(attenuation);
                slot->buffer->Play(0, 0, 0);
            }
        }
        return nullptr;
    }
    return EmitterCreate(entry, volume, 0.0f, nullptr, nullptr, zone);
}

void SND_UpdateEmitters(const float* listener) {
    if (!g_SndEmittersReady)
        return;
    for (int k = 0; k < 3; ++k)
        g_SndListener[k] = listener[k];
    SoundEmitter* start = g_SndEmitterCursor ? g_SndEmitterCursor : g_SndEmitterHead;
    SoundEmitter* e = start;
    for (int visited = 0; e && visited < kEmittersPerFrame; ++visited) {
        SoundEmitter* next = e->next ? e->next : g_SndEmitterHead;
        EmitterRelevel(e);
        e = next;
        if (e == start)
            break;
    }
    g_SndEmitterCursor = e;
}

void SND_StopEmitter(SoundEmitter* emitter) {
    if (!g_SndEmittersReady || !emitter || !EmitterIsLive(emitter))
        return;
    EmitterUnlinkAndFree(emitter);
}

void SND_StopEmittersOf(const void* record) {
    if (!g_SndEmittersReady || !record)
        return;
    for (SoundEmitter* e = g_SndEmitterHead; e;) {
        SoundEmitter* next = e->next;
        if (e->object == record)
            EmitterUnlinkAndFree(e);
        e = next;
    }
}

void SND_StopEmitter(Bod* bod) {
    TRC_Trace("SND_StopEmitter", "%s", BOD_TraceLabel(bod));
    if (bod)
        SND_StopEmittersOf(bod->control);
}

void SND_StopObjectLoop(Bod* bod) {
    if (!bod)
        return;
    SND_StopEmitter(bod);
    if (WorldObjectControl* object = BOD_ObjectOf(bod))
        object->emitter = nullptr;
}

void SND_StopAllEmitters() {
    TRC_Trace("SND_StopAllEmitters");
    EmitterFreeAll();
    SND_ReleasePlaybackSlots();
}

void SND_ClearEmitters() {
    EmitterFreeAll();
    SND_ReleasePlaybackSlots();
    g_SndEmitterHead = nullptr;
    g_SndEmitterCursor = nullptr;
    g_SndEmittersReady = 0;
}
