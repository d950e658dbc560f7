// The interface sounds of the in-level windows: the random click of the panel, the radar, the
// object box and the selector, the button click and the refusal sound, all over the seven
// interface sound ids. Nothing sounds once the level's end has been decided.
#include "common/match.h"
#include "plat.h"
#include "shell/snd.h"
#include "ui/gui.h"
#include "ui/hud_windows.h"

namespace {
constexpr int kRefusalSound = 5;  // the sixth interface sound
constexpr int kButtonClick = 6;   // the seventh

void HUD_PlayInterfaceSound(int entry) {
    if (entry < 0 || entry >= GUI_SOUND_IDS || !HUD_SoundsAllowed())
        return;
    // The "none" entry plays nothing.
    if (g_GuiSoundIds[entry] != SND_NO_SOUND)
        SND_Play(g_GuiSoundIds[entry]);
}
}  // namespace

int HUD_SoundsAllowed() {
    if (g_Match.inLevel != 1)
        return 1;
    return !(g_Match.levelWon || g_Match.levelFailed || g_Match.matchEnded || g_Match.gameOver);
}

void HUD_PlayRandomClick() {
    if (!HUD_SoundsAllowed())
        return;
    HUD_PlayInterfaceSound((plat::rand() & 2000) / 1000);
}

void HUD_PlayRefusal() {
    HUD_PlayInterfaceSound(kRefusalSound);
}

void HUD_PlayClick() {
    HUD_PlayInterfaceSound(kButtonClick);
}
