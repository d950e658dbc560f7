// The population of a level: the AI set-up that loads the level's waypoint file and turns its
// markers into team members, humans, zombies, world objects and respawn entries; the records it
// makes; the AI's end with the survivor table the results screen reads back.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/lvl_placement.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/mdl_world.h"
#include "world/lvl_placement.h"
#include "world/wo_create.h"

// The graveyard's record: its campaign team, then its humans: 14 (a fixed member, who joins the
// squad when found alive at the level's end) and three more. Until the level content fills the
// others: the team's four ids and no humans.
int32_t g_AiLevelCharacterIds[WP_LEVELS][AI_LEVEL_CHARACTER_IDS] = {
    {49, 46, 42, -1, 14, 33, 34, 35, -1, -1},
#define AI_TEAM_ONLY {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}
    AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY,
    AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY,
    AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY, AI_TEAM_ONLY,
#undef AI_TEAM_ONLY
};
uint32_t g_AiMemberCounter = 0;

namespace {

constexpr uint32_t kAiRecordTag = 4;
constexpr int kAiFirstHumanId = 4;
constexpr int kAiSurvivorsMax = 64;
constexpr float kAiTwoPi = 6.28318530717958647692f;

int32_t g_AiListBuilt = 0;
int g_AiLevel = 0;
int g_AiHumanCursor = kAiFirstHumanId;
char g_AiWpName[64] = {};

int g_AiSurvivorCursor = 0;

// The human cursor's id; past the tenth entry the list has ended.
int32_t AiHumanId(int level) {
    if (level < 0 || level >= WP_LEVELS || g_AiHumanCursor >= AI_LEVEL_CHARACTER_IDS) return -1;
    return g_AiLevelCharacterIds[level][g_AiHumanCursor];
}

// A record for a character at a marker, at the head of the AI list, its character stood on the
// ground there facing a random way.
AICharacter* AiMakeRecord(Bod* bod, uint32_t kind, uint32_t index, const Wp2Marker& marker) {
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control) return nullptr;
    auto* ai = static_cast<AICharacter*>(MEM_Alloc(sizeof(AICharacter), kAiRecordTag));
    if (!ai) return nullptr;
    std::memset(static_cast<void*>(ai), 0, sizeof(AICharacter));
    ai->next = g_AiList;
    g_AiList = ai;
    ai->kind = kind;
    ai->bodIndex = uint8_t(index);
    ai->bod = bod;
    control->ai = ai;
    Vec3 at{marker.x, 0.0f, marker.z};
    BOD_SetPosition(control, at);
    if (control->instance) {
        ANM_SetByName(control->instance, "stand", 1);
        ANM_Update(control->instance);
    }
    const int32_t surface = LND_LocateSurface(0, &at);
    control->surface = uint32_t(surface);
    at.y = float(LND_GetGroundHeight(&at, surface)) - (control->instance ? ANM_GetGroundOffset(control->instance) : 0.0f);
    BOD_SetPosition(control, at);
    AI_InitCharacter(ai, kind, marker.flags);
    AI_RandomHeading(ai);
    return ai;
}

// Single player: a human marker is a spawn point and takes the next human of the level's list.
void AiPlaceHuman(const Wp2Marker& m, int level) {
    WP_AddSpawnPoint(m.x, m.z);
    const int32_t id = AiHumanId(level);
    if (id == -1) return;
    const int index = ACT_SpawnHuman(m.x, 0.0f, m.z, 0.0f, id);
    if (index < 0) return;
    if (AiMakeRecord(g_NpcBods[index], AI_KIND_HUMAN, uint32_t(index), m)) ++g_AiHumanCursor;
}

void AiPlaceZombie(const Wp2Marker& m) {
    WP_AddSpawnPoint(m.x, m.z);
    if (!AI_ZombiesAllowed()) return;
    const int index = ACT_SpawnZombie(m.x, 0.0f, m.z, 0.0f, -1);
    if (index >= 0) AiMakeRecord(g_NpcBods[index], AI_KIND_ZOMBIE, uint32_t(index), m);
}

}  // namespace

AiSurvivor g_AiSurvivors[kAiSurvivorsMax] = {};
int g_AiSurvivorCount = 0;

int AI_MakeTeamMember(const Wp2Marker& marker) {
    if (g_AiMemberCounter >= uint32_t(BOD_PLAYER_SLOTS)) return 0;
    Bod* bod = g_PlayerBods[g_AiMemberCounter];
    CharacterControl* control = bod ? BOD_CharacterOf(bod) : nullptr;
    if (!control) return 0;
    if (control->playerId == -1) return 1;
    AICharacter* ai = AiMakeRecord(bod, AI_KIND_MEMBER, g_AiMemberCounter, marker);
    if (!ai) return 0;
    // Health 0..64 from the start percentage; 100 % is full, never above.
    const int32_t percent = control->startHealth < 0 ? 100 : control->startHealth;
    const float health = std::trunc(float(percent) * 0.64f) + 1.0f;
    ai->health = health > 64.0f ? 64.0f : health;
    ++g_AiMemberCounter;
    return 1;
}

void AI_RandomHeading(AICharacter* ai) {
    const float r = AI_Random(0.0f, 359.0f);
    ai->heading = r;
    CharacterControl* control = ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
    if (!control) return;
    float radians = (360.0f - r) / 360.0f * kAiTwoPi;
    if (radians >= kAiTwoPi) radians -= kAiTwoPi;
    if (radians < 0.0f) radians += kAiTwoPi;
    control->heading = radians;
    MDL_SetHeading(control, radians);
}

int AI_ZombiesAllowed() {
    if (!APP_IsMultiplayerGame()) return 1;
    const int t = g_Match.settings.gameType;
    return t == 0 || t == 2 || t == 4 || t == 5 || t == 6 ? 1 : 0;
}

int AI_FreeList() {
    if (!g_AiListBuilt) return 2;
    AICharacter* ai = g_AiList;
    g_AiList = nullptr;
    while (ai) {
        AICharacter* next = ai->next;
        CharacterControl* control = ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
        if (control && control->ai == ai) control->ai = nullptr;
        WP_FreeNodes(&ai->path);
        MEM_Free(ai);
        ai = next;
    }
    g_AiListBuilt = 0;
    return 0;
}

void AI_ForgetBod(const Bod* bod) {
    if (!bod) return;
    AICharacter* gone = nullptr;
    for (AICharacter** link = &g_AiList; *link;) {
        if ((*link)->bod == bod && !gone) {
            gone = *link;
            *link = gone->next;
            continue;
        }
        link = &(*link)->next;
    }
    for (AICharacter* ai = g_AiList; ai; ai = ai->next) {
        if (gone && ai->target == gone) ai->target = nullptr;
        if (gone && ai->zombieSeen == gone) ai->zombieSeen = nullptr;
        if (ai->orderTarget == bod) AI_ClearOrder(ai);
    }
    // A record the bod owns goes with the bod; one the list owns goes now.
    if (gone && gone != bod->ownedBlock) {
        WP_FreeNodes(&gone->path);
        MEM_Free(gone);
    }
}

int AI_BuildPopulation(const char* /*name: the loaded file*/, int level) {
    AI_FreeList();
    g_AiList = nullptr;
    g_AiMemberCounter = 0;
    g_AiHumanCursor = kAiFirstHumanId;
    WO_ResetNetIds();
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    const uint32_t count = g_WpLoaded ? g_WpMarkerCount : 0;
    // Human markers first: in a network game they are the team's first starts.
    for (uint32_t i = 0; i < count; ++i) {
        const Wp2Marker& m = g_WpMarkers[i];
        if (m.type != 2) continue;
        if (multiplayer)
            AI_MakeTeamMember(m);
        else
            AiPlaceHuman(m, level);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Wp2Marker& m = g_WpMarkers[i];
        switch (m.type) {
        case 1: AI_MakeTeamMember(m); break;
        case 3: AiPlaceZombie(m); break;
        case 4: {
            // Placed as the level spawns its objects: model, message number, on the ground, and
            // not at all where a network game never spawns the type.
            const LevelSpawnRecord spawn{0, 0, {m.x, m.y, m.z}, int32_t(m.woType), 0.0f};
            LVL_SpawnObject(&spawn);
            break;
        }
        case 5: WP_AddRespawnMarker(m); break;
        default: break;
        }
    }
    g_AiListBuilt = 1;
    return 0;
}

void AI_InitLevel(int level) {
    TRC_Trace("AI_InitLevel", "%d", level);
    WP_ClearRespawnList();
    g_AiLevel = level;
    const char* name = WP_FileNameForLevel(level);
    std::snprintf(g_AiWpName, sizeof g_AiWpName, "%s", name ? name : "");
    WP_ClearSpawnPoints();
    if (name) WP_LoadFile(g_AiWpName);
    AI_BuildPopulation(g_AiWpName, level);
    WP_ArmRespawnList(g_WpRespawns);
    // The per-level AI state: the tick's frame count (g_AiFrame, whose parity picks the frames
    // of the tick's alternate work) and the order code's last order (g_AiOrderGiven and its
    // clicked point g_AiOrderClick), so that no order given in an earlier level is still pending.
    g_AiFrame = 0;
    g_AiOrderGiven = 0;
    g_AiOrderClick = {0.0f, 0.0f, 0.0f};
    AI_LevelStartHook(level);
}

void AI_Shutdown() {
    TRC_Trace("AI_Shutdown");
    g_AiSurvivorCount = 0;
    for (const AICharacter* ai = g_AiList; ai && g_AiSurvivorCount < kAiSurvivorsMax; ai = ai->next) {
        if (ai->kind != AI_KIND_HUMAN || ai->health < 1.0f) continue;
        const CharacterControl* control = ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
        // A human's player id is its character id (the spawn stores it there).
        g_AiSurvivors[g_AiSurvivorCount++] = {control ? control->playerId : -1, int32_t(ai->health)};
    }
    g_AiSurvivorCursor = 0;
    AI_FreeList();
    WP_FreeFile();
}

int AI_NextSurvivor(int32_t* id, int32_t* percent) {
    if (g_AiSurvivorCursor >= g_AiSurvivorCount) return 0;
    const AiSurvivor& s = g_AiSurvivors[g_AiSurvivorCursor++];
    if (id) *id = s.id;
    if (percent) *percent = s.health * 100 / 64;
    return 1;
}

int AI_FirstSurvivor(int32_t* id, int32_t* percent) {
    g_AiSurvivorCursor = 0;
    return AI_NextSurvivor(id, percent);
}
