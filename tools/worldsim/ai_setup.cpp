// worldsim's AI (see ai_setup.h).
#include "ai_setup.h"

#include "common/muf.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/wp.h"
#include "world_harness.h"

namespace {
// Holds the last reported AI state of each record, keyed by the record's address. SimStartAi
// refills it, SimTrackAi adds records made later, and SimAiLines compares against it, so only
// records in this map ever produce a "state" line.
std::map<const AICharacter*, uint32_t> g_SimAiStates;
}  // namespace

void SimStartAi(const Scenario& s, const std::map<std::string, Bod*>& bods, std::ostream& out) {
    // Cleared first so that a second start keeps no records from an earlier scenario.
    g_SimAiStates.clear();
    if (!s.waypoints.empty()) {
        MufStream* stream = MUF_Open(s.waypoints.c_str(), "rb");
        // A missing or unreadable waypoint file only prints a note; the scenario goes on without
        // waypoints.
        if (!stream || !WP_ReadStream(stream, 1))
            out << "(waypoints " << s.waypoints << " not loaded)\n";
        MUF_Close(stream);
    }
    if (s.respawns) {
        // The file's respawn markers become the respawn list, armed as at a level's start.
        WP_ClearRespawnList();
        // Without a loaded waypoint file no markers are walked, so the respawn list is armed
        // empty.
        for (uint32_t i = 0; g_WpLoaded && i < g_WpMarkerCount; ++i)
            if (g_WpMarkers[i].type == 5) WP_AddRespawnMarker(g_WpMarkers[i]);
        WP_ArmRespawnList(g_WpRespawns);
    }
    for (const ScenarioAi& a : s.ai) {
        auto found = bods.find(a.who);
        AICharacter* ai = found == bods.end() ? nullptr : WH_Ai(found->second);
        if (!ai) {
            out << "(no AI character " << a.who << ")\n";
            continue;
        }
        Bod* bod = found->second;
        // Health is read here and written back after AI_InitCharacter and the overrides, so the
        // character keeps the health it had before the start.
        const float health = ai->health;
        AI_InitCharacter(ai, uint32_t(a.kind), uint32_t(a.flags));
        // A negative variant or style in the scenario keeps whatever AI_InitCharacter chose.
        if (a.variant >= 0) ai->variant = uint8_t(a.variant);
        if (a.style >= 0) ai->attackStyle = uint32_t(a.style);
        ai->health = health;
        ai->bod = bod;
        // The index is the text from the name's first digit onward, so "guard12" gives "12" and
        // then 12.
        const std::string index = a.who.substr(a.who.find_first_of("0123456789"));
        ai->bodIndex = uint8_t(std::stoi(index));
        ai->heading = AI_HeadingDegrees(WH_Character(bod)->heading);
        // The character the player steers is the player's, not the AI's.
        if (bod == g_FocusBod) {
            ai->aiDrives = 0;
            ai->speed = 0.0f;
        }
        // Each record is pushed at the head, so the scenario's characters end up in reverse order,
        // ahead of any records already listed.
        ai->next = g_AiList;
        g_AiList = ai;
        // The state at the start is stored so that the first SimAiLines call reports only later
        // changes.
        g_SimAiStates[ai] = ai->state;
    }
    // The level-start hook runs once, after every scenario character is listed, and only when the
    // scenario names any.
    if (!s.ai.empty()) AI_LevelStartHook(g_LevelNumber);
}

void SimTrackAi(const AICharacter* ai) {
    g_SimAiStates[ai] = ai->state;
}

void SimAiLines(const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    for (const auto& [name, bod] : bods) {
        const AICharacter* ai = WH_Ai(bod);
        // Bods without a record, and records that were never tracked, are skipped.
        auto seen = ai ? g_SimAiStates.find(ai) : g_SimAiStates.end();
        if (seen == g_SimAiStates.end()) continue;
        if (ai->state != seen->second) lines->push_back("state " + name + " " + std::to_string(ai->state));
        // Stored after each comparison, so each change is printed once.
        seen->second = ai->state;
    }
}

void SimHit(Bod* victim, Bod* attacker, float damage) {
    AICharacter* ai = WH_Ai(victim);
    if (!ai) return;
    AICharacter* by = attacker ? WH_Ai(attacker) : nullptr;
    // Health never goes below 0. For example, 10 health and 25 damage gives 0, and 30 health and
    // 25 damage gives 5. Damage equal to the health also gives 0.
    ai->health = ai->health > damage ? ai->health - damage : 0.0f;
    // Without an attacker record, the victim stands as its own attacker.
    AI_OnDamaged(by ? by : ai, ai, damage);
    AI_OnHurt(ai);
}
