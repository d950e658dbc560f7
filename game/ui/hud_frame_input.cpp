// The in-level frame's keys and mouse. Under direct control the keys steer the controlled member
// (movement held, the action keys latched); in team mode they select members, pan the camera,
// open windows and give orders. A latched key acts once per press (g_KeyLatch), while another key
// may act in between. The mouse then hits windows only where their picture has a pixel, gives
// ordered points on the 3D view, pans at the screen edges, selects a member clicked in the view
// and names what a right press picks there in the hover label, with a pointer of its kind.
#include "ui/hud_frame_input.h"

#include <cstdio>
#include <string>

#include "common/match.h"
#include "common/mth.h"
#include "engine/lnd.h"
#include "engine/lnd_draw.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_view.h"
#include "net/net.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/keymap.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo.h"

namespace {

enum KeyWord : int {
    kWordPanLeft = 6, kWordPanUp = 7, kWordPanRight = 8, kWordPanDown = 9,
    kWordEntry0 = 10, kWordMember0 = 19, kWordEnter = 24, kWordK = 25, kWordM = 26, kWordO = 27, kWordU = 28,
    kWordEnlarge = 29, kWordShrink = 30, kWordDrop = 31,
    kWordForward = 32, kWordBack = 33, kWordTurnLeft = 34, kWordTurnRight = 35,
    kWordControl = 37, kWordShift = 39, kWordAlt = 40,
};
constexpr int kEdge = 3;
// The pointer kinds of a pick: a character by its side (team member, human, zombie), a world object.
constexpr int kPointerMember = 5, kPointerHuman = 7, kPointerZombie = 6, kPointerObject = 8;
// The hover label of a pick stands at the pointer + (5, -10).
constexpr int kPickLabelDx = 5, kPickLabelDy = -10;
constexpr int kRadarPicture = 0, kPanelPicture = 1, kBoxPicture = 2, kSelectorPicture = 4;

int Key(int word) {
    return g_KeyMap.words[word];
}

bool Held(int word) {
    return INP_IsKeyDown(Key(word)) != 0;
}

bool Latched(int word) {
    return HUD_LatchedKey(Key(word)) != 0;
}

bool NetworkGame() {
    return g_Match.mpGameRunning != 0;
}

bool HumansGame() {
    return NetworkGame() && g_Match.settings.gameType == HUD_GAME_TYPE_HUMANS;
}

bool LevelRuns() {
    return HUD_SoundsAllowed() != 0;
}

void MarkWindows() {
    g_PanelRedraw = g_TeamRedraw = 3;
    if (g_ViewShrunk)
        g_ViewBorderRedraw = 3;
}

// The only selected member, or -1 when none or several are selected.
int SingleSelected() {
    int found = -1;
    for (int i = 0; i < HUD_TEAM_SLOTS; ++i)
        if (g_TeamSlots[i].selected) {
            if (found != -1)
                return -1;
            found = i;
        }
    return found;
}

// The member under direct control: the controlled slot of a single-player game, else the single
// selected member.
int Controlled() {
    if (!NetworkGame() && g_DirectControlSlot >= 0 && g_DirectControlSlot < HUD_TEAM_SLOTS)
        return g_DirectControlSlot;
    return SingleSelected();
}

bool Selectable(int m) {
    const TeamSlot& t = g_TeamSlots[m];
    return t.health > 0 && !t.blocked && t.characterId != -1;
}

void SelectMember(int m) {
    HUD_CloseHoverLabel();
    g_IdleFrames = 0;
    for (TeamSlot& t : g_TeamSlots)
        t.selected = 0;
    g_TeamSlots[m].selected = 1;
    g_PanelRedraw = 3;
    CAM_EnableFollow();
}

// Digits choose the carried entry of the single selected member; F1..F4 select a member alone.
bool EntryAndMemberKeys() {
    for (int e = 0; e < 9; ++e)
        if (Latched(kWordEntry0 + e)) {
            const int m = SingleSelected();
            if (m >= 0) {
                TeamSlot& t = g_TeamSlots[m];
                if (t.carriedTypes[e] != -1 && t.carriedTypes[e] != HUD_HEALTH_ITEM) {
                    t.currentEntry = e;
                    t.status.selectedEntry = e;
                    g_PanelRedraw = 3;
                }
            }
            return true;
        }
    for (int m = 0; m < HUD_TEAM_SLOTS; ++m)
        if (Latched(kWordMember0 + m)) {
            if (!Selectable(m))
                return true;
            // In team mode only the player flags go (and a client tells the host): the member
            // that was steered last goes on with what it is doing.
            if (NetworkGame() && !g_DirectControl)
                APP_ClearPlayerFlags();
            SelectMember(m);
            if (NetworkGame() && g_DirectControl)
                APP_BeginDirectControl();
            return true;
        }
    return false;
}

bool RadarAndBoxKeys() {
    if (Latched(kWordM)) {
        if (!GUI_IsWindowOpen(g_RadarWindow)) {
            GUI_OpenWindow(g_RadarWindow);
            GUI_CloseWindow(g_EyeballWindow);
        } else {
            GUI_CloseWindow(g_RadarWindow);
            GUI_OpenWindow(g_EyeballWindow);
        }
        MarkWindows();
        return true;
    }
    if (Latched(kWordO)) {
        if (GUI_IsWindowOpen(g_ObjectBoxWindow)) {
            HUD_CloseObjectBox();
            g_ObjectBoxSlot = -1;
            return true;
        }
        const int m = SingleSelected();
        if (m < 0)
            return true;
        HUD_CreateObjectBoxSlots();
        g_ObjectBoxSlot = m;
        const int hw = GUI_GetWindowWidth(g_ObjectBoxWindow), hh = GUI_GetWindowHeight(g_ObjectBoxWindow);
        int x = kHudObjectBoxX[m], y = kHudObjectBoxY;
        if (x + hw > 640) x = 640 - hw;
        if (x - hw < 0) x = hw;
        if (y + hh > 480) y = 480 - hh;
        if (y - hh < 0) y = hh;
        GUI_SetWindowPos(g_ObjectBoxWindow, x, y);
        HUD_OpenObjectBox();
        return true;
    }
    return false;
}

// K and U (the frame goes on), the drop key and the view size keys (the frame ends).
bool ActionKeys() {
    if (Latched(kWordK))
        for (TeamSlot& t : g_TeamSlots)
            if (t.selected)
                t.kickRequest = 1;
    if (Latched(kWordU))
        for (TeamSlot& t : g_TeamSlots)
            if (t.selected)
                t.useRequest = 1;
    if (Latched(kWordDrop)) {
        for (int m = 0; m < HUD_TEAM_SLOTS; ++m)
            if (g_TeamSlots[m].selected) {
                g_DropSlot = m;
                HUD_DropCurrentObject();
            }
        return true;
    }
    // The count follows only the sizes the renderer took: at the whole view = changes nothing,
    // at the smallest - changes nothing.
    if (Latched(kWordEnlarge)) {
        if (RND_SetViewScale(2.0f) && g_ViewShrinkSteps > 0)
            --g_ViewShrinkSteps;
        MarkWindows();
        g_ViewBorderRedraw = 3;
        return true;
    }
    if (Latched(kWordShrink)) {
        if (RND_SetViewZoom(2.0f))
            ++g_ViewShrinkSteps;
        MarkWindows();
        g_ViewBorderRedraw = 3;
        return true;
    }
    return false;
}

bool AtEdge(int x, int y) {
    return x < kEdge || x >= 640 - kEdge || y < kEdge || y >= 480 - kEdge;
}

// The pan request of a pointer at an edge; press 0 pans only with edge scrolling on.
void EdgePan(int press) {
    const int x = g_MouseState.x[0], y = g_MouseState.y[0];
    if (!AtEdge(x, y))
        return;
    if (press == 0 && !g_Options.edgeScroll)
        return;
    if (x < kEdge)
        g_HudCommands.panHorizontal = 1;
    else if (x >= 640 - kEdge)
        g_HudCommands.panHorizontal = 2;
    if (y < kEdge)
        g_HudCommands.panVertical = 3;
    else if (y >= 480 - kEdge)
        g_HudCommands.panVertical = 4;
    if (press == 1)
        g_HudCommands.panByPress = g_Options.edgeScroll ? 1 : 0;
    else
        g_HudCommands.panByPress = press == 2 ? 1 : 0;
}

// A non-zero pixel of a picture drawn over the window's rectangle.
bool PixelHit(ImageHolder& picture, int window, int x, int y) {
    if (!picture.bitmap)
        return false;
    const int w = 2 * GUI_GetWindowWidth(window), h = 2 * GUI_GetWindowHeight(window);
    const int left = GUI_GetWindowX(window) - w / 2, top = GUI_GetWindowY(window) - h / 2;
    if (w <= 0 || h <= 0 || x < left || y < top || x >= left + w || y >= top + h)
        return false;
    const int bx = (x - left) * picture.bitmap->width / w;
    const int by = (y - top) * picture.bitmap->height / h;
    return DSP_ReadBitmapPixel(picture.bitmap, bx, by) != 0;
}

bool CloseUnless(int window, int hit) {
    if (window == -1 || window == hit || !GUI_IsWindowOpen(window))
        return false;
    GUI_CloseWindow(window);
    return true;
}

// The bod of the member whose pick names what lies under the pointer: the controlled member, else
// the first selected one; null when there is none.
Bod* PickingBod() {
    int m = Controlled();
    for (int i = 0; m < 0 && i < HUD_TEAM_SLOTS; ++i)
        if (g_TeamSlots[i].selected)
            m = i;
    return m >= 0 ? g_TeamSlots[m].status.bod : nullptr;
}

// The world point under the screen point, when the view shows one there and the level did not
// stand still last frame.
bool ViewPoint(int x, int y, Vec3* point) {
    const Matrix34* camera = CAM_GetState();
    return !g_Match.haltedLastFrame && camera &&
           RND_PickScreenPoint(point, static_cast<float>(x), static_cast<float>(y), camera);
}

// The name of a world-object type from the text file's object names (types 1..162).
const char* ObjectTypeName(uint32_t type) {
    return type >= 1 && type < uint32_t(TXT_OBJECT_NAMES) ? TXT_Str(g_ObjectNames[type]) : "";
}

// A right press on the 3D view: the hover label names what the member's pick finds there and opens
// at once, and the pointer shows its kind for 50 frames.
void NamePickedThing(int x, int y) {
    Vec3 point{};
    if (!ViewPoint(x, y, &point))
        return;
    Vec3 at{};
    Bod* bod = nullptr;
    int32_t object = 0;
    int boat = 0;
    if (!AI_PickTarget(&point, PickingBod(), &at, &bod, &object, &boat))
        return;
    char text[sizeof g_HoverLabelText];
    const int kind = HUD_PickLabel(bod, object, text, sizeof text);
    if (kind < 0)
        return;
    g_PointerKind = kind;
    g_PointerLife = HUD_POINTER_LIFE;
    HUD_ShowHoverLabel(text, x + kPickLabelDx, y + kPickLabelDy);
    GUI_OpenWindow(g_HoverLabelWindow);
}

// A single-player left press on the 3D view that the first selected, unblocked member with health
// picks on one of the team's own characters selects that member alone (pointer kind 5).
void SelectPickedMember(const Vec3& point) {
    Bod* from = nullptr;
    for (const TeamSlot& t : g_TeamSlots)
        if (t.selected && !t.blocked && t.health > 0) {
            from = t.status.bod;
            break;
        }
    if (!from)
        return;
    Vec3 at{};
    Bod* bod = nullptr;
    int32_t object = 0;
    int boat = 0;
    AI_PickTarget(&point, from, &at, &bod, &object, &boat);
    const CharacterControl* c = bod && bod->classMask == BOD_CLASS_PLAYER ? BOD_CharacterOf(bod) : nullptr;
    if (!c || c->playerId < 0)
        return;
    for (int m = 0; m < HUD_TEAM_SLOTS; ++m)
        if (g_TeamSlots[m].characterId == c->playerId) {
            for (TeamSlot& t : g_TeamSlots)
                t.selected = 0;
            g_TeamSlots[m].selected = 1;
            g_PanelRedraw = 3;
            g_PointerKind = kPointerMember;
            g_PointerLife = HUD_POINTER_LIFE;
            return;
        }
}

}  // namespace

int HUD_PickLabel(Bod* bod, int32_t landscapeObject, char* text, int size) {
    if (!text || size < 1)
        return -1;
    text[0] = '\0';
    if (const CharacterControl* c = BOD_CharacterOf(bod)) {
        const AICharacter* ai = AI_Of(bod);
        const uint32_t side = ai ? ai->kind : uint32_t(AI_KIND_MEMBER);
        if (c->playerId >= 0) {
            const std::string name = AI_DisplayName(c->playerId);
            const char* owner = NetworkGame() ? APP_GetMemberOwnerName(c->playerId) : nullptr;
            if (owner)
                std::snprintf(text, size_t(size), "%s (%s)", name.c_str(), owner);
            else
                std::snprintf(text, size_t(size), "%s", name.c_str());
        } else if (side == AI_KIND_ZOMBIE) {
            std::snprintf(text, size_t(size), "%s", TXT_Str(TXT_Menu(TXT_mm_zm)));
        }
        return side == AI_KIND_ZOMBIE ? kPointerZombie : side == AI_KIND_HUMAN ? kPointerHuman : kPointerMember;
    }
    const WorldObjectControl* o = nullptr;
    if (bod && (bod->classMask & BOD_CLASS_OBJECT))
        o = BOD_ObjectOf(bod);
    else if (!bod && landscapeObject >= 1 && g_Landscape && landscapeObject <= g_Landscape->objectCount)
        o = BOD_ObjectOf(BOD_FindStaticByName(g_Landscape->objects[landscapeObject].name));
    if (!o)
        return -1;
    std::snprintf(text, size_t(size), "%s", ObjectTypeName(o->head.firstWord));
    return kPointerObject;
}

int HUD_PressOnWindow(int window, int x, int y) {
    if (window == -1)
        return 0;
    if (window == g_PanelWindow)
        return PixelHit(g_ImgIngameWindows[kPanelPicture], window, x, y);
    if (window == g_ObjectBoxWindow)
        return PixelHit(g_ImgIngameWindows[kBoxPicture], window, x, y);
    if (window == g_SelectorWindow)
        return PixelHit(g_ImgIngameWindows[kSelectorPicture], window, x, y);
    if (window == g_RadarWindow) {
        const int cx = GUI_GetWindowX(window), cy = GUI_GetWindowY(window);
        const int hw = GUI_GetWindowWidth(window), hh = GUI_GetWindowHeight(window);
        if (x >= cx - hw + 50 && x <= cx + hw && y >= cy - hh && y <= cy + hh - 36)
            return 1;
        return PixelHit(g_ImgIngameWindows[kRadarPicture], window, x, y);
    }
    return 1;
}

bool HUD_DirectControlKeys() {
    if (Latched(kWordEnter)) {
        if (HumansGame()) {
            if (LevelRuns())
                HUD_PlayRefusal();
        } else {
            APP_EndDirectControl();
            g_DirectControlSlot = -1;
            g_DirectControl = 0;
            MarkWindows();
        }
        return true;
    }
    if (EntryAndMemberKeys() || RadarAndBoxKeys())
        return true;
    if (g_Match.halted)
        return false;
    if (ActionKeys())
        return true;
    const int m = Controlled();
    if (m < 0 || g_TeamSlots[m].health <= 0)
        return false;
    TeamSlot& t = g_TeamSlots[m];
    if (Held(kWordShift)) {
        t.runOff = 0;
        g_DirectControlSlot = -1;
    }
    struct Move {
        int word;
        bool turn;
        int value;
    } const moves[4] = {{kWordForward, false, 3}, {kWordBack, false, 4}, {kWordTurnLeft, true, 1},
                        {kWordTurnRight, true, 2}};
    for (const Move& mv : moves)
        if (Held(mv.word)) {
            HUD_CloseHoverLabel();
            g_IdleFrames = 0;
            (mv.turn ? t.turnRequest : t.moveRequest) = mv.value;
        }
    if (Latched(kWordControl))
        t.controlRequest = 1;
    if (Latched(kWordAlt)) {
        for (TeamSlot& s : g_TeamSlots)
            if (s.selected)
                s.altRequest = 1;
        return true;
    }
    return false;
}

bool HUD_TeamModeKeys() {
    if (Latched(kWordEnter)) {
        if (HumansGame()) {
            if (LevelRuns())
                HUD_PlayRefusal();
            return true;
        }
        const int m = SingleSelected();
        if (m >= 0 && g_TeamSlots[m].health > 0 && !g_TeamSlots[m].blocked) {
            g_DirectControlSlot = m;
            APP_BeginDirectControl();
            if (g_ControlButton != -1) {
                INP_SetMouseX(GUI_ItemScreenX(g_ControlButton));
                INP_SetMouseY(GUI_ItemScreenY(g_ControlButton));
            }
            MarkWindows();
        }
        return true;
    }
    if (RadarAndBoxKeys())
        return true;
    if (!g_Match.halted) {
        if (ActionKeys())
            return true;
        if (Held(kWordShift))
            g_HudCommands.runFlag = 1;
        struct Pan {
            int word;
            bool horizontal;
            int value;
        } const pans[4] = {{kWordPanLeft, true, 1}, {kWordPanRight, true, 2}, {kWordPanUp, false, 3},
                           {kWordPanDown, false, 4}};
        for (const Pan& p : pans)
            if (Held(p.word)) {
                HUD_CloseHoverLabel();
                g_IdleFrames = 0;
                (p.horizontal ? g_HudCommands.panHorizontal : g_HudCommands.panVertical) = p.value;
            }
    }
    return EntryAndMemberKeys();
}

void HUD_FrameMouse() {
    const int x = g_MouseState.x[0], y = g_MouseState.y[0];
    const int press = g_FramePress[0];
    int window = GUI_WindowAtPoint(x, y);
    if (window != -1 && press && !HUD_PressOnWindow(window, x, y))
        window = -1;
    const int item = window != -1 ? GUI_ItemAtPoint(x, y) : -1;
    // The confirm window holds every press but its own two buttons.
    if (g_ModalDialogOpen) {
        if (press == 1 && item != -1 && (item == g_ConfirmItems[1] || item == g_ConfirmItems[2])) {
            GUI_SendEvent(x, y, GUI_EVENT_LEFT);
            INP_SetMouseButton(0);
        }
        return;
    }
    if (press == 1) {
        if (window != g_ObjectBoxWindow && GUI_IsWindowOpen(g_ObjectBoxWindow))
            HUD_CloseObjectBox();
        if (CloseUnless(g_ConfirmWindow, window) | (window != g_SelectorWindow && HUD_CloseSelectorWindow())) {
            g_Match.halted = 0;
            g_ModalDialogOpen = 0;
        }
        if (GUI_IsWindowOpen(g_SelectorWindow) || GUI_IsWindowOpen(g_ConfirmWindow) || g_RadarZoom) {
            g_Match.halted = 1;
            if (NetworkGame() && g_DirectControl) {
                const int m = Controlled();
                if (m >= 0)
                    g_TeamSlots[m].turnRequest = g_TeamSlots[m].moveRequest = 0;
                return;
            }
        }
        if (window != -1 && item != -1 && !AtEdge(x, y)) {
            GUI_SendEvent(x, y, GUI_EVENT_LEFT);
            INP_SetMouseButton(0);
            return;
        }
        int clip[4];
        RND_GetClipRect(clip);
        const bool onView = window == -1 && !AtEdge(x, y) && x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3];
        if (onView) {
            Vec3 point{};
            const bool hit = ViewPoint(x, y, &point);
            if (!g_DirectControl) {
                if (hit) {
                    g_HudCommands.orderPoint[0] = static_cast<int32_t>(point.x);
                    g_HudCommands.orderPoint[1] = static_cast<int32_t>(point.y);
                    g_HudCommands.orderPoint[2] = static_cast<int32_t>(point.z);
                } else {
                    g_HudCommands.orderPoint[0] = g_HudCommands.orderPoint[1] = g_HudCommands.orderPoint[2] = -1;
                }
            }
            if (hit && !NetworkGame())
                SelectPickedMember(point);
        }
    }
    if (!g_DirectControl && !g_Match.halted && press != 2)
        EdgePan(press);
    if (press == 2) {
        g_RadarZoom = 0;
        g_Match.halted = 0;
        HUD_CloseObjectBox();
        HUD_CloseConfirmWindow();
        HUD_CloseSelectorWindow();
        if (window != -1 && item != -1 && !AtEdge(x, y)) {
            GUI_SendEvent(x, y, GUI_EVENT_RIGHT);
            INP_SetMouseButton(0);
            return;
        }
        if (AtEdge(x, y)) {
            EdgePan(2);
            return;
        }
        g_HoverLabelWanted = 1;
        g_IdleFrames = 10;
        int clip[4];
        RND_GetClipRect(clip);
        if (window == -1 && x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3])
            NamePickedThing(x, y);
    }
}
