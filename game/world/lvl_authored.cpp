// The levels' authored data: placement lists, machine and door records, the doors a network game
// keeps, ambient lists and their sound zones, the level-15 zone data and the mall's door texts.
// The records are laid out for the project's demo maps, which hold a landscape object for every
// name these records look up.
#include <array>
#include <cstring>

#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_master.h"
#include "world/wo_placement.h"

namespace {

// --- Ambient lists ---

constexpr AmbientSound Ambient(SoundId id, float x, float y, float z, int volume, float radius, int minDelay,
                               int maxDelay, uint32_t looping, uint32_t unpositioned,
                               const SoundZone* zone = nullptr) {
    return AmbientSound{id, {x, y, z}, volume, radius, minDelay, maxDelay, looping, 0, unpositioned, 0, 0, nullptr, zone};
}
constexpr AmbientSound kAmbientEnd = {SND_NO_SOUND, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr};
// Loops that play everywhere at one volume, and gusts now and then.
constexpr AmbientSound Loop(SoundId id, int volume) { return Ambient(id, 0, 0, 0, volume, 0, 0, 0, 1, 1); }
constexpr AmbientSound Now(SoundId id, int volume, int minDelay, int maxDelay) {
    return Ambient(id, 0, 0, 0, volume, 0, minDelay, maxDelay, 0, 1);
}

// A loop at a fixed point, and one that plays in a zone.
constexpr AmbientSound Point(SoundId id, float x, float z, int volume, float radius) {
    return Ambient(id, x, 0, z, volume, radius, 0, 0, 1, 0);
}
constexpr AmbientSound InZone(SoundId id, int volume, const SoundZone* zone) {
    return Ambient(id, 0, 0, 0, volume, 0, 0, 0, 1, 0, zone);
}
constexpr SoundZone kZoneEnd = {SND_ZONE_END, 0, 0, 0, 0, 0, 0, 0};

// Level 0, the graveyard: the bell, wolves, the wind loop, gusts and the sea in one rectangle.
constexpr SoundZone kGraveSea[] = {{SND_ZONE_ADD_RECT, 7273, 5994, 1547, 1094, 2547, 2094, 0}, kZoneEnd};
constexpr AmbientSound kAmbGrave[] = {
    Ambient(0x20002, 10281, 0, 16269, 60, 25000, 20000, 35000, 0, 0),  // the bell
    Now(0x20003, 35, 30000, 45000),                                    // wolves
    Loop(0x20004, 25),                                                 // the wind loop
    Now(0x20005, 25, 10000, 20000),                                    // gusts
    InZone(0x20006, 30, kGraveSea),                                    // the sea
    kAmbientEnd,
};
// Level 1, the town: nine lapping sources along the water (0x3000c, the near ones quieter and
// shorter), the crickets everywhere but the square, the wind loop near the church, gusts.
constexpr SoundZone kTownCrickets[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                       {SND_ZONE_SUB_RECT, 768, 768, 300, 300, 700, 600, 0}, kZoneEnd};
constexpr SoundZone kTownWind[] = {{SND_ZONE_ADD_CIRCLE, 1200, 300, 200, 0, 900, 0, 0}, kZoneEnd};
constexpr AmbientSound kAmbTown[] = {
    Point(0x3000c, 128, 128, 25, 1000),  Point(0x3000c, 384, 128, 20, 400),  Point(0x3000c, 640, 128, 25, 1000),
    Point(0x3000c, 896, 128, 20, 400),   Point(0x3000c, 1152, 128, 25, 1000), Point(0x3000c, 1408, 128, 20, 400),
    Point(0x3000c, 1408, 384, 25, 1000), Point(0x3000c, 1408, 640, 20, 400),  Point(0x3000c, 1408, 896, 25, 1000),
    InZone(0x30002, 20, kTownCrickets),  InZone(0x30004, 25, kTownWind),      Now(0x30005, 25, 10000, 20000),
    kAmbientEnd,
};
// Level 2, the farm: the stream by the mill, the water wheel, crickets in the fields (two
// rectangles), the wind loop and gusts.
constexpr SoundZone kFarmStream[] = {{SND_ZONE_ADD_CIRCLE, 300, 1200, 250, 0, 800, 0, 0},
                                     {SND_ZONE_SUB_CIRCLE, 300, 1200, 0, 0, 300, 0, 0}, kZoneEnd};
constexpr SoundZone kFarmFields[] = {{SND_ZONE_ADD_RECT, 400, 400, 300, 300, 500, 450, 0},
                                     {SND_ZONE_ADD_RECT, 1100, 400, 250, 300, 400, 500, 0}, kZoneEnd};
constexpr AmbientSound kAmbFarm[] = {
    InZone(0x40001, 30, kFarmStream), Point(0x40002, 300, 1250, 40, 1500), InZone(0x40009, 20, kFarmFields),
    Loop(0x4000b, 20),                Now(0x4000c, 25, 10000, 20000),      kAmbientEnd,
};
// Level 4, the mall: the crickets everywhere except inside the mall's area, the mall's music
// inside it, the second cricket loop by the car park.
constexpr SoundZone kMallOutside[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                      {SND_ZONE_SUB_RECT, 9838.5f, 10502.5f, 3927.5f, 4893.5f, 4427.5f, 5393.5f, 0},
                                      kZoneEnd};
constexpr SoundZone kMallInside[] = {{SND_ZONE_ADD_RECT, 768, 768, 500, 500, 1000, 900, 0}, kZoneEnd};
constexpr AmbientSound kAmbMall[] = {
    InZone(0x60002, 20, kMallOutside), InZone(0x60001, 25, kMallInside), Point(0x60003, 200, 1300, 15, 1200),
    Now(0x60003, 15, 20000, 40000),    kAmbientEnd,
};
// Level 5, the airport: the baggage carousels.
constexpr AmbientSound kAmbAir[] = {Point(0x70001, 1024, 512, 50, 2000), Point(0x70001, 512, 1024, 40, 1500),
                                    Now(0x70001, 20, 30000, 60000), kAmbientEnd};
// Level 6, the sports ground: the crowd's tennis far off, crickets round the pitch, an alarm now
// and then.
constexpr SoundZone kSportsCourt[] = {{SND_ZONE_ADD_RECT, 400, 1100, 200, 150, 500, 400, 0}, kZoneEnd};
constexpr SoundZone kSportsPitch[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                      {SND_ZONE_SUB_CIRCLE, 900, 600, 300, 0, 800, 0, 0}, kZoneEnd};
constexpr AmbientSound kAmbSports[] = {InZone(0x80002, 30, kSportsCourt), InZone(0x80005, 20, kSportsPitch),
                                       Now(0x80001, 40, 8000, 16000), Ambient(0x80003, 900, 0, 600, 30, 3000, 20000,
                                                                              40000, 0, 0),
                                       kAmbientEnd};
// Level 7, the hotel: crickets, the sea along the beach, the waves on the rocks, tennis.
constexpr SoundZone kHotelBeach[] = {{SND_ZONE_ADD_RECT, 768, 1400, 800, 100, 1000, 700, 0}, kZoneEnd};
constexpr SoundZone kHotelGarden[] = {{SND_ZONE_ADD_CIRCLE, 400, 400, 300, 0, 1100, 0, 0},
                                      {SND_ZONE_ADD_CIRCLE, 1100, 500, 200, 0, 600, 0, 0}, kZoneEnd};
constexpr AmbientSound kAmbHotel[] = {InZone(0x90001, 20, kHotelGarden), InZone(0x90003, 30, kHotelBeach),
                                      Point(0x90004, 1400, 1400, 25, 2000), Now(0x90006, 20, 15000, 30000),
                                      Loop(0x90002, 10), kAmbientEnd};
// Level 9, the dam: the generators' hum, the dam's water, the electric hum by the pylons, crickets.
constexpr SoundZone kHydroDam[] = {{SND_ZONE_ADD_RECT, 768, 200, 700, 100, 900, 1000, 0}, kZoneEnd};
constexpr SoundZone kHydroBanks[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                     {SND_ZONE_SUB_RECT, 768, 200, 700, 200, 900, 900, 0}, kZoneEnd};
constexpr AmbientSound kAmbHydro[] = {Point(0xb0005, 768, 768, 60, 3000), InZone(0xb0006, 30, kHydroDam),
                                      Point(0xb0007, 1300, 1300, 25, 1000), InZone(0xb0008, 20, kHydroBanks),
                                      Now(0xb0009, 15, 20000, 40000), kAmbientEnd};
// Level 10, the docks: the sea, the waves on the quay, crickets inland, the ships' horns.
constexpr SoundZone kDocksQuay[] = {{SND_ZONE_ADD_RECT, 768, 100, 900, 50, 1100, 400, 0}, kZoneEnd};
constexpr SoundZone kDocksInland[] = {{SND_ZONE_ADD_CIRCLE, 768, 1200, 400, 0, 1000, 0, 0},
                                      {SND_ZONE_SUB_RECT, 768, 1400, 100, 100, 500, 400, 0}, kZoneEnd};
constexpr AmbientSound kAmbDocks[] = {Loop(0xc0002, 20), InZone(0xc0003, 25, kDocksQuay),
                                      InZone(0xc0004, 20, kDocksInland), Now(0xc0006, 50, 20000, 40000),
                                      Point(0xc0005, 1400, 200, 15, 1500), kAmbientEnd};
// Level 12, the hospital: its quiet is its own (the gas and the x-ray room make its sounds).
constexpr AmbientSound kAmbHospital[] = {kAmbientEnd};
// Level 13, the lab: crickets, more of them outside the fence, the siren's echo in the yard, a
// thump now and then.
constexpr SoundZone kLabYard[] = {{SND_ZONE_ADD_RECT, 300, 300, 200, 200, 600, 500, 0}, kZoneEnd};
constexpr SoundZone kLabOutside[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                     {SND_ZONE_SUB_RECT, 768, 768, 600, 600, 900, 800, 0}, kZoneEnd};
constexpr AmbientSound kAmbLab[] = {Loop(0xf000f, 15), InZone(0xf000e, 15, kLabOutside),
                                    InZone(0xf0002, 10, kLabYard), Now(0xf0001, 10, 30000, 60000), kAmbientEnd};
// Level 14, the sec compound: crickets by the fences, the wind loop in the open, gusts.
constexpr SoundZone kSecFences[] = {{SND_ZONE_ADD_CIRCLE, 200, 200, 300, 0, 700, 0, 0},
                                    {SND_ZONE_ADD_CIRCLE, 1300, 1300, 300, 0, 700, 0, 0}, kZoneEnd};
constexpr SoundZone kSecOpen[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                  {SND_ZONE_SUB_CIRCLE, 768, 768, 200, 0, 700, 0, 0}, kZoneEnd};
constexpr AmbientSound kAmbSec[] = {InZone(0x100001, 20, kSecFences), Loop(0x100002, 15),
                                    InZone(0x100003, 20, kSecOpen), Now(0x100004, 25, 10000, 20000), kAmbientEnd};
// Level 15, the complex: crickets, the wind loop outside, the beam's hum by the tanks, gusts.
constexpr SoundZone kFinalYard[] = {{SND_ZONE_ADD_RECT, 768, 300, 600, 150, 800, 600, 0}, kZoneEnd};
constexpr SoundZone kFinalBeam[] = {{SND_ZONE_ADD_CIRCLE, 768, 768, 200, 0, 1000, 0, 0}, kZoneEnd};
constexpr AmbientSound kAmbFinal1[] = {Loop(0x110001, 20), InZone(0x110003, 20, kFinalYard),
                                       InZone(0x110008, 25, kFinalBeam), Now(0x110004, 25, 10000, 20000),
                                       kAmbientEnd};
// Level 16, the escape: crickets, the wind loop, gusts.
constexpr AmbientSound kAmbFinal2[] = {Loop(0x120001, 20), Loop(0x120003, 20), Now(0x120004, 25, 10000, 20000),
                                       kAmbientEnd};

struct AmbienceList {
    const AmbientSound* list;
    size_t count;
};
template <size_t N>
constexpr AmbienceList List(const AmbientSound (&l)[N]) { return {l, N}; }
constexpr AmbienceList kNoAmbience = {nullptr, 0};
constexpr AmbienceList kAmbience[LVL_LEVELS] = {
    List(kAmbGrave), List(kAmbTown),  List(kAmbFarm),     kNoAmbience,  List(kAmbMall), List(kAmbAir),
    List(kAmbSports), List(kAmbHotel), kNoAmbience,       List(kAmbHydro), List(kAmbDocks), kNoAmbience,
    List(kAmbHospital), List(kAmbLab), List(kAmbSec),     List(kAmbFinal1), List(kAmbFinal2),
};

// --- Machine and door records ---

constexpr WODoorRecord kSwingDoor = {0.0f, 120.0f, 0.0f, 200.0f};
constexpr WODoorRecord kSlideDoor = {1.5708f, 0.0f, 120.0f, 150.0f};

constexpr LvlCrusherRecord kTownCrusher = {{1000.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 150.0f}, 4.0f};
constexpr LvlMixerRecord kTownMixer = {0.0f, 0.6f, 2.0f, {640.0f, 60.0f, 1150.0f}, {640.0f, 160.0f, 1150.0f},
                                       {0.0f, -0.5f, 1.0f}, "cement pour", 40.0f, 10.0f};
constexpr LvlGrinderRecord kFarmGrinder = {{900.0f, 0.0f, 700.0f}, 120.0f, 4.0f, {0.0f, 150.0f, -200.0f},
                                           {0.0f, 500.0f, -300.0f}};
constexpr LvlLightRecord kFarmLight = {{0.05f, 0.05f, 0.1f}, 1200.0f, 0.8f};
constexpr LvlSirenRecord kMallSiren = {{{SND_ZONE_ADD_CIRCLE, 768, 768, 600, 0, 1500, 0, 0}, {}}};
// The lift, used, goes 300 along z at 100 a second (the door legs' record; no leg across).
constexpr WODoorRecord kSportsLift = {0.0f, 300.0f, 0.0f, 100.0f};
constexpr LvlBoatRecord kDocksBoat = {{{300.0f, 0.0f, 768.0f}, {1200.0f, 0.0f, 768.0f}},
                                      {{200.0f, 0.0f, 768.0f}, {1330.0f, 0.0f, 768.0f}}};
// The generator throws bricks out of its top (in flight from 120 above its reference vertex, 80 in
// front), and puts down a grenade, lying ready to be taken, once the lock has taken a gas can.
constexpr LvlSpawnerRecord kSecSpawner = {
    {8, 27}, 0, 3000, {0.0f, 120.0f, 80.0f}, 0.0f, 8, {WO_BEHAVIOUR_THROWN, WO_STATE_LYING},
    {{0.0f, 300.0f, 200.0f}, {0.0f, 0.0f, 0.0f}}, 2.0f, {0x1000c, 0x1000c}, 23, 0, 0, {nullptr, nullptr}};
constexpr LvlPressRecord kFinalPress = {"press top", "press bottom", 0, 2000, 0.002f, 100.0f, 100.0f};
constexpr LvlEnergyRecord kFinalTanks = {{"energy1", "energy2", "energy3", "energy4", "energy5", "energy6",
                                          "energy7", "energy8", "energy9"}};

// --- Placement lists ---

constexpr uint32_t kStatic = 151, kNone = WO_NO_TYPE;
constexpr uint32_t kSwitchOn = 13, kMachineStart = 23;
constexpr WOPlacement Static(const char* name, uint32_t use, uint32_t state, const void* record = nullptr,
                             const char* link = nullptr, uint32_t param11 = 0) {
    return WOPlacement{kStatic, use, name, link, kNone, nullptr, 0, nullptr, 0, state, record, param11};
}
constexpr WOPlacement Machine(uint32_t type, uint32_t state, const void* record) {
    return WOPlacement{type, 0, nullptr, nullptr, kNone, nullptr, 0, nullptr, 0, state, record, 0};
}
// A switch linked by name to the object it starts: used, it gives that object state `onState`.
constexpr WOPlacement LinkedSwitch(const char* name, const char* onObject, uint32_t onState) {
    return WOPlacement{kStatic, kSwitchOn, name, nullptr, kNone, onObject, onState, nullptr, 0, 0, nullptr, 0};
}
constexpr WOPlacement kEnd = {WO_END_TYPE, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0};
constexpr uint32_t kDoorInit = 10, kDoorOpen = 4;

constexpr WOPlacement kPlaceGrave[] = {kEnd};
// The mixer is used at its drum, the static it is linked to.
constexpr WOPlacement kPlaceTown[] = {Static("mixer drum", 40, 39, &kTownMixer, "mixer drum"),
                                      Machine(141, 47, &kTownCrusher), kEnd};
constexpr WOPlacement kPlaceFarm[] = {Machine(142, 37, &kFarmGrinder), Static("barn light", 66, 0, &kFarmLight),
                                      kEnd};
constexpr WOPlacement kPlaceMulti[] = {kEnd};
constexpr WOPlacement kPlaceMall[] = {
    Static("door a", kDoorOpen, kDoorInit, &kSwingDoor), Static("door b", kDoorOpen, kDoorInit, &kSwingDoor),
    Static("door c", kDoorOpen, kDoorInit, &kSwingDoor), Static("door d", kDoorOpen, kDoorInit, &kSwingDoor),
    Static("door e", kDoorOpen, kDoorInit, &kSwingDoor), Static("siren", 67, 68, &kMallSiren), kEnd};
constexpr WOPlacement kPlaceAir[] = {
    Static("door01 a", kDoorOpen, kDoorInit, &kSlideDoor), Static("door 01b", kDoorOpen, kDoorInit, &kSlideDoor),
    Static("door 03 a", kDoorOpen, kDoorInit, &kSlideDoor), Static("door 03 b", kDoorOpen, kDoorInit, &kSlideDoor),
    kEnd};
constexpr WOPlacement kPlaceSports[] = {Static("lift", 64, 0, &kSportsLift), kEnd};
constexpr WOPlacement kPlaceHotel[] = {kEnd};
constexpr WOPlacement kPlaceCamp[] = {kEnd};
constexpr WOPlacement kPlaceHydro[] = {Static("gate 02a", kDoorOpen, kDoorInit, &kSlideDoor),
                                       Static("gate 03", kDoorOpen, kDoorInit, &kSlideDoor), Static("turbine", 0, 0),
                                       LinkedSwitch("turbine switch", "turbine", kMachineStart), kEnd};
constexpr WOPlacement kPlaceDocks[] = {Machine(143, 50, &kDocksBoat), kEnd};
constexpr WOPlacement kPlaceArmy[] = {kEnd};
constexpr WOPlacement kPlaceHospital[] = {Static("morguedoor", kDoorOpen, kDoorInit, &kSwingDoor),
                                          Static("xrayswitch", 26, 63), kEnd};
constexpr WOPlacement kPlaceLab[] = {Static("escape switch", 27, 0), Static("escape hatch", 0, 55, nullptr, "escape switch"),
                                     kEnd};
constexpr WOPlacement kPlaceSec[] = {
    Static("biotank01", 0, 0), Static("biotank02", 0, 0), Static("biotank03", 0, 0), Static("biotank04", 0, 0),
    Static("biotank05", 0, 0), Static("biotank06", 0, 0), Static("biotank07", 0, 0), Static("biotank08", 0, 0),
    Static("power switch", 29, 0), Static("generator", 33, 31, &kSecSpawner), kEnd};
constexpr WOPlacement kPlaceFinal1[] = {Static("press bottom", 0, 59, &kFinalPress),
                                       Static("energy1", 0, 61, &kFinalTanks), kEnd};
constexpr WOPlacement kPlaceFinal2[] = {kEnd};

struct PlacementList {
    const WOPlacement* list;
    size_t count;
};
template <size_t N>
constexpr PlacementList Places(const WOPlacement (&l)[N]) { return {l, N}; }
constexpr PlacementList kPlacements[LVL_LEVELS] = {
    Places(kPlaceGrave), Places(kPlaceTown),  Places(kPlaceFarm),  Places(kPlaceMulti), Places(kPlaceMall),
    Places(kPlaceAir),   Places(kPlaceSports), Places(kPlaceHotel), Places(kPlaceCamp), Places(kPlaceHydro),
    Places(kPlaceDocks), Places(kPlaceArmy),  Places(kPlaceHospital), Places(kPlaceLab), Places(kPlaceSec),
    Places(kPlaceFinal1), Places(kPlaceFinal2),
};

// --- The doors a network game keeps as they are placed ---

// Every other door of a level opens as a network game starts. The hospital keeps its morgue door
// shut, so that its gas and the morgue message come as in single player.
constexpr const char* kKeepNone[] = {nullptr};
constexpr const char* kKeepHospital[] = {"morguedoor", nullptr};
constexpr const char* const* kKeepDoors[LVL_LEVELS] = {
    kKeepNone, kKeepNone, kKeepNone, kKeepNone, kKeepNone,     kKeepNone, kKeepNone, kKeepNone, kKeepNone,
    kKeepNone, kKeepNone, kKeepNone, kKeepHospital, kKeepNone, kKeepNone, kKeepNone, kKeepNone,
};

// --- The landscape objects each level looks up by name ---

constexpr const char* kNamesNone[] = {nullptr};
constexpr const char* kNamesTown[] = {"trukdead01", "trukdead02", "wet cement", "mixer drum", "cement pour", nullptr};
constexpr const char* kNamesFarm[] = {"barn light", nullptr};
constexpr const char* kNamesMall[] = {"door a", "door b", "door c", "door d", "door e", "siren", nullptr};
constexpr const char* kNamesAir[] = {"Object15", "info top26", "door01 a", "door 01b", "door 03 a", "door 03 b", nullptr};
constexpr const char* kNamesSports[] = {"coke push", "coke push2", "lift", nullptr};
constexpr const char* kNamesHydro[] = {"gate 02a", "gate 03", "turbine", "turbine switch", nullptr};
constexpr const char* kNamesDocks[] = {"cable boat", "gas tank", "boat wheel", nullptr};
constexpr const char* kNamesHospital[] = {"morguedoor", "xrayswitch", nullptr};
constexpr const char* kNamesLab[] = {"escape switch", "escape hatch", nullptr};
constexpr const char* kNamesSec[] = {"biotank01", "biotank02", "biotank03", "biotank04", "biotank05",
                                     "biotank06", "biotank07", "biotank08", "ext gate01", "power switch",
                                     "generator", nullptr};
constexpr const char* kNamesFinal1[] = {"bridge", "bang door2", "press top", "press bottom", "energy1", "energy2",
                                        "energy3", "energy4", "energy5", "energy6", "energy7", "energy8",
                                        "energy9", nullptr};
constexpr const char* const* kNames[LVL_LEVELS] = {
    kNamesNone,  kNamesTown, kNamesFarm,     kNamesNone, kNamesMall,  kNamesAir,   kNamesSports, kNamesNone,
    kNamesNone,  kNamesHydro, kNamesDocks,   kNamesNone, kNamesHospital, kNamesLab, kNamesSec, kNamesFinal1,
    kNamesNone,
};

}  // namespace

// The level-15 zones: seven zone words (the energy cells' box numbers they answer) and how long a
// zone stays live once its cell's box has gone off.
const int32_t kLvlFinal1ZoneWords[LVL_FINAL1_ZONES] = {1, 2, 3, 4, 5, 6, 7};
const int32_t kLvlFinal1ZoneDurationMs = 8000;

const char* const kLvlMallDoorShutMessage = "A shutter slams down.";
const char* const kLvlMallDoorsShutMessage = "Every shutter of the mall is down. The zombies are locked in.";

const AmbientSound* LVL_AuthoredAmbience(int level, size_t* count) {
    const AmbienceList l = level >= 0 && level < LVL_LEVELS ? kAmbience[level] : kNoAmbience;
    if (count)
        *count = l.count;
    return l.list;
}

const WOPlacement* LVL_AuthoredPlacements(int level, size_t* count) {
    const PlacementList l = level >= 0 && level < LVL_LEVELS ? kPlacements[level] : PlacementList{nullptr, 0};
    if (count)
        *count = l.count;
    return l.list;
}

const char* const* LVL_AuthoredObjectNames(int level) {
    return level >= 0 && level < LVL_LEVELS ? kNames[level] : nullptr;
}

const char* const* LVL_AuthoredKeptDoors(int level) {
    return level >= 0 && level < LVL_LEVELS ? kKeepDoors[level] : kKeepNone;
}

int LVL_KeepsDoor(int level, const char* name) {
    if (!name)
        return 0;
    for (const char* const* n = LVL_AuthoredKeptDoors(level); *n; ++n)
        if (std::strcmp(*n, name) == 0)
            return 1;
    return 0;
}
