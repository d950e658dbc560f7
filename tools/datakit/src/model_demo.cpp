// The demo install's models: the two character bodies with the skins of every human kind and
// zombie look, and a rigid placeholder model with its skin for every world-object model and skin
// file the game's per-type table names (a hand weapon a box of its real length, any other object
// a small cube). The archive step packs them into "data.muf".
#include <cstdio>

#include "datakit/bmp.h"
#include "datakit/demo_steps.h"
#include "datakit/model_qkm.h"
#include "datakit/model_qmd.h"
#include "datakit/palette.h"

namespace dk {

namespace {

// The town's crushing block: a cube big enough to reach a character beside it (its radius is the
// distance of its corners, so its touch does).
constexpr float kDemoCrusherHalf = 160.0f;
QmdModel DemoCrusherModel() {
    return QmdCube(kDemoCrusherHalf, 1, false);
}

// The game draws 8-bit skins through its default palette ("def_pal.bin"), not through the
// file's own colour table: a skin's colours are entries of the demo's game palette.
uint8_t GameEntry(Rgb c) {
    return DemoGameEntry(c);
}

Bmp8 GamePaletteBmp(int w, int h) {
    Bmp8 b(w, h);
    b.palette = DemoGamePalette();
    return b;
}

// A 64 x 64 skin of four coloured quarters.
Bmp8 QuarterSkin() {
    Bmp8 skin = GamePaletteBmp(64, 64);
    const uint8_t quarters[4] = {GameEntry({200, 40, 40}), GameEntry({40, 160, 40}), GameEntry({40, 60, 200}),
                                 GameEntry({220, 200, 60})};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) skin.at(x, y) = quarters[(x >= 32) + 2 * (y >= 32)];
    return skin;
}

// The look of a human kind: what its skin shows on the body's upper and lower half, and on the
// face and hands.
struct CharacterLook {
    const char* name;
    Rgb upper, lower, face;
};

// Every human kind in a shirt of its own strong colour (its second skin the same shirt with
// lighter trousers); the zombie looks in pale flesh striped with dried blood over their rags.
constexpr Rgb kSkinTone{224, 176, 140};
constexpr Rgb kTrousers{48, 48, 48}, kLightTrousers{120, 110, 80};
constexpr CharacterLook kCharacterLooks[] = {
    {"ace", {224, 32, 32}, kTrousers, kSkinTone},
    {"bo", {240, 224, 32}, kTrousers, kSkinTone},
    {"cy", {32, 96, 224}, kTrousers, kSkinTone},
    {"di", {224, 64, 224}, kTrousers, kSkinTone},
    {"ed", {240, 128, 32}, kTrousers, kSkinTone},
    {"fox", {240, 240, 240}, kTrousers, kSkinTone},
    {"ace_b", {224, 32, 32}, kLightTrousers, kSkinTone},
    {"bo_b", {240, 224, 32}, kLightTrousers, kSkinTone},
    {"cy_b", {32, 96, 224}, kLightTrousers, kSkinTone},
    {"di_b", {224, 64, 224}, kLightTrousers, kSkinTone},
    {"ed_b", {240, 128, 32}, kLightTrousers, kSkinTone},
    {"fox_b", {240, 240, 240}, kLightTrousers, kSkinTone},
    {"guard", {32, 64, 192}, {24, 24, 24}, kSkinTone},
    {"nurse", {200, 240, 240}, {240, 240, 240}, kSkinTone},
    {"guard_b", {32, 64, 192}, kLightTrousers, kSkinTone},
    {"nurse_b", {200, 240, 240}, kLightTrousers, kSkinTone},
};
// Zombie flesh is a pale grey-cyan that neither the ground, the stone nor any shirt has; the kinds
// differ in their rags.
constexpr Rgb kZombieFlesh{128, 192, 192};
constexpr Rgb kZombieRags[4] = {{64, 64, 64}, {96, 64, 32}, {64, 32, 32}, {32, 64, 64}};
constexpr Rgb kDriedBlood{128, 0, 0};
constexpr int kZombieLooks = 16;

// The body's boxes show the whole skin on every side: the upper half is the shirt (or flesh, with
// `stripes` across it when given), the lower half the trousers, the top-left corner the face.
Bmp8 CharacterSkin(const Rgb& upper, const Rgb& lower, const Rgb& face, const Rgb* stripes) {
    Bmp8 skin = GamePaletteBmp(64, 64);
    const uint8_t u = GameEntry(upper), l = GameEntry(lower), f = GameEntry(face);
    const uint8_t s = stripes ? GameEntry(*stripes) : u;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            skin.at(x, y) = y < 12 && x < 16 ? f : y < 32 ? ((x + y) % 12 < 3 ? s : u) : l;
    return skin;
}

// The world objects' model and skin files, as the game's per-type table names them (a world test
// checks that every file the table names is here). Weapons: NAME.qmd and NAME.bmp under
// graphics/models/weapons/.
constexpr const char* kWeaponNames[] = {
    "baseball_bat", "nailbat", "grey_brick", "cattleprod", "chain", "chainsaw", "colt_revolver", "coltammo",
    "crowbar", "bomb_detonator", "dynamite", "gascan", "golf_club", "grenade", "huntrifl", "huntammo",
    "throwknife", "hunting_knife", "m16", "m72", "m72ammo", "machinegun", "machineammo", "nailgun", "nailammo",
    "pickaxe", "bent_pipe", "pipe_bomb", "pistol", "pistol_ammo", "pitchfork", "nightstick", "pump_action",
    "pumpammo", "spade", "tennis_ball", "tennis_racket", "woodlog", "timebomb", "amfootb", "uzi", "uzi_ammo",
    "screwdriver", "key", "hand", "forcegun", "laser", "baskbl", "serum", "sledge_hammer", "enbottle",
    "m72rocket", "crank", "spanner", "iron_post", "plastic", "nasat", "padlock", "surgical_saw"};
// Models that wear a skin of another name, and the other skins.
constexpr const char* kWeaponModelsOnly[] = {"swipecard", "Leg", "Arm", "forcebolt", "laserbolt"};
constexpr const char* kWeaponSkinsOnly[] = {"cardyell", "cardwhit", "cardviol", "cardred", "cardpink", "cardblue",
                                            "cardlblu", "cardgree", "cardgray", "carddred", "carddgre", "cardbrow",
                                            "limb", "metal1", "metal2"};

// A 16 x 16 skin of one colour from its number.
Bmp8 ObjectSkin(int number) {
    Bmp8 skin = GamePaletteBmp(16, 16);
    const uint8_t c = GameEntry({uint8_t(80 + (number * 37) % 170), uint8_t(80 + (number * 59) % 170),
                                 uint8_t(80 + (number * 13) % 170)});
    for (uint8_t& p : skin.pixels) p = c;
    return skin;
}

// The hand weapons: what the game swings (one hand or two), stabs or thrusts. A blow's reach is
// the segment from the low corner of the held model's bounds to the high one, carried through the
// hand (hold_pos), so each is a box as long as a real one beside the demo body (187 units tall: a
// unit is about a centimetre), its grip in the hand: `below` units of it reach out beyond the hand
// (along -y, the way a blow points it), `above` stay behind the hand. Across, x runs from x0 to x1
// (a head, blade, tines or bend spread towards the body, +x, as the axe's head does) and z over
// +-halfZ. Swung at a character that a walk has brought to a stop in front of the swinging one
// (a step past 90 apart), a slim weapon strikes it once about 50 of it reach out beyond the
// hand, a thicker one needs more: the knives, the screwdriver, the brick and a torn-off hand are
// real-sized and fall short of that.
struct HandWeaponBox {
    const char* name;
    float below, above;
    float x0, x1, halfZ;
};
constexpr HandWeaponBox kHandWeapons[] = {
    // Two-hand swings.
    {"baseball_bat", 78, 8, -4, 4, 4},
    {"nailbat", 78, 8, -4, 9, 4},
    {"chainsaw", 70, 10, -3, 22, 5},
    {"golf_club", 94, 6, -3, 10, 3},
    {"pickaxe", 84, 6, -3, 22, 3},
    {"spade", 92, 8, -3, 16, 2},
    // One-hand swings.
    {"crowbar", 70, 6, -2, 8, 2},
    {"chain", 86, 4, -2, 2, 2},
    {"sledge_hammer", 84, 6, -4, 14, 5},
    {"nightstick", 58, 4, -3, 3, 3},
    {"bent_pipe", 56, 4, -3, 10, 3},
    {"tennis_racket", 62, 6, -3, 23, 2},
    {"woodlog", 70, 5, -5, 5, 5},
    {"gascan", 44, 3, -3, 32, 8},
    {"hunting_knife", 26, 6, -2, 2, 1},
    {"grey_brick", 18, 4, -5, 5, 3.5f},
    {"Arm", 60, 3, -3, 3, 3},
    {"Leg", 94, 6, -6, 6, 6},
    {"hand", 16, 4, -4, 4, 2},
    // Thrusts.
    {"cattleprod", 72, 8, -3, 3, 3},
    {"pitchfork", 110, 30, -3, 22, 2},
    {"screwdriver", 24, 6, -1.5f, 1.5f, 1.5f},
    {"throwknife", 22, 6, -1.5f, 1.5f, 0.5f},
};

// An object's model: its hand-weapon box, else an 8-unit cube.
QmdModel ObjectModel(const std::string& name) {
    QmdModel model;
    return DemoHandWeaponModel(name, &model) ? model : QmdCube(8.0f, 1, true);
}

bool ObjectModels(const std::string& dir) {
    const std::string weapons = dir + "/graphics/models/weapons/";
    int number = 0;
    for (const char* name : kWeaponNames)
        if (!WriteQmd(weapons + name + ".qmd", ObjectModel(name)) ||
            !WriteBmp8(weapons + name + ".bmp", ObjectSkin(number++)))
            return false;
    for (const char* name : kWeaponModelsOnly)
        if (!WriteQmd(weapons + name + ".qmd", ObjectModel(name))) return false;
    for (const char* name : kWeaponSkinsOnly)
        if (!WriteBmp8(weapons + name + ".bmp", ObjectSkin(number++))) return false;
    const std::string models = dir + "/graphics/models/";
    return WriteQmd(models + "town/roadrolr.qmd", DemoCrusherModel()) &&
           WriteBmp8(models + "town/roadrolr.bmp", ObjectSkin(number++)) &&
           WriteQkm(models + "farm/combine3.qkm", QkmMachineBody()) &&
           WriteBmp8(models + "farm/combine3.bmp", ObjectSkin(number++)) &&
           WriteQmd(models + "cablboat.qmd", QmdCube(40.0f, 1, true)) &&
           WriteBmp8(models + "cablboat.bmp", ObjectSkin(number++));
}

// The skin files of the human kinds and the zombie looks, as the game's kind tables name them.
bool CharacterSkins(const std::string& dir) {
    const std::string skins = dir + "/graphics/skins/Human Skins/";
    for (const CharacterLook& look : kCharacterLooks)
        if (!WriteBmp8(skins + look.name + ".bmp", CharacterSkin(look.upper, look.lower, look.face, nullptr)))
            return false;
    for (int i = 0; i < kZombieLooks; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "zombie%02d", i);
        if (!WriteBmp8(skins + name + ".bmp", CharacterSkin(kZombieFlesh, kZombieRags[i % 4], kZombieFlesh, &kDriedBlood)))
            return false;
    }
    return true;
}

}  // namespace

QmdModel DemoAxeModel() {
    const float lo[3] = {-3.0f, -72.0f, -3.0f}, hi[3] = {14.0f, 4.0f, 3.0f};
    return QmdBox(lo, hi, 2, true);
}

bool DemoHandWeaponModel(const std::string& name, QmdModel* model) {
    if (name == "axe") {
        *model = DemoAxeModel();
        return true;
    }
    for (const HandWeaponBox& w : kHandWeapons) {
        if (name != w.name) continue;
        const float lo[3] = {w.x0, -w.below, -w.halfZ}, hi[3] = {w.x1, w.above, w.halfZ};
        *model = QmdBox(lo, hi, 1, true);
        return true;
    }
    return false;
}

bool DemoModels(const std::string& dir) {
    if (!CharacterSkins(dir)) return false;
    const QkmModel body = QkmCharacterBody();
    return WriteQkm(dir + "/graphics/models/female.qkm", body) && WriteQkm(dir + "/graphics/models/male.qkm", body) &&
           WriteQmd(dir + "/graphics/models/weapons/axe.qmd", DemoAxeModel()) &&
           WriteBmp8(dir + "/graphics/models/weapons/axe.bmp", QuarterSkin()) && ObjectModels(dir);
}

}  // namespace dk
