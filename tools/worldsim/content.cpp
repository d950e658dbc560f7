// worldsim's level content (see content.h).
#include "content.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "engine/mdl.h"
#include "scenario.h"
#include "world/bod.h"
#include "world/clk.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_placement.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_types.h"
#include "world_harness.h"

namespace {

// A landscape object watched by name, with the last line printed for it.
struct Watched {
    std::string name;
    std::string last;
};
// Refilled by SimStartContent; SimContentFrame prints an "object" line whenever an entry's line
// changes.
std::vector<Watched> g_SimWatched;
// The last line of each placed machine (a placed object or static with a parameter record).
std::vector<std::pair<const Bod*, std::string>> g_SimMachines;
// The world objects there were after the last frame (objects made since are reported).
std::set<const Bod*> g_SimObjectsSeen;
// The level counter the machines keep (level 14's item lock), as last reported.
int32_t g_SimSecCounter = 0;

// number is the machine's index in g_SimMachines, so a machine keeps the same number for the whole
// run.
std::string MachineLine(const Bod* bod, int number) {
    const WorldObjectControl* c = BOD_ObjectOf(bod);
    char line[200];
    // The position is read from transform elements 9 to 11.
    const Vec3 at{c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    std::snprintf(line, sizeof line, "machine%d %s state %d param11 %u at %.1f %.1f %.1f", number,
                  c->name && *c->name ? c->name : ("type" + std::to_string(c->head.firstWord)).c_str(),
                  c->head.action, c->param11, at.x, at.y, at.z);
    std::string text = line;
    // A machine with a skinned body shows the animation it plays and its frame.
    const ModelInstance* m = c->instance;
    if (m && m->kind == MDL_KIND_SKINNED) {
        const SkinnedModel* model = m->model.skinned;
        // A model that reports no animations is treated as having one, so animation 0 is still
        // shown.
        const int32_t count = model->animationCount > 0 ? model->animationCount : 1;
        // An animation index out of range adds nothing to the line.
        if (m->animation >= 0 && m->animation < count)
            text += std::string(" anim ") + model->animations[m->animation].name + " frame " + std::to_string(m->frame);
    }
    return text;
}

// Whether name ends with the extension, in any case.
bool EndsWith(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i])
            return false;
    return true;
}

// The rest of the line as one name ("press top"): words joined by single spaces.
bool ReadName(std::istringstream& words, std::string* name) {
    std::string word;
    name->clear();
    // Joins the words with single spaces, so "press   top" becomes "press top".
    while (words >> word)
        *name += (name->empty() ? "" : " ") + word;
    // Fails when the name is empty or does not fit LND_OBJECT_NAME_SIZE with its terminating zero.
    return !name->empty() && name->size() < LND_OBJECT_NAME_SIZE;
}

std::string WatchLine(const std::string& name) {
    const int32_t o = LND_FindObject(name.c_str());
    // A result of 0 or below means no object; index 0 is never treated as an object.
    if (o <= 0)
        return "missing";
    const LandscapeObject& object = g_Landscape->objects[o];
    Vec3 at{};
    // A position reference outside 1 to vertexCount leaves the position at 0 0 0.
    if (object.positionRef >= 1 && object.positionRef <= g_Landscape->vertexCount)
        at = g_Landscape->vertices[object.positionRef].position;
    char line[160];
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %s", at.x, at.y, at.z, object.active ? "shown" : "hidden");
    return line;
}

}  // namespace

std::string SimWorldObjectLine(const Bod* bod) {
    const WorldObjectControl* c = BOD_ObjectOf(bod);
    // A bod without an object record gives an empty line.
    if (!c)
        return "";
    char line[160];
    // "drawn" only when the bod's active is exactly 1 and it has a model instance.
    std::snprintf(line, sizeof line, "type%u number %d %s at %.1f %.1f %.1f", c->head.firstWord, c->netId,
                  bod->active == 1 && c->instance ? "drawn" : "not drawn", c->transform.m[9], c->transform.m[10],
                  c->transform.m[11]);
    return line;
}

bool SimIsContentCommand(const std::string& command) {
    return command == "content" || command == "name" || command == "watch" || command == "traps" ||
           command == "model" || command == "texture";
}

bool SimReadContentCommand(const std::string& command, std::istringstream& words, Scenario* s) {
    std::string rest;
    if (command == "content") {
        // content is set even when extra words then make the line fail.
        s->content = true;
        return !(words >> rest);
    }
    if (command == "traps") {
        int traps = -1;
        // The comma expression stores traps only after every check has passed; only 0 and 1 are
        // accepted.
        return bool(words >> traps) && (traps == 0 || traps == 1) && !(words >> rest) && (s->traps = traps, true);
    }
    if (command == "model") {
        int type = -1;
        // The type must lie within 0 to 150.
        if (!(words >> type) || type < 0 || type >= 151)
            return false;
        const char* model = WO_TypeModelFile(uint32_t(type));
        const std::string name = model ? model : "";
        // A type is skinned when its model file ends in ".qkm"; a type without a model file has an
        // empty name and is not skinned.
        const bool skinned = EndsWith(name, ".qkm");
        float half = 0.0f;
        // A cube has its half size; a skinned type takes the machine body and nothing more.
        if (skinned)
            return !(words >> rest) && (s->models.push_back({type, 0.0f}), true);
        // A cube type needs a half size in (0, 1000], NaN excluded, and a model file ending in
        // ".qmd".
        if (!(words >> half) || (words >> rest) || !(half > 0.0f && half <= 1000.0f) || !EndsWith(name, ".qmd"))
            return false;
        s->models.push_back({type, half});
        return true;
    }
    if (command == "texture") {
        // A plain file name in the working directory: letters, digits, '_' and '.', ending ".bmp".
        std::string name;
        // At most 64 characters, ending in ".bmp" in any case.
        if (!(words >> name) || (words >> rest) || name.size() > 64 || !EndsWith(name, ".bmp"))
            return false;
        for (const char ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '.')
                return false;
        // A leading dot is rejected, so names like ".bmp" fail.
        if (name[0] == '.')
            return false;
        s->textures.push_back(name);
        return true;
    }
    if (command == "watch") {
        std::string name;
        return ReadName(words, &name) && (s->watched.push_back(name), true);
    }
    // The only command left is "name wallN NAME"; the word must start with "wall".
    std::string wall, name;
    if (!(words >> wall) || wall.rfind("wall", 0) != 0 || !ReadName(words, &name))
        return false;
    // The digits after "wall" give the index, so "wall12" gives 12; a bare "wall" is rejected by
    // the length check.
    const long index = std::strtol(wall.c_str() + 4, nullptr, 10);
    if (wall.size() < 5 || index < 0 || index > 1000)
        return false;
    s->names.push_back({int(index), name});
    return true;
}

bool SimIsContentEvent(const std::string& what) {
    return what == "levelms" || what == "hide" || what == "show" || what == "use" || what == "traps" ||
           what == "exit";
}

bool SimReadContentEvent(ScenarioEvent* e, std::istringstream& words) {
    if (e->what == "levelms" || e->what == "traps") {
        float v;
        std::string rest;
        if (!(words >> v) || (words >> rest) || !(v >= 0 && v <= 1e8f))
            return false;
        e->numbers = {v};
        // A "traps" value must be 0 or 1; "levelms" takes any value from 0 to 1e8.
        return e->what == "levelms" || v == 0 || v == 1;
    }
    if (e->what == "exit") {
        std::string rest;
        return !(words >> rest);
    }
    // hide, show and use take the rest of the line as a name.
    return ReadName(words, &e->field);
}

void SimWriteModels(const Scenario& s) {
    for (const auto& [type, half] : s.models) {
        // A half size above 0 marks a cube model; 0 marks a skinned type that gets the machine
        // body.
        if (half > 0.0f)
            WH_WriteCube(WO_TypeModelFile(uint32_t(type)), half, false);
        else
            WH_WriteMachineBody(WO_TypeModelFile(uint32_t(type)));
        if (const char* skin = WO_TypeSkinFile(uint32_t(type)))
            WH_WriteSkin(skin);
    }
    // Each scenario texture is written as a skin in the working directory.
    for (const std::string& texture : s.textures)
        WH_WriteSkin(texture);
}

void SimStartContent(const Scenario& s) {
    g_SimWatched.clear();
    for (const auto& [wall, name] : s.names) {
        // The walls are the landscape's objects 1.. in the order given.
        if (wall + 1 <= g_Landscape->objectCount)
            std::snprintf(g_Landscape->objects[wall + 1].name, LND_OBJECT_NAME_SIZE, "%s", name.c_str());
    }
    for (const std::string& name : s.watched)
        g_SimWatched.push_back({name, WatchLine(name)});
    // A traps value of -1 keeps the match's own setting.
    if (s.traps >= 0)
        g_Match.settings.traps = s.traps;
    // Names, watches and traps take effect even without "content"; the level's objects, timed
    // events and ambience are only loaded with it.
    if (!s.content)
        return;
    LVL_LoadObjects(s.level);
    LVL_ResetTimedEvents();
    LVL_AmbienceStart(s.level);
    g_SimMachines.clear();
    g_SimObjectsSeen.clear();
    // The counter's value after loading is the baseline, so only later changes print a "sec
    // counter" line.
    g_SimSecCounter = g_SecCounter;
    // Every bod present after the load counts as already seen, so only bods made later can print
    // as "spawned".
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        g_SimObjectsSeen.insert(bod);
    // Machines are object bods with a nonzero param10. Their last line starts empty, so the first
    // frame prints every machine.
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        if (const WorldObjectControl* c = BOD_ObjectOf(bod); c && c->param10)
            g_SimMachines.push_back({bod, ""});
}

void SimContentEvent(const ScenarioEvent& e, std::vector<std::string>* lines) {
    if (e.what == "levelms") {
        // The level's clock jumps: its level time and the timed events' level start.
        g_LevelMs = int32_t(e.numbers[0]);
        // For example, "levelms 5000" with nowMs at 20000 sets levelStartMs to 15000.
        g_GameClock.levelStartMs = g_GameClock.nowMs - g_LevelMs;
    } else if (e.what == "traps") {
        g_Match.settings.traps = int32_t(e.numbers[0]);
    } else if (e.what == "hide" || e.what == "show") {
        const int32_t o = LND_FindObject(e.field.c_str());
        if (o > 0)
            g_Landscape->objects[o].active = e.what == "show" ? 1 : 0;
        else
            lines->push_back("(no object " + e.field + ")");
    } else if (e.what == "exit") {
        LVL_Final1Exit();
    } else if (e.what == "use") {
        Bod* bod = BOD_FindStaticByName(e.field.c_str());
        const WorldObjectControl* c = BOD_ObjectOf(bod);
        if (!c)
            lines->push_back("(no static " + e.field + ")");
        else
            BOD_RunBehaviour(bod, int(c->useBehaviour));
    }
}

bool SimReportsContentCall(const std::string& call) {
    // Starts-with tests: any call beginning with one of these names is reported.
    return call.rfind("WOSpawnFromModel", 0) == 0 || call.rfind("CAM_SetMode", 0) == 0 ||
           call.rfind("PTC_EmitSpray", 0) == 0 || call.rfind("PTC_EmitJet", 0) == 0;
}

void SimContentFrame(std::vector<std::string>* lines) {
    // The level's light override lasts one frame.
    if (g_FrameLight.active) {
        char line[80];
        std::snprintf(line, sizeof line, "light %.1f %.1f %.1f", g_FrameLight.r, g_FrameLight.g, g_FrameLight.b);
        lines->push_back(line);
        // Reset after printing, so each override prints one "light" line.
        g_FrameLight = {};
    }
    if (g_SecCounter != g_SimSecCounter) {
        lines->push_back("sec counter " + std::to_string(g_SecCounter));
        g_SimSecCounter = g_SecCounter;
    }
    for (size_t i = 0; i < g_SimMachines.size(); ++i) {
        // A machine destroyed with its level (the level's end unloads it) prints nothing more.
        if (g_SimMachines[i].first && !SimInWorld(g_SimMachines[i].first))
            g_SimMachines[i].first = nullptr;
        if (!g_SimMachines[i].first)
            continue;
        const std::string now = MachineLine(g_SimMachines[i].first, int(i));
        // A line is printed only when the machine's line differs from the last one.
        if (now != g_SimMachines[i].second)
            lines->push_back(now);
        g_SimMachines[i].second = now;
    }
    // New objects are looked for only when the level has machines.
    if (!g_SimMachines.empty()) {
        std::set<const Bod*> now;
        for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
            now.insert(bod);
            // A machine's objects carry the spawned class bit (256) beside the object's (64).
            if (!g_SimObjectsSeen.count(bod) && bod->classMask == BOD_CLASS_PLACED && BOD_ObjectOf(bod))
                lines->push_back("spawned " + SimWorldObjectLine(bod));
        }
        // Replaced by the current set, so bods that have left the world drop out of it.
        g_SimObjectsSeen = now;
    }
    for (Watched& w : g_SimWatched) {
        const std::string now = WatchLine(w.name);
        // Prints "object NAME" with its position and visibility whenever either changes.
        if (now != w.last)
            lines->push_back("object " + w.name + " " + now);
        w.last = now;
    }
}
