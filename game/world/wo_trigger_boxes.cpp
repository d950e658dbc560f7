// The explosion trigger boxes of each level (see wo_trigger.h). The names, the objects that vanish
// and appear, the level routines, the puff counts and the sound are the game's; the geometry (the
// box, its point, the burst's point and extents) is authored for the project's own maps, whose
// named landscape objects stand inside these boxes.
#include "world/wo_trigger.h"

#include "world/lvl.h"

namespace {

constexpr uint32_t kBoom = 0x10023;

// The level-15 routines take the box and its number; the exit and the door need neither.
void Final1Zone(const ExplosionTriggerBox* box, int number) { LVL_Final1Zone(box, number); }
void Final1Exit(const ExplosionTriggerBox*, int) { LVL_Final1Exit(); }
void Final1Door(const ExplosionTriggerBox*, int) { LVL_Final1Door(); }

// A box of half sizes hx, hz around (x, z) at height y: the burst fills the box up to 200 above.
constexpr ExplosionTriggerBox Box(const char* name, float x, float y, float z, float hx, float hz,
                                  const char* vanishes, const char* show0, const char* show1,
                                  TriggerBoxCallback callback, uint32_t count, int32_t number) {
    return ExplosionTriggerBox{name, {x, y, z}, x - hx, z + hz, x + hx, z - hz, 0.0f, 0.0f,
                               vanishes, {show0, show1}, {0, 0, 0}, callback,
                               {x, y + 100.0f, z}, {hx, 100.0f, hz}, count, kBoom, number};
}
constexpr ExplosionTriggerBox BoxListEnd() {
    return ExplosionTriggerBox{"end", {0, 0, 0}, 0, 0, 0, 0, 0, 0, nullptr, {nullptr, nullptr}, {0, 0, 0},
                               nullptr, {0, 0, 0}, {0, 0, 0}, 0, 0, 0};
}

// authored geometry
const ExplosionTriggerBox kNoBoxes[] = {BoxListEnd()};
const ExplosionTriggerBox kLevel1[] = {
    Box("explosionundertruck", 1000, 0, 1000, 300, 200, "truck", "trukdead01", "trukdead02", nullptr, 256, 0), BoxListEnd()};
const ExplosionTriggerBox kLevel6[] = {
    Box("lockersexplosion", -800, 0, 600, 200, 150, "coke", "push2", nullptr, nullptr, 64, 0), BoxListEnd()};
const ExplosionTriggerBox kLevel7[] = {
    Box("explosion_maingate", 0, 0, 1500, 400, 200, "gate 01 a", nullptr, nullptr, nullptr, 64, 0), BoxListEnd()};
const ExplosionTriggerBox kLevel10[] = {
    Box("blowmaingate", 0, 0, 500, 400, 200, "gate02", nullptr, nullptr, nullptr, 64, 0), BoxListEnd()};
const ExplosionTriggerBox kLevel14[] = {
    Box("explosion_entrygate", 0, 0, -1200, 400, 200, "ext gate01", nullptr, nullptr, nullptr, 128, 0), BoxListEnd()};
const ExplosionTriggerBox kLevel15[] = {
    Box("energy1", -1600, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 1),
    Box("energy2", -1200, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 2),
    Box("energy3", -800, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 3),
    Box("energy4", -400, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 4),
    Box("energy5", 0, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 5),
    Box("energy6", 400, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 6),
    Box("energy7", 800, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 7),
    Box("energy8", 1200, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 8),
    Box("energy9", 1600, 0, 0, 150, 150, nullptr, nullptr, nullptr, Final1Zone, 128, 9),
    Box("finalbeam", 0, 0, 1000, 300, 300, nullptr, nullptr, nullptr, Final1Exit, 256, 10),
    Box("explosiondoor", 0, 0, -1000, 300, 150, "bang door1", "bang door2", nullptr, Final1Door, 128, 11),
    BoxListEnd()};
const ExplosionTriggerBox kLevel16[] = {
    Box("blowmaingate", 0, 0, 1500, 400, 200, "gate01", nullptr, nullptr, nullptr, 64, 0), BoxListEnd()};

const ExplosionTriggerBox* const kBoxes[WO_TRIGGER_LEVELS] = {
    kNoBoxes, kLevel1, kNoBoxes, kNoBoxes, kNoBoxes, kNoBoxes, kLevel6, kLevel7, kNoBoxes,
    kNoBoxes, kLevel10, kNoBoxes, kNoBoxes, kNoBoxes, kLevel14, kLevel15, kLevel16,
};

}  // namespace

const ExplosionTriggerBox* WO_TriggerBoxes(int level) {
    return level >= 0 && level < WO_TRIGGER_LEVELS ? kBoxes[level] : nullptr;
}
