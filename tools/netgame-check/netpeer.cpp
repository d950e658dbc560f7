// netpeer: the game itself (ghoulden_core through the real WinMain) as one peer of netgame-check's
// network games, with a look at its world at the end.
//   netpeer DIGEST [LAUNCH SWITCHES...]
// The switches after DIGEST are the game's command line (fake-lobby appends the lobby's). The
// world digest is one line per player character and per networked NPC that exists,
//   "player I x y z heading health dead action" and "npc K x y z heading health dead action",
// floats as %.9g, then per character with a model "anim player I own|copy INDEX MS LOOP FRAME FIRST
// LAST MOVED NAME" (and "anim npc K ..."): the animation it is drawn in and how it runs, "own" on
// the machine that gives it (WorldDigest). On the level's first frame with characters it goes to DIGEST.start; the one
// compared goes to DIGEST once the NPCs stand still (see NETPEER_STOP), or at exit when the peer
// never got that far. At the program's end, whichever way it ends but a signal, it writes
// DIGEST.ended (netgame-check names the peers that have not ended; behind fake-lobby it sees
// none of their processes).
// Environment (all optional):
//   NETPEER_SCRIPTS=DIR   the peer's scripts are DIR/NAME.txt (the platform's input script, when
//                         PLATFORM_INPUT is unset) and DIR/NAME.level.txt, NAME being the last part
//                         of the working folder (fake-lobby's "pI", netgame-check's own folders);
//                         the level script has the input script's key lines, but its frames count
//                         from the level's first frame, whenever the peer got there. Besides
//                         keys it holds what a person steers by eye, each done with keys: "FRAME
//                         face PLAYER FRAMES" turns this machine's player to player index PLAYER
//                         (the turning key of the shorter way held while it is off by more than
//                         0.06 rad), "FRAME goto X Z FRAMES" turns it to the point and holds the
//                         forward key until it is within 25 units ("FRAME goto X Z FRAMES around R":
//                         a walk held where it stands farther than R units from the point, by a
//                         zombie walking into it, say, turns aside from the nearest NPC and walks
//                         that way a little, then on to the point, as a person walks around what
//                         stops them; held within R it stays), and "FRAME take TYPE" presses
//                         the digit key of the carried entry that holds an object of TYPE, "FRAME
//                         tap PLAYER FRAMES" turns to player index PLAYER by short taps (0.1 s of
//                         the game's clock each, 0.3 s apart) until it stands within half a tap's
//                         turn of straight ahead, as a person aims; "FRAME
//                         key down CODE PLAYER" presses only while player index PLAYER stands here;
//                         "FRAME wait hurt PLAYER" holds the script there until player index PLAYER
//                         shows below its first health here (a hit that reached this machine), and
//                         the lines after it play that many frames later, as a person waits to see
//                         the other's shot land before firing back.
//   NETPEER_LEVEL_FRAMES=F  after F frames in the level the peer writes DIGEST.ready and goes on
//                         untouched until NETPEER_STOP names a file that exists.
//   NETPEER_STOP=FILE     once FILE exists (and F level frames are played) the peer writes
//                         DIGEST.stopped, a client stops the networked NPCs that it walks itself
//                         where they stand (their AI drives them no more, and is stopped again
//                         before every world step: a message can hand a copy back to it), and
//                         every peer plays on with the network game. The host stops its NPCs
//                         once FILE.npcs exists (the same way; netgame-check writes it when every
//                         peer has written DIGEST.stopped), plays 50 frames (one period of the
//                         NPC position refresh; counted again from a grab's end while one is
//                         under way), writes DIGEST and then FILE.host; a client
//                         plays 10 frames from FILE.host on (the host's last messages reach it;
//                         far fewer than the players' periodic messages' periods) and writes
//                         DIGEST. Then each peer goes on until FILE.exit exists and closes its
//                         window (the normal exit).
//   NETPEER_JOIN="FROM TO"  a joining machine whose staging screen has not joined a session by
//                         frame FROM (its input script's join click found no session listed yet,
//                         or the join failed) clicks the join button (at (40, 70)) again every 40
//                         frames until it has joined or frame TO has passed, as a person would
//                         click again.
//   NETPEER_PLAYERS=N     the players of the game: the host starts it, and every peer says ready,
//                         only once N players are listed, as people waiting for their friends do.
//   NETPEER_START=FROM    the host clicks the game set-up screen's start from frame FROM on, every
//                         40 frames while the screen is open and N players are listed there.
//   NETPEER_SELECT="TAKE READY"  on the character selection screen, from frame TAKE on, a peer
//                         whose team has no character clicks its character's portrait (peer "pI"
//                         of netgame-check takes character I-1), and from frame READY on, once N
//                         players are listed, one whose team is not marked ready clicks ready,
//                         every 40 frames while it is missing. The clicks go to the screen only
//                         while it is open: a machine that got there late, or faster than its
//                         host, clicks nothing of it on another screen.
//   NETPEER_SELECT_LEAVE=I  peer "pI" leaves the character selection screen as a player who
//                         closes the window there: it takes its character, never says ready, and
//                         closes once its screen shows the host ready. Every other peer but the
//                         host says ready only once the leaver has been gone from its screen's
//                         list for 150 frames (the host has freed the leaver's character by then).
//   NETPEER_HOLD=FRAME    from level frame FRAME on, each player of this machine stays where it
//                         stood at that frame, whatever it does (put back before and after
//                         every world step, as against a wall): one whose walk key stays down walks on the
//                         spot to the end, so that the other machines' copies of a walking
//                         player are compared at rest.
//   NETPEER_RESPAWN="FRAME I..."  the host, at its level frame FRAME, deals each listed player index
//                         a deadly blow through the game's damage routine (as a zombie's bite
//                         would): the player dies, the host's dying state respawns it, and the
//                         other machines see both through the game's messages.
//   NETPEER_LEAVE=FILE    the host, once it has played its F level frames and FILE exists, quits
//                         the game in the middle of the level (as a player closing the window).
//   NETPEER_KILL="KIND FRAME"  the host, at its level frame FRAME, has a player killed: KIND
//                         "player" sets off a blast of player 1's character (the second player's)
//                         at player 0's (the host's), as its thrown dynamite does; "zombie" deals
//                         player 0 a killing bite through the character damage routine, as a
//                         feeding zombie does; "npc" sets off a blast of player 1's character at
//                         the first living zombie among the networked NPCs (player 1 tears it apart
//                         for good), the first that dies of the wound (some zombies lose their
//                         legs to it and crawl on); when every living one would crawl on, the
//                         first is made to die of it. The
//                         victim then respawns as the game has it. Only in the first level: a
//                         next match is played without it.
//   NETPEER_GRAB=FRAME    the host, at its level frame FRAME of the first level, has the first
//                         living zombie seize its own player (player 0) as a grab that reaches it
//                         does: the zombie feeds in front of it (80), the player writhes in its hold
//                         (82), and the hold runs its course as the game has it.
//   NETPEER_TIME_LIMIT=M  the host's game set-up screen takes a time limit of M minutes just before
//                         its start click (the screen's own buttons step it by five).
//   NETPEER_FRAG_LIMIT=N  the host's game set-up screen takes a frag limit of N just before its
//                         start click (the screen's own buttons step it by five).
//   NETPEER_CLOCK_AHEAD=S  the host's match clock in its first level starts S seconds early (set at
//                         its first level frame), so that a time limit of one minute (the
//                         smallest) is reached S seconds sooner; the end itself is the game's.
//   NETPEER_NEXT=FILE     the host, once its match has ended, 60 frames have passed since the end
//                         (its end screen takes a key from frame 31 on) and FILE exists, presses a
//                         key (Space) on the end screen, as its player goes on to the next match.
//   NETPEER_LEVELS=N      the peer's F frames are those of its N-th level (default 1): it is
//                         ready only there. In each level it plays its level script again from
//                         the level's first frame, and writes DIGEST.start anew.
//   NETPEER_CHAT=FILE     the peer keeps FILE as its front end shows the network game: "joined 1"
//                         once its staging screen has joined a session (else "joined 0"), then
//                         "chat LINE" for each line of the chat log, oldest first; rewritten
//                         whenever either changes (the window tests' other machine).
//   NETPEER_QUIT="FILE I" peer "pI", once it has played its F level frames and FILE exists, leaves
//                         the game as a player does: Esc, then a click on the confirm window's yes.
//                         Every peer that plays on writes DIGEST.fewer once it has played 500
//                         level frames (10 s, the dying and respawn of a character take less)
//                         since its transport listed fewer players than before in the level.
// Whenever this machine's match has ended in a level (its end screen shows) the peer writes
// DIGEST.matchend, a digest of that moment.
// The digest goes on with the match as the players see it, after the characters: one line per
// scoreboard row in its order, "score RANK SLOT FRAGS NAME", and one per HUD line that appeared in
// the level, in order, "line TEXT" (a kill's line among them).
// A peer whose level ends after it began (it left the level, or the program ends in it other than
// by the check's close) writes DIGEST.left; one that is back in the menus then closes once
// FILE.exit of NETPEER_STOP exists.
// So a peer that got to the level later than the others still plays its path in the level; every
// peer's digest is of a world at rest (a moving NPC is always a frame or two ahead on the machine
// that runs it: the host sends each frame's state before the frame's world step); and no peer
// leaves the game, which makes the others drop its characters, before every digest is written.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/mdl.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "plat.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "win32.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "hud_lines_seen.h"

namespace {

namespace fs = std::filesystem;

struct LevelKey {
    uint64_t frame = 0;  // level frames before it fires
    bool down = false;
    uint8_t scanCode = 0;
    int face = -1;        // "face" and "tap": the player index to turn to, -1 a key line
    bool tap = false;     // "tap PLAYER FRAMES": turn to the player by short taps, as a person aims
    uint64_t until = 0;   // "face" and "goto": the last level frame of the turning (and walking)
    bool go = false;      // "goto X Z FRAMES": walk to (x, z)
    float around = 0;     // "goto X Z FRAMES around R": step aside when held farther than R from (x, z)
    int take = -1;        // "take TYPE": the digit key of the carried entry that holds an object of TYPE
    int standing = -1;    // "key down CODE PLAYER": pressed only while that player index stands here
    int hurt = -1;        // "wait hurt PLAYER": the script waits until that player index shows hurt here
    float x = 0, z = 0;
};

// Frames a client plays after the host's digest: enough for the host's last messages to reach it,
// far fewer than the periodic refreshes' periods (which would hide a lag).
constexpr uint64_t kStillFrames = 10;
// Frames the host's NPCs stand still before its digest: one full period of the NPC position
// refresh (every 46th frame). A client walks a walking or attacking NPC's copy on between the
// host's position messages, as the game does, so at the stop its copy can stand a step or two
// past the host's; the game corrects that with the refresh, and nothing else would. Players have
// no such refresh: a player's copy that is off stays off, and the check still sees it.
constexpr uint64_t kHostStillFrames = 50;
// Frames the host waits at most for a grab under way to end (a grab and its hold last about 2.5 s).
constexpr uint64_t kGrabWaitFrames = 500;

std::string g_Digest;
std::vector<LevelKey> g_LevelKeys;
size_t g_NextKey = 0;
uint64_t g_LevelFrames = 0;
// The level frames the script has waited ("wait hurt"): its lines' frames count on from the wait's
// end, so the script's own clock is ScriptFrame().
uint64_t g_ScriptWaited = 0;
uint64_t ScriptFrame() {
    return g_LevelFrames - g_ScriptWaited;
}
uint64_t g_ReadyAfter = 0;  // 0: never
std::string g_Stop;
std::string g_Leave;
bool g_LeftWritten = false;
uint64_t g_StillFrames = 0;  // frames played with the level standing still
bool g_DigestWritten = false;
bool g_StoppedWritten = false;
bool g_Closing = false;
bool g_StartWritten = false;
bool g_NpcsStopped = false;  // this machine's AI drives no networked NPC any more
uint64_t g_JoinFrom = 0, g_JoinTo = 0;  // NETPEER_JOIN's frames; 0: no clicks again
uint64_t g_NextJoinClick = 0;
constexpr uint64_t kRetryFrames = 40;
constexpr int kJoinButtonX = 40, kJoinButtonY = 70;
int g_Players = 0;                            // NETPEER_PLAYERS, 0 unknown
uint64_t g_StartFrom = 0, g_NextStartClick = 0;  // NETPEER_START, 0 none
int g_SelectCharacter = -1;                   // the character NETPEER_SELECT takes, -1 none
uint64_t g_TakeFrom = 0, g_ReadyFrom = 0;     // and its frames
uint64_t g_NextSelectClick = 0;
bool g_ReadyClicked = false;
bool g_SelectLeaver = false;    // NETPEER_SELECT_LEAVE names this peer
bool g_SelectLeaveRun = false;  // NETPEER_SELECT_LEAVE is set: some peer leaves the screen
uint64_t g_LeaverGoneFrom = 0;  // the frame this peer's screen first listed fewer players, 0 none
constexpr uint64_t kAfterSelectLeaveFrames = 150;
int g_MarkBeforeReady = -1;  // this machine's own ready mark just before its first READY, -1 none yet
std::string g_ReadyMarks;    // the character screen's marks at the first level's start
constexpr int kReadyX = 560, kReadyY = 460;
constexpr int kStartX = 580, kStartY = 460;
// A click of netpeer's own: the pointer moves to the place in one frame, the button goes down the
// next and up the one after.
struct Click {
    int step = 0;  // 0 none under way, 1 moved, 2 button down
    int x = 0, y = 0;
    bool inLevel = false;  // a level ran when the click began
};
Click g_Click;
uint64_t g_GrabWaitFrames = 0;  // still frames the host started again for a grab under way
uint64_t g_HoldFrom = 0;        // NETPEER_HOLD, 0 none
uint64_t g_KillAt = 0;          // NETPEER_RESPAWN's frame, 0 none
std::vector<int> g_KillPlayers; // and its player indexes
std::map<int, Vec3> g_HeldAt;   // player index -> where this machine's player is held
std::string g_KillKind;          // NETPEER_KILL's kind, "" none
uint64_t g_KillFrame = 0;
// The HUD lines that appeared in the level, in order.
HudLinesSeen g_HudLines;
// Each player's health as this machine saw it change in the level, in order, from its first value;
// and where a player that rose again stood kRoseFrames after its health came back (its place once
// the spawn's position has reached this machine), with the frames counted until then.
std::map<int, std::vector<int>> g_HealthSeen;
std::map<int, int> g_HeldFalls;  // each player's falls of health seen while a zombie held it
// A bite's fall of health and the hold around it come to a client in separate messages, a frame or
// more apart: a fall within kHeldNearFrames of a frame where the player stood held is a bite.
constexpr uint64_t kHeldNearFrames = 10;
std::map<int, uint64_t> g_HeldLast;                  // each player's last level frame seen held
std::map<int, std::vector<uint64_t>> g_FallsUnheld;  // each player's falls seen while not held
std::map<int, Vec3> g_RoseAt;
std::map<int, int> g_RoseCount;
constexpr int kRoseFrames = 25;
// The gun shots of each player of this machine as its screen drew them, in order: the gun
// ("pistol" or "shotgun") and the level frame (NoteShots); and each player's health changes with
// their level frames.
std::map<int, std::vector<std::pair<std::string, uint64_t>>> g_ShotsSeen;
std::map<int, std::vector<std::pair<int, uint64_t>>> g_HealthFrames;
struct GunWatch {
    int animation = 0;  // the animation the last frame drew (kGunAnimations), 0 none of them
    int32_t frame = 0;
};
std::map<int, GunWatch> g_GunWatch;
int g_ClockAhead = 0;              // NETPEER_CLOCK_AHEAD, seconds
uint64_t g_GrabFrame = 0;          // NETPEER_GRAB, 0 none
int g_TimeLimit = 0;               // NETPEER_TIME_LIMIT, minutes
int g_FragLimit = 0;               // NETPEER_FRAG_LIMIT
bool g_ClockMoved = false;
std::string g_Next;                // NETPEER_NEXT
int g_Levels = 1;                  // NETPEER_LEVELS
int g_Level = 0;                   // the levels this peer has begun
bool g_InLevel = false;            // as the last frame saw it
bool g_ReadyWritten = false;
bool g_MatchEndWritten = false;
// This level's match has ended here. It stays set for the rest of the level: the host's key for the
// next match clears the match end while the ended level still plays its way out (its end sequence,
// the load of the next), and the level's script must not start again there.
bool g_LevelMatchEnded = false;
// The keys this peer holds down (pressed and not yet let go), each by its scan code.
std::set<uint8_t> g_KeysDown;
std::string g_Quit;                // NETPEER_QUIT's file, for this peer only
bool g_QuitRun = false;            // NETPEER_QUIT is set: some peer leaves
int g_MostPlayers = 0;             // the most players the transport listed in this level
int g_FewerFrames = 0;             // level frames played since it listed fewer
constexpr int kAfterLeaveFrames = 500;
int g_QuitStep = 0;                // frames since the quit began, 0 not begun
bool g_QuitAtMatchEnd = false;     // the quit began on the end screen of a match
int g_NextKeyStep = 0;             // frames since the host's key on the end screen, 0 none
// Each player character's animation and frame as the still frames saw them last, and whether the
// frame moved on in them within that animation (its clock runs): a change of animation (a copy that
// takes its owner's stand a frame late) starts the record again, as it moves no clock.
struct AnimSeen {
    int animation = -1;
    int frame = 0;
    bool moved = false;
};
std::map<int, AnimSeen> g_AnimFramesSeen;
constexpr uint8_t kKeyEsc = 1, kKeySpace = 57;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The match words of this machine, as the digest's "match" line gives them.
bool MatchOver() {
    return g_Match.matchEnded || g_Match.gameOver;
}

// The digest of the world as it stands.
std::string WorldDigest() {
    std::string out;
    char line[256];
    auto add = [&](const char* kind, int index, const Bod* bod, bool npc) {
        const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
        if (!c)
            return;
        const AICharacter* ai = static_cast<const AICharacter*>(c->ai);
        if (npc && !ai)
            return;  // a free pool entry
        const Vec3 at = BOD_PositionOf(c);
        const int state = int(c->head.action);
        std::snprintf(line, sizeof line, "%s %d %.9g %.9g %.9g %.9g %.9g %u %d\n", kind, index, double(at.x),
                      double(at.y), double(at.z), double(c->heading), ai ? double(ai->health) : 0.0, c->dead, state);
        out += line;
    };
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i)
        add("player", i, g_PlayerBods[i], false);
    for (int k = 0; k < MSG_NPCS; ++k)
        add("npc", k, g_NpcBods[k], true);
    // The animation each character is drawn in, one line each after the places:
    // "anim player I OWNER INDEX MS LOOP FRAME FIRST LAST MOVED NAME", OWNER "own" on the machine
    // that gives the character its animation (a player's owner, the host for an NPC) and "copy"
    // elsewhere, INDEX in its model's table, its clock (MS, a frame's length in ms, 0 stopped),
    // its loop mode, the frame it shows and the animation's first and last, MOVED 1 when its frame
    // moved on in the still frames before the digest (players only), NAME the rest of the line.
    auto anim = [&](const char* kind, int index, const Bod* bod, bool npc) {
        const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
        const ModelInstance* instance = c ? c->instance : nullptr;
        if (!instance || (npc && !c->ai))
            return;
        const bool own = npc ? NET_IsHost() != 0 : MSG_IsLocalPlayerId(c->playerId) != 0;
        const int count = MDL_GetAnimationCount(instance);
        const int a = instance->animation;
        const ModelAnimation* table =
            instance->kind == MDL_KIND_SKINNED ? instance->model.skinned->animations : instance->model.rigid->animations;
        const std::string name = a >= 0 && a < count && table ? std::string(table[a].name, strnlen(table[a].name, sizeof table[a].name)) : "?";
        const bool known = a >= 0 && a < count && table;
        const auto seen = npc ? g_AnimFramesSeen.end() : g_AnimFramesSeen.find(index);
        std::snprintf(line, sizeof line, "anim %s %d %s %d %d %d %d %d %d %d %s\n", kind, index, own ? "own" : "copy", a,
                      int(instance->frameMs), int(instance->loopMode != 0), int(instance->frame),
                      known ? int(table[a].firstFrame) : -1, known ? int(table[a].lastFrame) : -1,
                      int(seen != g_AnimFramesSeen.end() && seen->second.moved), name.c_str());
        out += line;
    };
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i)
        anim("player", i, g_PlayerBods[i], false);
    for (int k = 0; k < MSG_NPCS; ++k)
        anim("npc", k, g_NpcBods[k], true);
    // The match as the players see it: the scoreboard's rows and the HUD lines of the level.
    HudScoreRow rows[GUI_MAX_SLOTS];
    const int count = HUD_ScoreRows(rows);
    for (int r = 0; r < count; ++r) {
        std::snprintf(line, sizeof line, "score %d %d %d %.16s\n", r, rows[r].slot, int(rows[r].frags),
                      g_Match.slotNames[rows[r].slot]);
        out += line;
    }
    for (const std::string& text : g_HudLines.Seen())
        out += "line " + text + "\n";
    // "health I H1 H2 ..." each player's health as it changed here; "held I N" how many of its
    // falls came while a zombie held it, or within kHeldNearFrames of it (its bites); "rose I X Z"
    // where it stood after it rose again.
    for (const auto& [index, seen] : g_HealthSeen) {
        out += "health " + std::to_string(index);
        for (const int h : seen)
            out += " " + std::to_string(h);
        out += "\n";
    }
    for (const auto& [index, falls] : g_HeldFalls)
        out += "held " + std::to_string(index) + " " + std::to_string(falls) + "\n";
    // "shot I GUN FRAME": a gun shot of this machine's player I as its screen drew it; "hit I H
    // FRAME": player I's health became H at that level frame here.
    for (const auto& [index, shots] : g_ShotsSeen)
        for (const auto& [gun, frame] : shots)
            out += "shot " + std::to_string(index) + " " + gun + " " + std::to_string(frame) + "\n";
    for (const auto& [index, changes] : g_HealthFrames)
        for (const auto& [health, frame] : changes)
            out += "hit " + std::to_string(index) + " " + std::to_string(health) + " " + std::to_string(frame) + "\n";
    for (const auto& [index, at] : g_RoseAt) {
        std::snprintf(line, sizeof line, "rose %d %.9g %.9g\n", index, double(at.x), double(at.z));
        out += line;
    }
    // The level this machine plays, its match end (ended here, game over from the host's
    // message, the result, frag limit and time limit reached) and whether each player's
    // character is still in the world (a machine that left has its characters taken out).
    std::snprintf(line, sizeof line, "level %d\n", APP_GetChosenLevel());
    out += line;
    std::snprintf(line, sizeof line, "match %d %d %d %d %d\n", int(g_Match.matchEnded), int(g_Match.gameOver),
                  int(g_Match.gameResult), int(g_Match.fragLimitReached), int(g_Match.timeLimitReached));
    out += line;
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i)
        if (const Bod* bod = g_PlayerBods[i]; bod && BOD_CharacterOf(bod)) {
            std::snprintf(line, sizeof line, "active %d %d\n", i, int(bod->active));
            out += line;
        }
    return out;
}

// In each still frame: whether each player character's animation frame moved on since the last,
// within one animation.
void NoteAnimFrames() {
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        if (!c || !c->instance)
            continue;
        const int animation = c->instance->animation, frame = int(c->instance->frame);
        const auto [it, first] = g_AnimFramesSeen.try_emplace(i, AnimSeen{animation, frame, false});
        AnimSeen& seen = it->second;
        if (first)
            continue;
        if (seen.animation != animation)
            seen = AnimSeen{animation, frame, false};
        else if (seen.frame != frame)
            seen = AnimSeen{animation, frame, true};
    }
}

// The character screen's ready marks as this machine shows them (they stay as they were when the
// screen closed): "ready SLOT MARK" for each named player, and "ready-own SLOT BEFORE", this
// machine's slot and its own mark just before its first READY click (-1: it never clicked).
std::string ReadyMarks() {
    std::string out;
    char line[64];
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        if (const char* name = NET_GetPlayerName(s); name && name[0]) {
            std::snprintf(line, sizeof line, "ready %d %d\n", s, int(g_CharSelect.readyFlags[s] != 0));
            out += line;
        }
    std::snprintf(line, sizeof line, "ready-own %d %d\n", int(g_Match.localSlot), g_MarkBeforeReady);
    return out + line;
}

void NoteHudLines() {
    g_HudLines.Note(g_HudMessages);
}

// Each player's health when it changes, and where a player stands kRoseFrames after it rose again.
void NoteHealth() {
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        const AICharacter* ai = c ? static_cast<const AICharacter*>(c->ai) : nullptr;
        if (!ai)
            continue;
        const int health = int(ai->health);
        const bool held = int(c->head.action) == ACTION_HELD;
        if (held) {
            g_HeldLast[i] = g_LevelFrames;
            for (const uint64_t fell : g_FallsUnheld[i])
                g_HeldFalls[i] += g_LevelFrames - fell <= kHeldNearFrames ? 1 : 0;
            g_FallsUnheld[i].clear();
        }
        std::vector<int>& seen = g_HealthSeen[i];
        if (seen.empty() || seen.back() != health) {
            if (!seen.empty() && seen.back() <= 0 && health > 0)
                g_RoseCount[i] = 0;
            if (!seen.empty() && health < seen.back()) {
                const auto last = g_HeldLast.find(i);
                if (held || (last != g_HeldLast.end() && g_LevelFrames - last->second <= kHeldNearFrames))
                    ++g_HeldFalls[i];
                else
                    g_FallsUnheld[i].push_back(g_LevelFrames);
            }
            seen.push_back(health);
            g_HealthFrames[i].emplace_back(health, g_LevelFrames);
            std::fprintf(stderr, "netpeer: player %d health %d at level frame %llu\n", i, health,
                         (unsigned long long)g_LevelFrames);
        }
        if (const auto rising = g_RoseCount.find(i); rising != g_RoseCount.end() && rising->second >= 0 &&
                                                      ++rising->second == kRoseFrames) {
            g_RoseAt[i] = BOD_PositionOf(c);
            rising->second = -1;
            std::fprintf(stderr, "netpeer: player %d rose at %.0f %.0f\n", i, double(g_RoseAt[i].x),
                         double(g_RoseAt[i].z));
        }
    }
}

// Each gun shot of a player of this machine, as its screen draws it. The pump shotgun's cycle
// fires where its start animation gives way to its repeat animation, and again each time the
// repeat animation goes round; a pistol burst fires its last shot where its repeat animation gives
// way to its end animation, and one more each time the repeat animation goes round (a shot that
// does not fire ends either in its end animation, or in nothing).
void NoteShots() {
    constexpr const char* kGunAnimations[] = {"", "start shotgun shoot", "repeat shotgun shoot",
                                               "repeat one hand shoot", "end one hand shoot"};
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        if (!c || !c->instance || !MSG_IsLocalPlayerId(c->playerId))
            continue;
        GunWatch& watch = g_GunWatch[i];
        int animation = 0;
        for (int a = 1; a < 5 && !animation; ++a)
            animation = ACT_IsPlaying(c, kGunAnimations[a]) ? a : 0;
        const int32_t frame = c->instance->frame;
        const bool wrapped = animation == watch.animation && frame < watch.frame;
        const char* gun = (animation == 2 && (watch.animation == 1 || wrapped)) ? "shotgun"
                          : ((animation == 4 && watch.animation == 3) || (animation == 3 && wrapped)) ? "pistol"
                                                                                                     : nullptr;
        if (gun) {
            g_ShotsSeen[i].emplace_back(gun, g_LevelFrames);
            std::fprintf(stderr, "netpeer: player %d %s shot at level frame %llu\n", i, gun,
                         (unsigned long long)g_LevelFrames);
        }
        watch.animation = animation;
        watch.frame = frame;
    }
}

// The level's end words as they change here (the match end, the host's end of the game, the
// level's outcome), one line each on standard error: the trace of a run that did not go on.
void NoteEndWords() {
    static std::string last;
    char words[192];
    std::snprintf(words, sizeof words,
                  "ended %u over %u end-seen %u won %u failed %u faded %d due %d end-request %d in-level %d "
                  "awaiting-load %u",
                  unsigned(g_Match.matchEnded), unsigned(g_Match.gameOver), unsigned(g_Match.gameEndSeen),
                  unsigned(g_Match.levelWon), unsigned(g_Match.levelFailed), g_Match.levelEndTime > 1500 ? 1 : 0,
                  int(g_LevelEndDue), int(g_LevelEndRequest.pending), int(g_Match.inLevel),
                  unsigned(g_Match.awaitingLoad));
    if (last != words) {
        last = words;
        std::fprintf(stderr, "netpeer: level %d frame %llu: %s\n", g_Level, (unsigned long long)g_LevelFrames,
                     words);
    }
}

// Whether player index i stands as this machine last saw its health (above 0).
bool Standing(int i) {
    const auto seen = g_HealthSeen.find(i);
    return seen != g_HealthSeen.end() && !seen->second.empty() && seen->second.back() > 0;
}

// Whether player index i shows below the health it first showed here (a hit reached this machine).
bool Hurt(int i) {
    const auto seen = g_HealthSeen.find(i);
    return seen != g_HealthSeen.end() && !seen->second.empty() && seen->second.back() < seen->second.front();
}

// A zombie's death style that takes its legs instead of its life, and one that kills it.
constexpr uint32_t kCrawlOnStyle = 6, kDieStyle = 2;

// Whether networked NPC k is a living zombie, standing in the world.
bool LivingZombie(int k) {
    const CharacterControl* c = k >= 0 && k < MSG_NPCS && g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr;
    const AICharacter* ai = c ? static_cast<const AICharacter*>(c->ai) : nullptr;
    return ai && ai->kind == AI_KIND_ZOMBIE && ai->health >= 1.0f && !c->dead && g_NpcBods[k]->active == 1;
}

// NETPEER_KILL "npc": player 1's blast at zombie k, on that zombie alone (NPCs only, a radius that
// reaches no zombie beside it).
void BlastZombie(int k) {
    const Vec3 at = BOD_PositionOf(BOD_CharacterOf(g_NpcBods[k]));
    BOD_BlastDamage(g_PlayerBods[1], &at, 10.0f, 0.0f, 200.0f, BOD_CLASS_NPC);
    std::fprintf(stderr, "netpeer: npc %d blasted at level frame %llu\n", k, (unsigned long long)g_LevelFrames);
}

// The first living zombie that dies of its wound (the others lose their legs and crawl on), else
// the first living zombie, made to die of it: the run is about a zombie killed for good.
void KillZombie() {
    int first = -1;
    for (int k = 0; k < MSG_NPCS; ++k) {
        if (!LivingZombie(k))
            continue;
        AICharacter* ai = static_cast<AICharacter*>(BOD_CharacterOf(g_NpcBods[k])->ai);
        if (ai->attackStyle != kCrawlOnStyle) {
            BlastZombie(k);
            return;
        }
        first = first < 0 ? k : first;
    }
    if (first < 0) {
        std::fprintf(stderr, "netpeer: no living zombie to kill\n");
        return;
    }
    static_cast<AICharacter*>(BOD_CharacterOf(g_NpcBods[first])->ai)->attackStyle = kDieStyle;
    BlastZombie(first);
}

// NETPEER_KILL on the host at its frame: player 0 (the host's) is killed, or with "npc" a zombie.
void Kill() {
    if (!NET_IsHost() || g_KillKind.empty())
        return;
    if (g_KillKind == "npc") {
        if (g_PlayerBods[1])
            KillZombie();
        else
            std::fprintf(stderr, "netpeer: no player 1 to kill a zombie\n");
        return;
    }
    Bod* victim = g_PlayerBods[0];
    const CharacterControl* c = victim ? BOD_CharacterOf(victim) : nullptr;
    if (!c) {
        std::fprintf(stderr, "netpeer: no player 0 to kill\n");
        return;
    }
    const Vec3 at = BOD_PositionOf(c);
    if (g_KillKind == "player" && g_PlayerBods[1]) {
        // Player 1's blast where player 0 stands: player characters only, near enough for it alone.
        BOD_BlastDamage(g_PlayerBods[1], &at, 60.0f, 0.0f, 200.0f, BOD_CLASS_PLAYER);
    } else if (g_KillKind == "zombie") {
        ACT_DamageCharacter(victim, 128, 0);
    }
    std::fprintf(stderr, "netpeer: %s kill at level frame %llu\n", g_KillKind.c_str(),
                 (unsigned long long)g_LevelFrames);
}

// NETPEER_GRAB on the host at its frame of the first level: the first living zombie seizes player
// 0 (the host's), as a zombie's grab that reaches it does: the zombie stands in front of it and
// feeds (80), the player is held (82) writhing, and the hold runs its course (1.7 s, bites) as the
// game has it.
void Grab() {
    if (!NET_IsHost())
        return;
    Bod* victimBod = g_PlayerBods[0];
    CharacterControl* vc = victimBod ? BOD_CharacterOf(victimBod) : nullptr;
    AICharacter* victim = vc ? static_cast<AICharacter*>(vc->ai) : nullptr;
    AICharacter* zombie = nullptr;
    for (int k = 0; k < MSG_NPCS && !zombie; ++k) {
        CharacterControl* c = g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr;
        AICharacter* ai = c ? static_cast<AICharacter*>(c->ai) : nullptr;
        if (ai && ai->kind == AI_KIND_ZOMBIE && ai->health >= 1.0f && !c->dead)
            zombie = ai;
    }
    if (!victim || !zombie) {
        std::fprintf(stderr, "netpeer: no player 0 or no zombie to grab it\n");
        return;
    }
    CharacterControl* zc = BOD_CharacterOf(zombie->bod);
    // The zombie 101 units behind the player's front, facing it (its hold keeps the player there).
    const Vec3 at = BOD_PositionOf(vc);
    const float h = zombie->heading * 3.14159265f / 180.0f;
    BOD_SetPosition(zc, Vec3{at.x + std::sin(h) * 101.0f, at.y, at.z - std::cos(h) * 101.0f});
    const int32_t now = g_GameClock.nowMs;
    zombie->target = victim;
    victim->target = zombie;
    zombie->grabStart = zombie->grabTime = now;
    victim->grabTime = now;
    zombie->lastAttack = now - 1000;
    victim->heldAt = at;
    BOD_SetAction(zombie->bod, ACTION_FEEDING);
    BOD_SetAction(victimBod, ACTION_HELD);
    AI_Release(zombie->bod);
    AI_Release(victimBod);
    ACT_Play(zc, "stand chew", 1);
    ACT_Play(vc, "wryth", 1);
    std::fprintf(stderr, "netpeer: player 0 grabbed at level frame %llu\n", (unsigned long long)g_LevelFrames);
}

void WriteFile(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    if (std::FILE* f = std::fopen(part.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(part.c_str(), path.c_str());
    }
}

// The level began and is over for this peer: it left it, or the program ends in it.
void MarkLeft() {
    if (g_StartWritten && !g_LeftWritten) {
        WriteFile(g_Digest + ".left", g_QuitAtMatchEnd ? "end screen\n" : "");
        g_LeftWritten = true;
    }
}

void MarkEnded() {
    WriteFile(g_Digest + ".ended", "");
}

void OnShutdown(int) {
    if (!g_DigestWritten)
        WriteFile(g_Digest, APP_IsLevelActive() ? WorldDigest() : std::string());
    if (!g_Closing)
        MarkLeft();
}

// Stops every networked NPC that this machine's AI moves where it stands: its AI drives it no
// more (a network game never pauses; the players stand idle by then). The host's AI moves them
// all; a client's only those it walks or sets attacking itself (an idle copy, left to the host's
// messages, keeps its AI: without it the NPC would be made to stand idle here alone).
void StopNpcs() {
    g_NpcsStopped = true;
    for (int k = 0; k < MSG_NPCS; ++k)
        if (CharacterControl* c = g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr)
            if (AICharacter* ai = static_cast<AICharacter*>(c->ai); ai && (NET_IsHost() || ai->state != AI_IDLE))
                ai->aiDrives = 0;
}

// The stop's own mark on the host's idle NPCs, taken off: the game never leaves an idle NPC (AI
// state 0) without its AI-drives flag, which the stop clears, and in a network game the action-0
// handler turns a living idle character whose AI does not drive it to the player idle action (18)
// and keeps it there. An NPC that its feed or a missed grab left idle after the stop would so
// stand in 18 on the host and in 0 on the clients (which never see an NPC's actions). Called after
// the frame, before a digest is written; the next world step does it again, and no NPC action but
// its death goes out.
void KeepIdleNpcsInAction0() {
    if (!NET_IsHost())
        return;
    for (int k = 0; k < MSG_NPCS; ++k)
        if (CharacterControl* c = g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr)
            if (const AICharacter* ai = static_cast<const AICharacter*>(c->ai);
                ai && ai->state == AI_IDLE && ai->aiDrives == 0 && c->head.action == ACTION_PLAYER_IDLE)
                c->head.action = ACTION_AI;
}

// The host's dying players stand still in their dying too: the dying state runs whatever the
// AI-drives flag says, and sinks the corpse by the time since its last step, then respawns it.
// Each world step from the stop on starts at the same point of the dying (the time spent in it at
// the stop), so the corpse neither sinks further nor rises elsewhere while the digests are
// written; the clients follow the host's last position messages as in a running game.
std::map<const AICharacter*, int32_t> g_DyingAtStop;  // ms spent dying when the stop came

void StopDyingPlayers() {
    if (!NET_IsHost())
        return;
    const int32_t now = g_GameClock.nowMs;
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        AICharacter* ai = c ? static_cast<AICharacter*>(c->ai) : nullptr;
        if (!ai || ai->state != AI_DYING || !c->dead)
            continue;
        const int32_t dyingFor = g_DyingAtStop.emplace(ai, now - ai->dyingSince).first->second;
        ai->dyingSince = now - dyingFor;
        ai->dyingTick = now;
    }
}

// A grab under way on this machine: a zombie grabbing (78, 79) or feeding (80), or a character held
// (82). The grab runs whatever the AI-drives flag says and ends on its own (the hold lasts 1.7 s),
// and only the host runs it: the NPC's grab actions are never sent (the clients see its
// animations), and the held character goes back where it stood when it is let go. A host that
// stopped in the middle of one would compare a world that is not at rest.
bool GrabUnderWay() {
    auto grabbing = [](const Bod* bod) {
        const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
        const int action = c ? int(c->head.action) : -1;
        return action == ACTION_GRAB_START || action == ACTION_GRABBING || action == ACTION_FEEDING ||
               action == ACTION_HELD;
    };
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i)
        if (grabbing(g_PlayerBods[i]))
            return true;
    for (int k = 0; k < MSG_NPCS; ++k)
        if (grabbing(g_NpcBods[k]))
            return true;
    return false;
}

// NETPEER_HOLD: this machine's players stay where they stood at the hold's first frame, put back
// before every world step and again after it, when the frame is shown: a walk goes on (its keys,
// action and animation), but the place the messages carry and the digest reads is the hold's
// itself. Put back only before the step, the place was the hold's plus the step, and a step goes
// by the frame's time: on a loaded machine every frame's step differed, so the owner's place moved
// on after the last message that reached the host before its digest.
void HoldPlayers() {
    if (g_HoldFrom == 0 || g_LevelFrames < g_HoldFrom)
        return;
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        if (!c || !MSG_IsLocalPlayerId(c->playerId))
            continue;
        const Vec3 at = g_HeldAt.emplace(i, BOD_PositionOf(c)).first->second;
        BOD_SetPosition(c, at);
    }
}

// The frame's steps, as the game reports them: once the NPCs are stopped, they are stopped again
// before every world step. A message of the frame's network pump can hand a copy back to this
// machine's AI (the host's attack and move-to orders, which it also repeats every 251st frame,
// set the AI driving again), and the world step would move it at once, by all the time since its
// last move (the move step's time): an attacking copy stopped for a second and a half jumped 12
// to 16 units in that one frame, where no message of the host's put it back before the next
// position refresh, 46 frames later.
void OnFrameStep(const char* entry) {
    if (std::strcmp(entry, "GAME_UpdateWorld") != 0)
        return;
    if (g_NpcsStopped) {
        StopNpcs();
        StopDyingPlayers();
    }
    HoldPlayers();
}

// Reads "FRAME key down|up CODE [PLAYER]", "FRAME face PLAYER FRAMES", "FRAME tap PLAYER FRAMES",
// "FRAME goto X Z FRAMES", "FRAME wait hurt PLAYER" and "FRAME take TYPE" lines ('#' comments, blank lines); other lines are reported. A key down with a
// player index is pressed only while that player stands (as a person fires until the other falls).
void LoadLevelScript(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (const size_t hash = text.find('#'); hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        std::string frame, key, dir, code;
        if (!(words >> frame))
            continue;
        LevelKey k;
        char* end = nullptr;
        k.frame = std::strtoull(frame.c_str(), &end, 10);
        if (std::string word, who, frames; !*end && (std::istringstream(text) >> word >> word >> who >> frames) &&
                                           word == "face") {
            k.face = std::atoi(who.c_str());
            k.until = k.frame + std::strtoull(frames.c_str(), nullptr, 10);
            g_LevelKeys.push_back(k);
            continue;
        }
        if (std::string word, who, frames; !*end && (std::istringstream(text) >> word >> word >> who >> frames) &&
                                           word == "tap") {
            k.face = std::atoi(who.c_str());
            k.tap = true;
            k.until = k.frame + std::strtoull(frames.c_str(), nullptr, 10);
            g_LevelKeys.push_back(k);
            continue;
        }
        if (std::string word, what, who; !*end && (std::istringstream(text) >> word >> word >> what >> who) &&
                                         word == "wait" && what == "hurt") {
            k.hurt = std::atoi(who.c_str());
            g_LevelKeys.push_back(k);
            continue;
        }
        if (std::string word, type; !*end && (std::istringstream(text) >> word >> word >> type) && word == "take") {
            k.take = std::atoi(type.c_str());
            g_LevelKeys.push_back(k);
            continue;
        }
        if (std::string word, around; !*end && (std::istringstream(text) >> word >> word >> k.x >> k.z >> k.until) &&
                                      word == "goto") {
            k.go = true;
            float radius = 0;
            if (std::istringstream(text) >> word >> word >> word >> word >> word >> around >> radius &&
                around == "around" && radius > 0)
                k.around = radius;
            k.face = 0;
            k.until += k.frame;
            g_LevelKeys.push_back(k);
            continue;
        }
        const long scan = (words >> key >> dir >> code) ? std::strtol(code.c_str(), nullptr, 0) : 0;
        if (*end || key != "key" || (dir != "down" && dir != "up") || scan < 1 || scan > 255) {
            std::fprintf(stderr, "netpeer: %s:%d: not a key line; skipped\n", path.c_str(), number);
            continue;
        }
        k.down = dir == "down";
        k.scanCode = uint8_t(scan);
        if (std::string who; k.down && words >> who)
            k.standing = std::atoi(who.c_str());
        g_LevelKeys.push_back(k);
    }
    std::stable_sort(g_LevelKeys.begin(), g_LevelKeys.end(),
                     [](const LevelKey& a, const LevelKey& b) { return a.frame < b.frame; });
}

void PushMouse(plat::InputKind kind, int dx, int dy) {
    plat::InputEvent e;
    e.kind = kind;
    e.button = 0;
    e.dx = dx;
    e.dy = dy;
    e.x = g_Click.x;
    e.y = g_Click.y;
    e.time = GetTickCount();
    plat::PushInput(e);
}

void StartClick(int x, int y) {
    g_Click = {1, x, y, APP_IsLevelActive() != 0};
    PushMouse(plat::InputKind::MouseMove, x - INP_GetMouseX(), y - INP_GetMouseY());
}

// The next step of a click under way; false when none is. A click of a screen that has since
// given way to a level (or a level to a screen: the host's start, the level's end) does not go on
// there: its button does not go down on what now stands at its place (the level's panel or view),
// and a button already down goes up, as a player's hand leaves it.
bool StepClick() {
    if (g_Click.step == 0)
        return false;
    if ((APP_IsLevelActive() != 0) != g_Click.inLevel) {
        const bool down = g_Click.step == 2;
        if (down)
            PushMouse(plat::InputKind::MouseUp, 0, 0);
        g_Click.step = 0;
        return down;
    }
    PushMouse(g_Click.step == 1 ? plat::InputKind::MouseDown : plat::InputKind::MouseUp, 0, 0);
    g_Click.step = g_Click.step == 1 ? 2 : 0;
    return true;
}

// A click on the staging screen's join button again while this machine has not joined, from
// NETPEER_JOIN's first frame to its last.
bool RetryJoin(uint64_t frame) {
    if (g_JoinFrom == 0 || frame < g_JoinFrom || frame > g_JoinTo || frame < g_NextJoinClick)
        return false;
    g_NextJoinClick = frame + kRetryFrames;
    if (g_StagingWindow == -1 || !GUI_IsWindowOpen(g_StagingWindow) || g_Staging.joined)
        return false;
    std::fprintf(stderr, "netpeer: not joined at frame %llu; clicking join again\n", (unsigned long long)frame);
    StartClick(kJoinButtonX, kJoinButtonY);
    return true;
}

// The players the network screens list (their last count of the transport's players).
int ListedPlayers() {
    int n = 0;
    for (int32_t id : g_Match.slotNetIds)
        n += id != -1 ? 1 : 0;
    return n;
}

// The host's start on the game set-up screen once every player is listed there.
bool ClickStart(uint64_t frame) {
    if (g_StartFrom == 0 || frame < g_StartFrom || frame < g_NextStartClick)
        return false;
    g_NextStartClick = frame + kRetryFrames;
    if (g_GameSetupWindow == -1 || !GUI_IsWindowOpen(g_GameSetupWindow) || !NET_IsHost())
        return false;
    const int listed = ListedPlayers();
    if (listed < g_Players) {
        std::fprintf(stderr, "netpeer: %d of %d players listed at frame %llu; not starting yet\n", listed, g_Players,
                     (unsigned long long)frame);
        return false;
    }
    if (g_TimeLimit > 0)
        g_Match.settings.timeLimit = g_TimeLimit;
    if (g_FragLimit > 0)
        g_Match.settings.fragLimit = g_FragLimit;
    StartClick(kStartX, kStartY);
    return true;
}

// On the character selection screen: the character's portrait while the team has none, then
// ready while not marked ready (once every player is listed).
bool ClickSelect(uint64_t frame) {
    if (g_SelectCharacter < 0 || frame < g_TakeFrom || frame < g_NextSelectClick)
        return false;
    g_NextSelectClick = frame + kRetryFrames;
    if (g_CharSelectWindow == -1 || !GUI_IsWindowOpen(g_CharSelectWindow))
        return false;
    bool taken = false;
    for (int32_t c : g_CharSelect.team)
        taken = taken || c != -1;
    if (!taken) {
        StartClick(30 + 50 * (g_SelectCharacter % 6), 30 + 45 * (g_SelectCharacter / 6));
        return true;
    }
    // The leaver of the screen closes its window once its screen shows the host ready.
    if (g_SelectLeaver) {
        const int host = NET_GetHostSlot();
        if (host >= 0 && host < GUI_MAX_SLOTS && g_CharSelect.readyFlags[host] && g_MainWindow) {
            std::fprintf(stderr, "netpeer: leaving the character screen at frame %llu\n", (unsigned long long)frame);
            g_Closing = true;
            PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
        }
        return false;
    }
    // Ready is clicked once; again only while this machine's mark is missing (a click refused, or
    // the screen reset).
    const int slot = g_Match.localSlot;
    const bool marked = slot >= 0 && slot < GUI_MAX_SLOTS && g_CharSelect.readyFlags[slot];
    int needed = g_Players;
    if (g_SelectLeaveRun && !NET_IsHost()) {
        // A player other than the host waits for the leaver to be gone a while.
        if (ListedPlayers() >= g_Players)
            return false;
        g_LeaverGoneFrom = g_LeaverGoneFrom ? g_LeaverGoneFrom : frame;
        if (frame < g_LeaverGoneFrom + kAfterSelectLeaveFrames)
            return false;
        needed = g_Players - 1;
    }
    if (frame < g_ReadyFrom || ListedPlayers() < needed || (g_ReadyClicked && marked))
        return false;
    if (!g_ReadyClicked)
        g_MarkBeforeReady = marked ? 1 : 0;
    g_ReadyClicked = true;
    StartClick(kReadyX, kReadyY);
    return true;
}

void PushKey(uint8_t scanCode, bool down) {
    if (down)
        g_KeysDown.insert(scanCode);
    else
        g_KeysDown.erase(scanCode);
    plat::InputEvent e;
    e.kind = down ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
    e.scanCode = scanCode;
    e.time = GetTickCount();
    plat::PushInput(e);
}

// The host's player goes on from the end screen: Space down, up three frames later.
void PressNext() {
    if (g_Next.empty() || !NET_IsHost() || g_NextKeyStep > 4)
        return;
    // The key itself ends the match here (the host takes it at once): once down it goes up on
    // time, match end or not.
    if (g_NextKeyStep == 0 && (!MatchOver() || APP_GetLevelFrameCount() < 50 || !fs::exists(g_Next)))
        return;
    if (g_NextKeyStep == 0)
        PushKey(kKeySpace, true);
    else if (g_NextKeyStep == 3)
        PushKey(kKeySpace, false);
    ++g_NextKeyStep;
}

// The player of this peer leaves the game: Esc opens the confirm window, a click on its yes
// button (21 units right of the window's centre) ends the level.
void Quit() {
    if (g_Quit.empty() || (g_QuitStep == 0 && !fs::exists(g_Quit)) || g_QuitStep > 12)
        return;
    if (g_QuitStep == 0) {
        g_QuitAtMatchEnd = MatchOver();
        PushKey(kKeyEsc, true);
    }
    else if (g_QuitStep == 2)
        PushKey(kKeyEsc, false);
    else if (g_QuitStep == 6 && g_ConfirmWindow != -1 && GUI_IsWindowOpen(g_ConfirmWindow))
        StartClick(GUI_GetWindowX(g_ConfirmWindow) + 21, GUI_GetWindowY(g_ConfirmWindow));
    ++g_QuitStep;
}

// NETPEER_CHAT: the staging screen's join and the chat log, rewritten when they change.
std::string g_ChatFile, g_ChatShown;
void NoteChat() {
    if (g_ChatFile.empty())
        return;
    std::string text = std::string("joined ") + (g_Staging.joined == 1 ? "1" : "0") + "\n";
    for (const char* line : g_ChatLog)
        if (line[0])
            text += std::string("chat ") + line + "\n";
    if (text != g_ChatShown)
        WriteFile(g_ChatFile, text);
    g_ChatShown = text;
}

// A "face" line of the level script under way: this machine's player turns to the named player
// with the turning keys, as a person aims: the key of the shorter way is held while the heading
// is off by more than kFaceSlack, and let go once it points at the other player (or the line's
// frames are over). Its heading and the other's place are this machine's own view.
LevelKey g_Face;
uint8_t g_FaceKey = 0;  // the turning key held down, 0 none
constexpr float kFaceSlack = 0.06f;
constexpr uint8_t kKeyLeft = 203, kKeyRight = 205, kKeyUp = 200;
bool g_GoKey = false;          // "goto": the forward key held down
constexpr float kGoNear = 25.0f;
// "goto ... around": a walk that has moved less than kHeldUnits in kHeldFrames with the forward
// key down is held; it then heads kAsideRad off the point's bearing, away from the nearest NPC,
// for kAsideFrames, and turns back to the point.
constexpr uint64_t kHeldFrames = 30;
constexpr float kHeldUnits = 3.0f;
constexpr uint64_t kAsideFrames = 45;
constexpr float kAsideRad = 1.2f;
struct Aside {
    uint64_t since = 0;   // the level frame of the last check for a held walk
    float x = 0, z = 0;   // where the walk stood then
    uint64_t until = 0;   // the step aside lasts to this level frame
    float turn = 0;       // its offset from the point's bearing
};
Aside g_Aside;

// This machine's own player, or null.
const CharacterControl* OwnPlayer() {
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        if (c && MSG_IsLocalPlayerId(c->playerId))
            return c;
    }
    return nullptr;
}

// How far player index `other` stands from this machine's own player, and by how much its heading
// is off pointing at it (radians, above 0: the right key turns to it); false without the two.
bool Bearing(int other, float* far, float* off) {
    const CharacterControl* own = OwnPlayer();
    const Bod* aim = other >= 0 && other < BOD_PLAYER_SLOTS ? g_PlayerBods[other] : nullptr;
    const CharacterControl* target = aim ? BOD_CharacterOf(aim) : nullptr;
    if (!own || !target || own == target)
        return false;
    const Vec3 from = BOD_PositionOf(own), to = BOD_PositionOf(target);
    *far = std::hypot(to.x - from.x, to.z - from.z);
    *off = std::remainder(std::atan2(to.x - from.x, to.z - from.z) - own->heading, 2.0f * float(M_PI));
    return true;
}

// How far the nearest living NPC stands from player index i (-1 none).
float NearestNpc(int i) {
    const CharacterControl* p = i >= 0 && i < BOD_PLAYER_SLOTS && g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
    float nearest = -1.0f;
    for (int k = 0; k < MSG_NPCS && p; ++k)
        if (const CharacterControl* n = g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr; n && !n->dead) {
            const Vec3 a = BOD_PositionOf(n), b = BOD_PositionOf(p);
            const float d = std::hypot(a.x - b.x, a.z - b.z);
            if (nearest < 0.0f || d < nearest)
                nearest = d;
        }
    return nearest;
}

// A "tap" line under way: this machine's player turns to the named player as a person aims with
// the turning keys: a short tap (kTapMs of the game's clock, a tenth of a second) of the key of
// the shorter way, a look (kTapLookMs) and the next tap, until the other player stands within
// half a tap's turn of straight ahead. A tap turns what the key's hold turns: no finer.
constexpr int32_t kTapMs = 100, kTapLookMs = 300;
int32_t g_TapDownAt = -1;  // the game time of the held tap's key down, -1 none held
int32_t g_TapNextAt = 0;   // the game time from which the next tap may go down
float g_TapFrom = -1.0f;   // the heading at the last tap's key down, -1 none to report

void Tap() {
    const int32_t now = g_GameClock.nowMs;
    if (g_TapDownAt >= 0) {
        if (now - g_TapDownAt < kTapMs)
            return;
        PushKey(g_FaceKey, false);
        g_FaceKey = 0;
        g_TapDownAt = -1;
        g_TapNextAt = now + kTapLookMs;
        return;
    }
    float far = 0.0f, off = 0.0f;
    if (ScriptFrame() > g_Face.until || g_LevelMatchEnded || !Bearing(g_Face.face, &far, &off)) {
        g_Face = LevelKey();
        return;
    }
    if (now < g_TapNextAt)
        return;
    // How far the last tap turned, once its look is over.
    if (const CharacterControl* own = OwnPlayer(); own && g_TapFrom >= 0.0f) {
        std::fprintf(stderr, "netpeer: a tap turned %.3f rad at level frame %llu\n",
                     double(std::fabs(std::remainder(own->heading - g_TapFrom, 2.0f * float(M_PI)))),
                     (unsigned long long)g_LevelFrames);
        g_TapFrom = -1.0f;
    }
    // Half a tap's turn: a tap at pi rad/s (the turn of a standing character) for kTapMs.
    if (std::fabs(off) <= 0.5f * float(M_PI) * float(kTapMs) * 0.001f) {
        std::fprintf(stderr, "netpeer: aimed at player %d, %.0f units away, off by %.3f rad at level frame %llu\n",
                     g_Face.face, double(far), double(off), (unsigned long long)g_LevelFrames);
        g_Face = LevelKey();
        return;
    }
    g_FaceKey = off > 0 ? kKeyRight : kKeyLeft;
    PushKey(g_FaceKey, true);
    g_TapDownAt = now;
    g_TapFrom = OwnPlayer()->heading;
}

// The index of the networked NPC nearest to `from` (its distance in *far), or -1 when there is none.
int NearestNpcIndex(const Vec3& from, float* far) {
    int nearest = -1;
    for (int k = 0; k < MSG_NPCS; ++k)
        if (const CharacterControl* n = g_NpcBods[k] ? BOD_CharacterOf(g_NpcBods[k]) : nullptr) {
            const Vec3 at = BOD_PositionOf(n);
            const float d = std::hypot(at.x - from.x, at.z - from.z);
            if (nearest < 0 || d < *far) {
                nearest = k;
                *far = d;
            }
        }
    return nearest;
}

// "goto ... around": the offset from the point's bearing that the walk heads by this frame: 0, or
// while it steps aside kAsideRad away from the nearest NPC (a walk held with nothing near turns
// to the right). A walk held where it may stay (`away` false: within the line's radius) stays.
float StepAside(const Vec3& from, float heading, bool away) {
    if (g_LevelFrames < g_Aside.until)
        return g_Aside.turn;
    if (!g_GoKey || g_LevelFrames >= g_Aside.since + kHeldFrames) {
        const bool held = g_GoKey && std::hypot(from.x - g_Aside.x, from.z - g_Aside.z) < kHeldUnits;
        g_Aside.since = g_LevelFrames;
        g_Aside.x = from.x;
        g_Aside.z = from.z;
        if (held && away) {
            float side = 1.0f, nearestFar = 0.0f;
            if (const int k = NearestNpcIndex(from, &nearestFar); k >= 0) {
                const Vec3 at = BOD_PositionOf(BOD_CharacterOf(g_NpcBods[k]));
                const float npcOff =
                    std::remainder(std::atan2(at.x - from.x, at.z - from.z) - heading, 2.0f * float(M_PI));
                side = npcOff > 0.0f ? -1.0f : 1.0f;
            }
            g_Aside.until = g_LevelFrames + kAsideFrames;
            g_Aside.turn = side * kAsideRad;
            std::fprintf(stderr, "netpeer: held at %.0f %.0f; steps aside (%+.1f rad) at level frame %llu\n",
                         double(from.x), double(from.z), double(g_Aside.turn), (unsigned long long)g_LevelFrames);
            return g_Aside.turn;
        }
    }
    return 0.0f;
}

void Face() {
    if (g_Face.tap) {
        Tap();
        return;
    }
    uint8_t want = 0;
    bool walk = false;
    if (g_Face.face >= 0 && g_Face.face < BOD_PLAYER_SLOTS && ScriptFrame() <= g_Face.until && !g_LevelMatchEnded) {
        const Bod* aim = g_PlayerBods[g_Face.face];
        const CharacterControl* target = aim ? BOD_CharacterOf(aim) : nullptr;
        for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS && (target || g_Face.go); ++i) {
            const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
            if (!c || (c == target && !g_Face.go) || !MSG_IsLocalPlayerId(c->playerId))
                continue;
            const Vec3 from = BOD_PositionOf(c);
            const Vec3 to = g_Face.go ? Vec3{g_Face.x, 0.0f, g_Face.z} : BOD_PositionOf(target);
            const float far = std::hypot(to.x - from.x, to.z - from.z);
            if (g_Face.go && far < kGoNear) {
                std::fprintf(stderr, "netpeer: at %.0f %.0f at level frame %llu\n", double(g_Face.x), double(g_Face.z),
                             (unsigned long long)g_LevelFrames);
                g_Face.face = -1;
                break;
            }
            // Where a walk stands every 100 frames, for a walk that does not arrive: its place,
            // heading, action and direct-control word, and the nearest NPC (one in the way).
            if (g_Face.go && g_LevelFrames % 100 == 0) {
                float nearestFar = 0.0f;
                const int nearest = NearestNpcIndex(from, &nearestFar);
                std::fprintf(stderr,
                             "netpeer: walking at %.0f %.0f heading %.2f action %u direct %u npc %d %.0f away at "
                             "level frame %llu\n",
                             double(from.x), double(from.z), double(c->heading), unsigned(c->head.action),
                             unsigned(c->directControl), nearest, double(nearestFar), (unsigned long long)g_LevelFrames);
            }
            // Forward is (sin heading, cos heading) in x and z; the right key turns the heading up.
            float bearing = std::atan2(to.x - from.x, to.z - from.z);
            if (g_Face.around > 0)
                bearing += StepAside(from, c->heading, far > g_Face.around);
            const float off = std::remainder(bearing - c->heading, 2.0f * float(M_PI));
            if (std::fabs(off) > kFaceSlack)
                want = off > 0 ? kKeyRight : kKeyLeft;
            walk = g_Face.go && std::fabs(off) < 0.5f;
            break;
        }
    }
    if (walk != g_GoKey)
        PushKey(kKeyUp, walk);
    g_GoKey = walk;
    if (want == g_FaceKey)
        return;
    if (g_FaceKey)
        PushKey(g_FaceKey, false);
    if (want)
        PushKey(want, true);
    g_FaceKey = want;
}

// A "take" line: the digit key of the carried entry (1 for entry 0, the bare hands, 2 for entry 1
// and so on) that holds an object of the type, as a player picks the weapon from the panel; the
// key goes up three frames later.
void Take(int type) {
    for (int i = 0; i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS; ++i) {
        const CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
        if (!c || !MSG_IsLocalPlayerId(c->playerId))
            continue;
        for (int e = 1; e < ACT_ITEM_SLOTS; ++e)
            if (int(c->items[e].itemType) == type && c->items[e].itemBod) {
                const uint8_t key = uint8_t(2 + e);
                PushKey(key, true);
                LevelKey up;
                up.frame = ScriptFrame() + 3;
                up.scanCode = key;
                const auto earlier = [](const LevelKey& a, const LevelKey& b) { return a.frame < b.frame; };
                g_LevelKeys.insert(
                    std::upper_bound(g_LevelKeys.begin() + long(g_NextKey), g_LevelKeys.end(), up, earlier), up);
                std::fprintf(stderr, "netpeer: takes type %d (entry %d) at level frame %llu\n", type, e,
                             (unsigned long long)g_LevelFrames);
                return;
            }
        std::fprintf(stderr, "netpeer: carries no type %d at level frame %llu\n", type,
                     (unsigned long long)g_LevelFrames);
        return;
    }
}

// The level is over for this peer: every key it still holds goes up, as a player's hands leave the
// keys when the level ends. A key of the level's script whose up was due after the end (the end
// came in the middle of a walk or a turn) would otherwise stay down into the next level, and its
// player would walk or turn there from the first frame, whatever that level's script says.
void ReleaseKeys() {
    for (const uint8_t code : std::set<uint8_t>(g_KeysDown))
        PushKey(code, false);
    g_FaceKey = 0;
    g_GoKey = false;
    g_Face = LevelKey();
    g_Aside = Aside();
    g_TapDownAt = -1;
}

// Each presented frame: counts the level's frames, plays the level script, marks the end of the
// run and closes the window once told to stop.
void OnFrame(const uint32_t*, int, int, uint64_t frame) {
    if (g_Closing)
        return;
    if (APP_IsLevelActive())
        HoldPlayers();
    NoteChat();
    if (!StepClick() && !RetryJoin(frame) && !ClickStart(frame))
        ClickSelect(frame);
    if (!APP_IsLevelActive()) {
        if (g_InLevel)
            ReleaseKeys();
        g_InLevel = false;
        MarkLeft();
        if (g_LeftWritten && !g_Stop.empty() && fs::exists(g_Stop + ".exit") && g_MainWindow) {
            g_Closing = true;
            PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
        }
        return;
    }
    // A new level: its frames, its script and its start digest are its own.
    if (!g_InLevel) {
        g_InLevel = true;
        ++g_Level;
        if (g_Level > 1) {
            g_LevelFrames = 0;
            g_ScriptWaited = 0;
            g_NextKey = 0;
            g_StartWritten = false;
            g_NextKeyStep = 0;
            g_MostPlayers = g_FewerFrames = 0;
            g_LevelMatchEnded = false;
        }
    }
    // The level's first frames may come before its characters exist: the start is the first
    // frame that has some.
    if (g_Level == 1 && g_ReadyMarks.empty())
        g_ReadyMarks = ReadyMarks();
    if (!g_StartWritten) {
        const std::string start = WorldDigest();
        if (!start.empty()) {
            WriteFile(g_Digest + ".start", start + g_ReadyMarks);
            g_StartWritten = true;
        }
    }
    ++g_LevelFrames;
    NoteHudLines();
    NoteEndWords();
    if (g_Level == 1) {
        NoteHealth();
        NoteShots();
    }
    if (g_KillFrame != 0 && g_LevelFrames == g_KillFrame && g_Level == 1)
        Kill();
    if (g_GrabFrame != 0 && g_LevelFrames == g_GrabFrame && g_Level == 1)
        Grab();
    // The match clock starts with the level's first interface step, which may come after the
    // level's first presented frame.
    if (!g_ClockMoved && g_Level == 1 && g_ClockAhead > 0 && NET_IsHost() && g_MatchClock.start != -1) {
        g_MatchClock.start -= g_ClockAhead * 1000;
        g_ClockMoved = true;
    }
    g_LevelMatchEnded = g_LevelMatchEnded || MatchOver();
    if (MatchOver() && !g_MatchEndWritten) {
        WriteFile(g_Digest + ".matchend", WorldDigest());
        g_MatchEndWritten = true;
    }
    PressNext();
    if (g_QuitRun) {
        const int listed = NET_GetPlayerCount();
        g_MostPlayers = std::max(g_MostPlayers, listed);
        if (listed < g_MostPlayers && ++g_FewerFrames == kAfterLeaveFrames)
            WriteFile(g_Digest + ".fewer", "");
    }
    // Once the level's match has ended the player stops walking: a key pressed then would leave the
    // end screen (on the host, for the next match). Keys that are down still go up. Nor does the
    // script go on once the host's key has cleared the end (g_LevelMatchEnded stays set): the
    // ended level still runs its end sequence for a while, and keys pressed there were held into
    // the next level.
    while (g_NextKey < g_LevelKeys.size() && g_LevelKeys[g_NextKey].frame <= ScriptFrame()) {
        const LevelKey& k = g_LevelKeys[g_NextKey];
        if (k.hurt >= 0 && !Hurt(k.hurt)) {
            ++g_ScriptWaited;
            break;
        }
        ++g_NextKey;
        if (k.hurt >= 0)
            std::fprintf(stderr, "netpeer: player %d hurt; the script goes on %llu frames late at level frame %llu\n",
                         k.hurt, (unsigned long long)g_ScriptWaited, (unsigned long long)g_LevelFrames);
        else if (k.take >= 0)
            Take(k.take);
        else if (k.face >= 0) {
            g_Face = k;
            g_Aside = Aside();
            g_Aside.since = g_LevelFrames;
        }
        else if (!(k.down && g_LevelMatchEnded) && !(k.down && k.standing >= 0 && !Standing(k.standing))) {
            // A strike's press says where the struck player stands from this machine's.
            if (float far = 0.0f, off = 0.0f; k.down && k.standing >= 0 && Bearing(k.standing, &far, &off))
                std::fprintf(stderr, "netpeer: strikes (key %d) at player %d, %.0f units away, off by %.3f rad, "
                             "the nearest NPC %.0f from it, at level frame %llu\n", int(k.scanCode), k.standing,
                             double(far), double(off), double(NearestNpc(k.standing)), (unsigned long long)g_LevelFrames);
            PushKey(k.scanCode, k.down);
        }
    }
    Face();
    if (g_KillAt != 0 && g_LevelFrames == g_KillAt && NET_IsHost())
        for (int i : g_KillPlayers)
            if (i >= 0 && i < MSG_PLAYERS && i < BOD_PLAYER_SLOTS && g_PlayerBods[i])
                ACT_DamageCharacter(g_PlayerBods[i], 1000, 2);
    if (g_ReadyAfter == 0 || g_LevelFrames < g_ReadyAfter || g_Level < g_Levels)
        return;
    if (!g_ReadyWritten) {
        WriteFile(g_Digest + ".ready", WorldDigest());
        g_ReadyWritten = true;
    }
    Quit();
    if (!g_Leave.empty() && NET_IsHost() && fs::exists(g_Leave) && g_MainWindow) {
        g_Closing = true;
        PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
        return;
    }
    if (g_Stop.empty())
        return;
    if (g_StillFrames == 0 && !fs::exists(g_Stop))
        return;
    // The stop goes in three steps, each waiting for the one before on every machine. First the
    // clients stop the NPCs that they walk themselves (towards the host's move-to points) and
    // every peer says it saw the stop (DIGEST.stopped). Then (FILE.npcs) the host stops its NPCs:
    // their last moves reach copies that no longer walk on past them. Last, a client counts its
    // still frames from the host's digest (FILE.host), when the host has sent those moves.
    const bool host = NET_IsHost() != 0;
    if (!host)
        StopNpcs();
    if (!g_StoppedWritten) {
        WriteFile(g_Digest + ".stopped", "");
        g_StoppedWritten = true;
    }
    if (g_StillFrames == 0 && !fs::exists(g_Stop + (host ? ".npcs" : ".host")))
        return;
    if (host)
        StopNpcs();
    if (!g_DigestWritten)
        NoteAnimFrames();
    // The host's still frames start again while a grab is under way (for at most kGrabWaitFrames
    // frames: a hold that never ends is the check's to report, with the world as it stands).
    if (host && !g_DigestWritten && g_GrabWaitFrames < kGrabWaitFrames && GrabUnderWay()) {
        ++g_GrabWaitFrames;
        g_StillFrames = 1;
        return;
    }
    if (g_StillFrames < (host ? kHostStillFrames : kStillFrames)) {
        ++g_StillFrames;
        return;
    }
    if (!g_DigestWritten) {
        KeepIdleNpcsInAction0();
        WriteFile(g_Digest, WorldDigest());
        g_DigestWritten = true;
        if (NET_IsHost())
            WriteFile(g_Stop + ".host", "");
    }
    if (fs::exists(g_Stop + ".exit") && g_MainWindow) {
        g_Closing = true;
        PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: netpeer DIGEST [LAUNCH SWITCHES...]\n");
        return 2;
    }
    g_Digest = fs::absolute(argv[1]).string();
    std::atexit(MarkEnded);
    g_Stop = Env("NETPEER_STOP");
    g_Leave = Env("NETPEER_LEAVE");
    g_ReadyAfter = std::strtoull(Env("NETPEER_LEVEL_FRAMES").c_str(), nullptr, 10);
    if (const std::string join = Env("NETPEER_JOIN"); !join.empty()) {
        std::istringstream words(join);
        if (!(words >> g_JoinFrom >> g_JoinTo))
            g_JoinFrom = g_JoinTo = 0;
    }
    if (const std::string select = Env("NETPEER_SELECT"); !select.empty()) {
        std::istringstream words(select);
        const std::string name = fs::current_path().filename().string();
        const int peer = name.size() > 1 && name[0] == 'p' ? std::atoi(name.c_str() + 1) : 0;
        if (peer >= 1 && (words >> g_TakeFrom >> g_ReadyFrom))
            g_SelectCharacter = peer - 1;
    }
    if (const std::string leaver = Env("NETPEER_SELECT_LEAVE"); !leaver.empty()) {
        g_SelectLeaveRun = true;
        g_SelectLeaver = fs::current_path().filename().string() == "p" + leaver;
    }
    if (const std::string kill = Env("NETPEER_KILL"); !kill.empty()) {
        std::istringstream words(kill);
        if (!(words >> g_KillKind >> g_KillFrame) ||
            (g_KillKind != "player" && g_KillKind != "zombie" && g_KillKind != "npc"))
            g_KillKind.clear(), g_KillFrame = 0;
    }
    g_Players = std::atoi(Env("NETPEER_PLAYERS").c_str());
    g_StartFrom = std::strtoull(Env("NETPEER_START").c_str(), nullptr, 10);
    g_HoldFrom = std::strtoull(Env("NETPEER_HOLD").c_str(), nullptr, 10);
    if (const std::string kill = Env("NETPEER_RESPAWN"); !kill.empty()) {
        std::istringstream words(kill);
        words >> g_KillAt;
        for (int i; words >> i;)
            g_KillPlayers.push_back(i);
    }
    g_ClockAhead = std::atoi(Env("NETPEER_CLOCK_AHEAD").c_str());
    g_GrabFrame = std::strtoull(Env("NETPEER_GRAB").c_str(), nullptr, 10);
    g_TimeLimit = std::atoi(Env("NETPEER_TIME_LIMIT").c_str());
    g_FragLimit = std::atoi(Env("NETPEER_FRAG_LIMIT").c_str());
    g_Next = Env("NETPEER_NEXT");
    g_ChatFile = Env("NETPEER_CHAT");
    g_Levels = std::max(1, std::atoi(Env("NETPEER_LEVELS").c_str()));
    if (const std::string quit = Env("NETPEER_QUIT"); !quit.empty()) {
        std::istringstream words(quit);
        std::string file;
        int peer = 0;
        const std::string name = fs::current_path().filename().string();
        g_QuitRun = true;
        if (words >> file >> peer && name == "p" + std::to_string(peer))
            g_Quit = file;
    }
    if (const std::string dir = Env("NETPEER_SCRIPTS"); !dir.empty()) {
        const std::string name = fs::current_path().filename().string();
        const fs::path script = fs::path(dir) / (name + ".txt");
        if (Env("PLATFORM_INPUT").empty() && fs::exists(script))
            setenv("PLATFORM_INPUT", script.c_str(), 1);
        LoadLevelScript((fs::path(dir) / (name + ".level.txt")).string());
    }
    g_AppShutdownObserver = OnShutdown;
    GAME_SetCallTrace(OnFrameStep);
    plat::SetFrameObserver(OnFrame, false);  // counts frames; never reads their pixels
    std::string commandLine;
    for (int i = 2; i < argc; ++i) {
        if (i > 2)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
