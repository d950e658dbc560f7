// The load and save screen: ten slots with the saved level's picture, time and date, a back
// button and, while saving over an occupied slot, a yes/no question.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int FE_SAVE_SLOTS = 10;
constexpr int FE_SLOT_TEXT = 100;

struct SaveSlotInfo {
    int32_t level;  // -1 for an empty slot
    char time[FE_SLOT_TEXT];
    char date[FE_SLOT_TEXT];
};
extern SaveSlotInfo g_SaveSlots[FE_SAVE_SLOTS];
extern int32_t g_LoadSaveMode;     // 1 load, 0 save
extern int32_t g_LoadSaveConfirm;  // 1 while the overwrite question is shown
extern int32_t g_LoadSaveRedraw;
extern int32_t g_LoadSaveItems[FE_SAVE_SLOTS + 4];  // slots, back, question, yes, no

// What a slot shows of a save file's bytes: the level id (byte 0), "%d.%d" of hour and minute
// (bytes 18, 19) and "%d/%d/%d%02d" of month, day, year / 100 and year % 100 (bytes 20..23). A
// file shorter than 24 bytes or with a level id outside 0..16 shows an empty slot.
void FE_ReadSaveSlot(const uint8_t* bytes, size_t size, SaveSlotInfo* out);

// Opens the screen in the mode and with the return window the caller has set, reading each
// slot's file "data\game.%d".
void FE_OpenLoadSave();
