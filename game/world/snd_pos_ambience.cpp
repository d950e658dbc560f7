// A level's ambient sounds: random one-off plays at drawn intervals and looping sounds started
// once, at a point, in a zone or without a position, timed by the game clock.
#include "common/game_clock.h"
#include "common/match.h"
#include "plat.h"
#include "shell/snd_device.h"
#include "world/snd_pos.h"

namespace {

// Draws the next play time between minDelay and maxDelay ms after now. For example, with delays
// 2000..6000 and rand() 16383, spread ≈ 2000, so the sound plays about 4000 ms from now.
int32_t AmbientNextTime(const AmbientSound& a) {
    const int32_t now = g_GameClock.nowMs;
    const double spread = double(a.maxDelay - a.minDelay) * double(plat::rand()) / 32767.0;
    return static_cast<int32_t>(double(now) + double(a.minDelay) + spread);
}

}  // namespace

void SND_ArmAmbientSounds(AmbientSound* list) {
    // A null list or one that starts with SND_NO_SOUND arms nothing. Re-arming also lets looping
    // sounds start again.
    for (AmbientSound* a = list; a && a->sound != SND_NO_SOUND; ++a) {
        a->started = 0;
        a->handle = nullptr;
        a->nextTime = AmbientNextTime(*a);
    }
}

void SND_UpdateAmbientSounds(AmbientSound* list) {
    const int32_t now = g_GameClock.nowMs;
    for (AmbientSound* a = list; a && a->sound != SND_NO_SOUND; ++a) {
        if (!a->looping) {
            if (!(now > a->nextTime))
                continue;
            // The next time is drawn before playing, so a play that is refused still waits a fresh
            // interval.
            a->nextTime = AmbientNextTime(*a);
            if (a->zone)
                a->handle = SND_PlayInZone(a->zone, a->sound, a->volume, 0);
            else if (a->unpositioned)
                SND_PlayAtVolume(a->sound, a->volume);
            else
                a->handle = SND_PlayAtPoint(a->position, a->sound, a->volume, 0, a->radius);
            // One-off plays return null, so the handle is cleared here.
            continue;
        }
        if (a->started || !(now > a->nextTime))
            continue;
        if (a->zone) {
            a->handle = SND_PlayInZone(a->zone, a->sound, a->volume, 1);
        } else if (!a->unpositioned) {
            a->handle = SND_PlayAtPoint(a->position, a->sound, a->volume, a->looping, a->radius);
        } else if (!APP_IsPlayHalted()) {
            SoundSlot* slot = SND_GetPlayableBuffer(SND_FindEntry(a->sound));
            if (slot->buffer) {
                slot->buffer->SetVolume(SND_PercentToAttenuation(a->volume));
                slot->buffer->Play(0, 0, DSBPLAY_LOOPING);
            }
        }
        // Set even when nothing played, so the loop is not retried until it is armed again.
        a->started = 1;
    }
}
