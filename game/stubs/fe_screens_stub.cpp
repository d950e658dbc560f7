// Stand-in for the team status screen: nothing is made (the builders report success,
// as there is nothing to fail), nothing is recorded.
#include "ui/fe_screens.h"

int32_t g_TeamStatusWindow = -1;
int32_t g_TeamStatusReturnWindow = -1;

#define FE_STUB_SCREEN(build, destroy) \
    int build() { return 1; }          \
    void destroy() {}
FE_STUB_SCREEN(FE_BuildTeamStatus, FE_DestroyTeamStatus)
#undef FE_STUB_SCREEN
