// worldsim's scenario reader and runner (see scenario.h). The run uses the game's own frame
// (GAME_Update, GAME_Frame) over a world that the world harness sets up.
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <set>

#include "plat_input.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "datakit/demo_steps.h"
#include "ui/hud_records.h"
#include "ui/txt.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "world/act.h"
#include "world/bod_radar.h"
#include "world/bod_record.h"
#include "world/cam.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/wo.h"
#include "win32.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/game_frame.h"
#include "ai_setup.h"
#include "attacks.h"
#include "characters.h"
#include "content.h"
#include "objects.h"
#include "orders.h"
#include "receive.h"
#include "sounds.h"
#include "world_harness.h"

// The usage and scenario-language text. ReadScenario's error message sends the reader to --help
// for it.
const char* const kScenarioHelp =
    "worldsim [--frames N] SCENARIO\n"
    "\n"
    "Runs a world scenario headless (virtual clock, no window) for N frames. Each frame is the\n"
    "game's own GAME_Update and GAME_Frame; what happened in it is printed in order:\n"
    "  call NAME(args)     every call the frame made through the modules that report them: the\n"
    "                      frame steps, the draw passes (lighting mode, batch flushes), the clock's\n"
    "                      particle pass, the world update (BOD_Handler(bod,action), BOD_Hook(bod)),\n"
    "                      the AI tick, sounds (SND_...), damage, the flip\n"
    "  action BOD A -> B   a bod's action changed during the frame\n"
    "  removed BOD         a bod left the world\n"
    "  message BYTES       a game message sent: its type as a character, then the bytes in hex\n"
    "  hud TEXT            a HUD message line that appeared\n"
    "  pos BOD X Y Z SURFACE\n"
    "                      with print positions: every character's position and surface\n"
    "With the game's handlers (handlers game) a frame is reported only when something happened to a\n"
    "character, and the report is the characters' own:\n"
    "  action BOD A -> B   as above\n"
    "  anim BOD NAME       an animation started\n"
    "  door BOD X Z phase P, belt BOD mode M rate R, carry BOD TYPES selected S,\n"
    "  where BOD W [held]  a door moved; a conveyor's mode and belt rate; a character's\n"
    "                      carried entries; an object's place\n"
    "  gate BOD NAME shown|hidden\n"
    "                      a gate's landscape object shown or blown away\n"
    "  health BOD N        the character's health changed\n"
    "  call SND_...        a sound played; call ACT_KillCharacter, AI_OnDamaged, AI_OnHurt,\n"
    "                      AI_Release, AI_TakeBack, AI_TurnOnAttacker, AI_BeginDying,\n"
    "                      AI_SetDyingDead, AI_HitSound, AI_SetIdle, AI_ClearOrder, CMB_...,\n"
    "                      PTC_BloodBurst, ACT_TakeDirectControl, ACT_ReleaseDirectControl,\n"
    "                      LVL_FinishLevel, WP_NextSpawnPoint: the character's calls into\n"
    "                      other modules; call EXP_Spawn..., LVL_Final1...: explosions and a\n"
    "                      trigger box's level routine\n"
    "  message, hud        as above\n"
    "\n"
    "Scenario file: one command per line; '#' starts a comment.\n"
    "  level N                      the level id 0..16 (default 2)\n"
    "  game single|host|client [SLOT]\n"
    "                               the kind of game and this machine's player slot (default 0); a\n"
    "                               network game has 4 player slots whose player ids are 0..3\n"
    "  frames N                     frames to run (default 3; --frames overrides it)\n"
    "  handlers logging|game        logging (default): every bod runs handlers that only report\n"
    "                               their calls; game: characters run the game's action table on\n"
    "                               the demo install's character body, standing at the start\n"
    "  step MS                      milliseconds added to each frame beyond the platform's 20\n"
    "  floor X0 Z0 X1 Z1 Y [TEXTURE [MODE SPEED]]\n"
    "                               a horizontal floor rectangle of the landscape, showing the\n"
    "                               texture file name; MODE belt: its material scrolls at SPEED (a\n"
    "                               conveyor belt); flow: a strong flow along +x over a material\n"
    "                               scrolling at SPEED (carries SPEED units a second)\n"
    "  wall X0 Z0 X1 Z1 BOTTOM TOP [TEXTURE]\n"
    "                               a vertical wall between two plan points\n"
    "  pool X0 Z0 X1 Z1 Y [TEXTURE] a horizontal landscape object over the rectangle at height Y,\n"
    "                               not solid (characters walk and fall into it); counted and named\n"
    "                               with the walls (wall0, wall1, ...)\n"
    "  frame MS                     every frame lasts MS milliseconds (in place of 20 plus step)\n"
    "  map FILE                     the landscape is the map file (any of the four formats) in\n"
    "                               place of the floors and walls\n"
    "  print positions              each frame: pos BOD X Y Z SURFACE for every character, and\n"
    "                               pos OBJECT X Y Z SURFACE vy VY for every object in flight\n"
    "  player SLOT X Y Z [ID [ACTION]]\n"
    "                               a player character (id: the slot; action: 18); player 0 is\n"
    "                               the focus of the camera\n"
    "  npc INDEX X Y Z [HEALTH [ACTION]]\n"
    "                               a non-player character of the pool with an AI record (health\n"
    "                               0..64, default 64; action 0)\n"
    "  object TYPE X Y Z [ACTION]   a world object, named object0, object1, ... (action 19); with\n"
    "                               handlers game a real one made by the object spawner (or made\n"
    "                               directly where the spawner refuses the type), ACTION its\n"
    "                               ammunition\n"
    "  door WALL HEADING ALONG ACROSS SPEED [OPEN]\n"
    "                               (handlers game) a door static on the landscape object WALL\n"
    "                               (wall0, wall1, ...), placed closed or (OPEN 1) open; named like\n"
    "                               the objects; at FRAME action BOD 4 opens it, 9 closes it\n"
    "  conveyor SPEED MATERIAL [MATERIAL]\n"
    "                               (handlers game) a conveyor static moving the belt materials\n"
    "                               (1-based); at FRAME action BOD 16 steps its mode\n"
    "  gate WALL NAME [ITEM]        (handlers game) the landscape object WALL renamed NAME (a word)\n"
    "                               with a static on it, for a level's trigger box or a use order;\n"
    "                               ITEM: the item type its user must hold (162, default: none);\n"
    "                               named like the objects\n"
    "  at FRAME pickup BOD OBJECT   the character picks the object up (result printed)\n"
    "  at FRAME take BOD OBJECT     the character takes it as a received message gives it\n"
    "  at FRAME drop BOD            the character drops its current object\n"
    "  at FRAME health BOD OBJECT   the character uses the health item\n"
    "  at FRAME return OBJECT       the object goes back to where it was made\n"
    "  at FRAME action BOD A        before frame FRAME: BOD_SetAction(BOD, A)\n"
    "  at FRAME hit BOD BY DAMAGE   the character's health falls by DAMAGE (at least to 0) and the\n"
    "                               AI hears of it as from the combat code: AI_OnDamaged(BY's\n"
    "                               record, or its own for none, BOD's, DAMAGE), then AI_OnHurt\n"
    "  at FRAME remote BOD A        ACT_ApplyRemoteAction(BOD, A): an action from the network\n"
    "  at FRAME remove BOD          flags the bod for removal at its next update\n"
    "  at FRAME halt | resume       halts or resumes play (an in-game menu)\n"
    "  at FRAME blast X Y Z RADIUS AMOUNT\n"
    "                               an explosion without attacker hurting the characters\n"
    "  at FRAME command BOD turn|move|attack|use|push|kick|gait VALUE\n"
    "                               writes a command field of a character (the interface rewrites\n"
    "                               them every frame; here they keep their value until changed);\n"
    "                               in a network game the character is under its player's direct\n"
    "                               control from then on, its command words held across the\n"
    "                               frame's message update\n"
    "  at FRAME select BOD TYPE     gives the character an object of TYPE (0..161) in slot 1 and\n"
    "                               selects it; TYPE -1 selects bare hands\n"
    "  at FRAME key down|up CODE    a key event into the platform's keyboard (DirectInput scan code,\n"
    "                               decimal or 0x hex: Shift 0x2A, Home 0xC7, End 0xCF)\n"
    "  at FRAME cam COMMAND         CAM_Command(COMMAND)\n"
    "  at FRAME result NAME VALUE   a stand-in's result from now on (LVL_CementIsWet 0: set)\n"
    "  at FRAME kill BOD KIND       ACT_KillCharacter(BOD, none, KIND, 1)\n"
    "  at FRAME shoot BOD PLAYSOUND one shot of the character's current weapon (CMB_FireWeapon);\n"
    "                               prints \"shoot BOD -> RESULT ammo N\" (or \"bare hands\")\n"
    "  at FRAME detach BOD BONE     tears the bone off the character (velocity 20, 20, 20); prints\n"
    "                               \"detach BOD BONE -> piece|none\"\n"
    "  at FRAME launch OBJECT VX VY VZ\n"
    "                               the object flies (17) from where it is at that velocity; with\n"
    "                               print positions its position is printed while it flies\n"
    "  at FRAME explode KIND X Y Z  EXP_Spawn(KIND, point, 0, -1); prints the result and the counts\n"
    "  at FRAME explosions          prints \"explosions GROUPS blocks N\": the explosion groups and\n"
    "                               the heap blocks of their tag\n"
    "  at FRAME dropall BOD REMOTE  ACT_DropAllItems; prints \"drop K HEADING\" per object carried\n"
    "  at FRAME fire BOD TYPE       ACT_FireProjectileRemote (another machine's 'C'); prints the result\n"
    "  at FRAME control take|release\n"
    "                               the player takes or gives back direct control (g_ActiveSlot)\n"
    "  at FRAME orders TEAM MEMBER X Y Z A B FLAG\n"
    "                               the HUD's command block applied (ACT_ApplyPlayerCommands): team\n"
    "                               mode, steered member, order point (X -1: none), camera words,\n"
    "                               camera-mode flag\n"
    "  at FRAME place BOD X Y Z HEADING\n"
    "                               puts a character or object there\n"
    "  at FRAME radar VIEWX VIEWZ WIDTH HEIGHT\n"
    "                               fills the radar with that scale and prints it: \"radar COUNT\",\n"
    "                               \"blip KIND X Z\" per entry, \"wedge X Z X Z X Z\"\n"
    "  levelframes N                the level frame counter at the start (default 50: settled)\n"
    "  match TYPE FRAGLIMIT         the network match's game type (0..6) and frag limit\n"
    "  at FRAME finish WON VALUE    LVL_FinishLevel(WON, VALUE); prints \"outcome WON FAILED\n"
    "                               PENDING REQUESTWON REQUESTVALUE frames N\"\n"
    "  at FRAME frag KILLER VICTIM KIND\n"
    "                               APP_RecordFrag(KILLER, VICTIM, KIND, 0); prints \"frags\" and\n"
    "                               the frags of player slots 0..3, then \"ended RESULT\" once over\n"
    "  waypoints FILE [respawns]    loads the waypoint file (relative to the scenario's folder) for\n"
    "                               the AI; with respawns its respawn markers are armed as the\n"
    "                               level's respawn list\n"
    "  ai BOD KIND [FLAGS [VARIANT [STYLE]]]\n"
    "                               (handlers game) the character is run by the real AI: its record\n"
    "                               joins the AI list as KIND (1 team member, 2 human, 4 zombie),\n"
    "                               set up with the marker FLAGS; VARIANT and STYLE (>= 0) override\n"
    "                               the variant and attack style. Each frame then prints\n"
    "                               \"state BOD N\" when the character's AI state changed\n"
    "  objectname WALL WORDS...     the landscape object WALL renamed WORDS (spaces kept), no static\n"
    "  populate                     (handlers game) the level's AI set-up over the waypoint file (as\n"
    "                               the level's own file): the team's four players (ids 0..3, full\n"
    "                               health) and the NPC pool are made, AI_InitLevel builds the\n"
    "                               population; prints \"populate members M humans H zombies Z spawn\n"
    "                               points S respawns R\" and \"ai BOD KIND variant V health H at X Z\"\n"
    "                               for each record in list order\n"
    "  humanids ID...               the level's human character ids for populate (at most 6; -1\n"
    "                               ends the list; default none)\n"
    "  at FRAME order BOD walk X Y Z | use OBJECT | attack BOD2\n"
    "                               a team order as the team commands give it (AI_OrderAtPoint):\n"
    "                               clicked at the point, the landscape object's middle, or BOD2's\n"
    "                               chest\n"
    "  at FRAME spawn               WP_NextSpawnPoint: \"spawn X Z\" or \"spawn none\"\n"
    "  at FRAME survivors           AI_Shutdown, then the survivors read back: \"survivor ID PERCENT%\"\n"
    "                               each and \"survivors end\"\n"
    "  at FRAME receive SLOT HEX    hands the bytes (hex digits, at most 1024 bytes) to the game-message\n"
    "                               receiver as sent by player slot SLOT (0..99); prints \"receive SLOT\n"
    "                               NAME\", \"got CALL\" for each call it made and \"state LINE\" for each\n"
    "                               network value it changed (with logging handlers its calls also\n"
    "                               show among the frame's)\n"
    "  at FRAME role host|client    this machine hosts the network game, or is a client\n"
    "  sounds                       a sound device over placeholder files of group 1, the level's\n"
    "                               group and every speech phrase; after every frame the emitters\n"
    "                               are re-levelled at player 0 and the ambient list updated, and\n"
    "                               \"sound emitterK@VOLUME|- ... buffers N\" printed when it changed\n"
    "  zone N SHAPE CX CZ IX IZ OX OZ\n"
    "                               a shape of zone table N (0..7): 1 constant, 2/3 add/subtract\n"
    "                               circle, 4/5 add/subtract rectangle\n"
    "  ambient ID X Y Z VOLUME RADIUS MIN MAX LOOPING UNPOSITIONED [ZONE]\n"
    "                               a record of the level's ambient list, armed before frame 1\n"
    "                               (volumes are percent, 0..100)\n"
    "  at FRAME loop BOD ID VOLUME RADIUS | loop point X Y Z ID VOLUME RADIUS | loop zone N ID VOLUME\n"
    "                               a looping emitter, named emitter0, emitter1, ...\n"
    "  at FRAME stop emitterK       stops it\n"
    "  at FRAME voice BOD N         the character's voice (player id)\n"
    "  at FRAME speak BOD PHRASE    the character speaks: \"speech BOD voice V phrase P -> R row W\"\n"
    "  content                      the level's own content runs: its placed objects and machines,\n"
    "                               hooks, init, timed events and ambience, as the level load does\n"
    "  traps 0|1                    the network game's traps setting from the start\n"
    "  model TYPE HALF              the model of object type TYPE is a cube of half size HALF whose\n"
    "                               radius reaches its corners (as the data kit's demo crusher),\n"
    "                               written before the population and the content load\n"
    "  model TYPE                   a type with a skinned model gets the data kit's machine body\n"
    "                               (the humanoid with a looping \"turn\")\n"
    "  texture NAME.bmp             a small bitmap of that name, so that a floor's or wall's\n"
    "                               texture of that name loads\n"
    "  name WALL NAME               the landscape object WALL (wall0, ...) is named NAME (words)\n"
    "  watch NAME                   after every frame: \"object NAME X Y Z shown|hidden\" when the\n"
    "                               landscape object's reference vertex or state changed\n"
    "  at FRAME levelms MS          the level time jumps to MS (countdowns, timed events)\n"
    "  at FRAME hide|show NAME      the landscape object's state word set to 0 or 1\n"
    "  at FRAME use NAME            the static of that name runs its use behaviour\n"
    "  at FRAME traps 0|1           the network game's traps setting\n"
    "  at FRAME exit                level 15's exit box is reached (LVL_Final1Exit)\n"
    "  With content every frame also prints \"light R G B\" when the level overrode the frame's\n"
    "  light, \"machineK NAME state S param11 P at X Y Z\" when a placed machine changed, and\n"
    "  \"sec counter N\" when the level counter that the item lock counts into changed\n"
    "  print camera                 after every frame: camera X Y Z YAW PITCH DISTANCE MODE\n"
    "                               (the camera's position, its yaw, pitch, distance, preferred mode)\n"
    "The level's camera mode is set and the camera put behind player 0 before the first frame.\n"
    "BOD is player<SLOT>, npc<INDEX> or object<N>; frames count from 1. Every character and\n"
    "object runs handlers that only report their calls (unless handlers game), so the frame shows\n"
    "the world's order.\n";

namespace {

// Numbers of a scenario stay within +-1e9, so every count, index and type read from one converts
// to an integer safely.
constexpr float kLargestNumber = 1e9f;

// Appends numbers to out until it holds allowed numbers or a read fails. It fails on a number
// outside ±1e9 (a NaN fails the comparison too), or on fewer than required. It also fails when
// allowed was reached and a word is left, e.g. allowed 1 on "5 6". Numbers already in out count
// toward both limits.
bool ReadNumbers(std::istringstream& words, size_t required, size_t allowed, std::vector<float>* out) {
    float value;
    while (out->size() < allowed && words >> value) {
        if (!(std::fabs(value) <= kLargestNumber))
            return false;
        out->push_back(value);
    }
    std::string rest;
    return out->size() >= required && !(words >> rest);
}

// objects is the count of objects and statics read so far, and it becomes this object's index, so
// the names run object0, object1, ... in file order.
bool ReadBod(const std::string& command, std::istringstream& words, Scenario* s, int objects) {
    std::vector<float> n;
    ScenarioBod bod;
    bod.kind = command;
    if (command == "object") {
        if (!ReadNumbers(words, 4, 5, &n))
            return false;
        // The aggregate fills kind, index, x, y, z, value and action in that order. An object's
        // value is its type, and the optional fifth number is both its action (default 19) and its
        // only parameter.
        bod = {command, objects, n[1], n[2], n[3], int(n[0]), n.size() > 4 ? int(n[4]) : 19};
        if (n.size() > 4)
            bod.params = {n[4]};
    } else {
        // A player or NPC index must lie in 0..BOD_PLAYER_SLOTS-1 or 0..BOD_NPC_POOL-1. The value
        // defaults to the slot as the player id, or to health 64 for an NPC. The action defaults
        // to 18 for a player and 0 for an NPC.
        if (!ReadNumbers(words, 4, 6, &n) || n[0] < 0)
            return false;
        const bool player = command == "player";
        if (n[0] >= (player ? BOD_PLAYER_SLOTS : BOD_NPC_POOL))
            return false;
        const int value = n.size() > 4 ? int(n[4]) : (player ? int(n[0]) : 64);
        bod = {command, int(n[0]), n[1], n[2], n[3], value, n.size() > 5 ? int(n[5]) : (player ? 18 : 0)};
    }
    s->bods.push_back(bod);
    return true;
}

// The camera and team events; false when the words do not form one.
bool ReadCameraEvent(ScenarioEvent* event, std::istringstream& words) {
    if (event->what == "key") {
        std::string direction, code;
        if (!(words >> direction >> code) || (direction != "down" && direction != "up"))
            return false;
        char* end = nullptr;
        // strtol with base 0 takes decimal, 0x hex or a leading-0 octal number, so "0x2A" reads as
        // 42. The whole word must be used and the value must lie in 0..255.
        const long value = std::strtol(code.c_str(), &end, 0);
        if (*end || value < 0 || value > 255)
            return false;
        event->who = direction;
        event->numbers = {float(value)};
        std::string rest;
        return !(words >> rest);
    }
    if (event->what == "cam")
        return ReadNumbers(words, 1, 1, &event->numbers);
    if (event->what == "orders")
        return ReadNumbers(words, 8, 8, &event->numbers);
    if (event->what == "radar")
        return ReadNumbers(words, 4, 4, &event->numbers);
    // A place event names its bod first and then takes X Y Z HEADING.
    if (event->what == "place")
        return bool(words >> event->who) && ReadNumbers(words, 4, 4, &event->numbers);
    return false;
}

// Must list the same words that ReadCameraEvent accepts; ReadEvent sends only these words to it.
bool IsCameraEvent(const std::string& what) {
    return what == "key" || what == "cam" || what == "orders" || what == "radar" || what == "place";
}

// The frame must be 1 or more. Each branch stores the event only when its words form it: the comma
// expression pushes the event and then yields true.
bool ReadEvent(std::istringstream& words, Scenario* s) {
    ScenarioEvent event;
    if (!(words >> event.frame >> event.what) || event.frame < 1)
        return false;
    if (event.what == "halt" || event.what == "resume") {
        std::string rest;
        return !(words >> rest) && (s->events.push_back(event), true);
    }
    if (event.what == "blast")
        return ReadNumbers(words, 5, 5, &event.numbers) && (s->events.push_back(event), true);
    if (event.what == "finish")
        return ReadNumbers(words, 2, 2, &event.numbers) && (s->events.push_back(event), true);
    if (event.what == "frag")
        return ReadNumbers(words, 3, 3, &event.numbers) && (s->events.push_back(event), true);
    if (SimIsSoundEvent(event.what))
        return SimReadSoundEvent(&event, words) && (s->events.push_back(event), true);
    if (SimIsContentEvent(event.what))
        return SimReadContentEvent(&event, words) && (s->events.push_back(event), true);
    if (IsCameraEvent(event.what))
        return ReadCameraEvent(&event, words) && (s->events.push_back(event), true);
    if (event.what == "command") {
        static const char* const kFields[] = {"turn", "move", "attack", "use", "push", "kick", "gait"};
        if (!(words >> event.who >> event.field) ||
            std::find(std::begin(kFields), std::end(kFields), event.field) == std::end(kFields))
            return false;
        return ReadNumbers(words, 1, 1, &event.numbers) && (s->events.push_back(event), true);
    }
    if (SimIsCarryEvent(event.what))
        return SimReadCarryEvent(&event, words) && (s->events.push_back(event), true);
    if (SimIsReceiveEvent(event.what))
        return SimReadReceiveEvent(&event, words) && (s->events.push_back(event), true);
    if (SimIsAttackEvent(event.what))
        return SimReadAttackEvent(&event, words) && (s->events.push_back(event), true);
    if (SimIsOrderEvent(event.what))
        return SimReadOrderEvent(&event, words) && (s->events.push_back(event), true);
    if (event.what == "select") {
        if (!(words >> event.who) || !ReadNumbers(words, 1, 1, &event.numbers))
            return false;
        const float type = event.numbers[0];
        // The type must be a whole number from -1 to WO_NO_TYPE-1, so 3.5 or WO_NO_TYPE itself is
        // rejected.
        return type >= -1 && type < float(WO_NO_TYPE) && type == float(int(type)) && (s->events.push_back(event), true);
    }
    if (event.what == "hit")
        return bool(words >> event.who >> event.field) && ReadNumbers(words, 1, 1, &event.numbers) &&
               event.numbers[0] >= 0 && (s->events.push_back(event), true);
    if (event.what != "action" && event.what != "remote" && event.what != "remove")
        return false;
    if (!(words >> event.who))
        return false;
    // A remove event takes no numbers, so required and allowed are both 0 and any word after the
    // bod fails. An action or remote event takes exactly one number.
    if (!ReadNumbers(words, event.what == "remove" ? 0 : 1, event.what == "remove" ? 0 : 1, &event.numbers))
        return false;
    s->events.push_back(event);
    return true;
}

// Doors and conveyors are named object<index>. Every other kind uses its own command word, so
// player 2 is "player2".
std::string Name(const ScenarioBod& b) {
    const bool isStatic = b.kind == "door" || b.kind == "conveyor";
    return (isStatic ? std::string("object") : b.kind) + std::to_string(b.index);
}


// Returns -1 for a null bod or one without a control. That -1 then serves as the action baseline
// and in the printed changes.
int ActionOf(const Bod* bod) {
    return bod && bod->control ? static_cast<const BodControl*>(bod->control)->action : -1;
}

// Copies the current level's map parameters and the event's four scale numbers before
// BOD_FillRadar. Each blip prints entry element 1 as its kind and elements 0 and 2 as X and Z. The
// loop also stops at HUD_RADAR_ENTRIES, so a larger count is never read past the array.
void PrintRadar(const std::vector<float>& scale, std::ostream& out) {
    // The level's map parameters, as the level start sets them.
    for (int k = 0; k < GAME_MAP_PARAMS; ++k)
        g_LevelMapParams[k] = kGameLevelMapParams[g_LevelNumber][k];
    for (int k = 0; k < 4; ++k)
        g_RadarScale[k] = scale[size_t(k)];
    BOD_FillRadar(&g_HudState);
    const HudState& h = g_HudState;
    char line[160];
    out << "  radar " << h.radarCount << "\n";
    for (int i = 0; i < h.radarCount && i < HUD_RADAR_ENTRIES; ++i) {
        std::snprintf(line, sizeof line, "  blip %.0f %.1f %.1f\n", h.radar[i][1], h.radar[i][0], h.radar[i][2]);
        out << line;
    }
    std::snprintf(line, sizeof line, "  wedge %.1f %.1f %.1f %.1f %.1f %.1f\n", h.mapping[0], h.mapping[1], h.mapping[2],
                  h.mapping[3], h.mapping[4], h.mapping[5]);
    out << line;
}

// A camera or team event before a frame; false when the event is none of them.
bool RunCameraEvent(const ScenarioEvent& e, Bod* bod, std::ostream& out) {
    // Returns true for every word IsCameraEvent accepts, even when the place target is missing.
    // The caller uses that to stop looking for another handler.
    if (e.what == "key") {
        plat::InputEvent key;
        key.kind = e.who == "down" ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
        key.scanCode = uint8_t(e.numbers[0]);
        plat::PushInput(key);
    } else if (e.what == "cam") {
        CAM_Command(int(e.numbers[0]));
    } else if (e.what == "orders") {
        // The eight numbers fill the HUD's command block in order: team mode, steered member,
        // order point, two camera words and the camera-mode flag. ACT_ApplyPlayerCommands then
        // applies it.
        HudState& h = g_HudState;
        h.teamMode = int32_t(e.numbers[0]);
        h.controlledMember = int32_t(e.numbers[1]);
        for (int k = 0; k < 3; ++k)
            h.orderPoint[k] = e.numbers[size_t(2 + k)];
        h.panHorizontal = int32_t(e.numbers[5]);
        h.panVertical = int32_t(e.numbers[6]);
        h.panByPress = int32_t(e.numbers[7]);
        ACT_ApplyPlayerCommands(&h);
    } else if (e.what == "radar") {
        PrintRadar(e.numbers, out);
    } else if (e.what == "place") {
        if (!bod) {
            out << "  (no bod " << e.who << ")\n";
            return true;
        }
        // The generic lambda receives whichever record type the bod has, and the position and
        // heading are written through it.
        BOD_WithRecord(bod, [&](auto* record) {
            BOD_SetPosition(record, Vec3{e.numbers[0], e.numbers[1], e.numbers[2]});
            record->heading = e.numbers[3];
        });
    } else {
        return false;
    }
    return true;
}

// The level's end or a frag, with what it changed.
void RunScoreEvent(const ScenarioEvent& e, std::ostream& out) {
    // RunScenario calls this only for finish and frag, so anything that is not finish is handled
    // as a frag.
    char line[160];
    if (e.what == "finish") {
        LVL_FinishLevel(int(e.numbers[0]), int(e.numbers[1]));
        std::snprintf(line, sizeof line, "  outcome %d %d %d %d %d frames %d\n", g_Match.levelWon, g_Match.levelFailed,
                      g_LevelEndRequest.pending, g_LevelEndRequest.won, g_LevelEndRequest.value,
                      APP_GetLevelFrameCount());
        out << line;
        return;
    }
    APP_RecordFrag(int(e.numbers[0]), int(e.numbers[1]), int(e.numbers[2]), 0);
    std::snprintf(line, sizeof line, "  frags %d %d %d %d\n", g_Match.slotFrags[0], g_Match.slotFrags[1],
                  g_Match.slotFrags[2], g_Match.slotFrags[3]);
    out << line;
    // The result line is added only once the frag has ended the match.
    if (g_Match.matchEnded)
        out << "  ended " << g_Match.gameResult << "\n";
}

// Output written as "  LINE\n" lines, added to a frame's lines without the indent.
void AddLines(const std::string& text, std::vector<std::string>* lines) {
    // Lines starting with two spaces lose them; any other line is kept whole.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines->push_back(line.rfind("  ", 0) == 0 ? line.substr(2) : line);
}

// The camera's yaw and pitch are printed with four decimals, and its position and distance with
// one.
void PrintCamera(std::ostream& out) {
    const Vec3 p = CAM_GetPose()->translation;
    char line[160];
    std::snprintf(line, sizeof line, "  camera %.1f %.1f %.1f %.4f %.4f %.1f %d\n", p.x, p.y, p.z, CAM_GetYaw(),
                  CAM_GetPitch(), CAM_GetDistance(), CAM_GetMode());
    out << line;
}

}  // namespace

// Line numbers count every line, blank ones included. Text from '#' on is cut, and an empty
// remainder is skipped. objects is shared by object and static commands. The first line that fails
// stops reading, and the error shows its number and its text without the comment.
bool ReadScenario(std::istream& in, Scenario* s, std::string* error) {
    std::string line;
    int number = 0, objects = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        bool ok = true;
        std::vector<float> n;
        if (command == "level") {
            // The level must lie in 0..GAME_LEVEL_COUNT-1. A fraction is truncated, so 2.5 reads
            // as level 2.
            ok = ReadNumbers(words, 1, 1, &n) && n[0] >= 0 && n[0] < GAME_LEVEL_COUNT;
            if (ok)
                s->level = int(n[0]);
        } else if (command == "game") {
            // The game kind must be single, host or client, optionally followed by a local slot in
            // 0..3.
            ok = bool(words >> s->game) && (s->game == "single" || s->game == "host" || s->game == "client") &&
                 ReadNumbers(words, 0, 1, &n) && (n.empty() || (n[0] >= 0 && n[0] < 4));
            if (ok && !n.empty())
                s->localSlot = int(n[0]);
        } else if (command == "handlers") {
            std::string rest;
            ok = bool(words >> s->handlers) && (s->handlers == "logging" || s->handlers == "game") && !(words >> rest);
        } else if (command == "levelframes") {
            // The starting level frame counter is accepted only within 0..50.
            ok = ReadNumbers(words, 1, 1, &n) && n[0] >= 0 && n[0] <= 50;
            if (ok)
                s->levelFrames = int(n[0]);
        } else if (command == "match") {
            // The match type must be a whole number in 0..6 and the frag limit at least 0. Type 0
            // leaves the match settings untouched in RunScenario.
            ok = ReadNumbers(words, 2, 2, &n) && n[0] >= 0 && n[0] <= 6 && n[0] == float(int(n[0])) && n[1] >= 0;
            if (ok) {
                s->matchType = int(n[0]);
                s->fragLimit = int(n[1]);
            }
        } else if (command == "frames") {
            ok = ReadNumbers(words, 1, 1, &n) && n[0] >= 0;
            if (ok)
                s->frames = int(n[0]);
        } else if (command == "step") {
            ok = ReadNumbers(words, 1, 1, &n) && n[0] >= 0;
            // The extra milliseconds are truncated to a whole number.
            if (ok)
                s->extraMs = uint32_t(n[0]);
        } else if (command == "floor") {
            ok = SimReadFloor(words, s);
        } else if (command == "wall") {
            ok = SimReadWall(words, s);
        } else if (command == "pool") {
            ok = SimReadPool(words, s);
        } else if (command == "map") {
            ok = SimReadMap(words, s);
        } else if (command == "print") {
            std::string what, rest;
            // Each print line turns on one report. Camera and positions need two separate lines.
            ok = bool(words >> what) && !(words >> rest) && (what == "camera" || what == "positions");
            if (ok)
                (what == "camera" ? s->printCamera : s->printPositions) = true;
        } else if (command == "frame") {
            ok = SimReadFrameLength(words, s);
        } else if (command == "player" || command == "npc" || command == "object") {
            ok = ReadBod(command, words, s, objects);
            if (ok && command == "object")
                ++objects;
        } else if (command == "door" || command == "conveyor" || command == "gate") {
            // A static takes the next object index only when it was read, just as ReadBod's
            // objects do.
            ok = SimReadStatic(command, words, s, objects) && (++objects, true);
        } else if (command == "at") {
            ok = ReadEvent(words, s);
        } else if (command == "waypoints") {
            std::string option, rest;
            // The one allowed option is "respawns". The respawns flag follows the option word even
            // when the line fails, but a failure ends the read anyway.
            ok = bool(words >> s->waypoints);
            if (ok && words >> option) ok = option == "respawns" && !(words >> rest);
            s->respawns = option == "respawns";
        } else if (command == "objectname") {
            std::string wall, word, name;
            ok = bool(words >> wall);
            // The words are joined with single spaces. The name must be non-empty and shorter than
            // LND_OBJECT_NAME_SIZE, which leaves room for the terminator.
            while (ok && words >> word)
                name += (name.empty() ? "" : " ") + word;
            ok = ok && !name.empty() && name.size() < LND_OBJECT_NAME_SIZE;
            if (ok)
                s->objectNames.push_back({wall, name});
        } else if (command == "humanids") {
            // Takes one to six ids, each a whole number from -1 to 63.
            ok = ReadNumbers(words, 1, 6, &n);
            for (size_t k = 0; ok && k < n.size(); ++k) {
                ok = n[k] >= -1 && n[k] < 64 && n[k] == float(int(n[k]));
                if (ok)
                    s->humanIds.push_back(int(n[k]));
            }
        } else if (command == "populate") {
            std::string rest;
            ok = !(words >> rest);
            // The flag is set even when words follow, but such a line fails and ends the read.
            s->populate = true;
        } else if (command == "ai") {
            // Variant and style default to -1, meaning no override. The kind must be 1, 2 or 4,
            // and the flags at least 0.
            ScenarioAi ai{"", 0, 0, -1, -1};
            ok = bool(words >> ai.who) && ReadNumbers(words, 1, 4, &n) &&
                 (n[0] == 1 || n[0] == 2 || n[0] == 4) && (n.size() < 2 || n[1] >= 0) &&
                 (n.size() < 3 || n[2] < 256) && (n.size() < 4 || n[3] < 256);
            if (ok) {
                ai.kind = int(n[0]);
                ai.flags = n.size() > 1 ? int(n[1]) : 0;
                ai.variant = n.size() > 2 ? int(n[2]) : -1;
                ai.style = n.size() > 3 ? int(n[3]) : -1;
                s->ai.push_back(ai);
            }
        } else if (SimIsContentCommand(command)) {
            ok = SimReadContentCommand(command, words, s);
        } else {
            bool known = false;
            // Last resort: the sound reader sets known when it recognises the command. A command
            // that no reader knows fails the line.
            ok = SimReadSoundCommand(command, words, s, &known) && known;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\" (see --help)";
            return false;
        }
    }
    return true;
}

// Set-up order: harness and object records reset, texts, call tracing, network role, landscape and
// renames, bods, level entry, clock, movement, AI, models, population, sounds, content and camera.
// Only then do the frames run.
void RunScenario(const Scenario& s, std::ostream& out) {
    WH_Reset();
    SimResetObjects();
    // The data kit's localised text file, read as the game reads it at start-up: the HUD lines
    // show the texts a player reads.
    if (dk::DemoInterfaceText("."))
        TXT_LoadTextFile();
    // A lambda with no captures converts to a plain function pointer. It routes each module's
    // trace entries into TRC_Trace, where WH_TraceSince reads them back.
    void (*const forward)(const char*) = [](const char* entry) { TRC_Trace(entry); };
    GAME_SetCallTrace(forward);
    INP_SetCallTrace(forward);
    SND_SetCallTrace(forward);
    CDA_SetCallTrace(forward);
    // A single game leaves the harness's network settings as WH_Reset left them.
    if (s.game != "single")
        WH_SetNetworkGame(s.game == "host", s.localSlot);
    const bool game = s.handlers == "game";
    if (game)
        SimWriteCharacterFiles();

    SimBuildLandscape(s);
    // Renames happen after the landscape is built, so LND_FindObject can find the wall names.
    // snprintf cuts a name to fit the name buffer.
    for (const auto& [wall, name] : s.objectNames) {
        const int32_t index = LND_FindObject(wall.c_str());
        if (index < 1)
            out << "(no landscape object " << wall << ")\n";
        else
            std::snprintf(g_Landscape->objects[index].name, LND_OBJECT_NAME_SIZE, "%s", name.c_str());
    }

    std::map<std::string, Bod*> bods;
    for (const ScenarioBod& b : s.bods) {
        Bod* bod = nullptr;
        // A player takes its player id from value and is made with 64 as the last argument. Player
        // 0 becomes the camera's focus.
        if (b.kind == "player") {
            bod = WH_MakeCharacter(BOD_CLASS_PLAYER, {b.x, b.y, b.z}, 0.0f, 64.0f);
            WH_SetPlayer(b.index, bod, b.value);
            if (b.index == 0)
                g_FocusBod = bod;
        } else if (b.kind == "npc") {
            bod = WH_MakeCharacter(BOD_CLASS_NPC, {b.x, b.y, b.z}, 0.0f, float(b.value));
            WH_SetNpc(b.index, bod);
        } else if (game || b.kind != "object") {
            bod = SimMakeGameObject(b);
            if (!bod) {
                out << "(" << Name(b) << " not made)\n";
                continue;
            }
        } else {
            // With logging handlers, an object is made directly by the harness, with value as its
            // type.
            bod = WH_MakeObject(BOD_CLASS_OBJECT, uint32_t(b.value), {b.x, b.y, b.z});
        }
        if (game && (b.kind == "player" || b.kind == "npc"))
            SimUseGameHandlers(bod, b.kind == "player");
        // Doors, conveyors and game-made objects keep the action they were made with. Every other
        // bod gets the scenario's action.
        if (b.kind != "door" && b.kind != "conveyor" && (b.kind != "object" || !game))
            static_cast<BodControl*>(bod->control)->action = b.action;
        // A repeated name replaces the earlier bod, so the later of two "player 0" lines owns
        // player0.
        bods[Name(b)] = bod;
    }
    WH_EnterLevel(s.level);
    // A scenario value of 0 or more overrides the counter that WH_EnterLevel set.
    if (s.levelFrames >= 0)
        g_LevelFrameCount = s.levelFrames;
    if (s.matchType) {
        g_Match.settings.gameType = s.matchType;
        g_Match.settings.fragLimit = s.fragLimit;
    }
    CLK_InitLevel();
    SimStartMovement(s, bods);
    SimStartAi(s, bods, out);
    SimWriteModels(s);
    // Population runs only with game handlers; otherwise the populate line has no effect.
    if (s.populate && game)
        SimPopulate(s, &bods, out);
    SimStartSounds(s);
    SimStartContent(s);
    // The level's camera, as the level start sets it.
    CAM_Reset();
    CAM_SetLevelMode(s.level);
    CAM_SnapBehind(BOD_CharacterOf(g_FocusBod));
    // The start ticks are the base against which SimKeepFrameLength measures each frame.
    const uint32_t startTicks = GetTickCount();

    // Baselines are taken after all set-up, so frame 1 reports only what the frame changed.
    std::map<std::string, int> actions;
    for (const auto& [name, bod] : bods)
        actions[name] = ActionOf(bod);
    std::map<std::string, SimCharacterState> characters;
    std::vector<std::string> unused;
    // With print false these calls record the starting state and write nothing useful; the lines
    // go to unused.
    SimCharacterLines(bods, &characters, &unused, false);
    SimObjectLines(bods, &unused, false);
    // An index into the harness's message list, so each sent message is printed exactly once.
    size_t messagesSeen = 0;
    std::vector<std::string> hudSeen;
    // The names steered by command events in a network game. The set is never cleared, so those
    // commands are held in every later frame.
    std::set<std::string> steered;
    out << "level " << s.level << ", " << s.game << " game, " << bods.size() << " bods" << (game ? ", game handlers" : "")
        << "\n";

    for (int frame = 1; frame <= s.frames; ++frame) {
        // The header is built before the frame's events, so its tick count is the frame's start.
        const std::string header = "frame " + std::to_string(frame) + " ticks " + std::to_string(GetTickCount());
        std::vector<std::string> lines;
        const size_t mark = WH_TraceMark();
        // A frame's events run in file order, before GAME_Update and GAME_Frame.
        for (const ScenarioEvent& e : s.events) {
            if (e.frame != frame)
                continue;
            auto found = bods.find(e.who);
            Bod* bod = found == bods.end() ? nullptr : found->second;
            std::ostringstream eventOutput;
            // Each event is offered to RunCameraEvent first. The general handlers come before the
            // check for a missing bod, so "(no bod ...)" appears only for events that need a named
            // bod.
            if (RunCameraEvent(e, bod, eventOutput)) {
                AddLines(eventOutput.str(), &lines);
            } else if (e.what == "finish" || e.what == "frag") {
                std::ostringstream report;
                RunScoreEvent(e, report);
                AddLines(report.str(), &lines);
            } else if (SimIsReceiveEvent(e.what)) {
                SimReceiveEvent(e, bods, s.localSlot, &lines);
            } else if (SimIsSoundEvent(e.what)) {
                SimSoundEvent(e, bods, &lines);
            } else if (SimIsContentEvent(e.what)) {
                SimContentEvent(e, &lines);
            } else if (e.what == "halt" || e.what == "resume") {
                WH_SetHalted(e.what == "halt");
            } else if (e.what == "blast") {
                const Vec3 point{e.numbers[0], e.numbers[1], e.numbers[2]};
                BOD_BlastDamage(BOD_NO_ATTACKER, &point, e.numbers[3], e.numbers[3], e.numbers[4], BOD_MASK_CHARACTERS);
            } else if (SimIsAttackEvent(e.what)) {
                SimAttackEvent(e, bods, &lines);
            } else if (SimIsOrderEvent(e.what)) {
                SimOrderEvent(e, bods, &lines);
            } else if (!bod) {
                lines.push_back("(no bod " + e.who + ")");
            } else if (e.what == "hit") {
                auto by = bods.find(e.field);
                // An attacker name that is not in bods is passed as null.
                SimHit(bod, by == bods.end() ? nullptr : by->second, e.numbers[0]);
            } else if (e.what == "action") {
                BOD_SetAction(bod, int(e.numbers[0]));
            } else if (e.what == "remote") {
                ACT_ApplyRemoteAction(bod, int(e.numbers[0]));
            } else if (e.what == "remove") {
                // The bod leaves at its next update, and the scan after the frame reports it as
                // removed.
                bod->flags |= BOD_FLAG_REMOVE;
            } else if (e.what == "command") {
                if (!SimCommand(bod, e.field, int(e.numbers[0]))) {
                    lines.push_back("(no character " + e.who + ")");
                } else if (s.game != "single") {
                    // A character that the scenario steers is under its player's direct control,
                    // as the interface's take of the character gives it in a network game.
                    BOD_CharacterOf(bod)->directControl = 1;
                    steered.insert(e.who);
                }
            } else if (SimIsCarryEvent(e.what)) {
                SimCarryEvent(e, bods, &lines);
            } else if (e.what == "select") {
                if (!SimSelect(bod, int(e.numbers[0])))
                    lines.push_back("(no character " + e.who + ")");
            }
        }
        // The interface writes the command words of the steered characters again in every frame;
        // a scenario's command lines wrote them once, so they are held across the message update.
        std::map<std::string, SimHeldCommands> held;
        // Command words are taken out before GAME_Update and put back after it, before GAME_Frame,
        // so the message update cannot clear them.
        for (const std::string& name : steered)
            if (auto found = bods.find(name); found != bods.end())
                held[name] = SimTakeCommands(found->second);
        GAME_Update();
        for (const auto& [name, commands] : held)
            if (auto found = bods.find(name); found != bods.end())
                SimPutCommands(found->second, commands);
        GAME_Frame();
        // The extra step is added after the frame, and then SimKeepFrameLength sets the frame's
        // length.
        WH_AdvanceTicks(s.extraMs);
        SimKeepFrameLength(s, startTicks, frame);

        SimSoundFrame(&lines);
        SimContentFrame(&lines);
        // With logging handlers every call is printed; with game handlers only the calls that one
        // of the report filters accepts.
        for (const std::string& call : WH_TraceSince(mark))
            if (!game || SimReportsCall(call) || SimReportsObjectCall(call) || SimReportsContentCall(call))
                lines.push_back("call " + call);
        // A bod missing from the world list is reported and erased from bods, actions and
        // characters, so no later frame uses its pointer. erase returns the next iterator.
        for (auto it = bods.begin(); it != bods.end();) {
            if (!SimInWorld(it->second)) {
                lines.push_back("removed " + it->first);
                actions.erase(it->first);
                characters.erase(it->first);
                it = bods.erase(it);
                continue;
            }
            const int now = ActionOf(it->second);
            // An action line is printed only when the action differs from the value saved after
            // the previous frame.
            if (now != actions[it->first])
                lines.push_back("action " + it->first + " " + std::to_string(actions[it->first]) + " -> " +
                                std::to_string(now));
            actions[it->first] = now;
            ++it;
        }
        if (s.printCamera) {
            std::ostringstream camera;
            PrintCamera(camera);
            AddLines(camera.str(), &lines);
        }
        SimCharacterLines(bods, &characters, &lines, true);
        SimAiLines(bods, &lines);
        if (game)
            SimObjectLines(bods, &lines, true);
        if (s.printPositions)
            SimPositionLines(bods, &lines);
        const auto& messages = WH_Messages();
        // Only the messages sent since the last frame are printed.
        for (; messagesSeen < messages.size(); ++messagesSeen)
            lines.push_back("message " + WH_FormatMessage(messages[messagesSeen]));
        const std::vector<std::string> hud = WH_HudLines();
        // A HUD line is printed when it was not on the previous frame's HUD, so a line that
        // vanishes and comes back prints again.
        for (const std::string& line : hud)
            if (std::find(hudSeen.begin(), hudSeen.end(), line) == hudSeen.end())
                lines.push_back("hud " + line);
        hudSeen = hud;
        // The character report leaves out the frames in which nothing happened to anybody.
        if (game && lines.empty())
            continue;
        // With logging handlers every frame prints its header, even one with no lines.
        out << header << "\n";
        for (const std::string& line : lines)
            out << "  " << line << "\n";
    }
    // The sounds stop and the input, sound and CD-audio traces are unhooked before the texts and
    // the harness are released.
    SimStopSounds();
    INP_SetCallTrace(nullptr);
    SND_SetCallTrace(nullptr);
    CDA_SetCallTrace(nullptr);
    TXT_FreeTexts();
    WH_Release();
}

// Walks the world list and compares pointers; a bod that was unlinked is not found.
bool SimInWorld(const Bod* bod) {
    for (const Bod* b = g_WorldBods.head; b; b = b->next)
        if (b == bod)
            return true;
    return false;
}
