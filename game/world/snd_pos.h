// Positional sounds: looping emitters that follow an object, a point or a sound zone and that a
// per-frame update starts, re-levels and stops as the listener moves; sound zones; the level's
// random and looping ambient sounds; and the spoken phrases of characters in 8 voice rows. All of
// it plays through the sound layer's entries, slots and distance rule (shell/snd.h). Main thread.
#pragma once
#include <cstdint>

#include "shell/snd.h"

struct Bod;

// A looping sound tracked from frame to frame (tracked heap, tag 8), on one list, newest first.
struct SoundEmitter {
    SoundEmitter* prev;
    SoundEmitter* next;
    SoundEntry* entry;
    SoundSlot* slot;      // the slot playing it while audible
    void* object;         // the control record it follows (its transform's translation), or null
    float point[3];       // a fixed source when neither object nor zone is given
    int32_t volume;       // percent
    float radius;         // where it falls silent (object and point sources)
    uint32_t playing;     // 1 while its slot plays
    const struct SoundZone* zone;
};

// One shape record of a sound zone; a table ends with a record whose shape is 0.
struct SoundZone {
    uint32_t shape;       // 1 constant, 2/3 additive/subtractive circle, 4/5 additive/subtractive rectangle
    float centreX, centreZ;
    float innerX;         // circle: inner radius; rectangle: inner half-width in x
    float innerZ;         // rectangle: inner half-depth in z
    float outerX;         // circle: outer radius; rectangle: outer half-width in x
    float outerZ;         // rectangle: outer half-depth in z
    uint32_t unused;
};
constexpr uint32_t SND_ZONE_END = 0, SND_ZONE_CONSTANT = 1, SND_ZONE_ADD_CIRCLE = 2, SND_ZONE_SUB_CIRCLE = 3,
                   SND_ZONE_ADD_RECT = 4, SND_ZONE_SUB_RECT = 5;

// One record of a level's ambient list; a list ends with a record whose sound is SND_NO_SOUND.
struct AmbientSound {
    SoundId sound;
    float position[3];
    int32_t volume;
    float radius;
    int32_t minDelay, maxDelay;  // ms
    uint32_t looping;            // 0: repeats at random intervals; else starts once and loops
    uint32_t started;
    uint32_t unpositioned;       // plays at a fixed volume with no position
    uint32_t unused;
    int32_t nextTime;            // game clock ms of the next play
    SoundEmitter* handle;        // the emitter of the last positional play, or null
    const SoundZone* zone;
};

// Device start-up: an empty emitter list, made ready; every voice row free, made ready.
void SND_InitEmitters();
void SND_InitSpeechSlots();
// Device shutdown, in this order, before the playback slots and groups go.
void SND_ReleaseSpeechSlots();
void SND_ClearEmitters();

// Plays on a character or world object control record, at a point, or in a zone. Once (looping
// 0; for a zone anything but 1): played now, null returned. Looping: an emitter is made, started
// at once when audible, and returned audible or not; the caller ends it with SND_StopEmitter.
// Null when play is halted, the list is not ready or the sound is not loaded.
SoundEmitter* SND_PlayOnObject(void* record, SoundId id, int volume, uint32_t looping, float radius);
SoundEmitter* SND_PlayAtPoint(const float* position, SoundId id, int volume, uint32_t looping, float radius);
SoundEmitter* SND_PlayInZone(const SoundZone* zone, SoundId id, int volume, uint32_t looping);

// Stops and frees one emitter; null, or a pointer that is not a live emitter, is ignored.
void SND_StopEmitter(SoundEmitter* emitter);
// Stops and frees every emitter following this bod's control record (a world object's looping
// sound); recorded with the bod's name.
void SND_StopEmitter(Bod* bod);
// The same, and a world object forgets its emitter: a firearm or machine whose `emitter` still
// named the freed one would never start its loop again. Null is ignored.
void SND_StopObjectLoop(Bod* bod);
// The same for a control record that is going away (its bod is being destroyed).
void SND_StopEmittersOf(const void* record);
// Stops and frees every emitter and releases the 32 playback slots (level unload); recorded.
void SND_StopAllEmitters();

// Once a frame with the listener's position: re-levels at most 3 emitters, round robin.
void SND_UpdateEmitters(const float* listener);
// The zone's level at the listener: 1 with *attenuation set, 0 silent; *pan is always 0.
int SND_ZoneVolume(const SoundZone* zone, int* pan, int* attenuation, int volume);

// The level's ambient list: armed at the level's start, updated every level frame.
void SND_ArmAmbientSounds(AmbientSound* list);
void SND_UpdateAmbientSounds(AmbientSound* list);

// A character speaks phrase 1..11 (its voice is its control record's playerId): 1 played, 0 not.
int SND_PlayCharacterSpeech(Bod* bod, int phrase);

// What the tests look at: the emitter list, its cursor and ready flag, and the voice rows.
constexpr int SND_VOICE_ROWS = 8;
struct SpeechSlot {
    SoundEntry entry;   // loaded on demand
    int32_t voiceSet;
    int32_t phrase;     // 0 empty
    char path[64];      // the entry's file name
};
struct SpeechRow {
    int32_t voice;      // -1 free
    uint32_t lastUse;   // order of the row's last use: the oldest silent row is given to a new voice
    SpeechSlot slots[2];
};
extern SoundEmitter* g_SndEmitterHead;
extern SoundEmitter* g_SndEmitterCursor;
extern SpeechRow g_SpeechRows[SND_VOICE_ROWS];
extern uint32_t g_SndSpeechReady;
int SND_EmitterCount();
