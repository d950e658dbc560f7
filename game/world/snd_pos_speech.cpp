// Character speech: a character's voice picks one of ten voice sets; its phrases are loaded on
// demand into the two slots of a voice row (8 rows). A dying cry is never cut off, and the same
// phrase restarts its slot. When every row is taken, the oldest row whose slots are silent is
// given to the new voice, so any number of characters can speak over a level.
#include <cstdio>

#include "common/calltrace.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "shell/snd_device.h"
#include "world/act_support.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/snd_pos.h"
#include "world/world_label.h"

SpeechRow g_SpeechRows[SND_VOICE_ROWS] = {};
uint32_t g_SndSpeechReady = 0;

namespace {

constexpr int kVoiceCount = 55;
constexpr int8_t kVoiceSets[kVoiceCount] = {2, 10, 4, 6, 3, 4, 3, 2, 9, 8, 7, 2, 4, 4, 5, 3, 6, 7, 5,
                                            1, 5,  3, 1, 1, 1, 1, 9, 2, 1, 8, 1, 7, 1, 10, 7, 4, 1,
                                            2, 6,  1, 1, 9, 4, 1, 2, 3, 3, 1, 7, 6, 8, 2, 1, 3, 0};
constexpr const char* kVoicePrefixes[11] = {
    nullptr,
    "speech\\Male Voice #1\\",   "speech\\Male Voice #2\\",   "speech\\Male Voice #3\\",
    "speech\\Male Voice #4\\",   "speech\\Male Voice #5\\",   "speech\\Male Voice #6\\",
    "speech\\Female Voice #1\\", "speech\\Female Voice #2\\", "speech\\Female Voice #3\\",
    "speech\\Female Voice #4\\",
};
constexpr const char* kPhraseFiles[12] = {
    nullptr,       "Attack1.aud", "Attack2.aud", "Dying1.aud", "Dying2.aud", "NoAmmo1.aud",
    "NoAmmo2.aud", "NoAmmo3.aud", "Recoil1.aud", "Recoil2.aud", "Rush1.aud", "Scream1.aud",
};
constexpr int kLastPhrase = 11;
constexpr int kScreamPhrase = 11;
constexpr SoundId kSkinnedScream = 0x10017;
constexpr int kSpeechSkinGameType = 6;
constexpr float kSpeechRadius = 1500.0f;
constexpr int kSpeechVolume = 60;

uint32_t g_SpeechUseCount = 0;

bool SpeechIsPlaying(const SpeechSlot& s) {
    DWORD status = 0;
    return s.entry.buffer && SUCCEEDED(s.entry.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void SpeechEmpty(SpeechSlot* s) {
    if (s->entry.buffer) {
        s->entry.buffer->Stop();
        if (s->phrase) {
            s->entry.buffer->Release();
            g_SndLoadedBytes -= s->entry.bytes;
        }
    }
    s->entry = {};
    s->voiceSet = 0;
    s->phrase = 0;
    s->path[0] = 0;
}

void SpeechClearAll() {
    for (SpeechRow& row : g_SpeechRows) {
        row.voice = -1;
        row.lastUse = 0;
        for (SpeechSlot& s : row.slots) {
            s.entry = {};
            s.voiceSet = 0;
            s.phrase = 0;
            s.path[0] = 0;
        }
    }
}

// The row of this voice, else a free row, else the oldest row whose slots are both silent.
SpeechRow* SpeechRowFor(int voice) {
    for (SpeechRow& row : g_SpeechRows)
        if (row.voice == voice)
            return &row;
    for (SpeechRow& row : g_SpeechRows)
        if (row.voice == -1) {
            row.voice = voice;
            return &row;
        }
    SpeechRow* oldest = nullptr;
    for (SpeechRow& row : g_SpeechRows)
        if (!SpeechIsPlaying(row.slots[0]) && !SpeechIsPlaying(row.slots[1]) &&
            (!oldest || row.lastUse < oldest->lastUse))
            oldest = &row;
    if (!oldest)
        return nullptr;
    for (SpeechSlot& s : oldest->slots)
        SpeechEmpty(&s);
    oldest->voice = voice;
    return oldest;
}

// A player character in a skin game wearing its second skin: only the scream, as a common sound.
bool SpeechWearsAltSkin(const Bod* bod, const CharacterControl* c) {
    return APP_IsMultiplayerGame() && APP_GetMultiplayerGameType() == kSpeechSkinGameType &&
           (bod->classMask & BOD_CLASS_PLAYER) && ACT_WearsAltSkin(c);
}

}  // namespace

void SND_InitSpeechSlots() {
    SpeechClearAll();
    g_SndSpeechReady = 1;
}

void SND_ReleaseSpeechSlots() {
    for (SpeechRow& row : g_SpeechRows)
        for (SpeechSlot& s : row.slots)
            SpeechEmpty(&s);
    SpeechClearAll();
    g_SndSpeechReady = 0;
}

int SND_PlayCharacterSpeech(Bod* bod, int phrase) {
    TRC_Trace("SND_PlayCharacterSpeech", "%s,%d", BOD_TraceLabel(bod), phrase);
    if (!g_SndSpeechReady || phrase < 1 || phrase > kLastPhrase || !bod)
        return 0;
    const CharacterControl* c = BOD_CharacterOf(bod);
    if (!c)
        return 0;
    if (SpeechWearsAltSkin(bod, c)) {
        if (phrase == kScreamPhrase)
            SND_Play(kSkinnedScream);
        return 0;
    }
    const int voice = c->playerId;
    if (voice < 0 || voice >= kVoiceCount)
        return 0;
    const int set = kVoiceSets[voice];
    if (set < 1 || set > 10)
        return 0;
    SpeechRow* row = SpeechRowFor(voice);
    if (!row)
        return 0;
    row->lastUse = ++g_SpeechUseCount;
    const float position[3] = {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    int pan = 0, attenuation = 0;
    if (!SND_SphereVolume(position, &pan, &attenuation, kSpeechVolume, kSpeechRadius))
        return 0;
    for (const SpeechSlot& s : row->slots)
        if (s.voiceSet == set && (s.phrase == 3 || s.phrase == 4) && SpeechIsPlaying(s))
            return 0;
    SpeechSlot* slot = nullptr;
    for (SpeechSlot& s : row->slots)
        if (s.voiceSet == set && s.phrase == phrase)
            slot = &s;
    if (slot) {
        if (slot->entry.buffer)
            slot->entry.buffer->Stop();
    } else {
        slot = row->slots[1].phrase == 0 ? &row->slots[1] : &row->slots[0];
        SpeechEmpty(slot);
        std::snprintf(slot->path, sizeof slot->path, "%s%s", kVoicePrefixes[set], kPhraseFiles[phrase]);
        slot->entry.fileName = slot->path;
        SND_LoadSpeechAud(&slot->entry);
        slot->voiceSet = set;
        slot->phrase = phrase;
    }
    if (!slot->entry.buffer)
        return 0;
    slot->entry.buffer->SetVolume(attenuation);
    slot->entry.buffer->Play(0, 0, 0);
    return 1;
}
