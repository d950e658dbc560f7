// The screens that start-up builds and shutdown destroys, and the steps of them that other screens
// and the frames run. The in-level windows are declared in ui/hud_windows.h. A builder that fails
// leaves its handles at -1, which the toolkit refuses, so start-up, the front-end frame and
// shutdown run on as if the screen were missing.
#pragma once
#include <cstdint>

struct Bitmap;

// In-level windows built at start-up.
int HUD_BuildEyeballWindow();
int HUD_BuildRadarWindow();
int HUD_BuildPanelWindow();
int HUD_BuildObjectBox();
int HUD_BuildConfirmWindow();
int HUD_BuildSelectorWindow();
// The destroyers of the in-level windows answer 1 (also for a window that was not built).
int HUD_DestroyEyeballWindow();
int HUD_DestroyRadarWindow();
int HUD_DestroyPanelWindow();
int HUD_DestroyObjectBox();
int HUD_DestroyConfirmWindow();
void HUD_DestroySelectorWindow();
// The hover label's window draw callback (ui/hud_hover.cpp) and the in-level frame.
void HUD_DrawHoverLabel(int window);
int HUD_Frame();

// Front-end screens.
int FE_BuildMultiMenu();
int FE_BuildOptions();
int FE_BuildKeyConfig();
int FE_BuildLanguage();
int FE_BuildLoadSave();
int FE_BuildGameSetup();
int FE_BuildStaging();
int FE_BuildCharacterSelect();
int FE_BuildTeamStatus();
int FE_BuildLevelMap();
void FE_DestroyMultiMenu();
void FE_DestroyOptions();
void FE_DestroyKeyConfig();
void FE_DestroyLanguage();
void FE_DestroyLoadSave();
int FE_DestroyGameSetup();  // 1
void FE_DestroyStaging();
void FE_DestroyCharacterSelect();
void FE_DestroyTeamStatus();
void FE_DestroyLevelMap();
// Repaints, from a screen's background, the squares of the pointers of the last two frames: the
// flip swaps two buffers, so the one drawn now still holds the pointer of two frames ago.
void FE_WipeRecentPointers(Bitmap* background);

// The panel window of the in-level interface (the exchange with the world runs while it is open).
extern int32_t g_PanelWindow;
extern int32_t g_MultiMenuWindow;
extern int32_t g_OptionsWindow;
extern int32_t g_KeyConfigWindow;
extern int32_t g_LanguageWindow;
extern int32_t g_LoadSaveWindow;
extern int32_t g_GameSetupWindow;
extern int32_t g_StagingWindow;
extern int32_t g_CharSelectWindow;
extern int32_t g_TeamStatusWindow;
extern int32_t g_LevelMapWindow;
extern int32_t g_LanguageReturnWindow;
constexpr int FE_LANGUAGES = 5;  // english, norwegian, french, spanish, italian
extern int32_t g_LanguageItems[FE_LANGUAGES];
extern int32_t g_LoadSaveReturnWindow;
extern int32_t g_KeyConfigReturnWindow;
extern int32_t g_TeamStatusReturnWindow;
extern int32_t g_CharSelectStarted;  // the character selection's start flag

// Steps of those screens that the front-end frame and the main menu run.
void FE_OptionsWriteFiles();
void FE_OptionsCloseApply();
int FE_OpenKeyConfig();
int FE_ApplyKeyConfig();
int FE_CloseKeyConfig();  // the forced close of the key screen
void FE_LeaveGameSetup();
void FE_LeaveStaging();
