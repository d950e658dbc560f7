// The renderer's 3D view and clip rectangle (see rnd_view.h).
#include "engine/rnd_view.h"

#include "engine/rnd_batch.h"
#include "engine/rnd_clip.h"
#include "engine/rnd_projection.h"
#include "engine/rnd_display.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_state.h"
#include "engine/rnd_trace.h"

// Both stay 0 until RND_SetViewScale accepts a size, and RND_SetWholeView puts them back to 0, so
// every reader falls back to the mode's own width and height.
int32_t g_RndViewWidth = 0, g_RndViewHeight = 0;

int RND_SetViewScale(float factor) {
    const DisplayMode* mode = RND_CurrentMode();
    if (!mode)
        return 0;
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = sizeof viewport;
    const bool haveViewport = g_Rnd.viewport && g_Rnd.viewport->GetViewport2(&viewport) == D3D_OK;

    // The factor scales the current view, not the mode, so scales compound: in a 640-wide mode a
    // 320-wide view scaled by 0.5 becomes 160 wide, which passes the 80-pixel lower limit.
    const int32_t viewWidth = g_RndViewWidth ? g_RndViewWidth : mode->width;
    const int32_t viewHeight = g_RndViewHeight ? g_RndViewHeight : mode->height;
    // The limits are checked before the sizes are truncated to whole pixels, so that a zoom of 0
    // (an infinite factor) or a NaN is refused rather than converted.
    const float fw = float(viewWidth) * factor, fh = float(viewHeight) * factor;
    // In a 640 x 480 mode with the full view, factor 0.1 gives fw 64, under 640 / 8 = 80, and is
    // refused; factor 1.0 gives 640, under 641, and is accepted.
    if (!(fw >= float(mode->width / 8) && fw < float(mode->width + 1) && fh >= float(mode->height / 8) &&
          fh < float(mode->height + 1)))
        return 0;
    const int32_t w = int32_t(fw), h = int32_t(fh);
    g_RndViewWidth = w;
    g_RndViewHeight = h;
    // The new view starts on a clean Z buffer and an empty batch.
    if (g_Rnd.viewport) {
        const RECT& clip = g_Rnd.clipRect;
        const D3DRECT zone{clip.left, clip.top, clip.right, clip.bottom};
        g_Rnd.viewport->Clear(1, &zone, D3DCLEAR_ZBUFFER);
    }
    // The batch is emptied even when the viewport cannot be read, so queued textures never outlive
    // a size change.
    RND_ResetTextureQueues();
    // Without a readable viewport only the stored size, the Z clear and the batch reset take
    // effect; the viewport, projection and clip rectangle keep their old values.
    if (!haveViewport)
        return 1;

    // Integer division: a 640-wide mode with a 320-wide view gives 2, and with a 400-wide view
    // gives 1.
    const uint32_t ratio = uint32_t(mode->width) / uint32_t(w);
    const int32_t x = (mode->width - w) / 2, y = (mode->height - h) / 2;
    viewport.dwX = uint32_t(x);
    viewport.dwY = uint32_t(y);
    viewport.dwWidth = uint32_t(w);
    viewport.dwHeight = uint32_t(h);
    viewport.dvClipX = float(x);
    viewport.dvClipY = float(y);
    viewport.dvClipWidth = float(w) * 10.0f / float(ratio);
    viewport.dvClipHeight = float(h) * 10.0f / float(ratio);
    viewport.dvMinZ = 0.0f;
    viewport.dvMaxZ = 1.0f;
    g_Rnd.viewport->SetViewport2(&viewport);
    if (g_Rnd.device)
        g_Rnd.device->SetCurrentViewport(g_Rnd.viewport);

    // The projection factors are half the mode size divided by the ratio: 640 / 2 x 0.5 gives 160.
    RND_SetProjectionFactors(float(uint32_t(mode->width) / ratio) * 0.5f, float(uint32_t(mode->height) / ratio) * 0.5f);
    RND_SetClipPlanes(g_RndProjectionNear, g_RndProjectionFar);

    // With the full 640 x 480 view, bottom is 480, so the clip rectangle ends at 425.
    const LONG cap = mode->width == 640 ? 425 : 212;
    const LONG bottom = y + h;
    g_Rnd.clipRect = RECT{x, y, x + w, bottom > cap ? cap : bottom};
    return 1;
}

// A zoom of 2 asks for half the current view size.
int RND_SetViewZoom(float zoom) {
    return RND_SetViewScale(1.0f / zoom);
}

// Unlike RND_SetViewScale this neither clears the Z buffer nor empties the batch; the viewport's
// origin and clip origin stay 0 from its value initialisation.
int RND_SetWholeView() {
    const DisplayMode* mode = RND_CurrentMode();
    if (!mode)
        return 0;
    g_RndViewWidth = g_RndViewHeight = 0;
    if (g_Rnd.viewport) {
        D3DVIEWPORT2 viewport{};
        viewport.dwSize = sizeof viewport;
        viewport.dwWidth = uint32_t(mode->width);
        viewport.dwHeight = uint32_t(mode->height);
        viewport.dvClipWidth = 10.0f * float(mode->width);
        viewport.dvClipHeight = 10.0f * float(mode->height);
        viewport.dvMaxZ = 1.0f;
        g_Rnd.viewport->SetViewport2(&viewport);
        if (g_Rnd.device)
            g_Rnd.device->SetCurrentViewport(g_Rnd.viewport);
    }
    RND_SetProjection(g_RndProjectionNear, g_RndProjectionFar, g_RndProjectionFar, g_RndHorizontalAngle,
                      g_RndVerticalAngle);
    RND_SetClipRectRaw(0, 0, mode->width, mode->height);
    return 1;
}

void RND_SetClipRectRaw(int left, int top, int right, int bottom) {
    RND_Trace("RND_SetClipRectRaw", "%d,%d,%d,%d", left, top, right, bottom);
    g_Rnd.clipRect = RECT{left, top, right, bottom};
}

void RND_SetClipRect(int left, int top, int right, int bottom) {
    RND_SetClipRectRaw(int(DSP_DesignToScreenX(float(left))), int(DSP_DesignToScreenY(float(top))),
                       int(DSP_DesignToScreenX(float(right))), int(DSP_DesignToScreenY(float(bottom))));
}

// The last two entries are the width and height, each converted on its own, not the right and
// bottom edges.
void RND_GetClipRect(int rect[4]) {
    const RECT& clip = g_Rnd.clipRect;
    rect[0] = int(DSP_ScreenToDesignX(float(clip.left)));
    rect[1] = int(DSP_ScreenToDesignY(float(clip.top)));
    rect[2] = int(DSP_ScreenToDesignX(float(clip.right - clip.left)));
    rect[3] = int(DSP_ScreenToDesignY(float(clip.bottom - clip.top)));
}

void RND_GetClipRectRaw(int rect[4]) {
    const RECT& clip = g_Rnd.clipRect;
    rect[0] = clip.left;
    rect[1] = clip.top;
    rect[2] = clip.right - clip.left;
    rect[3] = clip.bottom - clip.top;
}

void RND_ResetClipRect() {
    const DisplayMode* mode = RND_CurrentMode();
    if (!mode)
        return;
    // A narrower view keeps whatever clip rectangle RND_SetViewScale set.
    const int32_t viewWidth = g_RndViewWidth ? g_RndViewWidth : mode->width;
    // The whole screen, given in pixels: the mode's size read as design space (what
    // RND_SetClipRect takes) would be scaled once more and clip a 320 x 240 mode to its top-left
    // quarter. In a 640 x 480 mode both are the same.
    if (viewWidth == mode->width)
        RND_SetClipRectRaw(0, 0, mode->width, mode->height);
}
