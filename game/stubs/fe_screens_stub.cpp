// Stand-in for the screens that later work builds: nothing is made (the builders report success,
// as there is nothing to fail), nothing is recorded.
#include "ui/fe_screens.h"

int32_t g_MultiMenuWindow = -1;
int32_t g_GameSetupWindow = -1;
int32_t g_StagingWindow = -1;
int32_t g_CharSelectWindow = -1;
int32_t g_TeamStatusWindow = -1;
int32_t g_TeamStatusReturnWindow = -1;
int32_t g_CharSelectStarted = 0;

#define FE_STUB_SCREEN(build, destroy) \
    int build() { return 1; }          \
    void destroy() {}
FE_STUB_SCREEN(FE_BuildMultiMenu, FE_DestroyMultiMenu)
FE_STUB_SCREEN(FE_BuildGameSetup, FE_DestroyGameSetup)
FE_STUB_SCREEN(FE_BuildStaging, FE_DestroyStaging)
FE_STUB_SCREEN(FE_BuildCharacterSelect, FE_DestroyCharacterSelect)
FE_STUB_SCREEN(FE_BuildTeamStatus, FE_DestroyTeamStatus)
#undef FE_STUB_SCREEN

void FE_LeaveGameSetup() {}
void FE_LeaveStaging() {}
