// netgame-check: the end-to-end check of a network game. N real game processes (netpeer, the game
// with a world digest at exit) play one game, and every peer's world must agree with the host's.
//   netgame-check --transport online|dplay --players N [--level L] [--frames F] [--drop-type T]
//                 [--host-leaves] [--walking] [--respawn [taken]] [--kill player|zombie|npc]
//                 [--time-limit M [--next-match]] [--kill player --frag-limit N [--next-match]]
//                 [--client-leaves] [--select-leaves]
//                 [--fight [client|host|kick|blow|guns|host-kick|host-blow]] INSTALL
// INSTALL is a game install (tools/demo-install makes one: data.muf and registry.ini, else the check
// refuses it); the check writes beside its entries: one view of the install per player (INSTALL/pI:
// links to the install's entries, its own registry file and its own input scripts in
// INSTALL/netgame-scripts), the logs and the digests. A view links INSTALL/netgame-check-player,
// the check's mark: the check removes only folders pI that link it, and refuses to start while one
// of the folders p1..pN it would make is there without it (or with a link leading elsewhere), or
// holds anything the check and its peers did not make (a file of the user's); it removes only its
// own p1..pN, of them only what they made, never a folder pI beyond this run's players. It refuses
// in the same way a scripts folder that holds anything but its scripts pI.txt and pI.level.txt,
// and a folder of the user's named like one of the files it writes beside them.
//   online: gics-testserver is the service, fake-lobby starts the N peers as the service's lobby
//           does (a game of type 5, humans against humans, on level L, the game DirectPlay's
//           set-up screen offers first); character selection opens at once. Not type 6: that is
//           a game of two machines whose teams fill player bods 0..3 and 4..7, and its host ends
//           the match as soon as one of the two groups has nobody alive, which one character per
//           machine always gives (the host then went on to the next level without the others).
//   dplay:  player 1 hosts through the main menu's multiplayer button and the game set-up screen,
//           the others join from the staging screen (each machine's registry marks it on an IPX
//           network; the host's DirectPlay port, chosen by the system, is written into the others'
//           registries as Port under HKEY_LOCAL_MACHINE\Software\Platform\DirectPlay), the host
//           starts once all are listed, and all go to character selection.
// Each input script starts "0 pace 20" (a frame at least 20 ms of real time) and takes player I
// through the menus; netpeer itself clicks what must wait for the other machines, on the screen it
// belongs to (the host's start once all are listed, character I-1, then ready once all are
// listed); the load barrier holds the peers together at the level start. In the level each player walks a path of its own (cursor keys under
// direct control, timed from the peer's own first level frame), and the host's NPCs chase them.
// After the path nothing is touched; F is the count of level frames each peer plays (default 600,
// at least 300: the last 150 of the path's are untouched). When every peer has played its frames
// the check stops their worlds (INSTALL/netgame-stop: each level stands still while the network
// game goes on, until every last change is through; the clients' own NPC walks stop first, then,
// with netgame-stop.npcs, the host's NPCs; netpeer.cpp), waits for
// every peer's digest of its world at rest, lets them all exit (netgame-stop.exit), and compares:
// x and z within the packed float's precision (11 bits
// of mantissa), y within 0.01, heading within 0.01 rad (around the circle), health, dead flag
// (but for a player at health 0: only the host runs the dying that sets it) and action equal, and
// each character's animation on every machine the one its owner's machine draws it in (the
// player's own machine; the host for an NPC), a living player's run by the owner's clock and loop
// mode, its frame moving on in the still frames where the owner's does. The host's digest must also differ from its own at
// the level start (somebody moved). It prints "agree N peers F frames" and exits 0, or prints the
// first difference and exits 1 (2 for bad usage, with the usage line, or for an install it
// refuses, with the reason alone; 3, "not started: ...", when the game could not start for a
// reason outside it: the test server could not listen, or a process could not be started).
// --host-leaves: once every peer has played its frames the host quits the game in the middle of the
// level (INSTALL/netgame-leave; netpeer.cpp), and every other peer's level must then end (each
// writes digest.txt.left: over DirectPlay it is back in the menus, on the online service its
// program has ended); the worlds are not compared. It prints "host left, N peers left the level"
// and exits 0, or names a peer that played on and exits 1.
// --walking: the path's last walk goes on to the end (its key stays down), each machine holding
// its players where they stand from level frame 180 on (netpeer's NETPEER_HOLD, as against a
// wall): the worlds are compared while every player walks on the spot, so that the other
// machines' copies of a walking player are drawn walking.
// --respawn: at the host's level frame 200 every player gets a deadly blow through the game's
// damage routine (netpeer's NETPEER_RESPAWN); the host's dying state respawns each one at a respawn
// point, and the worlds are compared with every player respawned.
// --respawn taken (two players): the respawn place that the client's player is due to take is
// taken. The host's player walks onto the first respawn place (650, 350), where a zombie starts
// and where the zombies come for it, and stays; at the host's level frame 300 the client's player
// (standing at its start) gets the deadly blow, and when it is due to rise, 8 s later, the host's
// player still stands within 90 units of that place, with the zombies at it. Besides agreeing,
// every machine must show the client's player down and up again (health 64 0 64) and the host's
// never down, and the client's player must have risen at another respawn place, the one after it
// (350, 650), as each machine saw it: a dead player waits for a place that no living player of
// the game stands on, and the places free to take are passed to in turn. F: 1000 will do.
// The digests also hold the match as each player sees it: the scoreboard's rows (slot, frags,
// name, in the order listed) and the HUD lines that appeared in the level; every peer's must be
// the host's.
// --kill player|zombie: at level frame 250 (the walking paths are over) the host has its own
// player killed (netpeer.cpp's NETPEER_KILL): "player" by a blast of the second player's
// character, "zombie" by a bite through the character damage routine. Besides agreeing, the host's
// digest must then show the kill as the match counts it: by a player, the killer's frag and its
// kill line; by a zombie, no frag and no line; every player listed on the scoreboard, and alive
// at the end (the victim respawned). F must leave the victim time to respawn (1000 will do).
// --kill npc: at level frame 250 the host has the first living zombie among the networked NPCs
// torn apart by a blast of the second player's character (NETPEER_KILL "npc"): the zombie dies
// for good as the match counts it (the second player's frag and the one line, its kill of a
// zombie, on every machine), lies, sinks and rises again at a respawn place on the host, and
// every machine must show it risen where the host does: besides agreeing (health, dead flag,
// place of every NPC), the host's digest must show every NPC alive at the end. F must leave the
// zombie time to rise (10 s dead, then the climb; 1200 will do).
// --time-limit M: the match has a time limit of M minutes (online the lobby's, over DirectPlay the
// host's set-up screen takes it before its start), and the host's match clock starts 59 s early
// in the first level, so that a one-minute limit ends the match a second in, before a zombie reaches
// anybody. Every peer's match must end (each writes digest.txt.matchend; a peer that has not
// within 3000 of its frames after the first did, fails the run), and the digests, taken at the end screens, must agree
// on the end: "match" lines over on every machine with the same limits reached, each client
// holding the result the host sent it (the opposite of the host's own), and the host's time limit
// reached. With --next-match the host's player then presses a key on the end screen
// (INSTALL/netgame-next), every peer must play its F frames in its second level (within 7500
// of its own frames from the key), and the digests, taken there, must agree on the level ("level" lines), which is
// the network rotation's next after --level (the host's settings'), whatever each machine's set-up
// screen holds; on every machine each player must have walked its path there. The host's player
// is held by a zombie when the match ends (seized at the host's level frame 20, NETPEER_GRAB).
// --frag-limit N (with --kill player): the match has a frag limit of N (online the lobby's, over
// DirectPlay the host's set-up screen takes it before its start); the second player's kill of the
// host's player gives the killer its frag, and with N = 1 the match ends there, on the host by its
// frag limit. As with --time-limit, every peer's match must end, and the digests, taken at the end
// screens, must agree on the end (the frag limit reached on every machine, each client holding
// the result the host sent it) and on the scoreboard, which must count the kill (the victim lies
// dead: the end halts the world before its respawn). With --next-match the end screens' digests
// (digest.txt.matchend) must agree on the end and the scoreboard too, and the host's key then
// starts the next match as above.
// --client-leaves: once every peer has played its frames, the last player leaves the game (Esc,
// yes; INSTALL/netgame-quit); once its level has ended (digest.txt.left; online its program has
// ended, digest.txt.ended) and each other peer has played 500 frames with fewer players listed
// (digest.txt.fewer, time for a dying character to rise again), the others are stopped and
// compared, and the host must have taken the leaver's character out of its world ("active" line
// 0) and list on its scoreboard only the players still there, each named.
// --select-leaves (DirectPlay, three players or more): the last player leaves on the character
// screen: it takes its character and, once its screen shows the host ready, closes its window
// without saying ready (NETPEER_SELECT_LEAVE); the host frees its character. The other players
// but the host say ready only a while after it has gone, and the N-1 play the level as usual. Their
// screens' ready marks must still agree at the level start (each shows itself and the host ready).
// --fight (two players): the players fight by input alone (netpeer's level script: walk to a point,
// take a carried weapon in hand, turn to a player, Ctrl): the host's player walks to the pump
// shotgun and the client's to the pistol, each takes its gun and turns to the other; the host fires
// once, the client, once that shot has hurt its player, until the host's player is down. Besides agreeing, the host's digest must show
// the client's player hurt and alive, one frag for slot 1 and none for slot 0, one line besides the
// pick-up lines (the kill's), and the host's player up again (respawned).
// --fight host: the other way round: the host fires until the client's player is down, the client
// once; one frag for slot 0 and none for slot 1, the kill's line naming the host's player, the
// client's player up again and the host's never down. ("--fight client" is plain --fight.)
// --fight kick: the client's player kicks the host's (K, its bare foot): the host's player walks
// where it stands in the fight and stays there; the client's player walks up to it until the two
// players meet (about 90 units apart, where a bare-hand blow falls short) and kicks it four times
// while it stands. The host judges each kick on its copy of the client's player; the host's
// machine must show the host's player's health fall by a kick's 6 points at each change, at least
// twice, every other machine the host's changes (the falls of kicks that reached it between two of
// its frames as one fall of whole kicks), and every machine the client's player never hurt; nobody
// gains a frag and the host shows no line but pick-ups.
// --fight blow: the client's player kills the host's with a hand weapon: the host's player walks
// to (1200, 500) and stays there; the client's walks to the axe, takes it in hand, turns to the
// host's player, walks up to it and swings (Ctrl) until it is down. The host judges each blow;
// the host's machine must show the host's player's health fall by an axe blow's 12 points at each
// change, down to 0 and up again (respawned), every other machine the host's changes (blows that
// reached it between two of its frames as one fall), and the client's player never hurt; one frag for slot 1 and none for slot 0, one line besides the pick-up lines,
// the kill's, naming the client's player first and the host's last.
// --fight host-blow / host-kick: the host's player strikes the client's as a person does, the
// zombies near: the client's player walks to (900, 600) and stands, for the axe on to (950, 600);
// the host's walks to (1095, 520) (for the axe by way of the axe, which it takes in hand, then to
// (1145, 512) over DirectPlay, (1145, 507) over the online service: see LevelHostStrikes), aims at
// the client's player by short taps of the turning keys, walks at it until stopped and strikes
// while it stands (K every 20 frames, Ctrl every 10), the axe's kill well before the zombies bite.
// The host's machine must show the client's player's health fall by the strike's damage (12, 6)
// at least twice while no zombie held it, every other machine the host's changes (falls that
// reached it between two of its frames as one, of whole bites of 6);
// with the axe down to 0 and up again, one frag for slot 0 and none for slot 1, one line besides
// the pick-ups, the host's player's kill of the client's; with the kick no frag for slot 1.
// --fight guns: the client's player walks over the pistol and the pump shotgun, fires the pistol
// at the host's player once, pressing Ctrl again every 4 frames while that shot plays on its own
// screen, then takes the shotgun and fires while the host's player stands. The client's digest
// holds the shots its screen drew ("shot 1 GUN FRAME") and the host's player's health as it changed
// there ("hit 0 H FRAME"): one pistol shot for the hammered presses, never more hits than shots
// drawn before, and down at the shotgun's shot, which the host judges on its copy of the client's
// player; every machine shows the host's player at 64, 16, 0 (and 64 again), the host's changes,
// the client's player unhurt, one frag for slot 1 and the kill's line naming it.
// --drop-type T (online) tells gics-testserver to relay no game message of type T: with 0x5d (the
// NPC place message) the NPCs that moved on the host stay put on the clients, and the check names
// one of them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dplay.h"
#include "fight_health.h"
#include "player_folder.h"
#include "registry.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string transport;
    int players = 0;
    int level = 0;
    int frames = 600;
    int dropType = -1;
    bool hostLeaves = false;
    bool walking = false;
    bool respawn = false;
    bool respawnTaken = false;  // --respawn taken: the host's player stands on the client's place
    std::string kill;  // --kill: "player", "zombie", "npc" or none
    int timeLimit = 0;
    int fragLimit = 0;  // --frag-limit, with --kill player
    bool nextMatch = false;
    bool clientLeaves = false;
    bool selectLeaves = false;  // --select-leaves: the last player leaves the character screen
    bool fight = false;
    bool fightHost = false;  // --fight host: the host's player kills the client's
    bool fightKick = false;  // --fight kick: the client's player kicks the host's
    bool fightBlow = false;  // --fight blow: the client's player kills the host's with the axe
    bool fightHostKick = false;  // --fight host-kick: the host's player kicks the client's
    bool fightHostBlow = false;  // --fight host-blow: the host's player kills the client's with the axe
    bool fightGuns = false;  // --fight guns: the client's pistol, Ctrl hammered mid-shot, then its shotgun
    fs::path install;
};

constexpr int kPathFrames = 300;  // the level frames the walking path may take
constexpr int kIdleFrames = 150;  // untouched frames before the end
// --walking: the level frame from which each machine holds its walking players where they stand
// (the path's last walk starts at frame 170).
constexpr int kWalkHoldFrame = 180;
// --respawn: the host's level frame at which every player is killed (after the path's last walk;
// the dying and the respawn take about a second and a half of the 150 untouched frames).
constexpr int kRespawnKillFrame = 200;
// --respawn taken: the host's level frame at which the client's player is killed (the host's player
// is on its way to the first respawn place and stands there by frame 500), the first respawn place
// (the one the client's player is due to take), the one after it, and how near a rise counts as
// at a place.
constexpr int kTakenKillFrame = 300;
constexpr double kTakenPlace[2] = {650.0, 350.0};
constexpr double kNextPlace[2] = {350.0, 650.0};
constexpr double kAtPlace = 30.0;
// --host-leaves: the frames each other peer may play on after the host's program has ended, by
// which its level has ended (the fade of a lost level takes a few seconds of them).
constexpr uint64_t kLeaveFrames = 3000;
constexpr int kKillFrame = 250;  // --kill: the level frame of the kill, after the walking paths
constexpr int kClockAheadSeconds = 59;  // --time-limit: the host's match clock starts this early
// A step of the match-end, next-match and leaving runs that one peer has done (or, for one peer,
// that has begun) must be done by every peer within this many of its own frames from then (a
// minute at the peers' pace of 20 ms a frame). The waits go by the peers' frames, not by seconds:
// a loaded machine runs the peers slower, and what they wait for comes as many frames later.
constexpr uint64_t kStepFrames = 3000;
// --next-match: every peer has played its frames in the next level within this many of its own
// frames from the host's key.
constexpr int kNextLevelFrames = 7500;
// Each peer keeps the count of the frames it has presented in this file of its folder (the
// platform's PLATFORM_FRAME_FILE).
constexpr const char* kFrameFile = "digest.txt.frames";
// A run ends when a peer has presented this many frames (a run takes a few thousand, the longest
// about 6000), or when no running peer has presented a frame for this long (a game that stands).
constexpr uint64_t kMostFrames = 30000;
constexpr auto kStandLimit = std::chrono::seconds(120);
// --next-match: the least distance each player's path takes it from its start in the next level.
// Its second walk alone (15 frames, after the respawn's arming at the level start) takes it about
// 20 units, the whole path 25 to 50; a player that only turns moves about 10.
constexpr double kWalkedUnits = 18.0;
// --time-limit with --next-match: the host's level frame in the first level at which a zombie
// seizes the host's player (NETPEER_GRAB): it is still held when the match ends, a second in.
constexpr int kGrabFrame = 20;

int Usage(const std::string& why) {
    std::fprintf(stderr,
                 "netgame-check: %s\n"
                 "usage: netgame-check --transport online|dplay --players N [--level L] [--frames F] "
                 "[--drop-type T] [--host-leaves] [--walking] [--respawn [taken]] [--kill player|zombie|npc] "
                 "[--time-limit M [--next-match]] [--kill player --frag-limit N [--next-match]] "
                 "[--client-leaves] [--select-leaves] "
                 "[--fight [client|host|kick|blow|guns|host-kick|host-blow]] INSTALL\n",
                 why.c_str());
    return 2;
}

// A folder the check will not work in: the reason alone (the command itself was good).
int Refuse(const std::string& why) {
    std::fprintf(stderr, "netgame-check: %s\n", why.c_str());
    return 2;
}

bool Number(const char* text, long low, long high, int* out) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 0);
    if (!*text || *end || n < low || n > high)
        return false;
    *out = int(n);
    return true;
}

std::string Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (!o->install.empty())
                return "one install folder only";
            o->install = a;
            continue;
        }
        // The switches that take no value.
        const std::pair<const char*, bool*> flags[] = {{"--host-leaves", &o->hostLeaves},
                                                       {"--walking", &o->walking},
                                                       {"--respawn", &o->respawn},
                                                       {"--next-match", &o->nextMatch},
                                                       {"--client-leaves", &o->clientLeaves},
                                                       {"--select-leaves", &o->selectLeaves},
                                                       {"--fight", &o->fight}};
        bool* flag = nullptr;
        for (const auto& [name, where] : flags)
            if (a == name)
                flag = where;
        if (flag) {
            *flag = true;
            // --fight may name the killer's side: client (the default) or host, the client's kick,
            // axe blow or two guns, or the host's kick or axe blow.
            if (flag == &o->fight && i + 1 < argc &&
                (std::strcmp(argv[i + 1], "host") == 0 || std::strcmp(argv[i + 1], "client") == 0 ||
                 std::strcmp(argv[i + 1], "kick") == 0 || std::strcmp(argv[i + 1], "blow") == 0 ||
                 std::strcmp(argv[i + 1], "guns") == 0 || std::strcmp(argv[i + 1], "host-kick") == 0 ||
                 std::strcmp(argv[i + 1], "host-blow") == 0)) {
                o->fightHost = std::strcmp(argv[i + 1], "host") == 0;
                o->fightKick = std::strcmp(argv[i + 1], "kick") == 0;
                o->fightGuns = std::strcmp(argv[i + 1], "guns") == 0;
                o->fightHostKick = std::strcmp(argv[i + 1], "host-kick") == 0;
                o->fightHostBlow = std::strcmp(argv[i + 1], "host-blow") == 0;
                o->fightBlow = std::strcmp(argv[++i], "blow") == 0;
            }
            // --respawn taken: the client's place is taken when it is due to rise.
            if (flag == &o->respawn && i + 1 < argc && std::strcmp(argv[i + 1], "taken") == 0) {
                o->respawnTaken = true;
                ++i;
            }
            continue;
        }
        if (i + 1 >= argc)
            return a + " needs a value";
        const char* v = argv[++i];
        if (a == "--transport") {
            o->transport = v;
            if (o->transport != "online" && o->transport != "dplay")
                return "--transport takes online or dplay";
        } else if (a == "--players") {
            if (!Number(v, 2, 8, &o->players))
                return "--players takes 2 to 8";
        } else if (a == "--level") {
            if (!Number(v, 0, 16, &o->level))
                return "--level takes 0 to 16";
        } else if (a == "--frames") {
            if (!Number(v, kPathFrames, 100000, &o->frames))
                return "--frames takes 300 to 100000";
        } else if (a == "--kill") {
            o->kill = v;
            if (o->kill != "player" && o->kill != "zombie" && o->kill != "npc")
                return "--kill takes player, zombie or npc";
        } else if (a == "--time-limit") {
            if (!Number(v, 1, 60, &o->timeLimit))
                return "--time-limit takes 1 to 60";
        } else if (a == "--frag-limit") {
            if (!Number(v, 1, 100, &o->fragLimit))
                return "--frag-limit takes 1 to 100";
        } else if (a == "--drop-type") {
            if (!Number(v, 0, 255, &o->dropType))
                return "--drop-type takes 0 to 255";
        } else {
            return "unknown switch " + a;
        }
    }
    if (o->transport.empty())
        return "--transport is required";
    if (o->players == 0)
        return "--players is required";
    if (o->install.empty())
        return "no install folder";
    if (o->dropType >= 0 && o->transport != "online")
        return "--drop-type needs --transport online";
    // Only a player's kill gives a frag: the frag limit is reached by --kill player alone.
    if (o->fragLimit && o->kill != "player")
        return "--frag-limit needs --kill player";
    if (o->nextMatch && o->timeLimit == 0 && o->fragLimit == 0)
        return "--next-match needs --time-limit or --frag-limit";
    // --kill and --frag-limit are one run together: the kill ends the match.
    // --client-leaves with --time-limit: the client leaves from the match's end screen.
    if (o->clientLeaves && o->nextMatch)
        return "--client-leaves takes no --next-match";
    if (int(o->hostLeaves) + int(o->clientLeaves) + int(o->timeLimit != 0 && !o->clientLeaves) + int(o->walking) +
            int(o->respawn) + int(!o->kill.empty()) + int(o->fight) > 1)
        return "--host-leaves, --client-leaves, --time-limit, --walking, --respawn, --kill and --fight go one at a time";
    if (o->fight && o->players != 2)
        return "--fight takes two players";
    if (o->respawnTaken && o->players != 2)
        return "--respawn taken takes two players";
    if (o->selectLeaves && (o->transport != "dplay" || o->players < 3))
        return "--select-leaves takes --transport dplay and three players or more";
    if (o->selectLeaves && (o->hostLeaves || o->clientLeaves || o->timeLimit || o->walking || o->respawn ||
                            !o->kill.empty() || o->fight))
        return "--select-leaves goes alone";
    return "";
}

// The folder of this program: its companions (netpeer, fake-lobby, gics-testserver) lie beside it.
fs::path OwnFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return bool(out);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- Scripts ---------------------------------------------------------------------------------

// "FRAME mouse move DX DY" from (x, y) to (tx, ty), the pointer's new place kept in x, y.
std::string MoveTo(int frame, int* x, int* y, int tx, int ty) {
    const std::string line =
        std::to_string(frame) + " mouse move " + std::to_string(tx - *x) + " " + std::to_string(ty - *y) + "\n";
    *x = tx;
    *y = ty;
    return line;
}

std::string Click(int frame) {
    return std::to_string(frame) + " mouse down 0\n" + std::to_string(frame + 1) + " mouse up 0\n";
}

// The path of player index p in the level, frames counted from the peer's first level frame:
// Return takes direct control of the selected member; then it turns (left or right by player),
// walks forward with the cursor keys, turns back and walks again, in all about 40 frames of
// walking: short enough to keep a player that starts 200 units in from the edge of the demo level
// off its edge whatever its heading (the packed position of the messages cannot carry
// coordinates below 0.5). The last key goes up long before the untouched end.
std::string LevelPath(int p, bool walking) {
    constexpr int kReturn = 28, kUp = 200, kLeft = 203, kRight = 205;
    const int turn = p % 2 ? kLeft : kRight, back = p % 2 ? kRight : kLeft;
    const int turnFrames = 5 + 4 * (p % 4);
    std::string s;
    auto key = [&](int frame, const char* dir, int code) {
        s += std::to_string(frame) + " key " + dir + " " + std::to_string(code) + "\n";
    };
    key(60, "down", kReturn);
    key(62, "up", kReturn);
    key(70, "down", turn);
    key(70 + turnFrames, "up", turn);
    key(90, "down", kUp);
    key(90 + 20 + 3 * (p % 3), "up", kUp);
    key(150, "down", back);
    key(150 + turnFrames, "up", back);
    key(170, "down", kUp);
    if (!walking)
        key(170 + 15, "up", kUp);
    return s;
}

// The host's player's walk to the pump shotgun at (1220, 300) for the fight and the kick: straight
// down x = 1150 from its start (1150, 1150) to (1150, 420), then to the gun. On level 4, the one the
// game plays over DirectPlay, the box at (1280, 256) is a door that opens 120 units along z at the
// level start, to x 1250 to 1310 and z 346 to 406; a walk's wall probe feels 70 units ahead and 35
// to each side. The straight line from the start passed the door's corner by about 44 units, and a
// walk that leaned its way (its start's heading, which the level sets anew each game, bends the
// first steps) stood at (1213, 472) for the rest of the level, short of the gun. The second leg
// passes the corner by about 79 units.
const std::string kHostToShotgun = "70 goto 1150 420 350\n420 goto 1220 300 550\n";

// --fight: player p's level script. Each walks to its gun, takes it and turns to the other; the
// killer's side presses Ctrl until the other is down, the other side once. The host's pump shotgun
// takes no press while its player reels from a hit or within about 100 frames of its last shot,
// so the host presses every 40 frames while the client's player stands (two hits of 48 kill).
// When the client kills, the host's one shot must hurt it first: the client waits until its
// player shows hurt before it aims and fires. The machines' frames run apart on a busy machine (a
// client 70 frames ahead of its host hit the host's player before the host's press at its frame
// 1060, which then fell in the hit's reaction, and the host never fired), so the order is the
// game's (the hit that reaches the client), not the frame counts'.
std::string LevelFight(int p, bool hostKills) {
    std::string s = "60 key down 28\n62 key up 28\n";
    // The client's player goes round the zombies' side of the field, along its near edge.
    s += p == 1 ? "70 goto 1000 100 440\n520 goto 1120 300 400\n" : kHostToShotgun;
    s += p == 1 ? "980 take 47\n" : "980 take 52\n";
    s += "990 face " + std::to_string(1 - p) + " 60\n";
    auto press = [&](int frame, int code) {
        s += std::to_string(frame) + " key down " + std::to_string(code) + "\n" + std::to_string(frame + 3) +
             " key up " + std::to_string(code) + "\n";
    };
    if (hostKills && p == 0)
        for (int f = 1060; f <= 1380; f += 40)
            s += std::to_string(f) + " key down 29 1\n" + std::to_string(f + 3) + " key up 29\n";
    else if (p == 0 || hostKills)
        press(p == 0 ? 1060 : 1100, 29);
    else {
        // The client waits for the host's shot to hurt its player, aims again before each shot (the
        // hit can throw it off its aim, and a press that falls in the hit's reaction fires nothing)
        // and shoots while the host's player stands, as a person fires until the other falls.
        s += "1060 wait hurt 1\n";
        for (int f = 1100; f <= 1300; f += 40)
            s += std::to_string(f - 30) + " face 0 25\n" + std::to_string(f) + " key down 29 0\n" +
                 std::to_string(f + 3) + " key up 29\n";
    }
    return s;
}

// Script lines that press the key `scanCode` every `every` frames from frame `from` to `to`, each
// press let go three frames on, while the host's player (player 0) stands.
std::string Presses(int from, int to, int every, int scanCode) {
    std::string s;
    for (int f = from; f <= to; f += every)
        s += std::to_string(f) + " key down " + std::to_string(scanCode) + " 0\n" + std::to_string(f + 3) +
             " key up " + std::to_string(scanCode) + "\n";
    return s;
}

// --fight kick: player p's level script. The host's player walks where it stands in the fight
// and stays; the client's takes the fight's way round the zombies, turns to the host's player and
// walks at it until the two meet, then kicks (K) every 40 frames while the host's player stands.
std::string LevelKick(int p) {
    std::string s = "60 key down 28\n62 key up 28\n";
    if (p == 0)
        return s + kHostToShotgun;
    s += "70 goto 1000 100 440\n520 goto 1120 300 400\n";
    s += "900 face 0 240\n940 key down 200\n1060 key up 200\n";
    return s + Presses(1100, 1220, 40, 37);
}

// --fight blow: player p's level script. The host's player walks to a place clear of the
// pick-ups and stays; the client's takes the fight's way round the zombies, then walks up to the
// axe from below along x = 1095, past the pistol (1120, 300), and is touching the axe (its long
// model takes it from about 75 units) by about frame 700. The way keeps clear of the box at
// (1024, 256) that levels 1, 2 and 4 stand on the field: on level 4, the one the game plays over
// DirectPlay, it is a door that opens 120 units along z at the level start to stand beside the
// axe, at x 994 to 1054 and z 346 to 406, and a walk's wall probe (70 units ahead, 35 to each
// side) stops at it short of the axe. It takes the axe in hand, turns to the host's player (and
// keeps turning to it), walks at it until the two meet and presses Ctrl every 20 frames while the
// host's player stands (a press in the middle of a swing starts none: a blow lands about every 60
// frames). The host's player, killed by about frame 1400, rises again 8 s (400 frames) after its
// death.
std::string LevelBlow(int p) {
    std::string s = "60 key down 28\n62 key up 28\n";
    if (p == 0)
        return s + "70 goto 1200 500 900\n";
    s += "70 goto 1000 100 440\n480 goto 1095 180 150\n630 goto 1095 330 120\n";
    s += "760 take 2\n770 face 0 1000\n800 key down 200\n920 key up 200\n";
    return s + Presses(960, 1560, 20, 29);
}

// --respawn taken: player p's level script. The host's player walks from its start (1150, 1150)
// at a point 42 units short of the first respawn place, past the pillar, and stays there (the
// place's zombie comes and stands at it), within 90 units of the place, by about frame 500; the
// client's player stays at its start. The line keeps 63 units from the door box at (768, 376): a
// walk feels 35 units to each side and turns back to its point only once it is 0.06 rad off, and
// a line that passed it by 36 units met its corner whenever the walk leaned that way (about one
// run in fifteen), which held the host's player 190 units from the place. A zombie can still come
// into the line from the side and stand in it, walking into the host's player while the player
// walks into it (about one run in twenty beside a busy loop per core, which held the host's player
// 210 units from the place for good): the walk steps around what holds it farther than 150 units
// from its point, as a person would (where the place's zombie holds it, 40 to 122 units from the
// point and within 90 of the place, it stays).
std::string LevelTaken(int p) {
    std::string s = "60 key down 28\n62 key up 28\n";
    if (p == 0)
        s += "70 goto " + std::to_string(int(kTakenPlace[0]) - 30) + " " + std::to_string(int(kTakenPlace[1]) - 30) +
             " 600 around 150\n";
    return s;
}

// --fight host-kick and host-blow: the host's player's strikes from frame FROM to LAST, a press of
// key CODE every EVERY frames, aiming again by taps (up to 18 frames) every 120 frames in place of
// the presses that would fall within 20 frames of the tap's start.
std::string HostStrikePresses(int from, int last, int every, int code) {
    std::string s;
    for (int f = from; f <= last; f += every) {
        if ((f - from) % 120 == 0)
            s += std::to_string(f) + " tap 1 18\n";
        else if ((f - from) % 120 >= 20)
            s += std::to_string(f) + " key down " + std::to_string(code) + " 1\n" + std::to_string(f + 3) +
                 " key up " + std::to_string(code) + "\n";
    }
    return s;
}

// --fight host-kick and host-blow: player p's level script, the host's player striking as a person
// does. The client's player walks a little way up the field from its start and stands there, the
// zombies coming at it. The host's player walks down to the axe from above along x = 1095 (clear
// of the door beside it on level 4, as --fight blow's walk) and, for the axe, takes it in hand;
// then, as a person aims and walks: it turns to the client's player by short taps of the turning
// keys (a tenth of a second each, no finer), walks at it until something stops it, aims again by
// taps, and strikes (K every 20 frames for the kick; Ctrl every 10 frames for the axe, hammered as
// a person does, so that each swing starts as soon as the last one ends) while the client's player
// stands, aiming again by taps between the strikes.
// The zombies come at the client's player: the nearest closes about 0.2 units a frame and starts
// biting inside about 101 units, and a bite would take the axe's kill from the host. For the axe
// the two players stand kHostBlowShift units further along x (the client's player walks on from
// the kick's place, the host's to it from the axe, then straight down as the kick's does), the
// nearest zombie about 190 units from the client's player when the strikes start (frame 980, as
// soon as the walk has stopped): its bites cannot start before about frame 1400, and the axe's six
// blows, one every 40 frames, have it down by about frame 1230.
// A person's taps leave the other player anywhere within half a tap (9 degrees) of straight ahead,
// and the axe must land from all of it. With the axe the host's player aims from where it stands
// with the axe in hand, about 230 units away, the other player about 3 degrees to the right of
// straight ahead: its walk up to the other player keeps the sideways offset of that aim, which the
// stand-off's 90 units turn into about 7-8 degrees (0.12-0.15 rad), within half a tap, so that the
// taps between the strikes leave it there: to the right of straight ahead (the right key's side),
// off the middle of the body. The place where it stands differs a
// few units between the two transports' levels (their walks there end on headings a little apart)
// so that both end their aim there; the kick keeps the place of its walk.
constexpr int kHostBlowShift = 50;
std::string LevelHostStrikes(int p, bool axe, bool dplay) {
    std::string s = "60 key down 28\n62 key up 28\n";
    const std::string x = std::to_string(1095 + kHostBlowShift);
    if (p == 1)
        return s + "70 goto 1000 100 440\n520 goto 900 600 300\n" +
               (axe ? "760 goto " + std::to_string(900 + kHostBlowShift) + " 600 100\n" : std::string());
    s += "70 goto 1095 520 500\n";
    if (!axe)
        return s + "800 tap 1 100\n900 key down 200\n1050 key up 200\n" + HostStrikePresses(1060, 1400, 20, 37);
    s += "580 goto 1095 400 150\n680 take 2\n690 goto " + x + " 400 60\n760 goto " + x + (dplay ? " 512" : " 507") +
         " 100\n";
    return s + "830 tap 1 80\n915 key down 200\n975 key up 200\n" + HostStrikePresses(980, 1600, 10, 29);
}

// --fight guns: player p's level script. The host's player walks to the blow fight's place and
// stays; the client's takes the fight's way round the zombies over the pistol and the pump
// shotgun, takes the pistol in hand, turns to the host's player and fires (Ctrl) once, pressing
// Ctrl again every 4 frames while that shot plays on its own screen, as a person hammers the key
// (kHammerPresses presses in all; the pistol starts no shot while its last one plays). Then it
// takes the pump shotgun and fires it while the host's player stands. The presses end before the
// shot fires (frame 1128 on the client's screen): the finish after it lasted to about frame 1145,
// but once, on a busy machine, when the host's hit reached the client ten frames before its own
// screen fired, a press at 1136 started a second shot.
constexpr int kHammerFirst = 1100, kHammerEvery = 4, kHammerPresses = 7;
std::string LevelGuns(int p) {
    std::string s = "60 key down 28\n62 key up 28\n";
    if (p == 0)
        return s + "70 goto 1200 500 900\n";
    s += "70 goto 1000 100 440\n520 goto 1120 300 200\n720 goto 1220 300 200\n";
    s += "960 take 47\n970 face 0 60\n";
    s += Presses(kHammerFirst, kHammerFirst + kHammerEvery * (kHammerPresses - 1), kHammerEvery, 29);
    s += "1300 take 52\n1310 face 0 40\n";
    return s + Presses(1400, 1560, 40, 29);
}

// ---- Processes ---------------------------------------------------------------------------------

// Set by SIGINT, SIGTERM or SIGHUP: the check ends its processes (each runs in a process group of
// its own, out of reach of the terminal's interrupt) rather than leave them playing on in the
// install, where the next run would meet them.
volatile sig_atomic_t g_Interrupted = 0;

void Interrupt(int) {
    g_Interrupted = 1;
}

struct Process {
    pid_t pid = -1;
    int in = -1;  // its standard input (ours to write), or -1
    int status = -1;
};

// Starts argv in `dir` in a process group of its own, with `env` added, standard output and error
// to `log`, standard input a pipe when `pipeIn`. The log is emptied here, before the process
// exists: whoever reads it from now on (the server's port) reads this process's lines only, never
// an earlier run's.
Process Spawn(const std::vector<std::string>& argv, const fs::path& dir,
              const std::vector<std::pair<std::string, std::string>>& env, const fs::path& log, bool pipeIn) {
    Process p;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return p;
    int in[2] = {-1, -1};
    if (pipeIn && pipe(in) != 0) {
        close(out);
        return p;
    }
    if (pipeIn)
        fcntl(in[1], F_SETFD, FD_CLOEXEC);
    p.pid = fork();
    if (p.pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        const int nul = open("/dev/null", O_RDONLY);
        if (nul < 0)
            _exit(126);
        dup2(pipeIn ? in[0] : nul, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out);
    if (pipeIn) {
        close(in[0]);
        p.in = in[1];
    }
    if (p.pid > 0)
        setpgid(p.pid, p.pid);
    return p;
}

void Say(Process& p, const std::string& line) {
    if (p.in < 0)
        return;
    const std::string text = line + "\n";
    if (write(p.in, text.data(), text.size()) != ssize_t(text.size())) {
        close(p.in);
        p.in = -1;
    }
}

// True once the process has ended (its status kept).
bool Ended(Process& p) {
    if (p.pid <= 0)
        return true;
    if (waitpid(p.pid, &p.status, WNOHANG) == p.pid) {
        p.pid = -1;
        return true;
    }
    return false;
}

void KillGroup(Process& p) {
    if (p.pid <= 0)
        return;
    kill(-p.pid, SIGKILL);
    waitpid(p.pid, &p.status, 0);
    p.pid = -1;
}

// ---- Peers' folders ---------------------------------------------------------------------------------

fs::path PeerDir(const Options& o, int player) {
    return player_folder::Path(o.install, player);
}

// The check's player folders (tools/common/player_folder.h) link its mark,
// INSTALL/netgame-check-player, written before any of them is made: over DirectPlay MakeView makes
// them, online fake-lobby makes them for the check (--for netgame-check). A folder pI without the
// mark is somebody else's (the user's, or one that fake-lobby made on its own, even one that links
// the check's older mark netgame-player), and the check neither removes nor reuses it.
constexpr const player_folder::Owner& kOwner = player_folder::kNetgameCheck;

// A view of the install for one DirectPlay machine: the install's entries linked (no other tool's
// mark), its own registry file marking the machine on an IPX network.
bool MakeView(const Options& o, int player, std::string* error) {
    const fs::path view = PeerDir(o, player);
    *error = player_folder::Make(o.install, player, {&kOwner});
    if (!error->empty())
        return false;
    plat::SetRegistryPath((view / "registry.ini").string());
    HKEY key = nullptr;
    const DWORD on = 1;
    const bool ok = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Platform\\DirectPlay", 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS &&
                    RegSetValueExA(key, "Ipx", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    plat::SetRegistryPath("");
    if (!ok)
        *error = "cannot write the registry of player " + std::to_string(player);
    return ok;
}

DWORD PortOf(const fs::path& registry) {
    plat::SetRegistryPath(registry.string());
    const DWORD port = plat::DpMachinePort();
    plat::SetRegistryPath("");
    return port;
}

bool SetPort(const fs::path& registry, DWORD port) {
    plat::SetRegistryPath(registry.string());
    const bool ok = plat::DpSetMachinePort(port);
    plat::SetRegistryPath("");
    return ok;
}

// ---- Digests ---------------------------------------------------------------------------------

struct Entry {
    double x = 0, y = 0, z = 0, heading = 0, health = 0;
    long dead = 0, state = 0;
};
using Digest = std::map<std::string, Entry>;  // "player 3", "npc 12"

bool ReadDigest(const fs::path& path, Digest* out) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        int index = 0;
        Entry e;
        // Only the world's entries: a "health I H1 H2 ..." line of nine values or more would read
        // as one too, and its changes are the fight checks' to compare.
        if ((w >> kind) && (kind == "player" || kind == "npc") &&
            (w >> index >> e.x >> e.y >> e.z >> e.heading >> e.health >> e.dead >> e.state))
            (*out)[kind + " " + std::to_string(index)] = e;
    }
    return true;
}

// The animation lines of a digest, "anim player 3 own 16 100 1 245 240 269 1 walk":
// "player 3" -> {own, "16 walk"} (the index in the character's model and its name), its clock (a
// frame's length in ms, 0 stopped), its loop mode, the frame it shows, the animation's first and
// last frames, and whether the frame moved on in the peer's still frames before its digest. Each
// machine draws every character in the animation that its owner's machine gives it (the player's
// own machine; the host for an NPC), and a player's running as its owner runs it.
struct Animation {
    bool own = false;
    std::string anim;
    int ms = 0, loop = 0, frame = 0, first = 0, last = 0, moved = 0;
};
using Animations = std::map<std::string, Animation>;

void ReadAnimations(const fs::path& path, Animations* out) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag, kind, owner, rest;
        int index = 0, anim = 0;
        Animation a;
        if (w >> tag >> kind >> index >> owner >> anim >> a.ms >> a.loop >> a.frame >> a.first >> a.last >> a.moved &&
            tag == "anim" && std::getline(w >> std::ws, rest)) {
            a.own = owner == "own";
            a.anim = std::to_string(anim) + " " + rest;
            (*out)[kind + " " + std::to_string(index)] = a;
        }
    }
}

// "" when a copy of a player runs its animation as its owner does, else how it differs: the same
// clock and (while it runs) loop mode, a frame inside the animation, and a frame that moved on in
// the still frames on every machine where it does on the owner's (a copy frozen mid-animation
// shows a frame that stands). The frames themselves are each machine's own: a copy starts the
// animation when the owner's message arrives and each machine's digest comes at its own time.
std::string AnimationClockDiffers(const Animation& owner, const Animation& copy) {
    char text[256];
    // The loop mode of an animation that stands (a one-frame one, or a play-once one at its end)
    // shows nothing: the owner's stand may loop and its copy's not. Nor does whether its frame
    // moved on: each machine's still frames are its own span of time (the host's begin before a
    // client's and last longer), so a play-once animation that both play to its end can run out
    // inside one machine's span and before another's; standing at the digest, they agree.
    const bool runs = owner.ms != 0 || copy.ms != 0;
    if (copy.ms != owner.ms || (runs && (copy.loop != owner.loop || copy.moved != owner.moved))) {
        std::snprintf(text, sizeof text, "frame length %d ms, loop %d, frame moving %d; its owner's %d, %d, %d",
                      copy.ms, copy.loop, copy.moved, owner.ms, owner.loop, owner.moved);
        return text;
    }
    if (copy.frame < copy.first || copy.frame > copy.last) {
        std::snprintf(text, sizeof text, "frame %d outside the animation's %d to %d", copy.frame, copy.first,
                      copy.last);
        return text;
    }
    return "";
}

// The match lines of a digest as the players see it: "score RANK SLOT FRAGS NAME" and
// "line TEXT", in their order.
struct Scoreboard {
    std::vector<std::string> scores, lines;
    struct Row {
        int slot = -1, frags = 0;
        std::string name;
    };
    std::vector<Row> rows;
};

Scoreboard ReadScoreboard(const fs::path& path) {
    Scoreboard m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("score ", 0) == 0) {
            m.scores.push_back(line);
            std::istringstream w(line.substr(6));
            int rank = 0;
            Scoreboard::Row row;
            if (w >> rank >> row.slot >> row.frags) {
                std::getline(w >> std::ws, row.name);
                m.rows.push_back(row);
            }
        } else if (line.rfind("line ", 0) == 0) {
            m.lines.push_back(line.substr(5));
        }
    }
    return m;
}

// "" when the peer sees the match as the host does, else what differs.
std::string ScoreboardDiffers(const Scoreboard& host, const Scoreboard& peer) {
    for (size_t k = 0; k < std::max(host.scores.size(), peer.scores.size()); ++k) {
        const std::string h = k < host.scores.size() ? host.scores[k] : "no row";
        const std::string p = k < peer.scores.size() ? peer.scores[k] : "no row";
        if (h != p)
            return "scoreboard row " + std::to_string(k) + ": \"" + p + "\", host \"" + h + "\"";
    }
    for (size_t k = 0; k < std::max(host.lines.size(), peer.lines.size()); ++k) {
        const std::string h = k < host.lines.size() ? host.lines[k] : "no line";
        const std::string p = k < peer.lines.size() ? peer.lines[k] : "no line";
        if (h != p)
            return "HUD line " + std::to_string(k) + ": \"" + p + "\", host \"" + h + "\"";
    }
    return "";
}

// The digest's lines about the match rather than the characters: the level played, the match end
// ("match ENDED GAMEOVER RESULT FRAGLIMIT TIMELIMIT") and whether each player's character is in
// the world ("active I A").
struct MatchDigest {
    int level = -1;
    bool hasMatch = false;
    int ended = 0, gameOver = 0, result = 0, fragLimit = 0, timeLimit = 0;
    std::map<int, int> active;
    bool Over() const { return ended || gameOver; }
};

bool ReadMatchDigest(const fs::path& path, MatchDigest* out) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "level") {
            w >> out->level;
        } else if (kind == "match") {
            out->hasMatch = bool(w >> out->ended >> out->gameOver >> out->result >> out->fragLimit >> out->timeLimit);
        } else if (kind == "active") {
            int index = 0, active = 0;
            if (w >> index >> active)
                out->active[index] = active;
        }
    }
    return true;
}

// "" when a peer's match lines agree with the host's, else what differs. A client learns the end
// from the host's message, which gives it the host's end-of-match state (the match ended, not
// the lost-connection end) with the client's own result: the opposite of the host's.
std::string MatchDiffers(const MatchDigest& h, const MatchDigest& p) {
    char text[256];
    if (h.level != p.level) {
        std::snprintf(text, sizeof text, "level %d, host %d", p.level, h.level);
        return text;
    }
    if (h.hasMatch != p.hasMatch)
        return "no match line";
    if (h.ended != p.ended || h.gameOver != p.gameOver || h.fragLimit != p.fragLimit || h.timeLimit != p.timeLimit) {
        std::snprintf(text, sizeof text, "match ended %d over %d frag limit %d time limit %d, host %d %d %d %d",
                      p.ended, p.gameOver, p.fragLimit, p.timeLimit, h.ended, h.gameOver, h.fragLimit, h.timeLimit);
        return text;
    }
    if (h.Over()) {
        const int want = h.ended ? (h.result == 0 ? 1 : 0) : h.result;
        if (p.result != want) {
            std::snprintf(text, sizeof text, "match result %d, host %d (the peer's should be %d)", p.result,
                          h.result, want);
            return text;
        }
    }
    for (const auto& [index, active] : h.active) {
        const auto it = p.active.find(index);
        if (it == p.active.end() || it->second != active) {
            std::snprintf(text, sizeof text, "player %d active %d, host %d", index,
                          it == p.active.end() ? -1 : it->second, active);
            return text;
        }
    }
    return "";
}

// --kill: "" when the host's match shows the kill as it must be counted, else what is wrong. The
// host's player (slot 0) was the victim; "player": the second player (slot 1) killed it. With
// --frag-limit the kill ended the match, which halts the world before the victim's respawn: the
// victim may lie dead at the end. "npc": the second player killed a zombie, which has risen by the
// end like every other NPC.
std::string KillMisses(const Options& o, const Scoreboard& host, const Digest& world) {
    const bool byPlayer = o.kill == "player" || o.kill == "npc";
    const size_t lines = byPlayer ? 1 : 0;
    if (int(host.rows.size()) != o.players)
        return "the scoreboard lists " + std::to_string(host.rows.size()) + " players of " +
               std::to_string(o.players);
    for (const Scoreboard::Row& row : host.rows) {
        const int want = byPlayer && row.slot == 1 ? 1 : 0;
        if (row.frags != want)
            return "slot " + std::to_string(row.slot) + " has " + std::to_string(row.frags) + " frags, not " +
                   std::to_string(want);
    }
    if (host.lines.size() != lines)
        return "the host showed " + std::to_string(host.lines.size()) + " HUD lines, not " + std::to_string(lines) +
               (host.lines.empty() ? std::string() : " (first \"" + host.lines[0] + "\")");
    for (const std::string& line : host.lines) {
        std::string upper = line;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (o.kill == "npc" && upper.find("ZOMBIE") == std::string::npos)
            return "the kill's line \"" + line + "\" names no zombie";
    }
    bool npcs = false;
    for (const auto& [name, e] : world) {
        const bool npc = name.rfind("npc ", 0) == 0;
        npcs = npcs || npc;
        if (!o.fragLimit && (!npc || o.kill == "npc") && (e.health < 1.0 || e.dead))
            return name + " is down at the end (health " + std::to_string(e.health) + ", dead " +
                   std::to_string(e.dead) + ")";
    }
    if (o.kill == "npc" && !npcs)
        return "the host's world has no NPC at the end";
    return "";
}

// A fight's one kill on the host's scoreboard: "" when slot `killer` has the one frag and every
// other slot none, and the host showed one line besides the pick-up lines, else what is wrong.
// That line goes to *kill, the killer's name to *killerName and the other slot's to *victimName.
std::string OneKillMisses(const Scoreboard& host, int killer, std::string* kill, std::string* killerName,
                          std::string* victimName) {
    for (const Scoreboard::Row& row : host.rows) {
        const int want = row.slot == killer ? 1 : 0;
        if (row.frags != want)
            return "slot " + std::to_string(row.slot) + " has " + std::to_string(row.frags) + " frags, not " +
                   std::to_string(want);
        (row.slot == killer ? *killerName : *victimName) = row.name;
    }
    std::vector<std::string> kills;
    for (const std::string& line : host.lines)
        if (line.find(" picked up ") == std::string::npos)
            kills.push_back(line);
    if (kills.size() != 1)
        return "the host showed " + std::to_string(kills.size()) + " lines other than pick-ups, not 1" +
               (kills.empty() ? std::string() : " (first \"" + kills[0] + "\")");
    *kill = kills[0];
    return "";
}

// --fight: "" when the host's match shows the fight as it must end, else what is wrong: the
// killer's gun killed the other's player (one frag for the killer's slot, none for the other, and
// one line besides the pick-up lines: the kill's, led by the killer's name), the victim is up again
// at the end (respawned) and the killer alive; when the client kills, the host's shotgun hurt the
// client's player (below full health).
std::string FightMisses(const Scoreboard& host, const Digest& world, bool hostKills) {
    const int killer = hostKills ? 0 : 1;
    std::string kill, killerName, otherName;
    if (const std::string miss = OneKillMisses(host, killer, &kill, &killerName, &otherName); !miss.empty())
        return miss;
    if (killerName.empty() || kill.rfind(killerName + " ", 0) != 0)
        return "the kill's line \"" + kill + "\" does not name slot " + std::to_string(killer) + " (\"" +
               killerName + "\") as the killer";
    const auto client = world.find("player 1"), hostPlayer = world.find("player 0");
    const auto victim = hostKills ? client : hostPlayer, survivor = hostKills ? hostPlayer : client;
    const std::string victimName = hostKills ? "player 1 (the client's)" : "player 0 (the host's)";
    const std::string survivorName = hostKills ? "player 0 (the host's)" : "player 1 (the client's)";
    if (survivor == world.end() || survivor->second.health < 1.0 || (!hostKills && survivor->second.health >= 64.0))
        return survivorName + " is not " + (hostKills ? "" : "hurt and ") + "alive at the end (health " +
               (survivor == world.end() ? std::string("none") : std::to_string(survivor->second.health)) + ")";
    if (victim == world.end() || victim->second.health < 1.0 || victim->second.dead)
        return victimName + " is down at the end";
    return "";
}

// A digest's "health I H1 H2 ..." lines: player index -> each health it showed, in order.
std::map<int, std::vector<int>> ReadHealths(const fs::path& path) {
    std::map<int, std::vector<int>> out;
    std::ifstream in(path);
    std::string line, kind;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int index = 0;
        if (!(w >> kind >> index) || kind != "health")
            continue;
        for (int h = 0; w >> h;)
            out[index].push_back(h);
    }
    return out;
}

// A digest's "rose I X Z" lines: player index -> where it stood after it rose again.
std::map<int, std::array<double, 2>> ReadRises(const fs::path& path) {
    std::map<int, std::array<double, 2>> out;
    std::ifstream in(path);
    std::string line, kind;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int index = 0;
        double x = 0.0, z = 0.0;
        if (w >> kind >> index >> x >> z && kind == "rose")
            out[index] = {x, z};
    }
    return out;
}

// --respawn taken: "" when a machine saw the client's player (index 1) go down and rise again, at
// the respawn place after the taken one, while the host's player (index 0), which took that place,
// never went down; else what it saw.
std::string TakenMisses(const fs::path& digest) {
    const auto seen = ReadHealths(digest);
    const auto rises = ReadRises(digest);
    const std::vector<int> none;
    const auto victim = seen.find(1);
    const std::vector<int>& v = victim == seen.end() ? none : victim->second;
    const auto down = std::find(v.begin(), v.end(), 0);
    if (down == v.end() || std::find(down, v.end(), 64) == v.end())
        return "player 1 (the client's) showed health " + HealthText(v) + ", not down and up again";
    const auto rose = rises.find(1);
    if (rose == rises.end())
        return "player 1 (the client's) has no place where it rose";
    const auto [x, z] = rose->second;
    if (std::hypot(x - kNextPlace[0], z - kNextPlace[1]) > kAtPlace) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "player 1 (the client's) rose at (%.0f, %.0f), not at the free respawn place (%.0f, %.0f)%s",
                      x, z, kNextPlace[0], kNextPlace[1],
                      std::hypot(x - kTakenPlace[0], z - kTakenPlace[1]) <= kAtPlace ? ", the taken one" : "");
        return text;
    }
    return "";
}

// --fight kick: "" when the host's match shows the kicks as they must end, else what is wrong: no
// frag for anybody, no line but pick-ups, the host's player hurt and alive, the client's unhurt.
std::string KickMisses(const Scoreboard& host, const Digest& world) {
    for (const Scoreboard::Row& row : host.rows)
        if (row.frags != 0)
            return "slot " + std::to_string(row.slot) + " has " + std::to_string(row.frags) + " frags, not 0";
    for (const std::string& line : host.lines)
        if (line.find(" picked up ") == std::string::npos)
            return "the host showed the line \"" + line + "\"";
    const auto kicked = world.find("player 0"), kicker = world.find("player 1");
    if (kicked == world.end() || kicked->second.health < 1.0 || kicked->second.health >= 64.0)
        return "player 0 (the host's) is not hurt and alive at the end";
    if (kicker == world.end() || kicker->second.health != 64.0)
        return "player 1 (the client's) is not unhurt at the end";
    return "";
}

// --fight blow: "" when the host's match shows the axe kill as it must end, else what is wrong:
// one frag for the client's slot and none for the host's, one line besides the pick-up lines (the
// kill's, led by the client's player's name and ending with the host's), the host's player up
// again at the end (respawned) and the client's unhurt.
std::string BlowMisses(const Scoreboard& host, const Digest& world) {
    std::string kill, killerName, victimName;
    if (const std::string miss = OneKillMisses(host, 1, &kill, &killerName, &victimName); !miss.empty())
        return miss;
    if (killerName.empty() || victimName.empty() || kill.rfind(killerName + " ", 0) != 0 ||
        kill.size() <= victimName.size() || kill.compare(kill.size() - victimName.size(), victimName.size(), victimName) != 0)
        return "the kill's line \"" + kill + "\" is not slot 1's (\"" + killerName + "\") kill of slot 0 (\"" +
               victimName + "\")";
    const auto victim = world.find("player 0"), striker = world.find("player 1");
    if (victim == world.end() || victim->second.health < 1.0 || victim->second.dead)
        return "player 0 (the host's) is down at the end";
    if (striker == world.end() || striker->second.health != 64.0)
        return "player 1 (the client's) is not unhurt at the end";
    return "";
}

// A machine's "held I N" lines: how many of each player's falls of health came while a zombie held it.
std::map<int, int> ReadHeldFalls(const fs::path& path) {
    std::map<int, int> out;
    std::ifstream in(path);
    std::string line, kind;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int index = 0, falls = 0;
        if (w >> kind >> index >> falls && kind == "held")
            out[index] = falls;
    }
    return out;
}

// --fight host-blow and host-kick: "" when the host's match shows the host's strikes as they must
// end, else what is wrong. The axe: one frag for the host's slot and none for the client's, one
// line besides the pick-ups (the kill's, led by the host's player's name and ending with the
// client's), the client's player up again at the end. The kick: the only lines are pick-ups (a
// kick may also end a life that the zombies' bites wore down: that kill is then the host's, the
// frag its slot's and its line the host's player's).
std::string HostStrikeMisses(const Scoreboard& host, const Digest& world, bool axe) {
    std::string kill, killerName, victimName;
    if (axe) {
        if (const std::string miss = OneKillMisses(host, 0, &kill, &killerName, &victimName); !miss.empty())
            return miss;
        if (killerName.empty() || victimName.empty() || kill.rfind(killerName + " ", 0) != 0 ||
            kill.size() <= victimName.size() ||
            kill.compare(kill.size() - victimName.size(), victimName.size(), victimName) != 0)
            return "the kill's line \"" + kill + "\" is not slot 0's (\"" + killerName + "\") kill of slot 1 (\"" +
                   victimName + "\")";
        const auto victim = world.find("player 1");
        if (victim == world.end() || victim->second.health < 1.0 || victim->second.dead)
            return "player 1 (the client's) is down at the end";
        return "";
    }
    for (const Scoreboard::Row& row : host.rows)
        if (row.frags != 0 && row.slot != 0)
            return "slot " + std::to_string(row.slot) + " has " + std::to_string(row.frags) + " frags, not 0";
    return "";
}

// --fight guns: "" when the client's screen shows the fight as it must go, else what is wrong.
// Its digest's "shot 1 GUN FRAME" lines are the shots its player's screen drew, and its "hit 0 H
// FRAME" lines the host's player's health as it changed there. The pistol drew one shot for the
// hammered presses; the host's player never shows more hits than the client's screen drew shots
// by then (a hit for a press that the client's player ignored would be one more), and goes down
// at the second, the pump shotgun's, which the host judges on its copy of the client's player.
std::string GunsMisses(const fs::path& clientDigest) {
    // The host's copy plays the shot by the game clock of the host's machine: on a busy machine
    // the shooter's own frames may draw it a few frames after its hit reached them. A shot counts
    // for the hits that its screen showed up to kShotLeadFrames before it (a hit for an ignored
    // press would come a shot's length, tens of frames, ahead of the next shot drawn).
    constexpr uint64_t kShotLeadFrames = 10;
    std::vector<std::pair<uint64_t, std::string>> shots;
    std::vector<std::pair<uint64_t, int>> hits;
    std::ifstream in(clientDigest);
    std::string line, kind;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int index = -1;
        std::string gun;
        int health = 0;
        uint64_t frame = 0;
        if (!(w >> kind >> index))
            continue;
        if (kind == "shot" && index == 1 && w >> gun >> frame)
            shots.emplace_back(frame, gun);
        else if (kind == "hit" && index == 0 && w >> health >> frame)
            hits.emplace_back(frame, health);
    }
    const auto pistol = std::count_if(shots.begin(), shots.end(), [](const auto& s) { return s.second == "pistol"; });
    if (pistol != 1)
        return "the client's screen drew " + std::to_string(pistol) + " pistol shots for " +
               std::to_string(kHammerPresses) + " hammered presses, not 1";
    int drops = 0, last = 64;
    for (const auto& [frame, health] : hits) {
        if (health >= last) {
            last = health;
            continue;
        }
        last = health;
        ++drops;
        int drawn = 0, shotgun = 0;
        for (const auto& [at, gun] : shots)
            if (at < frame + kShotLeadFrames) {
                ++drawn;
                shotgun += gun == "shotgun" ? 1 : 0;
            }
        if (drops > drawn)
            return "the host's player's hit " + std::to_string(drops) + " (health " + std::to_string(health) +
                   " at frame " + std::to_string(frame) + ") came with " + std::to_string(drawn) +
                   " shots drawn on the client's screen";
        if (health == 0)
            return shotgun > 0 ? "" : "the host's player went down before the client's shotgun fired";
    }
    return "the host's player never went down on the client's screen (" + std::to_string(drops) + " hits, " +
           std::to_string(shots.size()) + " shots drawn)";
}

// --fight guns: "" when the host's match and the client's screen show the fight as it must end:
// one frag for the client's slot and none for the host's, one line besides the pick-up lines (the
// kill's, led by the client's player's name), and the client's screen as GunsMisses has it.
std::string GunsKillMisses(const Scoreboard& host, const fs::path& clientDigest) {
    std::string kill, killerName, victimName;
    if (const std::string miss = OneKillMisses(host, 1, &kill, &killerName, &victimName); !miss.empty())
        return miss;
    if (killerName.empty() || kill.rfind(killerName + " ", 0) != 0)
        return "the kill's line \"" + kill + "\" does not name slot 1 (\"" + killerName + "\") as the killer";
    return GunsMisses(clientDigest);
}

bool PackedClose(double a, double b) {
    return std::fabs(a - b) <= std::ldexp(std::max(std::fabs(a), std::fabs(b)), -11) + 1e-6;
}

bool HeadingClose(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 2 * M_PI);
    if (d > M_PI)
        d = 2 * M_PI - d;
    return d <= 0.01;
}

// "" when the entries agree within the tolerances, else what differs.
// A walking player's action is not compared (--walking): a machine announces its own player's
// actions only where they came from the network (a client's copy of the host's running player
// keeps its idle action while it plays the owner's animation); its animation is compared instead.
std::string Differs(const Entry& h, const Entry& p, bool player, bool walking = false) {
    char text[256];
    auto say = [&](const char* what, double a, double b) {
        std::snprintf(text, sizeof text, "%s %.9g, host %.9g", what, b, a);
        return std::string(text);
    };
    if (!PackedClose(h.x, p.x))
        return say("x", h.x, p.x);
    if (std::fabs(h.y - p.y) > 0.01)
        return say("y", h.y, p.y);
    if (!PackedClose(h.z, p.z))
        return say("z", h.z, p.z);
    if (!HeadingClose(h.heading, p.heading))
        return say("heading", h.heading, p.heading);
    if (h.health != p.health)
        return say("health", h.health, p.health);
    // A client learns that a player died from its health alone: the dead flag of a player at
    // health 0 is set by the host's dying state, which only the host runs.
    if (h.dead != p.dead && !(player && h.health == 0 && p.health == 0))
        return say("dead", double(h.dead), double(p.dead));
    // Nor its action: the killing blow's action (0, the dying that the AI starts) is the host's
    // own, never announced (a machine announces its own player's actions only where they came
    // from the network), and a match that the kill ended halts the world before the dying
    // begins (--frag-limit); the animation, compared below, is what every machine draws.
    const bool down = player && h.health == 0 && p.health == 0;
    if (h.state != p.state && !(player && walking) && !down)
        return say("action", double(h.state), double(p.state));
    return "";
}

// ---- The run ---------------------------------------------------------------------------------

// The input scripts' first frame of the character selection over DirectPlay (the menus before).
constexpr int kDplaySelectFrame = 1000;

struct Run {
    Options o;
    fs::path bin, install, scripts, stop, leave, next, ended, quit, left;
    std::vector<Process> peers;  // dplay: one per player; online: fake-lobby alone
    Process server;
    bool notStarted = false;  // the game never started for a reason outside it (exit 3)
};

// The frames of the character selection (netpeer's NETPEER_SELECT): every player takes its
// character from the first and says ready from the second once every player is listed, late
// enough for every machine to have counted the others (a ready mark from a player that a machine
// has not counted yet is not taken; the host starts the game once everybody listed is ready).
int SelectFrame(const Options& o) {
    return o.transport == "online" ? 100 : kDplaySelectFrame;
}
int ReadyFrame(const Options& o) {
    return SelectFrame(o) + 100 + 40 * o.players;
}

// The files each run writes at the top of the install (the stop and leave files, the logs), and the
// folder of its input scripts, which holds the players' scripts pI.txt and pI.level.txt alone.
constexpr const char* kRunFiles[] = {"netgame-stop",  "netgame-stop.npcs",  "netgame-stop.host", "netgame-stop.exit",
                                     "netgame-leave", "netgame-server.log", "netgame-lobby.log", "netgame-next",
                                     "netgame-ended", "netgame-quit",       "netgame-left"};
constexpr const char* kScriptsFolder = "netgame-scripts";

// Whether `name` in the scripts folder is one of the check's scripts: pI.txt or pI.level.txt.
bool IsScriptName(const std::string& name) {
    for (const std::string suffix : {".level.txt", ".txt"})
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            player_folder::IsFolderName(name.substr(0, name.size() - suffix.size())))
            return true;
    return false;
}

// Whether the scripts folder is the check's: it holds the check's mark, a link named like it to
// the install's mark (written before any script), as each player folder does. A folder without it
// is the user's, whatever its files are named.
bool IsOwnScripts(const Run& r) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(r.scripts, ec)) &&
           player_folder::LinksTo(r.scripts / kOwner.mark, r.install / kOwner.mark);
}

// Why the check will not work in the install, or "": the player folders' rules
// (player_folder::Refusal), then what this run makes anew beside them. A folder of the user's
// named like one of the run's files, a scripts folder that is a link or no folder, one without the
// check's mark that holds anything (even files named like the check's scripts), or a marked one
// that holds anything but the mark and the check's scripts (a file of the user's, a folder, a
// link) is not the check's to remove: the reason names it, and nothing is touched.
std::string Refusal(const Run& r) {
    if (const std::string refused = player_folder::Refusal(r.install, r.o.players, kOwner); !refused.empty())
        return refused;
    std::error_code ec;
    for (const char* name : kRunFiles)
        if (fs::is_directory(fs::symlink_status(r.install / name, ec)))
            return (r.install / name).string() + " is a folder, not a file of netgame-check's; move it away";
    const fs::file_status status = fs::symlink_status(r.scripts, ec);
    if (!fs::exists(status))
        return "";
    if (!fs::is_directory(status)) {
        const std::string what = fs::is_symlink(status)
                                     ? "it is a link to " + fs::read_symlink(r.scripts, ec).string() + ", not a folder"
                                     : "it is not a folder";
        return r.scripts.string() + " is not the scripts folder of netgame-check (" + what + "); move it away";
    }
    const std::vector<std::string> names = player_folder::Entries(r.scripts, ec);
    if (ec)
        return "cannot list " + r.scripts.string();
    const bool own = IsOwnScripts(r);
    for (const std::string& name : names) {
        if (!own)
            return (r.scripts / name).string() + " was not made by netgame-check (" + r.scripts.string() +
                   " holds no " + kOwner.mark + " link: it is not the check's scripts folder); move it away";
        if (name == kOwner.mark)
            continue;
        if (!IsScriptName(name) || !fs::is_regular_file(fs::symlink_status(r.scripts / name, ec)))
            return (r.scripts / name).string() + " was not made by netgame-check, which makes its scripts folder " +
                   kScriptsFolder + " anew; move it away";
    }
    return "";
}

// Removes what an earlier run left in the install that this run would read or make again, so that
// it starts from the install alone: the check's stop and leave files, the logs, the scripts folder
// (script by script, its mark last, then the folder; an empty folder without the mark goes too,
// nothing is lost), and the player folders p1..pN of this run that hold the check's mark, with all
// that the peers wrote there (digests and their marks, logs, registry files). Refusal let nothing
// else through: a folder holding anything else was refused, and stays.
// A folder beyond pN stays as it is, even one an earlier run of more players made: no peer of this
// run reads it, and whoever kept it may still want it. Returns what it could not remove.
std::string Clean(const Run& r) {
    std::error_code ec;
    // A player folder goes entry by entry, and only what the tools made (player_folder::Remove).
    for (int i = 1; i <= r.o.players; ++i)
        if (player_folder::IsOwn(PeerDir(r.o, i), kOwner))
            if (const std::string left = player_folder::Remove(PeerDir(r.o, i), kOwner); !left.empty())
                return left;
    if (fs::is_directory(fs::symlink_status(r.scripts, ec))) {
        const bool own = IsOwnScripts(r);
        const std::vector<std::string> names = player_folder::Entries(r.scripts, ec);
        if (ec || (!own && !names.empty()))
            return r.scripts.string();
        for (const bool mark : {false, true})
            for (const std::string& name : names) {
                if ((name == kOwner.mark) != mark)
                    continue;
                const bool script = IsScriptName(name) && fs::is_regular_file(fs::symlink_status(r.scripts / name, ec));
                if (!(mark || script) || !fs::remove(r.scripts / name, ec))
                    return (r.scripts / name).string();
            }
        if (!fs::remove(r.scripts, ec))
            return r.scripts.string();
    }
    // A run's file, or a link in its place (the link goes, never what it leads to).
    for (const char* name : kRunFiles) {
        fs::remove(r.install / name, ec);
        if (fs::exists(fs::symlink_status(r.install / name, ec)))
            return (r.install / name).string();
    }
    return "";
}

void WriteScripts(Run& r) {
    std::error_code ec;
    // Clean took the last run's apart. The mark first, so that the folder is known as the
    // check's as soon as it holds a script.
    fs::create_directories(r.scripts, ec);
    fs::create_symlink(r.install / kOwner.mark, r.scripts / kOwner.mark, ec);
    const int n = r.o.players;
    for (int i = 1; i <= n; ++i) {
        int x = 320, y = 240;
        std::string s = "0 pace 20\n";
        if (r.o.transport == "dplay") {
            // The main menu's multiplayer button, then host (host) or join; the host's start on
            // the set-up screen is netpeer's (NETPEER_START: once every machine is in its list).
            s += MoveTo(300, &x, &y, 290, 360);
            s += Click(302);
            if (i == 1) {
                s += Click(312);
            } else {
                s += MoveTo(310, &x, &y, 290, 410);
                s += Click(500 + 10 * i);
                // The staging screen's join once the host's session is listed.
                s += MoveTo(560 + 10 * i, &x, &y, 40, 70);
                s += Click(570 + 10 * i);
            }
        }
        WriteText(r.scripts / ("p" + std::to_string(i) + ".txt"), s);
        WriteText(r.scripts / ("p" + std::to_string(i) + ".level.txt"),
                  r.o.fightHostKick || r.o.fightHostBlow
                      ? LevelHostStrikes(i - 1, r.o.fightHostBlow, r.o.transport == "dplay")
                  : r.o.fightKick ? LevelKick(i - 1)
                  : r.o.fightBlow ? LevelBlow(i - 1)
                  : r.o.respawnTaken ? LevelTaken(i - 1)
                  : r.o.fightGuns ? LevelGuns(i - 1)
                  : r.o.fight     ? LevelFight(i - 1, r.o.fightHost)
                                  : LevelPath(i - 1, r.o.walking));
    }
}

// --respawn: the host's frame and the players it kills (every player: each machine's own is
// killed once, the host's and the others').
std::string KillList(const Options& o) {
    // --respawn taken: the client's player alone.
    if (o.respawnTaken)
        return std::to_string(kTakenKillFrame) + " 1";
    std::string s = std::to_string(kRespawnKillFrame);
    for (int i = 0; i < o.players; ++i)
        s += " " + std::to_string(i);
    return s;
}

std::vector<std::pair<std::string, std::string>> PeerEnv(const Run& r) {
    // A joining machine that has not joined after every scripted join click clicks again (the
    // host waits for it); the host starts once everybody is listed; the character selection.
    const int joinFrom = 580 + 10 * r.o.players + 20, joinTo = kDplaySelectFrame + 20000;
    const bool dplay = r.o.transport == "dplay";
    return {{"PLATFORM_BACKEND", "headless"},
            {"NETPEER_JOIN", dplay ? std::to_string(joinFrom) + " " + std::to_string(joinTo) : ""},
            {"NETPEER_PLAYERS", std::to_string(r.o.players)},
            {"NETPEER_START", dplay ? std::to_string(kDplaySelectFrame - 98) : ""},
            {"NETPEER_SELECT", std::to_string(SelectFrame(r.o)) + " " + std::to_string(ReadyFrame(r.o))},
            {"NETPEER_SCRIPTS", r.scripts.string()},
            {"NETPEER_LEVEL_FRAMES", std::to_string(r.o.frames)},
            {"NETPEER_STOP", r.stop.string()},
            {"NETPEER_LEAVE", r.o.hostLeaves ? r.leave.string() : std::string()},
            {"NETPEER_HOLD", r.o.walking ? std::to_string(kWalkHoldFrame) : std::string()},
            {"NETPEER_RESPAWN", r.o.respawn ? KillList(r.o) : std::string()},
            {"NETPEER_KILL", r.o.kill.empty() ? std::string() : r.o.kill + " " + std::to_string(kKillFrame)},

            // The time limit over DirectPlay: the host's set-up screen steps it by five minutes,
            // so the host takes it before its start click (online the lobby gives it).
            {"NETPEER_TIME_LIMIT", dplay && r.o.timeLimit ? std::to_string(r.o.timeLimit) : std::string()},
            // The frag limit over DirectPlay likewise: the screen steps it by five.
            {"NETPEER_FRAG_LIMIT", dplay && r.o.fragLimit ? std::to_string(r.o.fragLimit) : std::string()},
            {"NETPEER_CLOCK_AHEAD", r.o.timeLimit ? std::to_string(kClockAheadSeconds) : std::string()},
            {"NETPEER_NEXT", r.o.nextMatch ? r.next.string() : std::string()},
            {"NETPEER_GRAB", r.o.nextMatch && r.o.timeLimit ? std::to_string(kGrabFrame) : std::string()},
            {"NETPEER_LEVELS", r.o.nextMatch ? "2" : "1"},
            {"NETPEER_QUIT", r.o.clientLeaves ? r.quit.string() + " " + std::to_string(r.o.players) : std::string()},
            {"NETPEER_SELECT_LEAVE", r.o.selectLeaves ? std::to_string(r.o.players) : std::string()},
            // In each peer's own folder, where it runs.
            {"PLATFORM_FRAME_FILE", kFrameFile}};
}

// The service: gics-testserver, its port read from its first line.
bool StartServer(Run& r, std::string* port) {
    const fs::path log = r.install / "netgame-server.log";
    r.server = Spawn({(r.bin / "gics-testserver").string(), "--addr-from-join-word"}, r.install, {}, log, true);
    if (r.server.pid <= 0)
        return false;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = ReadText(log);
        if (text.rfind("port ", 0) == 0 && text.find('\n') != std::string::npos) {
            *port = text.substr(5, text.find('\n') - 5);
            return true;
        }
        if (Ended(r.server) || g_Interrupted)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool StartPeers(Run& r, std::string* error) {
    const std::string netpeer = (r.bin / "netpeer").string();
    if (r.o.transport == "online") {
        std::string port;
        if (!StartServer(r, &port)) {
            *error = g_Interrupted ? "interrupted; gics-testserver was starting" : "gics-testserver did not start";
            r.notStarted = !g_Interrupted;
            return false;
        }
        if (r.o.dropType >= 0)
            Say(r.server, "drop-type " + std::to_string(r.o.dropType));
        // The lobby's player folders are the check's too: they link its mark.
        std::vector<std::string> lobby = {(r.bin / "fake-lobby").string(), "--server", "127.0.0.1:" + port,
                                          "--players", std::to_string(r.o.players), "--type", "5", "--level",
                                          std::to_string(r.o.level)};
        if (r.o.timeLimit)
            lobby.insert(lobby.end(), {"--timelimit", std::to_string(r.o.timeLimit)});
        if (r.o.fragLimit)
            lobby.insert(lobby.end(), {"--fraglimit", std::to_string(r.o.fragLimit)});
        lobby.insert(lobby.end(), {"--for", kOwner.tool, r.install.string(), "--", netpeer, "digest.txt"});
        r.peers.push_back(Spawn(lobby, r.install, PeerEnv(r), r.install / "netgame-lobby.log", false));
        if (r.peers.back().pid > 0)
            return true;
        *error = "cannot start fake-lobby";
        r.notStarted = true;
        return false;
    }
    for (int i = 1; i <= r.o.players; ++i)
        if (!MakeView(r.o, i, error))
            return false;
    auto env = PeerEnv(r);
    for (int i = 1; i <= r.o.players; ++i) {
        auto own = env;
        own.push_back({"PLATFORM_REGISTRY", (PeerDir(r.o, i) / "registry.ini").string()});
        r.peers.push_back(Spawn({netpeer, "digest.txt"}, PeerDir(r.o, i), own, PeerDir(r.o, i) / "log.txt", false));
        if (r.peers.back().pid <= 0) {
            *error = "cannot start player " + std::to_string(i);
            r.notStarted = true;
            return false;
        }
    }
    return true;
}

std::string Log(const Run& r) {
    if (r.o.transport == "online")
        return ReadText(r.install / "netgame-lobby.log");
    std::string all;
    for (int i = 1; i <= r.o.players; ++i)
        all += "player " + std::to_string(i) + ":\n" + ReadText(PeerDir(r.o, i) / "log.txt");
    return all;
}

// The players from..to (0: N) that have not written `file` in their folders.
std::vector<int> Missing(const Run& r, const std::string& file, int from, int to = 0) {
    std::vector<int> missing;
    for (int i = from; i <= (to ? to : r.o.players); ++i)
        if (!fs::exists(PeerDir(r.o, i) / file))
            missing.push_back(i);
    return missing;
}

// "player 2" or "players 2, 3".
std::string Named(const std::vector<int>& players) {
    std::string text = players.size() == 1 ? "player " : "players ";
    for (size_t k = 0; k < players.size(); ++k)
        text += (k ? ", " : "") + std::to_string(players[k]);
    return text;
}

// One step of the run: once each player from `from` on has written `file` (it `did` what the file
// says), the check writes `next` (with `text`) and the step is done.
struct Step {
    const char* did;
    const char* file;
    int from;
    fs::path next;
    const char* text;
    int to = 0;            // the last player of the step, 0: N
    bool bounded = false;  // every peer has done it within kStepFrames (below)
    int limit = 0;         // each peer's frames from the step's begin within which it has done it, 0: none
};

std::vector<Step> Steps(const Run& r) {
    const int n = r.o.players;
    if (r.o.clientLeaves)
        // Once every peer has played its frames the last player leaves; once its level has ended
        // (online its program), the others stop and are compared as usual.
        return {{"played its frames in the level", "digest.txt.ready", 1, r.quit, "quit\n"},
                {"left the game", r.o.transport == "online" ? "digest.txt.ended" : "digest.txt.left", n, r.left,
                 "left\n", n, true},
                {"played 500 frames with fewer players listed", "digest.txt.fewer", 1, r.stop, "stop\n", n - 1, true},
                {"saw the stop", "digest.txt.stopped", 1, r.stop.string() + ".npcs", "npcs\n", n - 1},
                {"wrote its world digest", "digest.txt", 1, r.stop.string() + ".exit", "exit\n", n - 1}};
    if (r.o.timeLimit || r.o.fragLimit)
        // Every peer's match ends (then, with --next-match, the host's player goes on); every
        // peer plays its frames (in the next level with --next-match), then the usual stop.
        return {{"saw the match end", "digest.txt.matchend", 1, r.o.nextMatch ? r.next : r.ended, "end\n", 0, true},
                {"played its frames in the level", "digest.txt.ready", 1, r.stop, "stop\n", 0, r.o.nextMatch,
                 r.o.nextMatch ? kNextLevelFrames : 0},
                {"saw the stop", "digest.txt.stopped", 1, r.stop.string() + ".npcs", "npcs\n"},
                {"wrote its world digest", "digest.txt", 1, r.stop.string() + ".exit", "exit\n"}};
    if (r.o.selectLeaves)
        // The last player left on the character screen: the others play and are compared.
        return {{"played its frames in the level", "digest.txt.ready", 1, r.stop, "stop\n", n - 1},
                {"saw the stop", "digest.txt.stopped", 1, r.stop.string() + ".npcs", "npcs\n", n - 1},
                {"wrote its world digest", "digest.txt", 1, r.stop.string() + ".exit", "exit\n", n - 1}};
    if (r.o.hostLeaves)
        // Once every peer has played its frames the host leaves; once every other peer's level has
        // ended, they may all go.
        return {{"played its frames in the level", "digest.txt.ready", 1, r.leave, "leave\n"},
                {"left the level after the host", "digest.txt.left", 2, r.stop.string() + ".exit", "exit\n"}};
    // Once every peer has played its frames they stop; once every peer saw the stop (the clients'
    // own NPC walks stand), the host stops its NPCs; once every peer has written the digest of its
    // world at rest, they may leave.
    return {{"played its frames in the level", "digest.txt.ready", 1, r.stop, "stop\n"},
            {"saw the stop", "digest.txt.stopped", 1, r.stop.string() + ".npcs", "npcs\n"},
            {"wrote its world digest", "digest.txt", 1, r.stop.string() + ".exit", "exit\n"}};
}

// What a run that stands still at step `done` of `steps` waits for: the step and its peers.
std::string Waiting(Run& r, const std::vector<Step>& steps, size_t done) {
    const std::string after = done ? " after " + steps[done - 1].next.filename().string() : std::string();
    if (done < steps.size()) {
        const Step& s = steps[done];
        return std::string("not every peer ") + s.did + after + ": waited for " +
               Named(Missing(r, s.file, s.from, s.to)) +
               " (" + s.file + ")";
    }
    // Every step is done: the peers were let go. A DirectPlay peer is a process of ours; behind
    // fake-lobby, a peer that has ended left digest.txt.ended.
    std::vector<int> running;
    if (r.o.transport == "dplay") {
        for (int i = 1; i <= r.o.players; ++i)
            if (!Ended(r.peers[size_t(i - 1)]))
                running.push_back(i);
    } else {
        running = Missing(r, "digest.txt.ended", 1);
    }
    return "the peers did not end" + after + ": waited for " +
           (running.empty() ? std::string("fake-lobby") : Named(running));
}

// The frames that peer I has presented, as its frame file says (0 before its first frame, or
// while the file is caught between writes: a count only grows, so the last good one is kept).
uint64_t PeerFrames(const Run& r, int player, std::vector<uint64_t>* seen) {
    uint64_t& last = (*seen)[size_t(player)];
    const std::string text = ReadText(PeerDir(r.o, player) / kFrameFile);
    if (text.size() == 21 && text[20] == '\n')
        last = std::max<uint64_t>(last, std::strtoull(text.c_str(), nullptr, 10));
    return last;
}

// The peers' frames now, by player (entry 0 unused).
std::vector<uint64_t> FramesNow(const Run& r, std::vector<uint64_t>* seen) {
    std::vector<uint64_t> now(size_t(r.o.players) + 1, 0);
    for (int i = 1; i <= r.o.players; ++i)
        now[size_t(i)] = PeerFrames(r, i, seen);
    return now;
}

// Of `players`, those that have presented more than `frames` frames since `base` (FramesNow).
std::vector<int> PlayedOn(const std::vector<int>& players, const std::vector<uint64_t>& base,
                          const std::vector<uint64_t>& now, uint64_t frames) {
    std::vector<int> on;
    for (int i : players)
        if (now[size_t(i)] > base[size_t(i)] + frames)
            on.push_back(i);
    return on;
}

// Runs the peers until all have ended; false (with the reason) when a peer does not do what the
// step waits for within its own frames, or the game stands.
bool Play(Run& r, std::string* error) {
    bool portCopied = r.o.transport != "dplay";
    const std::vector<Step> steps = Steps(r);
    size_t done = 0;  // the steps done
    std::vector<uint64_t> seen(size_t(r.o.players) + 1, 0);
    // The peers' frames when the step began, and for a bounded step when its first peer did it
    // (or, for a step of one peer, when the step before ended); with --host-leaves, when the
    // host's program ended.
    std::vector<uint64_t> stepBegan = FramesNow(r, &seen), stepStart = stepBegan, hostGone;
    bool stepSeen = false;
    // When a running peer last presented a frame, and their frames then (all players summed).
    auto advanced = std::chrono::steady_clock::now();
    uint64_t framesSum = 0;
    const auto fail = [&](const std::string& why) {
        *error = why;
        for (Process& p : r.peers)
            KillGroup(p);
        return false;
    };
    for (;;) {
        if (!portCopied)
            if (const DWORD port = PortOf(PeerDir(r.o, 1) / "registry.ini")) {
                for (int i = 2; i <= r.o.players; ++i)
                    SetPort(PeerDir(r.o, i) / "registry.ini", port);
                portCopied = true;
            }
        while (done < steps.size() && Missing(r, steps[done].file, steps[done].from, steps[done].to).empty()) {
            WriteText(steps[done].next, steps[done].text);
            ++done;
            stepBegan = stepStart = FramesNow(r, &seen);
            stepSeen = false;
        }
        const std::vector<uint64_t> now = FramesNow(r, &seen);
        if (done < steps.size() && steps[done].limit) {
            const Step& s = steps[done];
            const std::vector<int> on = PlayedOn(Missing(r, s.file, s.from, s.to), stepStart, now, uint64_t(s.limit));
            if (!on.empty())
                return fail(Waiting(r, steps, done) + "; " + Named(on) + " played " + std::to_string(s.limit) +
                            " frames after the step began");
        }
        if (done < steps.size() && steps[done].bounded) {
            const Step& s = steps[done];
            const int peers = (s.to ? s.to : r.o.players) - s.from + 1;
            const std::vector<int> missing = Missing(r, s.file, s.from, s.to);
            if (!stepSeen && (peers == 1 || missing.size() < size_t(peers))) {
                stepSeen = true;
                stepBegan = now;
            }
            const std::vector<int> on = stepSeen ? PlayedOn(missing, stepBegan, now, kStepFrames) : std::vector<int>();
            if (!on.empty())
                return fail(Waiting(r, steps, done) + "; " + Named(on) + " played " + std::to_string(kStepFrames) +
                            " frames after " + (peers == 1 ? "the step began" : "the first had done it"));
        }
        // --host-leaves: a level ends a few seconds after its host has gone (the fade of a lost
        // level); a peer that plays many frames on after the host's program ended plays on alone.
        if (r.o.hostLeaves && done == 1) {
            if (hostGone.empty() && fs::exists(PeerDir(r.o, 1) / "digest.txt.ended"))
                hostGone = now;
            if (hostGone.empty() && !PlayedOn({1}, stepStart, now, kStepFrames).empty())
                return fail("the host did not leave: player 1 played " + std::to_string(kStepFrames) +
                            " frames after " + r.leave.filename().string() + " and has not ended (digest.txt.ended)");
            const std::vector<int> on =
                hostGone.empty() ? std::vector<int>() : PlayedOn(Missing(r, steps[1].file, steps[1].from), hostGone, now, kLeaveFrames);
            if (!on.empty())
                return fail(Named(on) + " played on after the host left (" + std::to_string(kLeaveFrames) +
                            " frames after the host's program ended)");
        }
        bool running = false;
        for (Process& p : r.peers)
            running = !Ended(p) || running;
        if (!running)
            break;
        uint64_t sum = 0, most = 0;
        for (int i = 1; i <= r.o.players; ++i) {
            sum += now[size_t(i)];
            most = std::max(most, now[size_t(i)]);
        }
        if (sum != framesSum) {
            framesSum = sum;
            advanced = std::chrono::steady_clock::now();
        }
        const bool stands = std::chrono::steady_clock::now() - advanced > kStandLimit;
        if (g_Interrupted || stands || most > kMostFrames) {
            const std::string why = g_Interrupted ? "interrupted; "
                                    : stands      ? "no peer presented a frame for " +
                                                   std::to_string(kStandLimit.count()) + " s; "
                                                  : "a peer presented " + std::to_string(kMostFrames) + " frames; ";
            return fail(why + Waiting(r, steps, done));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        *error = "a peer ended before every peer had played its frames in the level: " +
                 Named(Missing(r, steps[0].file, steps[0].from)) + " had not (" + steps[0].file + ")";
        return false;
    }
    for (size_t k = 0; k < r.peers.size(); ++k) {
        const int status = r.peers[k].status;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            continue;
        const std::string how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        if (r.o.transport == "dplay") {
            *error = "player " + std::to_string(k + 1) + " failed (" + how + ")";
        } else {
            // fake-lobby's last lines are "player I exit CODE", one for each peer.
            *error = "fake-lobby failed (" + how + ")";
            std::istringstream lines(ReadText(r.install / "netgame-lobby.log"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("player ", 0) == 0 && line.find(" exit ") != std::string::npos &&
                    line.compare(line.size() - 7, 7, " exit 0") != 0)
                    *error += "; " + line;
        }
        return false;
    }
    return true;
}

// The player slot that peer I played, as its digest of the level start says ("ready-own SLOT"),
// -1 when it says none. Slots go in the order the machines joined, so on a busy machine the last
// peer may hold a lower slot than the one before it.
int OwnSlot(const Options& o, int player) {
    std::ifstream in(PeerDir(o, player) / "digest.txt.start");
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string kind;
        int slot = -1;
        if (w >> kind >> slot && kind == "ready-own")
            return slot;
    }
    return -1;
}

// "" when every peer draws each character in its owner's animation, else the first difference.
// The players 1..`compared`: a player who left (--client-leaves) has no world to draw, and its
// character, which every other machine has taken out of its world (the host's "active" line says
// so), has no owner left to give it an animation.
std::string AnimationsDiffer(const Run& r, int compared, const Digest& host) {
    std::vector<Animations> peers(size_t(compared) + 1);
    for (int i = 1; i <= compared; ++i) {
        ReadAnimations(PeerDir(r.o, i) / "digest.txt", &peers[size_t(i)]);
        if (compared < r.o.players)
            peers[size_t(i)].erase("player " + std::to_string(OwnSlot(r.o, r.o.players)));
    }
    for (const auto& [name, first] : peers[1]) {
        int owner = 0;
        for (int i = 1; i <= compared; ++i)
            if (const auto it = peers[size_t(i)].find(name); it != peers[size_t(i)].end() && it->second.own)
                owner = owner ? -1 : i;
        if (owner == 0 && r.o.clientLeaves)
            continue;
        if (owner <= 0)
            return name + ": " + (owner ? "owned by more than one machine" : "owned by no machine");
        const std::string& given = peers[size_t(owner)][name].anim;
        for (int i = 1; i <= compared; ++i) {
            const auto it = peers[size_t(i)].find(name);
            if (it == peers[size_t(i)].end() || it->second.anim != given)
                return "player " + std::to_string(i) + ": " + name + ": animation " +
                       (it == peers[size_t(i)].end() ? std::string("none") : it->second.anim) + ", its owner (player " +
                       std::to_string(owner) + ") " + given;
            // A player's running too, as the digests were taken after the stop; not for one lying
            // dead (only the host runs the dying, and the world may halt in it), nor in a match that
            // ended where the digests are taken: the match end halts every world, the clocks then show
            // where each machine's last step left them, not an animation that runs.
            const auto health = host.find(name);
            const bool halted = (r.o.timeLimit != 0 || r.o.fragLimit != 0) && !r.o.nextMatch;
            if (!halted && name.rfind("player ", 0) == 0 && health != host.end() && health->second.health > 0)
                if (const std::string d = AnimationClockDiffers(peers[size_t(owner)][name], it->second); !d.empty())
                    return "player " + std::to_string(i) + ": " + name + ": animation " + given + ": " + d;
        }
    }
    for (int i = 2; i <= compared; ++i)
        for (const auto& entry : peers[size_t(i)])
            if (!peers[1].count(entry.first))
                return "player " + std::to_string(i) + ": " + entry.first + ": animation " + entry.second.anim +
                       ", which the host does not draw";
    return "";
}

// "" when every machine showed the character screen's ready marks alike, else what differs: no
// machine marked itself ready before its own READY click (each clicked it), and at the level start
// every machine shows itself and the host ready (the host's READY reached it before the roster).
// The digests of the level start hold the marks (netpeer's "ready" and "ready-own" lines).
std::string ReadyMarksDiffer(const Run& r) {
    int hostSlot = -1;
    // The player who left the character screen (--select-leaves) never saw the level start.
    const int shown = r.o.selectLeaves ? r.o.players - 1 : r.o.players;
    for (int i = 1; i <= shown; ++i) {
        std::ifstream in(PeerDir(r.o, i) / "digest.txt.start");
        std::map<int, int> marks;
        int own = -1, before = -2;
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::string kind;
            int slot = 0, mark = 0;
            if (!(w >> kind >> slot >> mark))
                continue;
            if (kind == "ready")
                marks[slot] = mark;
            else if (kind == "ready-own")
                own = slot, before = mark;
        }
        const std::string who = "player " + std::to_string(i) + ": ";
        if (before == -2)
            return who + "no ready marks in its digest of the level start";
        if (before != 0)
            return who + (before < 0 ? "never clicked READY" : "marked itself ready before its READY click");
        if (i == 1)
            hostSlot = own;
        for (const int slot : {own, hostSlot})
            if (!marks.count(slot) || marks[slot] != 1)
                return who + "slot " + std::to_string(slot) + (slot == own ? " (its own)" : " (the host's)") +
                       " not shown ready at the level start";
    }
    return "";
}

// 0 when every digest agrees with the host's, else 1 with the first difference printed.
int Compare(const Run& r) {
    if (const std::string d = ReadyMarksDiffer(r); !d.empty()) {
        std::printf("ready marks: %s\n", d.c_str());
        return 1;
    }
    Digest host, hostStart;
    if (!ReadDigest(PeerDir(r.o, 1) / "digest.txt", &host) || host.empty()) {
        std::printf("player 1 (host) left no world digest\n");
        return 1;
    }
    if (!ReadDigest(PeerDir(r.o, 1) / "digest.txt.start", &hostStart) || hostStart.empty()) {
        std::printf("player 1 (host) left no digest of the level start\n");
        return 1;
    }
    MatchDigest hostMatch;
    ReadMatchDigest(PeerDir(r.o, 1) / "digest.txt", &hostMatch);
    // The player who left (--client-leaves, --select-leaves) has no world to compare.
    const int compared = r.o.clientLeaves || r.o.selectLeaves ? r.o.players - 1 : r.o.players;
    for (int i = 2; i <= compared; ++i) {
        Digest peer;
        if (!ReadDigest(PeerDir(r.o, i) / "digest.txt", &peer) || peer.empty()) {
            std::printf("player %d left no world digest\n", i);
            return 1;
        }
        for (const auto& [name, h] : host) {
            const auto it = peer.find(name);
            if (it == peer.end()) {
                std::printf("player %d: no %s\n", i, name.c_str());
                return 1;
            }
            const std::string d = Differs(h, it->second, name.rfind("player ", 0) == 0, r.o.walking);
            if (!d.empty()) {
                std::printf("player %d: %s: %s\n", i, name.c_str(), d.c_str());
                return 1;
            }
        }
        for (const auto& entry : peer)
            if (!host.count(entry.first)) {
                std::printf("player %d: %s, which the host does not have\n", i, entry.first.c_str());
                return 1;
            }
        MatchDigest peerMatch;
        ReadMatchDigest(PeerDir(r.o, i) / "digest.txt", &peerMatch);
        if (const std::string d = MatchDiffers(hostMatch, peerMatch); !d.empty()) {
            std::printf("player %d: %s\n", i, d.c_str());
            return 1;
        }
    }
    if (r.o.timeLimit && !r.o.nextMatch && !(hostMatch.ended && hostMatch.timeLimit)) {
        std::printf("player 1 (host): the match did not end by its time limit (match %d %d %d %d %d)\n",
                    hostMatch.ended, hostMatch.gameOver, hostMatch.result, hostMatch.fragLimit, hostMatch.timeLimit);
        return 1;
    }
    // --frag-limit: the match's end, as each machine took it. Without --next-match the digests were
    // taken at the end screens; with it, in the next match, and each peer's digest of the moment its
    // match ended (digest.txt.matchend) must hold the host's end and scoreboard.
    MatchDigest hostEnd = hostMatch;
    Scoreboard hostEndScores = ReadScoreboard(PeerDir(r.o, 1) / "digest.txt");
    if (r.o.fragLimit && r.o.nextMatch) {
        const fs::path end = PeerDir(r.o, 1) / "digest.txt.matchend";
        hostEnd = MatchDigest();
        ReadMatchDigest(end, &hostEnd);
        hostEndScores = ReadScoreboard(end);
        for (int i = 2; i <= r.o.players; ++i) {
            MatchDigest peerEnd;
            const fs::path peer = PeerDir(r.o, i) / "digest.txt.matchend";
            ReadMatchDigest(peer, &peerEnd);
            std::string d = MatchDiffers(hostEnd, peerEnd);
            if (d.empty()) {
                // The rows only: a kill's line shows a frame after the kill, and the host's match
                // ends in the kill's frame.
                Scoreboard rows = ReadScoreboard(peer), hostRows = hostEndScores;
                rows.lines.clear();
                hostRows.lines.clear();
                d = ScoreboardDiffers(hostRows, rows);
            }
            if (!d.empty()) {
                std::printf("player %d: at the match end: %s\n", i, d.c_str());
                return 1;
            }
        }
    }
    if (r.o.fragLimit && !(hostEnd.ended && hostEnd.fragLimit && !hostEnd.timeLimit && hostEnd.result == 1)) {
        std::printf("player 1 (host): the match did not end by its frag limit (match %d %d %d %d %d)\n", hostEnd.ended,
                    hostEnd.gameOver, hostEnd.result, hostEnd.fragLimit, hostEnd.timeLimit);
        return 1;
    }
    if (r.o.nextMatch && (hostMatch.level == r.o.level || hostMatch.Over())) {
        std::printf("player 1 (host): in level %d (match over %d), not in the next match\n", hostMatch.level,
                    int(hostMatch.Over()));
        return 1;
    }
    // With --time-limit the leaver left from the match's end screen (its Esc came there).
    if (r.o.clientLeaves && r.o.timeLimit &&
        ReadText(PeerDir(r.o, r.o.players) / "digest.txt.left").rfind("end screen", 0) != 0) {
        std::printf("player %d did not leave from the end screen\n", r.o.players);
        return 1;
    }
    // The next match is the network rotation's next level after the one the host's settings gave
    // the first (every machine's level is the host's, above): one past it, skipping 3, 8 and 11, 0
    // after 14. The first is --level online (the lobby's); over DirectPlay the set-up screen's.
    if (r.o.nextMatch) {
        MatchDigest first;
        ReadMatchDigest(PeerDir(r.o, 1) / "digest.txt.matchend", &first);
        int next = first.level + 1;
        for (const int skipped : {3, 8, 11})
            next += next == skipped ? 1 : 0;
        next = next > 14 ? 0 : next;
        if (first.level < 0 || (r.o.transport == "online" && first.level != r.o.level) || hostMatch.level != next) {
            std::printf("player 1 (host): next match in level %d, not %d (the one after level %d, --level %d)\n",
                        hostMatch.level, next, first.level, r.o.level);
            return 1;
        }
    }
    // The leaver's character: the slot it played (not always N-1: the slots go in the order the
    // machines joined).
    if (r.o.clientLeaves) {
        const int left = OwnSlot(r.o, r.o.players);
        const auto it = hostMatch.active.find(left);
        if (left < 0 || (it != hostMatch.active.end() && it->second != 0)) {
            std::printf("player 1 (host): player %d, whose player left, is still in the world\n", left);
            return 1;
        }
    }
    if (const std::string d = AnimationsDiffer(r, compared, host); !d.empty()) {
        std::printf("%s\n", d.c_str());
        return 1;
    }
    const Scoreboard hostScores = ReadScoreboard(PeerDir(r.o, 1) / "digest.txt");
    // The player who left is out of the game, and so is its scoreboard; the host lists the others
    // only, each by its name.
    if (r.o.clientLeaves) {
        int named = 0;
        for (const std::string& line : hostScores.scores) {
            std::istringstream w(line.substr(6));
            int rank = 0, slot = 0, frags = 0;
            std::string name;
            named += w >> rank >> slot >> frags >> name ? 1 : 0;
        }
        if (int(hostScores.scores.size()) != compared || named != compared) {
            std::printf("player 1 (host): %d scoreboard rows (%d named) for the %d players still there\n",
                        int(hostScores.scores.size()), named, compared);
            return 1;
        }
    }
    for (int i = 2; i <= compared; ++i)
        if (const std::string d = ScoreboardDiffers(hostScores, ReadScoreboard(PeerDir(r.o, i) / "digest.txt")); !d.empty()) {
            std::printf("player %d: %s\n", i, d.c_str());
            return 1;
        }
    // The kill's frag as the match counted it (at its end with --frag-limit: a next match starts
    // its own count), and its line among those of the run.
    Scoreboard counted = r.o.fragLimit ? hostEndScores : hostScores;
    counted.lines = hostScores.lines;
    if (!r.o.kill.empty())
        if (const std::string miss = KillMisses(r.o, counted, host); !miss.empty()) {
            std::printf("the %s kill: %s\n", r.o.kill.c_str(), miss.c_str());
            return 1;
        }
    if (r.o.fight)
        if (const std::string miss = r.o.fightHostKick || r.o.fightHostBlow
                                         ? HostStrikeMisses(hostScores, host, r.o.fightHostBlow)
                                     : r.o.fightKick ? KickMisses(hostScores, host)
                                     : r.o.fightBlow ? BlowMisses(hostScores, host)
                                     : r.o.fightGuns ? GunsKillMisses(hostScores, PeerDir(r.o, 2) / "digest.txt")
                                                     : FightMisses(hostScores, host, r.o.fightHost);
            !miss.empty()) {
            std::printf("the fight: %s\n", miss.c_str());
            return 1;
        }
    // Every machine showed each health change of the fight as the host did (the host's own record
    // judged as the fight must go, each other machine's against it).
    if (r.o.fight)
        for (int i = 1; i <= compared; ++i) {
            const auto seen = ReadHealths(PeerDir(r.o, i) / "digest.txt");
            const auto hostSeen = ReadHealths(PeerDir(r.o, 1) / "digest.txt");
            const std::string miss = r.o.fightHostKick || r.o.fightHostBlow
                                         ? HostStrikeHealthMisses(seen, ReadHeldFalls(PeerDir(r.o, 1) / "digest.txt"),
                                                                  hostSeen, r.o.fightHostBlow)
                                     : r.o.fightKick ? KickHealthMisses(seen, hostSeen)
                                     : r.o.fightBlow ? BlowHealthMisses(seen, hostSeen)
                                     : r.o.fightGuns ? GunsHealthMisses(seen, hostSeen)
                                                     : FightHealthMisses(seen, r.o.fightHost);
            if (!miss.empty()) {
                std::printf("the fight: player %d: %s\n", i, miss.c_str());
                return 1;
            }
        }
    if (r.o.respawnTaken)
        for (int i = 1; i <= compared; ++i)
            if (const std::string miss = TakenMisses(PeerDir(r.o, i) / "digest.txt"); !miss.empty()) {
                std::printf("the taken respawn place: player %d: %s\n", i, miss.c_str());
                return 1;
            }
    bool moved = host.size() != hostStart.size();
    for (const auto& [name, h] : host) {
        const auto it = hostStart.find(name);
        moved = moved || it == hostStart.end() || !Differs(it->second, h, name.rfind("player ", 0) == 0).empty();
    }
    if (!moved) {
        std::printf("the world at the end is the world of the level start\n");
        return 1;
    }
    // --next-match: every player walks its path in the next level, on every machine (a player
    // steered as the last level left it turned there but never walked).
    if (r.o.nextMatch)
        for (int i = 1; i <= r.o.players; ++i) {
            Digest start, end;
            ReadDigest(PeerDir(r.o, i) / "digest.txt.start", &start);
            ReadDigest(PeerDir(r.o, i) / "digest.txt", &end);
            for (const auto& [name, e] : end) {
                const auto it = start.find(name);
                if (name.rfind("player ", 0) != 0 || it == start.end())
                    continue;
                const double walked = std::hypot(e.x - it->second.x, e.z - it->second.z);
                if (walked < kWalkedUnits) {
                    std::printf("player %d: %s walked %.1f units in the next level, not %.0f\n", i, name.c_str(),
                                walked, kWalkedUnits);
                    return 1;
                }
            }
        }
    if (r.o.fragLimit && r.o.nextMatch)
        std::printf("frag limit, next match level %d, agree %d peers %d frames\n", hostMatch.level, r.o.players,
                    r.o.frames);
    else if (r.o.fragLimit)
        std::printf("frag limit, match over, agree %d peers %d frames\n", r.o.players, r.o.frames);
    else if (!r.o.kill.empty())
        std::printf("agree %d peers %d frames, %s kill counted\n", r.o.players, r.o.frames, r.o.kill.c_str());
    else if (r.o.clientLeaves && r.o.timeLimit)
        std::printf("match over, player %d left, agree %d peers %d frames\n", r.o.players, compared, r.o.frames);
    else if (r.o.fightHostKick)
        std::printf("agree %d peers %d frames, kicks by the host counted\n", r.o.players, r.o.frames);
    else if (r.o.fightHostBlow)
        std::printf("agree %d peers %d frames, axe kill by the host counted\n", r.o.players, r.o.frames);
    else if (r.o.fightKick)
        std::printf("agree %d peers %d frames, kicks by the client counted\n", r.o.players, r.o.frames);
    else if (r.o.respawnTaken)
        std::printf("agree %d peers %d frames, risen at the free respawn place\n", r.o.players, r.o.frames);
    else if (r.o.fightBlow)
        std::printf("agree %d peers %d frames, axe kill by the client counted\n", r.o.players, r.o.frames);
    else if (r.o.fightGuns)
        std::printf("agree %d peers %d frames, the client's shots alone counted\n", r.o.players, r.o.frames);
    else if (r.o.fight && r.o.fightHost)
        std::printf("agree %d peers %d frames, fight kill by the host counted\n", r.o.players, r.o.frames);
    else if (r.o.fight)
        std::printf("agree %d peers %d frames, fight hit and kill counted\n", r.o.players, r.o.frames);
    else if (r.o.clientLeaves)
        std::printf("player %d left, agree %d peers %d frames\n", r.o.players, compared, r.o.frames);
    else if (r.o.selectLeaves)
        std::printf("player %d left the character screen, agree %d peers %d frames\n", r.o.players, compared,
                    r.o.frames);
    else if (r.o.nextMatch)
        std::printf("next match level %d, agree %d peers %d frames\n", hostMatch.level, r.o.players, r.o.frames);
    else if (r.o.timeLimit)
        std::printf("match over, agree %d peers %d frames\n", r.o.players, r.o.frames);
    else
        std::printf("agree %d peers %d frames\n", r.o.players, r.o.frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    Run r;
    const std::string bad = Parse(argc, argv, &r.o);
    if (!bad.empty())
        return Usage(bad);
    if (!fs::is_directory(r.o.install))
        return Refuse(r.o.install.string() + " is not a folder");
    r.bin = OwnFolder();
    r.install = fs::absolute(r.o.install);
    r.scripts = r.install / "netgame-scripts";
    r.stop = r.install / "netgame-stop";
    r.leave = r.install / "netgame-leave";
    r.next = r.install / "netgame-next";
    r.ended = r.install / "netgame-ended";
    r.quit = r.install / "netgame-quit";
    r.left = r.install / "netgame-left";
    signal(SIGINT, Interrupt);
    signal(SIGTERM, Interrupt);
    signal(SIGHUP, Interrupt);
    // It must be a game install, and none of the player folders this run makes (p1..pN), nor its
    // scripts folder, may be there unless an earlier run of the check made it and it holds only
    // what the check made.
    if (const std::string refused = Refusal(r); !refused.empty())
        return Refuse(refused);
    if (const std::string left = Clean(r); !left.empty()) {
        std::printf("cannot remove %s of an earlier run\n", left.c_str());
        return 1;
    }
    if (const std::string failed = player_folder::WriteMark(r.install, kOwner); !failed.empty()) {
        std::printf("%s\n", failed.c_str());
        return 1;
    }
    WriteScripts(r);
    std::string error;
    const bool played = StartPeers(r, &error) && Play(r, &error);
    if (r.server.pid > 0) {
        Say(r.server, "quit");
        for (int i = 0; i < 500 && !Ended(r.server); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        KillGroup(r.server);
    }
    if (!played) {
        std::printf("%s%s\n", r.notStarted ? "not started: " : "", error.c_str());
        std::fprintf(stderr, "%s", Log(r).c_str());
        return r.notStarted ? 3 : 1;
    }
    if (r.o.hostLeaves) {
        std::printf("host left, %d peers left the level\n", r.o.players - 1);
        return 0;
    }
    return Compare(r);
}
