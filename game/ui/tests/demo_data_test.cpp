// The demo install's interface data: its text file fills every slot the screens read and says,
// for every key a screen shows, what that key labels, and names every world object the game
// shows by what it is; and its font glyphs load and draw readable, correctly sized letters.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datakit/demo_steps.h"
#include "datakit/ui_text.h"
#include "common/mem.h"
#include "engine/tests/rnd_display_fixture.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "ui/fnt.h"
#include "ui/txt.h"
#include "world/wo.h"
#include "world/wo_types.h"

namespace {

TEST(DemoText, FillsEverySlot) {
    MEM_ResetTracker();
    TXT_FreeTexts();
    const std::string text = dk::InterfaceText();
    TXT_ParseBuffer(text.data(), uint32_t(text.size()));
    for (int k = 0; k < TXT_MENU_KEY_COUNT; ++k)
        EXPECT_NE(g_MenuTexts[k], nullptr) << g_TxtMenuKeyNames[k];
    char** locationSlots[] = {g_LocationNames, g_LoadingTexts, g_LevelWonTexts, g_LevelFailedTexts, g_LocationTitles};
    for (char** slots : locationSlots)
        for (int i = 0; i < TXT_LOCATIONS; ++i)
            EXPECT_NE(slots[i], nullptr) << g_TxtLocationKeyNames[i];
    for (char* s : {g_LoadingKeypress, g_LoadingLoading, g_LevelWonKeypress, g_LevelWonLoading,
                    g_LevelFailedKeypress, g_LevelFailedLoading})
        EXPECT_NE(s, nullptr);
    for (int i = 0; i < TXT_OBJECT_NAMES; ++i)
        EXPECT_NE(g_ObjectNames[i], nullptr) << i;
    for (int i = 0; i < TXT_CHARACTER_TEXTS; ++i)
        EXPECT_NE(g_CharacterTexts[i], nullptr) << i;
    EXPECT_STREQ(TXT_Menu(TXT_mm_ex), "Exit");  // CR LF line ends leave no CR behind
    TXT_FreeTexts();
}

// The written file, read by the game's loader, labels every control with what it does.
TEST(DemoText, EveryShownKeySaysWhatItLabels) {
    MEM_ResetTracker();
    TXT_FreeTexts();
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "demo_text_words";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    ASSERT_TRUE(dk::DemoInterfaceText(dir.string()));
    std::filesystem::current_path(dir);
    TXT_LoadTextFile();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);

    const struct {
        TxtMenuKey key;
        const char* says;
    } menus[] = {
        // Main menu and pause.
        {TXT_mm_sp, "Single player"}, {TXT_mm_mp, "Multiplayer"}, {TXT_mm_op, "Options"}, {TXT_mm_ex, "Exit"},
        {TXT_mm_pa, "Paused"},
        // The panel: the centre button takes direct control and, under it, gives it back; the
        // three small buttons; the bars' pop-ups, whose value follows the text.
        {TXT_mm_go, "Control"}, {TXT_mm_di, "Release"}, {TXT_mm_ms, "Music"}, {TXT_mm_sn, "Volume"},
        {TXT_mm_ey, "Radar or eyeball"}, {TXT_mm_he, "Health "}, {TXT_mm_am, "Ammo "},
        // Humans against zombies: winners' and losers' pairs; humans against humans: the
        // scoreboard's headings and the host's prompt.
        {TXT_mm_w0, "The living have won"}, {TXT_mm_w1, "The dead are beaten"}, {TXT_mm_w2, "The dead have won"},
        {TXT_mm_w3, "The living are beaten"}, {TXT_mm_w4, "Frag limit reached"}, {TXT_mm_w5, "Time is up"},
        {TXT_mm_w6, "Press a key to go on"}, {TXT_mm_pu, "picked up"},
        // The quit dialog over the main menu and the character screen: yes ends the program.
        {TXT_mm_e0, "Quit"}, {TXT_mm_e1, "the game?"},
        {TXT_mp_sg, "Host a game"}, {TXT_mp_jg, "Join a game"}, {TXT_mp_gb, "Back"},
        // Options: each label names the setting it stands beside.
        {TXT_op_on, "On"}, {TXT_op_of, "Off"}, {TXT_op_mi, "Display"}, {TXT_op_li, "Level movies"},
        {TXT_op_sl, "Volume"}, {TXT_op_ml, "CD music"}, {TXT_op_as, "Edge scroll"}, {TXT_op_ck, "Keys"},
        {TXT_op_cs, "Credits"}, {TXT_op_gb, "Done"}, {TXT_op_l0, "Fog"}, {TXT_op_l1, "World lighting"},
        {TXT_op_l2, "Model lighting"}, {TXT_ms_pn, "Your name"},
        // The confirm window (its yes ends the level as lost) and the quit dialog over the level
        // map (its yes leaves the map); the window while the level is being left.
        {TXT_cb_qu, "Give up?"}, {TXT_cb_rs, "Leaving"},
        // The key screen: what each key does in a level (K kicks, Return toggles direct control,
        // right Ctrl drops the item, left Ctrl attacks, left Shift runs, left Alt pushes).
        {TXT_ck_sk, "Save keys"}, {TXT_ck_rk, "Default keys"}, {TXT_ck_gb, "Back"}, {TXT_ck_pa, "Pause"},
        {TXT_ck_sl, "Pan left"}, {TXT_ck_sr, "Pan right"}, {TXT_ck_su, "Pan up"}, {TXT_ck_sd, "Pan down"},
        {TXT_ck_ms, "Direct control"}, {TXT_ck_sw, "Kick"}, {TXT_ck_ra, "Radar or eyeball"},
        {TXT_ck_ow, "Object box"}, {TXT_ck_uw, "Use"}, {TXT_ck_es, "Drop item"}, {TXT_ck_dl, "Turn left"},
        {TXT_ck_dr, "Turn right"}, {TXT_ck_du, "Forward"}, {TXT_ck_dd, "Step back"}, {TXT_ck_df, "Attack"},
        {TXT_ck_da, "Run"}, {TXT_ck_ps, "Push"},
        // Load and save.
        {TXT_ls_gb, "Back"}, {TXT_ls_su, "Are you sure?"}, {TXT_ls_ys, "Yes"}, {TXT_ls_no, "No"},
        {TXT_ls_sa, "Save a game"}, {TXT_ls_lo, "Load a game"}, {TXT_ls_ov, "Overwrite this game?"},
        // Game set-up: the game type line, the two types that occur, the labels, and the
        // announcements of a new type and a new level (the name follows in quotes).
        {TXT_mc_gb, "Back"}, {TXT_mc_gn, "Game type"}, {TXT_mc_h5, "Humans against humans"},
        {TXT_mc_h6, "Humans against zombies"}, {TXT_mc_lv, "Level"}, {TXT_mc_ct, "Connection"},
        {TXT_mc_pj, "Players"}, {TXT_mc_st, "Start"}, {TXT_mc_c0, "The level is now"},
        {TXT_mc_c1, "The game type is now"}, {TXT_mc_fl, "Frag limit"}, {TXT_mc_tl, "Time limit"},
        {TXT_mc_tr, "Traps"}, {TXT_mc_ul, "No limit"}, {TXT_mc_mn, "minutes"},
        // Staging: the session line reads "<name> <game 1 of 2 listed>"; the lost texts; mt_ds
        // also says that a match is over, mt_df that a humans-against-zombies match is.
        {TXT_mt_gb, "Back"}, {TXT_mt_jt, "Join"}, {TXT_mt_le, "Leave"}, {TXT_mt_ct, "Connection"},
        {TXT_mt_wt, "Waiting for the host to start"}, {TXT_mt_ds, "Disconnected"},
        {TXT_mt_dc, "Dropped from the game"}, {TXT_mt_d0, "Dropped by the host"},
        {TXT_mt_su, "Previous game"}, {TXT_mt_sd, "Next game"}, {TXT_mt_ga, "game"}, {TXT_mt_of, "of"},
        {TXT_mt_ru, "listed"}, {TXT_mt_df, "The match is over"},
        // Character screen: back (quit over the online service), after a ready player's name,
        // the ready button.
        {TXT_me_gb, "Back"}, {TXT_me_g2, "Quit"}, {TXT_me_wt, "is ready"}, {TXT_me_pl, "Ready"},
        {TXT_ts_ok, "Carry on"},
        // Level map buttons, two lines each: the team view, loading, quitting, saving, start.
        {TXT_md_ti, "Team"}, {TXT_md_t2, "view"}, {TXT_md_rs, "Load"}, {TXT_md_r2, "a game"},
        {TXT_md_qu, "Quit"}, {TXT_md_q2, "to menu"}, {TXT_md_sa, "Save"}, {TXT_md_s2, "the game"},
        {TXT_md_ok, "Start"},
        // A static's wrong item, under direct control and for a team member; the hospital's
        // morgue message.
        {TXT_mm_p0, "You need the"}, {TXT_mm_p1, "needs the"},
        {TXT_mm_p2, "The morgue door is locked. Find a way to stop the gas."},
        // A save that could not be written.
        {TXT_ls_er, "The game could not be saved"},
    };
    for (const auto& m : menus)
        EXPECT_STREQ(TXT_Str(TXT_Menu(m.key)), m.says) << g_TxtMenuKeyNames[m.key];

    // The page headings: "<place> cleared" on the won page and "Defeat at <place>" on the failed
    // one; the prompts.
    EXPECT_STREQ(TXT_Str(g_LevelWonLoading), "cleared");
    EXPECT_STREQ(TXT_Str(g_LevelFailedLoading), "Defeat at");
    EXPECT_STREQ(TXT_Str(g_LoadingKeypress), "Press a key to start");
    EXPECT_STREQ(TXT_Str(g_LevelWonKeypress), "Press a key");
    EXPECT_STREQ(TXT_Str(g_LevelFailedKeypress), "Press a key");
    // A failed page holds however the level was lost: it does not say that nobody got out.
    for (int i = 0; i < TXT_LOCATIONS; ++i)
        EXPECT_EQ(std::string(TXT_Str(g_LevelFailedTexts[i])),
                  std::string(TXT_Str(g_LocationNames[i])) + " was lost.\nThe team falls back to try again.")
            << g_TxtLocationKeyNames[i];
    // Characters: a name of its own, a line break, a description; the name alone is what the
    // places that show a name show.
    std::set<std::string> names;
    for (int i = 0; i < TXT_CHARACTER_TEXTS; ++i) {
        const std::string name = TXT_CharacterName(i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_EQ(name.find_first_of(" \n~"), std::string::npos) << i;
        EXPECT_EQ(std::string(TXT_Str(g_CharacterTexts[i])), name + "\n" + TXT_CharacterDescription(i)) << i;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), size_t(TXT_CHARACTER_TEXTS)) << "two characters share a name";

    // World objects: every type the game creates (each type with a model), bare hands and the
    // landscape's statics has a name that says what it is, short enough for one line of the
    // hover label and of the team screen's list, in letters the fonts draw.
    const struct {
        int type;
        const char* says;
    } objects[] = {
        {0, "Bare hands"},         {2, "Axe"},          {13, "Chainsaw"},       {14, "Revolver"},
        {112, "Revolver bullets"}, {29, "Hunting rifle"}, {30, "Rifle bullets"}, {47, "Pistol"},
        {48, "Pistol clip"},       {52, "Pump shotgun"}, {53, "Shotgun shells"}, {34, "Rocket launcher"},
        {35, "Rocket"},            {46, "Pipe bomb"},    {149, "Health tonic"}, {147, "Serum"},
        {79, "Key 1"},             {90, "Key 12"},       {93, "Yellow keycard"}, {104, "Brown keycard"},
        {23, "Gas can"},           {141, "Road roller"}, {142, "Combine harvester"}, {143, "Cable boat"},
        {151, "Mechanism"},
    };
    for (const auto& o : objects)
        EXPECT_STREQ(TXT_Str(g_ObjectNames[o.type]), o.says) << "type " << o.type;
    std::vector<int> shown = {0, 151};
    for (int type = 1; type < int(WO_TYPE_FILES); ++type)
        if (WO_TypeModelFile(uint32_t(type)))
            shown.push_back(type);
    for (int type : shown) {
        const std::string name = TXT_Str(g_ObjectNames[type]);
        EXPECT_FALSE(name.empty()) << "type " << type;
        EXPECT_NE(name.rfind("Object ", 0), 0u) << "type " << type << " is only a number: " << name;
        EXPECT_LE(name.size(), 20u) << "type " << type << ": " << name;
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -"),
                  std::string::npos)
            << "type " << type << ": " << name;
    }
    TXT_FreeTexts();
}

class DemoFonts : public DisplayFixture {};

TEST_F(DemoFonts, GlyphsLoadForEveryFontAndDrawInsideTheirCells) {
    ASSERT_TRUE(dk::DemoInterface("."));
    OpenDisplay(640, 480, 16);
    FNT_LoadFonts();
    for (int block = 0; block < FNT_BLOCKS; ++block)
        for (const char* s = "AZaz09,.!?- :"; *s; ++s)
            EXPECT_NE(g_Fonts[block].pictures[static_cast<unsigned char>(*s)].bitmap, nullptr)
                << block << " '" << *s << "'";
    EXPECT_NE(g_Fonts[FNT_SMALL].pictures['@'].bitmap, nullptr);  // an extra of the small set
    const float black[3] = {0, 0, 0};
    RND_SetBackgroundColour(black);
    RND_BeginFrame();
    RND_EndScene();
    // "E" in the large font: 18 wide cell, the shape 10 x 28 in its middle; nothing outside.
    FNT_DrawText("E", 100, 100, 0, 1);
    int lit = 0, outside = 0;
    for (int y = 70; y < 130; ++y)
        for (int x = 90; x < 130; ++x) {
            const bool on = PixelOf(g_Rnd.backBuffer, x, y) != 0;
            const bool inCell = x >= 100 && x < 118 && y >= 83 && y < 117;
            lit += on && inCell;
            outside += on && !inCell;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0);
    IMG_FreeOutgameBitmaps();
}

}  // namespace
