// The catalogue of game messages: for each type 0x00..0x75 its name, the shortest message its case
// reads (the layout's length; a shorter message is dropped before its case runs), whether its case
// runs only inside a level, and its layout. Every sender writes, and every case reads, the layout
// recorded here. Offsets are bytes; multi-byte fields are little-endian; 0xff in a byte field is
// none.
#pragma once
#include <array>
#include <cstdint>

// The last type, 0x75, is 117, so the table holds 118 rows for types 0 through 117. A type byte
// from 0x76 to 0xff has no row here. Adding a type means raising this count and appending its row;
// a row list longer than the count does not compile, and a shorter one leaves zeroed rows at the
// end, which the check below rejects.
constexpr int MSG_TYPE_COUNT = 118;  // types 0x00..0x75

// One row of the catalogue. Rows are found by position: the row of type t sits at index t, which
// the compile-time check below holds, so a type byte below MSG_TYPE_COUNT indexes its row
// directly.
struct MsgTypeInfo {
    // Equal to the row's own index in kMsgCatalogue. It exists so the compile-time check can catch
    // a row that was inserted, dropped or moved.
    uint8_t type;
    // Rows whose layout says "no case" (for example 0x12, 0x26, 0x2a and 0x49..0x4c) carry no name
    // text.
    const char* name;
    // Counts bytes from offset 0, the type byte included, so it is the last offset the layout
    // reads plus one. Type-only rows use 1, and the check below requires at least 1. For example,
    // MSG_PlaySound reads bytes 4-7, giving 8. MSG_NpcPlaceAll's last field is at 324+4k, and k
    // runs 0..19 (the 80 bytes from 4 to 83 hold 20 headings); 324+76 = 400, and the word's bytes
    // 400-403 give 404.
    int minLength;
    // Set for most world, player and NPC types, but not for every type a level uses. FragEvent
    // (0x10) and the placements (0x28, 0x29) are false, and LoadPing (0x1f) is true while its
    // LoadPong (0x20) is false.
    bool levelGuard;   // the case does nothing unless a level runs
    // Text for readers in a fixed notation: "a-b" is an inclusive byte range, "name (u32/i32/f32)"
    // names a field's type, and fields with no type noted are floats where three make a position.
    // "base+step·i" repeats a field for player index i in 0..7, or NPC k in 0..19. For example,
    // MSG_PlayerHealthAll's "4+4i" puts player 7's health at bytes 32-35, which is why its length
    // is 36.
    const char* layout;
};

// clang-format off
inline constexpr std::array<MsgTypeInfo, MSG_TYPE_COUNT> kMsgCatalogue = {{
    {0x00, "MSG_GameSettings", 11, false, "1 game type; 2 level id; 3 players; 4 second team value; 5 first team value; "
                                          "6 fifth settings value; 7 settings-set value; 8 frag limit; 9 time limit; 10 traps"},
    {0x01, "MSG_LevelLoaded", 1, false, "type only"},
    {0x02, "MSG_GameEnd", 1, false, "type only"},
    {0x03, "MSG_GameEndAck", 1, false, "type only"},
    {0x04, "MSG_ChatText", 257, false, "1 sending slot; 2-256 text, zero-terminated within 255 bytes"},
    {0x05, "MSG_Roster", 65, false, "1-32 player ids, four per slot (0xff none); 33-64 member flags"},
    {0x06, "MSG_SlotReady", 16, false, "1-3 pad; 4-7 transport id (u32); 8-11 four player ids; 12-15 four member flags"},
    {0x07, "MSG_SlotNotReady", 8, false, "1-3 pad; 4-7 id of the slot to clear (u32)"},
    {0x08, "MSG_ReleaseCharacter", 2, false, "1 roster character"},
    {0x09, "MSG_TakeCharacter", 2, false, "1 roster character"},
    {0x0a, "MSG_PlaySound", 8, true, "1-3 pad; 4-7 sound id (u32)"},
    {0x0b, "MSG_PlaySoundAt", 28, true, "1-3 pad; 4-7 sound id; 8-19 x, y, z; 20-23 volume percent (f32); 24-27 radius"},
    {0x0c, "MSG_ParticleBurst", 28, true, "1-3 pad; 4-15 position; 16-27 direction"},
    {0x0d, "MSG_SetLevelHalted", 2, true, "1 halted"},
    {0x0e, "MSG_Kick", 2, false, "1 reason (0 or 1)"},
    {0x0f, "MSG_MatchEnd", 4, false, "1 result for the receiver; 2 frag limit reached; 3 time limit reached"},
    {0x10, "MSG_FragEvent", 12, false, "1 killer id; 2 victim id or 0xff; 3 text kind or 0xff; 4-7 killer frags (i32); "
                                       "8-11 victim frags (i32)"},
    {0x11, "MSG_DetachLimb", 24, false, "1 player (1) or NPC (0); 2 index; 3 pad; 4-15 velocity; 16-19 bone (u32); 20 zero"},
    {0x12, "", 1, false, "no case"},
    {0x13, "MSG_GibCharacter", 3, true, "1 player (1) or NPC (other); 2 index"},
    {0x14, "MSG_GibCharacterAt", 28, true, "1 player (1) or NPC (other); 2 index; 3 pad; 4-15 position; 16-27 velocity"},
    {0x15, "MSG_Explosion", 16, true, "1 explosion kind (0xff none); 2 flag (0xff: -1); 3 pad; 4-15 position"},
    {0x16, "MSG_BoxBurst", 32, true, "1 effect kind; 2-3 pad; 4-15 box position; 16-27 extents; 28-31 particle count (u32)"},
    {0x17, "MSG_SpawnObject", 44, true, "1 player (1) or NPC (0); 2 index; 3 pad; 4-7 object type (u32); 8-19 position; "
                                        "20-31 base velocity; 32-43 velocity spread"},
    {0x18, "MSG_ShockEffect", 8, true, "1 player (nonzero) or NPC (0); 2 index; 3 pad; 4-7 seconds (f32)"},
    {0x19, "MSG_PlaceObject", 16, true, "1 object id; 2-3 pad; 4-15 position"},
    {0x1a, "MSG_ObjectState", 20, true, "1 carried (1) or lying (0); 2 carrier's player index or 0xff; 3 active word; "
                                        "4 object id; 5-7 pad; 8-19 position"},
    {0x1b, "MSG_FragCounts", 36, true, "1-3 pad; 4-35 eight frag counts (i32), slot 0 first"},
    {0x1c, "MSG_PlayerFlagOn", 2, true, "1 player index"},
    {0x1d, "MSG_PlayerFlagOff", 2, true, "1 player index"},
    {0x1e, "MSG_CharacterSpeech", 3, true, "1 player id; 2 phrase"},
    {0x1f, "MSG_LoadPing", 1, true, "type only"},
    {0x20, "MSG_LoadPong", 1, false, "type only"},
    {0x21, "MSG_RemoveObject", 2, true, "1 object id"},
    {0x22, "MSG_MatchClock", 3, false, "1 minutes; 2 seconds"},
    {0x23, "MSG_LobbyPresent", 1, false, "type only"},
    {0x24, "MSG_LobbyAllPresent", 1, false, "type only"},
    {0x25, "MSG_ObjectCount", 3, true, "1 object id; 2 count"},
    {0x26, "", 1, false, "no case (sent by clients, read by the per-frame sender's host)"},
    {0x27, "MSG_Decapitate", 4, true, "1 player (nonzero) or NPC (0); 2 index; 3 remove the head (nonzero) or spray"},
    {0x28, "MSG_PlayerPlacement", 24, false, "1-3 pad; 4-7 placement value (i32); 8 player index; 9-11 pad; 12-15 x; "
                                            "16-19 z; 20-23 heading"},
    {0x29, "MSG_PlayerPlacementAll", 132, false, "1-3 pad; 4+4i placement value (i32); 36+4i x; 68+4i z; 100+4i heading"},
    {0x2a, "", 1, false, "no case"},
    {0x2b, "", 1, false, "no case"},
    {0x2c, "MSG_SelectWeapon", 4, true, "1 player index; 2 selected object's kind byte, 0 for none; "
                                        "3 its object id or 0xff"},
    {0x2d, "MSG_SelectWeaponAll", 17, true, "1+i kind byte or 0xff; 9+i object id or 0xff"},
    {0x2e, "MSG_Inventory", 19, true, "1 player index; 2 selected entry 0..8; 3-10 kinds of entries 1..8; "
                                      "11-18 their object ids (0xff none)"},
    {0x2f, "MSG_InventoryAll", 137, true, "1+i selected entry; 9+8i+j kind of entry j+1; 73+8i+j its object id"},
    {0x30, "MSG_PlayerValueA", 3, true, "1 player index; 2 value"},
    {0x31, "MSG_PlayerValueAllA", 9, true, "1+i value"},
    {0x32, "MSG_PlayerPosition", 12, true, "1 player index; 2-3 packed x; 4-5 packed z; 6-7 pad; 8-11 y"},
    {0x33, "MSG_PlayerPositionAll", 68, true, "1 pad; 2+2i packed x; 18+2i packed z; 34-35 pad; 36+4i y"},
    {0x34, "MSG_PlayerOrders", 5, true, "1 player index; 2 status word 1; 3 status word 2; 4 status word 8"},
    {0x35, "MSG_PlayerOrdersAll", 25, true, "1+i status word 1 or 0xff; 9+i status word 2; 17+i status word 8"},
    {0x36, "MSG_PlayerOrderE", 3, true, "1 player index; 2 status word 4"},
    {0x37, "MSG_PlayerOrderEAll", 9, true, "1+i status word 4 or 0xff"},
    {0x38, "MSG_PlayerHeading", 8, true, "1 player index; 2-3 pad; 4-7 heading"},
    {0x39, "MSG_PlayerHeadingAll", 36, true, "4+4i heading, -1.0 none"},
    {0x3a, "MSG_PlayerOrderG", 3, true, "1 player index; 2 status word 6"},
    {0x3b, "MSG_PlayerOrderGAll", 9, true, "1+i status word 6 or 0xff"},
    {0x3c, "MSG_PlayerHealth", 8, true, "1 player index; 2-3 pad; 4-7 health"},
    {0x3d, "MSG_PlayerHealthAll", 36, true, "4+4i health, -1.0 none"},
    {0x3e, "MSG_PickupHealth", 3, true, "1 player id of the picker; 2 object id of the health object"},
    {0x3f, "MSG_PlayerAnimation", 8, true, "1 player index; 2 loop mode; 3 speed word; 4-7 animation index (i32)"},
    {0x40, "MSG_PlayerAnimAll", 52, true, "1+i loop mode; 9+i speed word; 17-19 pad; 20+4i animation index or -1"},
    {0x41, "MSG_StatusA", 8, true, "1 player index; 2 status word A; 3 object id to select (0xff none); 4-7 heading"},
    {0x42, "MSG_StatusAAll", 52, true, "1+i status word A or 0xff; 9+i object id to select; 17-19 pad; 20+4i heading"},
    {0x43, "MSG_FireProjectile", 3, true, "1 player index; 2 weapon kind"},
    {0x44, "MSG_StatusD", 3, true, "1 player index; 2 status word D"},
    {0x45, "MSG_StatusDAll", 9, true, "1+i status word D or 0xff"},
    {0x46, "MSG_AmmoRefill", 4, true, "1 player index; 2 ammunition object id; 3 object id of the selected entry or 0xff"},
    {0x47, "MSG_StatusG", 3, true, "1 player index; 2 status word G"},
    {0x48, "MSG_StatusGAll", 9, true, "1+i status word G or 0xff"},
    {0x49, "", 1, true, "no case"},
    {0x4a, "", 1, true, "no case"},
    {0x4b, "", 1, true, "no case"},
    {0x4c, "", 1, true, "no case"},
    {0x4d, "MSG_PlayerDown", 2, true, "1 player index"},
    {0x4e, "MSG_PlayerDownAll", 9, true, "1+i the player's index when it is down, 0xff otherwise"},
    {0x4f, "", 1, false, "no case"},
    {0x50, "", 1, false, "no case"},
    {0x51, "MSG_StatusQ", 3, true, "1 player index; 2 status word Q"},
    {0x52, "MSG_StatusQAll", 17, true, "1+k player index of entry k or 0xff; 9+k status word Q of entry k"},
    {0x53, "MSG_SetAction", 3, true, "1 player index; 2 action 0..100"},
    {0x54, "MSG_DropCarried", 5, true, "1 player index; 2 kind; 3 dropped object id; 4 object id to select or 0xff"},
    {0x55, "MSG_DropAllItems", 8, true, "1 player id; 2-7 pad"},
    {0x56, "MSG_OrderPoint", 16, true, "1 player index; 2-3 pad; 4-15 x, y, z"},
    {0x57, "MSG_AIOrder", 4, true, "1 player index of the ordered member; 2 target is a player (1) or an NPC (0); "
                                   "3 target index"},
    {0x58, "MSG_TakeOverNpc", 3, true, "1 player id; 2 NPC index"},
    {0x59, "MSG_RevivePlayer", 2, true, "1 player index"},
    {0x5a, "MSG_PositionFlagOff", 2, true, "1 player index"},
    {0x5b, "MSG_PositionFlagOn", 2, true, "1 player index"},
    {0x5c, "MSG_NpcPlace", 24, true, "1 NPC index; 2-3 pad; 4-15 x, y, z; 16-19 heading; 20-23 animation word"},
    {0x5d, "MSG_NpcPlaceAll", 404, true, "1-3 pad; 4+4k x; 84+4k y; 164+4k z; 244+4k heading; 324+4k animation word"},
    {0x5e, "MSG_NpcDown", 2, true, "1 NPC index"},
    {0x5f, "MSG_NpcDownAll", 21, true, "1+k k when NPC k is down, 0xff otherwise"},
    {0x60, "", 1, true, "no case"},
    {0x61, "", 1, true, "no case"},
    {0x62, "MSG_NpcGround", 6, true, "1 NPC index; 2-3 packed x; 4-5 packed z"},
    {0x63, "MSG_NpcGroundAll", 82, true, "1 pad; 2+2k packed x; 42+2k packed z"},
    {0x64, "MSG_NpcHeight", 8, true, "1 NPC index; 2-3 pad; 4-7 y"},
    {0x65, "MSG_NpcHeightAll", 84, true, "1-3 pad; 4+4k y"},
    {0x66, "MSG_NpcPosition", 12, true, "1 NPC index; 2-3 packed x; 4-7 y; 8-9 packed z; 10-11 zero"},
    {0x67, "MSG_NpcPositionAll", 164, true, "1 pad; 2+2k packed x; 42-43 pad; 44+4k y; 124+2k packed z"},
    {0x68, "MSG_NpcHeading", 8, true, "1 NPC index; 2-3 pad; 4-7 heading"},
    {0x69, "MSG_NpcHeadingAll", 84, true, "4+4k heading, -1.0 unchanged"},
    {0x6a, "MSG_NpcAnimWord", 8, true, "1 NPC index; 2-3 pad; 4-7 animation word"},
    {0x6b, "MSG_NpcAnimWordAll", 84, true, "4+4k animation word, 0xffffffff unchanged"},
    {0x6c, "MSG_NpcAnim", 8, true, "1 NPC index; 2 loop mode; 3 pad; 4-7 animation index (i32)"},
    {0x6d, "MSG_NpcAnimAll", 104, true, "1+k loop mode; 21-23 pad; 24+4k animation index, -1 unchanged"},
    {0x6e, "MSG_ReviveNpc", 2, true, "1 NPC index"},
    {0x6f, "MSG_NpcHealth", 8, true, "1 NPC index; 2-3 pad; 4-7 health"},
    {0x70, "MSG_NpcHealthAll", 84, true, "4+4k health, -1.0 unchanged"},
    {0x71, "MSG_NpcMoveTo", 16, true, "1 NPC index; 2-3 pad; 4-15 x, y, z of the destination"},
    {0x72, "MSG_NpcMoveToAll", 244, true, "4+4k x (-1.0 unchanged); 84+4k y; 164+4k z"},
    {0x73, "MSG_NpcAttack", 3, true, "1 NPC index; 2 player index of the target"},
    {0x74, "MSG_NpcAttackAll", 21, true, "1+k player index of NPC k's target, 0xff none"},
    {0x75, "MSG_NpcAction", 3, true, "1 NPC index; 2 action 0..100"},
}};
// clang-format on

// Every entry sits at the index of its type.
constexpr bool MSG_CatalogueInOrder() {
    // A constexpr loop, evaluated by the static_assert below at compile time. It rejects a row
    // whose type differs from its index, or whose minLength is below 1. A row left out shifts
    // every later row, so the first row after the gap fails. A list shorter than MSG_TYPE_COUNT
    // leaves value-initialized rows at the end, with type 0 and length 0, which fail at their
    // first index above 0.
    for (int t = 0; t < MSG_TYPE_COUNT; ++t)
        if (kMsgCatalogue[size_t(t)].type != t || kMsgCatalogue[size_t(t)].minLength < 1)
            return false;
    // Reached only when all 118 rows pass both tests.
    return true;
}
// Failing this check stops the build, so no case can run from a misplaced row or one with a zero
// length. When editing the table, keep the rows in type order and give each row a length of at
// least 1.
static_assert(MSG_CatalogueInOrder(), "the catalogue lists types 0x00..0x75 in order");
