// worldsim's population and team orders (see orders.h).
#include "orders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ai_setup.h"
#include "content.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "scenario.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/wp.h"
#include "world_harness.h"

namespace {

// Formats up to three numbers into a 96-character buffer, and snprintf cuts off anything longer.
// Numbers the format does not use are ignored. For example, OrderFormat("spawn %.0f %.0f", 12.4,
// -3.6) gives "spawn 12 -4".
std::string OrderFormat(const char* format, double a, double b = 0.0, double c = 0.0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The position is the translation held in elements 9..11 of the character's transform. A bod with
// no character control reads as the origin, so its line still prints.
Vec3 OrderAt(const Bod* bod) {
    const CharacterControl* c = BOD_CharacterOf(bod);
    return c ? Vec3{c->transform.m[9], c->transform.m[10], c->transform.m[11]} : Vec3{0.0f, 0.0f, 0.0f};
}

// Any kind other than member or human is printed as zombie.
const char* OrderKindName(uint32_t kind) {
    return kind == AI_KIND_MEMBER ? "member" : kind == AI_KIND_HUMAN ? "human" : "zombie";
}

}  // namespace

// The order of the steps matters: the waypoint file must sit at the level's own file name, the
// skins must be written and the player and NPC pools must exist before AI_InitLevel reads them.
void SimPopulate(const Scenario& s, std::map<std::string, Bod*>* bods, std::ostream& out) {
    const char* name = WP_FileNameForLevel(s.level);
    // Without a level file name or a scenario waypoint file, only a note is printed and bods is
    // left untouched.
    if (!name || s.waypoints.empty()) {
        out << "(populate needs a waypoint file)\n";
        return;
    }
    // The level's file name, relative to the working directory the game reads from.
    std::string relative = name;
    // Backslashes in the level's file name become forward slashes, so std::filesystem treats them
    // as folder separators.
    for (char& c : relative)
        if (c == '\\') c = '/';
    // The folder is made if it is missing, and the copy overwrites the one left by an earlier run.
    std::filesystem::create_directories(std::filesystem::path(relative).parent_path());
    std::filesystem::copy_file(s.waypoints, relative, std::filesystem::copy_options::overwrite_existing);
    for (const char* skin : kActSkinFiles)
        if (skin) WH_WriteSkin(skin);
    ACT_CreatePlayerBods();
    ACT_CreateNpcBods();
    // Each of the four player slots that holds a character gets the slot as its player id and full
    // health of 100.
    for (int i = 0; i < 4; ++i)
        if (CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr) {
            c->playerId = i;
            c->startHealth = 100;
        }
    // The level's character ids: the team's four, then the humans the scenario names.
    int32_t* ids = g_AiLevelCharacterIds[s.level];
    // The id table fills the slots 0..3 first and then the scenario's human ids. For example, with
    // humanIds {7, 9} it becomes 0 1 2 3 7 9, and every later slot is -1.
    for (int k = 0; k < AI_LEVEL_CHARACTER_IDS; ++k)
        ids[k] = k < 4 ? k : (size_t(k - 4) < s.humanIds.size() ? s.humanIds[size_t(k - 4)] : -1);
    AI_InitLevel(s.level);
    // Player 0 becomes the camera's focus, and RunScenario later snaps the camera behind it.
    if (g_PlayerBods[0]) g_FocusBod = g_PlayerBods[0];
    int members = 0, humans = 0, zombies = 0;
    // The first pass counts the AI list by kind. A record of any other kind is counted in none of
    // the three.
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        members += ai->kind == AI_KIND_MEMBER;
        humans += ai->kind == AI_KIND_HUMAN;
        zombies += ai->kind == AI_KIND_ZOMBIE;
    }
    out << "populate members " << members << " humans " << humans << " zombies " << zombies << " spawn points "
        << g_WpSpawnPointCount << " respawns " << g_WpRespawnCount << "\n";
    // The second pass names each record's bod: members become player<bodIndex> and all others
    // npc<bodIndex>. A bod the scenario already placed under the same name is replaced in bods.
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        const bool player = ai->kind == AI_KIND_MEMBER;
        const std::string who = (player ? "player" : "npc") + std::to_string(ai->bodIndex);
        (*bods)[who] = ai->bod;
        SimTrackAi(ai);
        const Vec3 at = OrderAt(ai->bod);
        out << "ai " << who << " " << OrderKindName(ai->kind) << " variant " << int(ai->variant)
            << OrderFormat(" health %.0f at %.0f %.0f", ai->health, at.x, at.z) << "\n";
    }
    // The world objects of the file's object markers.
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        if (BOD_ObjectOf(bod))
            out << "object " << SimWorldObjectLine(bod) << "\n";
}

// These three event words are the ones SimReadOrderEvent and SimOrderEvent handle.
bool SimIsOrderEvent(const std::string& what) {
    return what == "order" || what == "spawn" || what == "survivors";
}

// A spawn or survivors event takes no words at all. For an order, field ends up as "walk", "use
// NAME" or "attack NAME", which SimOrderEvent splits again with substr(4) and substr(7).
bool SimReadOrderEvent(ScenarioEvent* event, std::istringstream& words) {
    std::string rest;
    if (event->what != "order") return !(words >> rest);
    if (!(words >> event->who >> event->field)) return false;
    if (event->field == "walk") {
        float v;
        // Reading stops after three numbers, so a fourth one is left in the stream and the
        // trailing-word check rejects it. A NaN fails the range test.
        while (event->numbers.size() < 3 && words >> v) {
            if (!(v >= -1e9f && v <= 1e9f)) return false;
            event->numbers.push_back(v);
        }
        return event->numbers.size() == 3 && !(words >> rest);
    }
    if (event->field != "use" && event->field != "attack") return false;
    // The target's name: one word for a character, the words of a landscape object's name.
    std::string target, word;
    // The words of the target are joined with single spaces. A landscape object's name may span
    // several words, but an attack target must be a single bod name.
    while (words >> word)
        target += (target.empty() ? "" : " ") + word;
    if (target.empty() || (event->field == "attack" && target.find(' ') != std::string::npos)) return false;
    event->field += " " + target;
    return true;
}

// Spawn and survivors need no character. Every other event must name a team member in bods, or
// only a note line is added.
void SimOrderEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    if (e.what == "spawn") {
        float x = 0.0f, z = 0.0f;
        // A result of 0 means a spawn point was written into x and z.
        const int result = WP_NextSpawnPoint(&x, &z);
        lines->push_back(result == 0 ? OrderFormat("spawn %.0f %.0f", x, z) : "spawn none");
        return;
    }
    if (e.what == "survivors") {
        // The AI is shut down first, so the survivors are read as the level's end leaves them.
        // Reading continues until the first or next call returns 0.
        AI_Shutdown();
        int32_t id = 0, percent = 0;
        for (int more = AI_FirstSurvivor(&id, &percent); more; more = AI_NextSurvivor(&id, &percent))
            lines->push_back("survivor " + std::to_string(id) + " " + std::to_string(percent) + "%");
        lines->push_back("survivors end");
        return;
    }
    const auto found = bods.find(e.who);
    const AICharacter* ai = found == bods.end() ? nullptr : WH_Ai(found->second);
    // Only team members take orders. An unknown name, a bod without an AI record or a record of
    // another kind gets a note and no order.
    if (!ai || ai->kind != AI_KIND_MEMBER) {
        lines->push_back("(no team member " + e.who + ")");
        return;
    }
    Vec3 point{0.0f, 0.0f, 0.0f};
    if (e.field == "walk") {
        point = {e.numbers[0], e.numbers[1], e.numbers[2]};
    } else if (e.field.rfind("use ", 0) == 0) {
        // The click lands on the landscape object's middle.
        const int32_t index = g_Landscape ? LND_FindObject(e.field.substr(4).c_str()) : 0;
        // An index below 1 means the object was not found. Without a landscape the index is 0,
        // which gives the same note.
        if (index < 1) {
            lines->push_back("(no landscape object " + e.field.substr(4) + ")");
            return;
        }
        const LandscapeObject& o = g_Landscape->objects[index];
        // positionRef is used only within 1..vertexCount; otherwise the origin is zero. The point
        // is the origin plus the mean of the object's vertices. For example, vertices (0,0,0) and
        // (10,0,20) with origin (100,0,100) give (105,0,110). With no vertices, n is 1 and the
        // point is the origin.
        const Vec3 origin = o.positionRef >= 1 && o.positionRef <= g_Landscape->vertexCount
                                ? g_Landscape->vertices[o.positionRef].position
                                : Vec3{0.0f, 0.0f, 0.0f};
        Vec3 sum{0.0f, 0.0f, 0.0f};
        for (int32_t v = 0; v < o.vertexCount; ++v)
            sum = {sum.x + o.vertices[v].x, sum.y + o.vertices[v].y, sum.z + o.vertices[v].z};
        const float n = o.vertexCount > 0 ? float(o.vertexCount) : 1.0f;
        point = {origin.x + sum.x / n, origin.y + sum.y / n, origin.z + sum.z / n};
    } else {
        // substr(7) skips "attack " and leaves the target bod's name, which must have a character
        // control.
        const auto target = bods.find(e.field.substr(7));
        if (target == bods.end() || !BOD_CharacterOf(target->second)) {
            lines->push_back("(no character " + e.field.substr(7) + ")");
            return;
        }
        // The click lands on the character's chest.
        point = OrderAt(target->second);
        // The click is raised 100 units above the character's transform position.
        point.y += 100.0f;
    }
    // The order line is written before the order is given. Only a walk order shows its point.
    lines->push_back("order " + e.who + " " + e.field +
                     (e.field == "walk" ? OrderFormat(" %.0f %.0f %.0f", point.x, point.y, point.z) : ""));
    // The member is identified by its record's bodIndex, as the team commands identify it.
    AI_OrderAtPoint(point.x, point.y, point.z, int(ai->bodIndex));
}
