// The demo install's localised text file "data/if_t_eng.dat": every key the interface reads, in
// the project's own words, with CR LF line ends as a text editor of the time would write them.
// Sections: location names, loading, level-won and level-failed texts, menu texts, world-object
// names, character texts and location titles.
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/demo_steps.h"
#include "datakit/ui_text.h"

namespace dk {

namespace {

// Location keys in level order and their place names.
const char* const kLocations[17][2] = {
    {"graveyard", "Old Graveyard"}, {"town", "Market Town"},       {"farm", "Hollow Farm"},
    {"drivein", "Drive-in"},        {"shoppingmall", "Mall"},       {"airport", "Airfield"},
    {"sportscomplex", "Stadium"},   {"hotel", "Grand Hotel"},       {"campground", "Campground"},
    {"hydroelectricplant", "Dam"},  {"docks", "Harbour"},           {"trainingbase", "Training Camp"},
    {"hospital", "Hospital"},       {"labs", "Research Labs"},      {"securitybase", "Security Base"},
    {"factory", "Factory"},         {"escape", "The Way Out"},
};

// Every menu key with the words of what it labels or says where the screens show it. Keys that
// no screen shows keep plain words of their own.
const char* const kMenus[][2] = {
    // Main menu, pause, the panel's centre button (take control / give it back), its small
    // buttons' pop-ups, and the bars' pop-ups (the value follows the text).
    {"mm_sp", "Single player"}, {"mm_mp", "Multiplayer"}, {"mm_op", "Options"}, {"mm_ex", "Exit"},
    {"mm_pa", "Paused"}, {"mm_go", "Control"}, {"mm_di", "Release"}, {"mm_ms", "Music"}, {"mm_sn", "Volume"},
    {"mm_ey", "Radar or eyeball"}, {"mm_he", "Health "}, {"mm_am", "Ammo "}, {"mm_zm", "Zombie"},
    // Humans against zombies: the winners' pair and the losers' pair; humans against humans: the
    // scoreboard's headings and the host's prompt.
    {"mm_w0", "The living have won"}, {"mm_w1", "The dead are beaten"},
    {"mm_w2", "The dead have won"}, {"mm_w3", "The living are beaten"},
    {"mm_w4", "Frag limit reached"}, {"mm_w5", "Time is up"}, {"mm_w6", "Press a key to go on"},
    {"mm_d3", "tore apart"}, {"mm_d4", "shot"}, {"mm_da", "for good"},
    {"mm_pu", "picked up"},
    // The AI's texts after a team member's name (hurt, badly hurt, dead, no way found, a place it
    // cannot get to, a zombie player's takeover) and before an item's name (an item it needs).
    {"mm_at", "is hurt"}, {"mm_d0", "is badly hurt"}, {"mm_d2", "is dead"},
    {"mm_n0", "cannot find a way there"}, {"mm_n1", "cannot get there"}, {"mm_cd", "Needs the"},
    {"mm_to", "rises again in another body"},
    // A static used without the item it needs: under direct control "<phrase> <item>", for a team
    // member "<name> <phrase> <item>"; the hospital's word when the gas first comes and the morgue
    // door is shut.
    {"mm_p0", "You need the"}, {"mm_p1", "needs the"},
    {"mm_p2", "The morgue door is locked. Find a way to stop the gas."},
    // The quit dialog over the main menu and the character screen: yes ends the program.
    {"mm_e0", "Quit"}, {"mm_e1", "the game?"}, {"mm_wi", "Winner"}, {"mm_no", "No"},
    {"mm_ag", "Again"}, {"mm_c1", "Chapter one"}, {"mm_c2", "Chapter two"}, {"mm_c3", "Chapter three"},
    {"mm_c4", "Chapter four"}, {"mm_c5", "Chapter five"}, {"mm_c6", "Chapter six"}, {"mm_d1", "was hit"},
    {"mm_db", "Debug"}, {"mm_gm", "Game"},
    {"sp_pf", "Play first level"}, {"sp_ps", "Play saved game"}, {"sp_ls", "Load or save"}, {"sp_gb", "Back"},
    {"mp_sg", "Host a game"}, {"mp_jg", "Join a game"}, {"mp_gb", "Back"}, {"mp_se", "Settings"},
    // Options: each label names the setting beside it; op_ml also heads the selector's music line.
    {"op_on", "On"}, {"op_of", "Off"}, {"op_mi", "Display"}, {"op_li", "Level movies"},
    {"op_sl", "Volume"}, {"op_ml", "CD music"}, {"op_as", "Edge scroll"}, {"op_ck", "Keys"},
    {"op_cs", "Credits"}, {"op_gb", "Done"}, {"op_l0", "Fog"}, {"op_l1", "World lighting"},
    {"op_l2", "Model lighting"}, {"op_cj", "Joystick"}, {"op_nj", "No joystick"}, {"op_sc", "Screen"},
    {"op_la", "Language"},
    // The confirm window (Esc: yes ends the level as lost) and the quit dialog over the level map
    // (yes leaves the map for the menu); then the window while the level is being left.
    {"cb_qu", "Give up?"}, {"cb_rs", "Leaving"},
    {"cj_ca", "Calibrate"}, {"cj_tc", "Top left corner"}, {"cj_gb", "Back"}, {"cj_ce", "Centre"},
    {"cj_tl", "Bottom right corner"}, {"cj_br", "Buttons"}, {"cj_ex", "Done"},
    // The key screen: each key button names what its key does in a level.
    {"ck_sk", "Save keys"}, {"ck_rk", "Default keys"}, {"ck_gb", "Back"}, {"ck_pa", "Pause"},
    {"ck_sl", "Pan left"}, {"ck_sr", "Pan right"}, {"ck_su", "Pan up"}, {"ck_sd", "Pan down"},
    {"ck_ms", "Direct control"}, {"ck_sw", "Kick"}, {"ck_ra", "Radar or eyeball"}, {"ck_ow", "Object box"},
    {"ck_uw", "Use"}, {"ck_es", "Drop item"}, {"ck_dl", "Turn left"}, {"ck_dr", "Turn right"},
    {"ck_du", "Forward"}, {"ck_dd", "Step back"}, {"ck_df", "Attack"}, {"ck_da", "Run"},
    {"ck_ps", "Push"}, {"ck_wa", "Press the new key"}, {"ck_no", "Not allowed"}, {"ck_ag", "Try again"},
    {"ck_dj", "Joystick keys"}, {"ck_m2", "Mouse button two"},
    // Load and save: back, the question under the overwrite heading, its answers, the headings.
    {"ls_gb", "Back"}, {"ls_su", "Are you sure?"}, {"ls_ys", "Yes"}, {"ls_no", "No"}, {"ls_sa", "Save a game"},
    {"ls_lo", "Load a game"}, {"ls_ov", "Overwrite this game?"},
    // Game set-up: the game type line and its names (types 5 and 6 occur), the labels, and the
    // announcements of a new game type and a new level (the name follows in quotes).
    {"mc_gb", "Back"}, {"mc_gn", "Game type"}, {"mc_h0", "Type zero"},
    {"mc_h1", "Type one"}, {"mc_h2", "Type two"}, {"mc_h3", "Type three"},
    {"mc_h4", "Type four"}, {"mc_h5", "Humans against humans"}, {"mc_h6", "Humans against zombies"},
    {"mc_lv", "Level"}, {"mc_ct", "Connection"}, {"mc_pj", "Players"}, {"mc_st", "Start"},
    {"mc_c0", "The level is now"}, {"mc_c1", "The game type is now"}, {"mc_fl", "Frag limit"},
    {"mc_tl", "Time limit"}, {"mc_tr", "Traps"}, {"mc_ul", "No limit"}, {"mc_mn", "minutes"},
    {"mc_np", "Player count"}, {"mc_nt", "Teams"}, {"mc_nc", "Characters"}, {"mc_ca", "Cancel"},
    {"mc_cr", "Create"}, {"mc_cd", "Creating"}, {"mc_cs", "Serial cable"}, {"mc_cc", "Modem"},
    // Staging: back, join and leave, the labels, the session line "<name> <game 1 of 2 listed>",
    // the lost texts (disconnected; dropped without and with a reason), previous and next game;
    // mt_ds also ends a match on the screen, mt_df a humans-against-zombies match.
    {"mt_gb", "Back"}, {"mt_jt", "Join"}, {"mt_le", "Leave"}, {"mt_ct", "Connection"},
    {"mt_wt", "Waiting for the host to start"}, {"mt_ds", "Disconnected"},
    {"mt_dc", "Dropped from the game"}, {"mt_d0", "Dropped by the host"}, {"mt_su", "Previous game"},
    {"mt_sd", "Next game"}, {"mt_ga", "game"}, {"mt_of", "of"}, {"mt_ru", "listed"}, {"mt_df", "The match is over"},
    {"mt_cs", "Choose a session"}, {"mt_cc", "Choose a connection"},
    {"ms_pn", "Your name"}, {"ms_gb", "Back"}, {"ms_tc", "Type to chat"}, {"ms_mi", "Modem init"},
    {"ms_up", "Up"}, {"ms_dn", "Down"}, {"ms_nm", "Number"}, {"ms_md", "Modem"}, {"ms_mc", "Com port"},
    {"ms_mb", "Baud rate"}, {"ms_ms", "Stop bits"}, {"ms_mp", "Parity"}, {"ms_mf", "Flow control"},
    // Character screen: back (quit over the online service), the word after a ready player's
    // name, the ready button.
    {"me_gb", "Back"}, {"me_g2", "Quit"}, {"me_wt", "is ready"}, {"me_pl", "Ready"},
    {"me_zm", "Zombies"}, {"me_hm", "Humans"},
    {"ts_ok", "Carry on"}, {"gc_gb", "Back"},
    // Level map buttons, two lines each: the team view, loading a game, quitting, saving, start.
    {"md_ti", "Team"}, {"md_t2", "view"}, {"md_rs", "Load"}, {"md_r2", "a game"},
    {"md_qu", "Quit"}, {"md_q2", "to menu"}, {"md_sa", "Save"}, {"md_s2", "the game"},
    {"md_ok", "Start"}, {"md_gb", "Back"},
    {"ps_gb", "Back"}, {"ps_01", "Slot one"}, {"ps_02", "Slot two"}, {"ps_03", "Slot three"},
    // The save screen when a save could not be written.
    {"ls_er", "The game could not be saved"},
};

constexpr int kObjectTypes = 163, kCharacters = 54;

// The name of each world-object type the game places, spawns, gives or shows: what the panel,
// the object box, a right click in the view and the pickup line call it. Types that are only a
// number in the game's tables (no model, never created) keep a plain "Object N".
struct ObjectName {
    int type;
    const char* name;
};
constexpr ObjectName kObjectNames[] = {
    {0, "Bare hands"},
    // Weapons held in the hand, swung, stabbed or thrown.
    {2, "Axe"}, {4, "Baseball bat"}, {6, "Nail bat"}, {8, "Brick"}, {11, "Cattle prod"}, {12, "Chain"},
    {13, "Chainsaw"}, {17, "Crowbar"}, {25, "Golf club"}, {28, "Sledgehammer"}, {31, "Throwing knife"},
    {32, "Hunting knife"}, {44, "Pickaxe"}, {45, "Bent pipe"}, {50, "Pitchfork"}, {51, "Nightstick"},
    {62, "Spade"}, {66, "Tennis ball"}, {67, "Tennis racket"}, {68, "Log"}, {70, "Football"},
    {78, "Screwdriver"}, {115, "Basketball"}, {111, "Severed hand"}, {131, "Severed arm"}, {132, "Severed leg"},
    // Explosives.
    {18, "Detonator"}, {20, "Dynamite"}, {27, "Grenade"}, {39, "Fire bomb"}, {46, "Pipe bomb"},
    {69, "Time bomb"}, {113, "Plastic explosive"},
    // Firearms and their ammunition.
    {1, "Shotgun"}, {14, "Revolver"}, {112, "Revolver bullets"}, {29, "Hunting rifle"}, {30, "Rifle bullets"},
    {33, "Assault rifle"}, {92, "Rifle magazine"}, {34, "Rocket launcher"}, {35, "Rocket"}, {130, "Rocket"},
    {144, "Rocket"}, {148, "Rocket"}, {37, "Machine gun"}, {38, "Ammunition belt"}, {41, "Nail gun"},
    {42, "Nails"}, {47, "Pistol"}, {48, "Pistol clip"}, {49, "Machine pistol"}, {52, "Pump shotgun"},
    {53, "Shotgun shells"}, {63, "Heavy machine gun"}, {64, "Heavy MG belt"}, {71, "Uzi"}, {72, "Uzi clip"},
    {91, "Magnum"}, {135, "Force gun"}, {136, "Force bolt"}, {138, "Laser gun"}, {139, "Laser bolt"},
    // Health and the cure.
    {149, "Health tonic"}, {147, "Serum"},
    // Keys and the twelve swipe cards, by colour.
    {79, "Key 1"}, {80, "Key 2"}, {81, "Key 3"}, {82, "Key 4"}, {83, "Key 5"}, {84, "Key 6"}, {85, "Key 7"},
    {86, "Key 8"}, {87, "Key 9"}, {88, "Key 10"}, {89, "Key 11"}, {90, "Key 12"},
    {93, "Yellow keycard"}, {94, "White keycard"}, {95, "Violet keycard"}, {96, "Red keycard"},
    {97, "Pink keycard"}, {98, "Blue keycard"}, {99, "Light blue keycard"}, {100, "Green keycard"},
    {101, "Grey keycard"}, {102, "Dark red keycard"}, {103, "Dark green keycard"}, {104, "Brown keycard"},
    // Tools and parts the levels ask for.
    {23, "Gas can"}, {105, "Crank handle"}, {107, "Spanner"}, {108, "Iron post"}, {114, "Satellite part"},
    {121, "Padlock"}, {122, "Surgical saw"},
    // The level machines, and the landscape's doors, switches and machinery (the statics).
    {141, "Road roller"}, {142, "Combine harvester"}, {143, "Cable boat"},
    {151, "Mechanism"}, {152, "Mechanism"}, {153, "Mechanism"}, {154, "Mechanism"}, {155, "Mechanism"},
    {156, "Mechanism"}, {157, "Mechanism"}, {158, "Mechanism"}, {159, "Mechanism"}, {160, "Mechanism"},
    {161, "Mechanism"},
    {162, "Nothing"},
};

// A character's text is its name, a line break, then its description; the places that show a
// name show the part before the break.
const char* const kCharacterNames[kCharacters] = {
    "Abel",  "Bea",   "Cass",  "Dov",   "Edda",  "Finn",  "Greta", "Hal",   "Ines",  "Jory",  "Kit",
    "Lena",  "Milo",  "Nell",  "Otto",  "Pia",   "Quinn", "Rafe",  "Suki",  "Tam",   "Ulla",  "Vic",
    "Wren",  "Xavi",  "Yara",  "Zed",   "Ada",   "Bram",  "Cleo",  "Dex",   "Elsa",  "Fitz",  "Gus",
    "Hedy",  "Ivo",   "Jude",  "Kai",   "Lorna", "Mags",  "Ned",   "Orla",  "Pip",   "Rosa",  "Sid",
    "Tess",  "Uri",   "Vera",  "Walt",  "Yves",  "Zora",  "Arlo",  "Bo",    "Cy",    "Dot",
};

}  // namespace

std::string InterfaceText() {
    std::vector<std::string> lines = {"Ghoulden interface texts, English.", ""};
    auto section = [&](const std::string& name, const std::vector<std::string>& body) {
        lines.push_back("[>" + name + "]");
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("[<" + name + "]");
        lines.push_back("");
    };
    std::vector<std::string> names, loading, won, failed, titles;
    for (const auto& l : kLocations) {
        names.push_back(std::string(l[0]) + "=" + l[1]);
        loading.push_back(std::string(l[0]) + "=On the way to " + l[1] + ".~Keep the team together.");
        won.push_back(std::string(l[0]) + "=" + l[1] + " is clear.~The team moves on.");
        // A level is lost in several ways (a leader falls, the team gives up): the words hold for each.
        failed.push_back(std::string(l[0]) + "=" + l[1] + " was lost.~The team falls back to try again.");
        titles.push_back(std::string(l[0]) + "=" + l[1]);
    }
    // Each section's two headings: the key prompt, and the word of the page title ("<place>
    // cleared" on the won page, "Defeat at <place>" on the failed page).
    const char* const headings[3][2] = {{"Press a key to start", "Loading"},
                                        {"Press a key", "cleared"},
                                        {"Press a key", "Defeat at"}};
    std::vector<std::string>* lists[3] = {&loading, &won, &failed};
    for (int i = 0; i < 3; ++i) {
        lists[i]->insert(lists[i]->begin(), std::string("keypress=") + headings[i][0]);
        lists[i]->insert(lists[i]->begin() + 1, std::string("loading=") + headings[i][1]);
    }
    std::vector<std::string> menus, objects, characters;
    for (const auto& m : kMenus)
        menus.push_back(std::string(m[0]) + "=" + m[1]);
    std::vector<std::string> objectNames(kObjectTypes);
    for (int i = 0; i < kObjectTypes; ++i)
        objectNames[i] = "Object " + std::to_string(i);
    for (const ObjectName& o : kObjectNames)
        objectNames[o.type] = o.name;
    for (const std::string& name : objectNames)
        objects.push_back("o=" + name);
    for (int i = 0; i < kCharacters; ++i)
        characters.push_back(std::string("c=") + kCharacterNames[i] + "~Keeps a cool head under fire.");
    section("locations", names);
    section("loadtextlocations", loading);
    section("exittextlocations", won);
    section("failedtextlocations", failed);
    section("menus", menus);
    section("objects", objects);
    section("characters", characters);
    section("textlocations", titles);
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

bool DemoInterfaceText(const std::string& dir) {
    return WriteText(dir + "/data/if_t_eng.dat", InterfaceText());
}

}  // namespace dk
