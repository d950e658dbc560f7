// The AI's shared decisions: headings in degrees and turning, the target search and the sight
// test, the reaction to a hit, hurt texts, speech and pain sounds, aiming, the walk and run
// animations, and where a bone of a character's body is.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "plat.h"
#include "shell/snd.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/snd_pos.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/world_label.h"

namespace {

constexpr float kAiPi = 3.14159265358979f;
// AI_FindTarget searches at most once per this many milliseconds for each record. After a search
// it backdates its stamp by a random 0 to 200 ms, so the next search comes 300 to 500 ms later.
constexpr int32_t kAiSearchEveryMs = 500;
// Both ends of the sight ray are placed this far above the ground height under each character, not
// at the characters' own y.
constexpr float kAiSightRaise = 80.0f;
// This is 1000 squared: a helper is drafted only if it stands within 1000 units of the victim in
// plan.
constexpr float kAiAllyRangeSq = 1000000.0f;
// This is the least gap between two hurt texts of one member. With hits at 0, 1000 and 1600 ms,
// texts show at 0 and 1600.
constexpr int32_t kAiHurtTextMs = 1500;
// The speech cycles hold 32 entries, their 8 repeated.
constexpr uint8_t kAiLowHealthSpeech[8] = {3, 4, 4, 3, 4, 3, 3, 4};
// Speech entries equal to 0 are silent slots, because AiSpeak returns at once on speech 0.
constexpr uint8_t kAiHurtSpeech[2] = {8, 9};
constexpr uint8_t kAiDeadSpeech = 11;
// Only two of the eight entries speak, so a run of eight zombie hits voices twice.
constexpr uint8_t kAiZombieHitSpeech[8] = {1, 0, 0, 0, 2, 0, 0, 0};
// Three of the nine entries speak, so one attack in three says a line.
constexpr uint8_t kAiAttackSpeech[9] = {5, 0, 0, 6, 0, 0, 7, 0, 0};
constexpr uint8_t kAiZombieSeenSpeech[8] = {10, 0, 0, 10, 10, 0, 10, 0};
// A sound is picked from the zombie hurt count divided by four, so consecutive played pains step
// through this table.
constexpr SoundId kAiPainSounds[8] = {0x10014, 0x10015, 0x10016, 0x10015, 0x10016, 0x10014, 0x10015, 0x10016};
constexpr SoundId kAiPainDead = 0x10017;
constexpr SoundId kAiGrunt = 0x1001a;
constexpr SoundId kAiHitSounds[8] = {0x10024, 0x10025, 0x10026, 0x10027, 0x10026, 0x10025, 0x10024, 0x10026};
// The menu keys of the text file that hold the AI's texts, in AiText order. The text file lists
// these keys only as game messages; which key carries which text is chosen here: mm_at hurt,
// mm_d0 badly hurt, mm_d2 dead, mm_n0 no route, mm_n1 unreachable, mm_cd needs, mm_to takeover.
constexpr TxtMenuKey kAiTextKeys[AI_TEXT_COUNT] = {TXT_mm_at, TXT_mm_d0, TXT_mm_d2, TXT_mm_n0,
                                                   TXT_mm_n1, TXT_mm_cd, TXT_mm_to};

// This count is shared by every zombie, so the every-fourth rule counts hurts of all zombies
// together.
uint32_t g_AiZombieHurtCount = 0;
// This cursor is shared by all records rather than kept per character, as is the hit sound cursor
// below it.
uint32_t g_AiZombieSeenCursor = 0;
uint32_t g_AiHitSoundCursor = 0;

// Returns null for a null record or a record without a body, and every helper here falls back on
// that.
const CharacterControl* AiControl(const AICharacter* ai) {
    return ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
}

// The position is the translation column of the transform; a record with no character reads as the
// origin.
Vec3 AiPosition(const AICharacter* ai) {
    const CharacterControl* c = AiControl(ai);
    return c ? Vec3{c->transform.m[9], c->transform.m[10], c->transform.m[11]} : Vec3{0.0f, 0.0f, 0.0f};
}

void AiPlayAt(const AICharacter* ai, SoundId id, int volume, float radius) {
    const Vec3 p = AiPosition(ai);
    const float at[3] = {p.x, p.y, p.z};
    SND_PlayAt(id, at, volume, radius);
}

// Character speech (the phrase plays at the voice's own level); the multiplayer host also
// announces it (message 30). A record that knows no character has no voice to speak with.
void AiSpeak(AICharacter* ai, int speech, [[maybe_unused]] int volume) {
    // A network client returns before playing anything, so speech is heard locally only in single
    // player and on the host.
    if (speech == 0 || !ai->bod || (APP_IsMultiplayerGame() && !NET_IsHost())) return;
    const CharacterControl* c = AiControl(ai);
    SND_PlayCharacterSpeech(ai->bod, speech);
    if (APP_IsMultiplayerGame() && NET_IsHost() && c) {
        // The message is the id 30, the speaker's player id and the speech index, each cut to one
        // byte.
        const uint8_t message[3] = {30, uint8_t(c->playerId), uint8_t(speech)};
        NET_Broadcast(NET_GetLocalSlot(), message, 3);
    }
}

// The line is "name text". The name falls back on id -1 when there is no character, and snprintf
// cuts lines longer than 255 characters.
void AiShowText(const AICharacter* ai, const char* text) {
    const CharacterControl* c = AiControl(ai);
    char line[256];
    std::snprintf(line, sizeof line, "%s %s", AI_DisplayName(c ? c->playerId : -1).c_str(), text);
    HUD_AddMessage(line);
}

// This is the squared distance in the x-z plane; height differences are ignored.
float AiPlanSq(const AICharacter* a, const AICharacter* b) {
    const Vec3 p = AiPosition(a), q = AiPosition(b);
    return (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
}

// A player still in its first skin, the zombie look (ACT_WearsAltSkin), is a zombie player.
bool AiWearsFirstSkin(const AICharacter* ai) {
    return ACT_WearsAltSkin(AiControl(ai));
}

// A new target always goes through AI_TakeTarget, so attacking a zombie can raise the zombie cry.
// The attacker keeps walk speed, not run speed.
void AiAttack(AICharacter* ai, AICharacter* target) {
    AI_TakeTarget(ai, target);
    ai->state = AI_ATTACK;
    ai->speed = ai->walkSpeed;
}

}  // namespace

// An empty name text gives "Character N", e.g. "Character 3", or "Character -1" when no character
// is known.
std::string AI_DisplayName(int characterId) {
    const char* text = TXT_CharacterName(characterId);
    return *text ? std::string(text) : "Character " + std::to_string(characterId);
}

// NaN or infinity becomes 0. fmod keeps the sign, so -30 becomes 330.
void AI_WrapDegrees(float* degrees) {
    if (!std::isfinite(*degrees)) {
        *degrees = 0.0f;
        return;
    }
    *degrees = std::fmod(*degrees, 360.0f);
    if (*degrees < 0.0f) *degrees += 360.0f;
    // Adding 360 to a tiny negative float can round to exactly 360, which this step folds back to
    // 0.
    if (*degrees >= 360.0f) *degrees -= 360.0f;
}

// This turns radians into degrees that run the other way: 0 rad gives 360, wrapped to 0, and pi/2
// gives 270.
float AI_HeadingDegrees(float radians) {
    float d = 360.0f - radians * (180.0f / kAiPi);
    AI_WrapDegrees(&d);
    return d;
}

// This is the inverse without wrapping: 90 degrees gives 3pi/2 and 0 gives 2pi, so results lie in
// (0, 2pi] for inputs in [0, 360).
float AI_HeadingRadians(float degrees) {
    return (360.0f - degrees) / 360.0f * 2.0f * kAiPi;
}

float AI_Random(float lo, float hi) {
    return lo + (hi - lo) * float(plat::rand()) / 32767.0f;
}

// The heading is the angle from +z, got from acos of dz over the length, in 0 to 180, and mirrored
// to 360 minus that when dx is positive. A target along +z gives 0, along -x gives 90, along +x
// gives 270. A zero-length offset gives 0.
float AI_HeadingTo(float x, float z, float tx, float tz) {
    const float dx = tx - x, dz = tz - z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f) return 0.0f;
    float c = dz / len;
    // The clamp keeps rounding just outside [-1, 1] from turning acos into NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    float a = std::acos(c) * (180.0f / kAiPi);
    AI_WrapDegrees(&a);
    if (dx <= 0.0f) return a;
    float r = 360.0f - a;
    AI_WrapDegrees(&r);
    return r;
}

// Turns the short way round. Within 6 degrees it snaps to the wanted heading and returns 0.
// Otherwise it steps by 40 percent of the gap, but at least 6 degrees, and returns the signed gap
// measured before the step. From 350 to 10 the gap -340 becomes +20, so it steps by 8 to 358.
float AI_TurnTowards(AICharacter* ai, float wanted) {
    float diff = wanted - ai->heading;
    if (diff == 0.0f) return 0.0f;
    if (std::fabs(diff) > 180.0f) diff = diff > 0.0f ? -(360.0f - std::fabs(diff)) : 360.0f - std::fabs(diff);
    if (std::fabs(diff) <= 6.0f) {
        ai->heading = wanted;
        AI_WrapDegrees(&ai->heading);
        return 0.0f;
    }
    float step = diff * 0.4f;
    if (std::fabs(step) < 6.0f) step = step < 0.0f ? -6.0f : 6.0f;
    ai->heading += step;
    AI_WrapDegrees(&ai->heading);
    return diff;
}

float AI_SteerDistanceSq(const AICharacter* ai) {
    const Vec3 p = AiPosition(ai);
    return (p.x - ai->steerX) * (p.x - ai->steerX) + (p.z - ai->steerZ) * (p.z - ai->steerZ);
}

// 2250000 is 1500 squared and the second value is twice it. Levels not listed give 0, and a range
// of 0 admits nothing in AI_FindTarget, since every squared distance is at least 0.
float AI_SightRangeSq(int level) {
    switch (level) {
    case 0: case 1: case 4: case 5: case 6: case 9: case 12: case 13: case 15: return 2250000.0f;
    case 2: case 7: case 10: case 14: case 16: return 4500000.0f;
    default: return 0.0f;
    }
}

// 4840000 is 2200 squared and the second value is twice it. On unlisted levels the 0 range makes
// AI_AimAtTarget give up at any nonzero steer distance.
float AI_GiveUpRangeSq(int level) {
    switch (level) {
    case 0: case 1: case 4: case 5: case 6: case 9: case 12: case 13: case 15: return 4840000.0f;
    case 2: case 7: case 10: case 14: case 16: return 9680000.0f;
    default: return 0.0f;
    }
}

// Returns 1 when the segment between the two raised points hits nothing, and 0 when either record
// has no character.
int AI_CanSee(const AICharacter* a, const AICharacter* b) {
    const CharacterControl* ca = AiControl(a);
    const CharacterControl* cb = AiControl(b);
    if (!ca || !cb) return 0;
    Vec3 from = AiPosition(a), to = AiPosition(b);
    from.y = float(LND_GetGroundHeight(&from, int32_t(ca->surface))) + kAiSightRaise;
    to.y = float(LND_GetGroundHeight(&to, int32_t(cb->surface))) + kAiSightRaise;
    TraceHit hit{};
    return LND_TraceSegment(&hit, int32_t(ca->surface), int32_t(cb->surface), &from, &to) ? 0 : 1;
}

AICharacter* AI_FindTarget(AICharacter* ai, AICharacter* list, float rangeSq, uint32_t kindMask) {
    const int32_t now = g_GameClock.nowMs;
    // Inside the interval it returns null without looking, which is the same answer as "nothing
    // found".
    if (now < ai->lastTargetSearch + kAiSearchEveryMs) return nullptr;
    ai->lastTargetSearch = now - int32_t(AI_Random(0.0f, 200.0f));
    const bool zombie = ai->kind == AI_KIND_ZOMBIE;
    const CharacterControl* self = AiControl(ai);
    // While its own head action is 80, this zombie skips every candidate if any other zombie
    // exists.
    const bool grabbing = self && self->head.action == 80;
    // On a type 6 host, players wearing the first skin are not taken as targets.
    const bool type6Host = APP_IsMultiplayerGame() && NET_IsHost() && g_Match.settings.gameType == 6;
    // The first candidate in list order that passes every filter and is seen wins, not the nearest
    // one.
    for (AICharacter* c = list; c; c = c->next) {
        if (!(c->kind & kindMask) || c->state == AI_DYING || c->state == AI_CLIMB || c == ai || !c->targetable)
            continue;
        // Zombies never pick zombies or shielded records.
        if (zombie && (c->kind == AI_KIND_ZOMBIE || c->shielded)) continue;
        if (type6Host && c->bod && c->bod->classMask == BOD_CLASS_PLAYER && AiWearsFirstSkin(c)) continue;
        if (AiPlanSq(ai, c) >= rangeSq) continue;
        // At most three other zombies may attack one target. If three already have it as target in
        // attack state, a fourth zombie looks for another.
        if (zombie) {
            int attackers = 0;
            bool otherZombie = false;
            for (const AICharacter* z = list; z; z = z->next) {
                if (z == ai || z->kind != AI_KIND_ZOMBIE) continue;
                otherZombie = true;
                if (z->state == AI_ATTACK && z->target == c) ++attackers;
            }
            if (attackers >= 3 || (grabbing && otherZombie)) continue;
        }
        if (AI_CanSee(ai, c)) return c;
    }
    return nullptr;
}

namespace {
// The network host's frag of a killing blow. `selfDealt`: the victim dealt it itself. A report
// whose attacker is the victim's own record otherwise names no killer: every caller that has no
// attacker to name reports the victim's own record (a fall, a trap, a bite through the damage
// routine), and such a kill is the world's, which gives nobody a frag. A shot or a blow (bare
// hand, kick or weapon) is reported with its striker's record before its damage is dealt, and
// that report credits the kill; the death that follows it (ACT_KillByBlow, ACT_KillByChainsaw,
// ACT_KillCharacter) reports the victim's own record only once its health is gone, which is no
// killing blow. A team member's kill is credited to its player; a zombie's or the world's names
// no player as the killer.
void AiRecordKill(AICharacter* attacker, AICharacter* victim, float damage, bool selfDealt) {
    // A frag is recorded only on the hit that takes health from 1 or more to below 1. At health 5,
    // damage 4.5 frags; at health 0.8 a corpse gives no further frag.
    if (!(victim->health >= 1.0f && victim->health - damage < 1.0f)) return;
    const CharacterControl* vc = victim->bod ? BOD_CharacterOf(victim->bod) : nullptr;
    // With selfDealt set, the victim's own record stays the killer. A member that kills itself is
    // therefore recorded as both killer and dead.
    const AICharacter* by = attacker == victim && !selfDealt ? nullptr : attacker;
    const CharacterControl* ac = by ? AiControl(by) : nullptr;
    const int killer = ac ? ac->playerId : -1;
    const int dead = vc ? vc->playerId : -1;
    const uint32_t vk = victim->kind;
    const bool member = by && by->kind == AI_KIND_MEMBER;
    // Pairs not listed, such as a human-kind attacker or victim, record no frag.
    const bool unnamed = !by || by->kind == AI_KIND_ZOMBIE;
    if (member && vk == AI_KIND_MEMBER)
        APP_RecordFrag(killer, dead, 0, 0);
    else if (member && vk == AI_KIND_ZOMBIE)
        APP_RecordFrag(killer, -1, 0, 0);
    else if (unnamed && vk == AI_KIND_MEMBER)
        APP_RecordFrag(-1, dead, 0, 0);
    else if (unnamed && vk == AI_KIND_ZOMBIE)
        APP_RecordFrag(-1, -1, 0, 0);
}
// This forward declaration lets the public wrappers below call it before its definition.
void AiOnDamaged(AICharacter* attacker, AICharacter* victim, float damage, bool selfDealt);
}  // namespace

void AI_OnSelfDamaged(AICharacter* victim, float damage) {
    AiOnDamaged(victim, victim, damage, true);
}

void AI_OnDamaged(AICharacter* attacker, AICharacter* victim, float damage) {
    AiOnDamaged(attacker, victim, damage, false);
}

namespace {
void AiOnDamaged(AICharacter* attacker, AICharacter* victim, float damage, bool selfDealt) {
    TRC_Trace("AI_OnDamaged", "%s,%g", !attacker ? "none" : attacker == victim ? "own" : "other", damage);
    if (!victim) return;
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    CharacterControl* vc = victim->bod ? BOD_CharacterOf(victim->bod) : nullptr;
    // In type 6 the character remembers the body of the last other record that hit it; a hit with
    // no attacker or a self-dealt hit clears it.
    if (multiplayer && g_Match.settings.gameType == 6 && vc) {
        vc->lastHitBod = nullptr;
        if (attacker && attacker != victim) vc->lastHitBod = attacker->bod;
    }
    // In a network game only the host, and only with an attacker, records frags. No retargeting
    // and no switch to dying happens here then.
    if (multiplayer) {
        if (!NET_IsHost() || !attacker) return;
        AiRecordKill(attacker, victim, damage, selfDealt);
        return;
    }
    // In this scripted state of level 4, zombie victims skip every reaction below, including the
    // switch to dying.
    if (victim->kind == AI_KIND_ZOMBIE && g_LevelNumber == 4 && g_MallScripted) return;
    if (victim->health >= 1.0f) {
        // While the victim lives, damage only picks who attacks whom; hits with no attacker or
        // self-dealt hits change nothing.
        if (!attacker || attacker == victim) return;
        const uint32_t ak = attacker->kind, vk = victim->kind;
        const bool victimHuman = vk == AI_KIND_MEMBER || vk == AI_KIND_HUMAN;
        if (victimHuman && ak == AI_KIND_ZOMBIE) {
            // At most one helper joins: the first human or member that is idle, alive, not the
            // record at g_ActiveSlot, within 1000 units and able to see the victim.
            for (AICharacter* ally = g_AiList; ally; ally = ally->next) {
                if (ally == victim || (ally->kind != AI_KIND_MEMBER && ally->kind != AI_KIND_HUMAN)) continue;
                if (ally->bodIndex == g_ActiveSlot || ally->state != AI_IDLE || ally->health < 1.0f) continue;
                if (AiPlanSq(ally, victim) > kAiAllyRangeSq || !AI_CanSee(ally, victim)) continue;
                AiAttack(ally, attacker);
                if (ally->kind == AI_KIND_MEMBER) ally->provoked = 1;
                AI_ChooseMoveAnimation(ally);
                break;
            }
            // The victim answers a zombie at once and its provoked flag is cleared.
            victim->provoked = 0;
            AiAttack(victim, attacker);
        } else if (ak == AI_KIND_MEMBER && victimHuman) {
            // Only the first hit by a member turns a human on it; later hits keep the current
            // target.
            if (!victim->provoked) {
                victim->provoked = 1;
                AiAttack(victim, attacker);
            }
        } else if (vk == AI_KIND_ZOMBIE && (ak == AI_KIND_MEMBER || ak == AI_KIND_HUMAN)) {
            victim->provoked = 0;
            AiAttack(victim, attacker);
        }
        return;
    }
    // The guard makes the dying setup happen once. Later hits on a body already dying do not reset
    // it.
    if (victim->state != AI_DYING && victim->bod) {
        AI_SetIdle(victim);
        BOD_SetAction(victim->bod, 0);
        victim->speed = victim->walkSpeed;
        victim->state = AI_DYING;
        victim->aiDrives = 1;
        victim->bod->hook = nullptr;
    }
}
}  // namespace

const char* AI_Text(AiText which) {
    // An index out of range gives an empty string instead of reading past the key table.
    if (which < 0 || which >= AI_TEXT_COUNT) return "";
    return TXT_Str(TXT_Menu(kAiTextKeys[which]));
}

void AI_OnHurt(AICharacter* ai) {
    TRC_Trace("AI_OnHurt", "%g", ai ? ai->health : -1.0f);
    // Only records of the AI list (which know their character) speak and show texts.
    if (!ai || !ai->bod) return;
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    const bool dead = ai->health < 1.0f;
    const int32_t now = g_GameClock.nowMs;
    // Only in single player, and only for a member that is not the focus body. Death always shows
    // text; hurts show at most once per interval, "hurt" at 12.8 health or more and "badly hurt"
    // below that.
    if (!multiplayer && ai->kind == AI_KIND_MEMBER && ai->bod != g_FocusBod) {
        if (dead) {
            AiShowText(ai, AI_Text(AI_TEXT_DEAD));
        } else if (now - ai->lastHurtText >= kAiHurtTextMs) {
            AiShowText(ai, AI_Text(ai->health >= 12.8f ? AI_TEXT_HURT : AI_TEXT_BADLY_HURT));
            ai->lastHurtText = now;
        }
    }
    // Styles 8 and 9 grunt on every hurt, whatever the kind, at volume 70 over 4500 units.
    if (ai->attackStyle == 8 || ai->attackStyle == 9) AiPlayAt(ai, kAiGrunt, 70, 4500.0f);
    if (ai->kind != AI_KIND_ZOMBIE) {
        if (dead) {
            AiSpeak(ai, kAiDeadSpeech, 60);
        } else if (ai->health < 17.0f && !ai->lowHealthSaid && !multiplayer) {
            AiSpeak(ai, kAiLowHealthSpeech[ai->lowHealthSpeechCursor % 8], 60);
            ai->lowHealthSpeechCursor = uint8_t((ai->lowHealthSpeechCursor + 1) % 32);
            ai->lowHealthSaid = 1;
        } else {
            AiSpeak(ai, kAiHurtSpeech[ai->speechCursor % 2], 60);
            ai->speechCursor = uint8_t((ai->speechCursor + 1) % 32);
        }
        return;
    }
    // Zombies: every fourth hurt of any zombie, and every death.
    if (dead) {
        AiPlayAt(ai, kAiPainDead, 50, 1500.0f);
        return;
    }
    // Post-increment makes the hurts that find the count at 0, 4, 8 play. The index uses the
    // raised count: 1/4 gives 0 and 5/4 gives 1, so they play entries 0, 1, 2 in turn.
    if (g_AiZombieHurtCount++ % 4 != 0) return;
    AiPlayAt(ai, kAiPainSounds[(g_AiZombieHurtCount / 4) % 8], 50, 1500.0f);
}

void AI_SpeakZombieHit(AICharacter* ai, const AICharacter* other) {
    if (APP_IsMultiplayerGame() || !ai || !other || other->kind != AI_KIND_ZOMBIE || ai->kind == AI_KIND_ZOMBIE) return;
    // This uses the record's own cursor over the hit table, so each character cycles it
    // separately.
    AiSpeak(ai, kAiZombieHitSpeech[ai->zombieSeenSpeechCursor % 8], 40);
    ai->zombieSeenSpeechCursor = uint8_t((ai->zombieSeenSpeechCursor + 1) % 8);
}

void AI_SpeakAttack(AICharacter* ai) {
    if (APP_IsMultiplayerGame() || !ai || ai->kind == AI_KIND_ZOMBIE) return;
    AiSpeak(ai, kAiAttackSpeech[ai->attackSpeechCursor % 9], 60);
    ai->attackSpeechCursor = uint8_t((ai->attackSpeechCursor + 1) % 9);
}

void AI_SpeakZombieSeen(AICharacter* ai, const AICharacter* other) {
    if (APP_IsMultiplayerGame() || !ai || !other || other->kind != AI_KIND_ZOMBIE || ai->kind == AI_KIND_ZOMBIE) return;
    AiSpeak(ai, kAiZombieSeenSpeech[g_AiZombieSeenCursor % 8], 40);
    g_AiZombieSeenCursor = (g_AiZombieSeenCursor + 1) % 8;
}

void AI_CryAtZombie(AICharacter* ai, const AICharacter* zombie) {
    if (!ai || !zombie || zombie->kind != AI_KIND_ZOMBIE || ai->kind == AI_KIND_ZOMBIE) return;
    // A record cries once per distinct zombie. Retargeting the same zombie stays silent; switching
    // away and back speaks again.
    if (ai->zombieSeen == zombie) return;
    ai->zombieSeen = zombie;
    AI_SpeakZombieSeen(ai, zombie);
}

void AI_TakeTarget(AICharacter* ai, AICharacter* target) {
    ai->target = target;
    AI_CryAtZombie(ai, target);
}

void AI_HitSound(AICharacter* ai) {
    if (APP_IsMultiplayerGame() || !ai) return;
    // One global cursor steps the hit sounds for all records.
    AiPlayAt(ai, kAiHitSounds[g_AiHitSoundCursor % 8], 60, 1500.0f);
    g_AiHitSoundCursor = (g_AiHitSoundCursor + 1) % 8;
}

// Returns 1 when it turned this frame. It turns toward the steer point, not toward the target's
// position.
int AI_AimAtTarget(Bod* bod) {
    AICharacter* ai = AI_Of(bod);
    if (!ai || AI_LevelFinished() || AI_IsFocusUnderPlayer(bod) || ai->kind == AI_KIND_ZOMBIE) return 0;
    if (ai->state != AI_ATTACK || !ai->target || ai->target->health < 1.0f) return 0;
    // Past the give-up range it stops aiming and returns 0.
    if (AI_SteerDistanceSq(ai) > AI_GiveUpRangeSq(g_LevelNumber)) return 0;
    const Vec3 p = AiPosition(ai);
    AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, ai->steerX, ai->steerZ));
    return 1;
}

int AI_LowZombieAhead(AICharacter* ai) {
    if (!ai) return 0;
    const Vec3 p = AiPosition(ai);
    for (const AICharacter* z = g_AiList; z; z = z->next) {
        if (z == ai || z->kind != AI_KIND_ZOMBIE || z->state == AI_DYING) continue;
        const CharacterControl* c = AiControl(z);
        if (!c) continue;
        // A zombie counts as low if it is a crawler variant or its head action is 52 or 53.
        const bool low = z->variant == AI_VARIANT_CRAWLER || c->head.action == 52 || c->head.action == 53;
        if (!low || AiPlanSq(ai, z) > 110.0f * 110.0f) continue;
        float diff = AI_HeadingTo(p.x, p.z, c->transform.m[9], c->transform.m[11]) - ai->heading;
        AI_WrapDegrees(&diff);
        // The wrapped difference lies in [0, 360), so this accepts 40 degrees either side. At
        // heading 350 with a zombie at heading 20, -330 wraps to 30, so it is ahead.
        if (diff <= 40.0f || diff >= 320.0f) return 1;
    }
    return 0;
}

void AI_ChooseMoveAnimation(AICharacter* ai) {
    if (!ai || !ai->aiDrives || !ai->bod) return;
    CharacterControl* c = BOD_CharacterOf(ai->bod);
    if (!c) return;
    // A speed of 0 is replaced by the walk speed before an animation is picked.
    if (ai->speed == 0.0f) ai->speed = ai->walkSpeed;
    const char* walk = "walk";
    // Without a selected slot the run animation is the weaponless one.
    const char* run = c->selectedSlot ? "run" : "run no weapon";
    switch (ai->variant) {
    case 4: case 6: case 9: walk = "zomwalk3"; run = "zomwalk"; break;
    case 5: case 7: walk = run = "zomwalk4"; break;
    case 8: walk = run = "crawl along"; break;
    default: break;
    }
    const bool client = APP_IsMultiplayerGame() && !NET_IsHost();
    // On a type 6 host, local players walk as zombies: odd player ids use the first pair, even ids
    // the other. Their frame time is set to 25 ms.
    if (APP_IsMultiplayerGame() && NET_IsHost() && g_Match.settings.gameType == 6 &&
        ai->bod->classMask == BOD_CLASS_PLAYER && MSG_IsLocalPlayerId(c->playerId)) {
        if (c->playerId & 1) {
            walk = "zomwalk3";
            run = "zomwalk";
        } else {
            walk = run = "zomwalk4";
        }
        if (c->instance) c->instance->frameMs = 25;
    }
    // Attackers and members that are not turning run. On a client an attacker's animation is left
    // untouched.
    if (ai->state == AI_ATTACK || (ai->kind == AI_KIND_MEMBER && ai->state != AI_TURN)) {
        if (ai->state == AI_ATTACK && client) return;
        if (!ACT_IsPlaying(c, run)) ACT_Play(c, run, 1);
        return;
    }
    // A client leaves non-player bodies alone, and keeps a player's listed animation playing
    // rather than replacing it with the walk.
    if (client) {
        if (ai->bod->classMask != BOD_CLASS_PLAYER) return;
        static constexpr const char* kKeep[] = {"zomwalk", "zomwalk4", "stand chew", "crawl chew", "stand",
                                                "crawl along", "grab", "die", "die2", "fall back die",
                                                "Die on spot", "collapse", "recoil forward", "recoil back"};
        for (const char* keep : kKeep)
            if (ACT_IsPlaying(c, keep)) return;
    }
    // The walk restarts only if it is not already playing, so calling this every frame does not
    // reset it.
    if (!ACT_IsPlaying(c, walk)) ACT_Play(c, walk, 1);
}

int AI_BonePosition(const CharacterControl* c, int32_t bone, Vec3* out) {
    const ModelInstance* instance = c ? c->instance : nullptr;
    // Returns 0 for a missing or unskinned instance, or a bone outside 0 to boneCount-1.
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->model.skinned || bone < 0 ||
        bone >= instance->model.skinned->boneCount)
        return 0;
    const Vec3 at{c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    Matrix34 m = c->transform;
    // Quaternion-keyed models are posed from the character's rotation and position, and the bone's
    // place is the resulting translation.
    if (instance->model.skinned->flags & MDL_SKIN_QUAT_KEYS) {
        const Pose orientation{c->pose.rotation, at};
        Pose placed{orientation.rotation, at};
        MDL_GetBoneTransformQ(instance, instance->frame, bone, &orientation, &m, &placed);
        *out = placed.translation;
        return 1;
    }
    // Other models take the bone matrix built on the character's transform and read its
    // translation column.
    MDL_GetBoneMatrix(instance, instance->frame, bone, &c->transform, &m);
    *out = {m.m[9], m.m[10], m.m[11]};
    return 1;
}
