// DirectDraw surfaces in memory: 8-bit palettised or 16-bit 5-6-5 pixels (and 16-bit Z
// buffers), colour fills, fast blits with a source colour key, locks and device contexts, the
// front/back flip chain whose flip shows the front buffer through the backend, attached Z
// buffers and palettes, and loss and restore. Nothing ever writes outside a surface: rectangles
// that do not lie inside are refused.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ddraw_internal.h"
#include "internal.h"

namespace plat::detail {
namespace {
// Guards the Surfaces map; the constructor, destructor, From and LoseVideoSurfaces all take it
// before touching the map.
std::mutex g_SurfaceLock;
// The surfaces alive, by the interface pointer callers hold (looked up on every blit).
std::map<const IDirectDrawSurface3*, DirectDrawSurface*>& Surfaces() {
    // The map is allocated once and never deleted, so lookups and erasures stay valid whatever
    // order static objects are torn down in.
    static auto* surfaces = new std::map<const IDirectDrawSurface3*, DirectDrawSurface*>;
    return *surfaces;
}

// Any size other than one byte reads two bytes with memcpy, so unaligned pixels in a pitched row
// are read safely, in host byte order.
uint32_t ReadPixel(const uint8_t* at, int bytes) {
    if (bytes == 1)
        return *at;
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// One row of 5-6-5 (or 5-5-5) pixels as XRGB, as Rgb565ToXrgb and Rgb555ToXrgb give them; eight
// at a time with SSE2 (every presented frame converts the whole surface).
void SixteenBitRowToXrgb(const uint8_t* row, uint32_t* out, int width, bool rgb555) {
    int x = 0;
#if defined(__SSE2__)
    // Each channel is widened to eight bits by repeating its top bits in the low bits. For 5-6-5
    // pixel 0xF800, r5 = 31, so r = 31 << 3 | 31 >> 2 = 255. A six-bit green of 63 gives 63 << 2 |
    // 63 >> 4 = 255.
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
    const __m128i greenMask = rgb555 ? low5 : low6;
    const int redShift = rgb555 ? 10 : 11;
    // The loop only runs while eight whole pixels remain, so each 16-byte load stays inside the
    // row's width * 2 bytes.
    for (; x + 8 <= width; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 2));
        const __m128i r5 = _mm_and_si128(_mm_srl_epi16(p, _mm_cvtsi32_si128(redShift)), low5);
        const __m128i gn = _mm_and_si128(_mm_srli_epi16(p, 5), greenMask);
        const __m128i b5 = _mm_and_si128(p, low5);
        const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        const __m128i g = rgb555 ? _mm_or_si128(_mm_slli_epi16(gn, 3), _mm_srli_epi16(gn, 2))
                                 : _mm_or_si128(_mm_slli_epi16(gn, 2), _mm_srli_epi16(gn, 4));
        const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);  // per pixel: g << 8 | b
        // Interleaving the 16-bit g << 8 | b lanes with the r lanes puts r in the high half of
        // each 32-bit result, so every pixel comes out as r << 16 | g << 8 | b with a zero top
        // byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r));
    }
#endif
    // Converts the width % 8 pixels left after the vector loop, or the whole row when SSE2 is
    // absent.
    for (; x < width; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, row + size_t(x) * 2, 2);
        out[x] = rgb555 ? Rgb555ToXrgb(pixel) : Rgb565ToXrgb(pixel);
    }
}

// The value is cut to the pixel size: an 8-bit surface keeps the low byte, a 16-bit one the low
// two bytes.
void WritePixel(uint8_t* at, int bytes, uint32_t value) {
    if (bytes == 1) {
        *at = uint8_t(value);
        return;
    }
    const uint16_t v = uint16_t(value);
    std::memcpy(at, &v, 2);
}
// One row of a keyed blit: every source pixel outside the key range low..high is written, those in
// it are left as the destination has them. With SSE2 sixteen bytes at a time: a pixel is in the
// range when neither low - v nor v - high, saturated at 0, is above 0.
void KeyedRow(const uint8_t* in, uint8_t* out, int width, int bytes, uint32_t low, uint32_t high) {
    // The largest value a pixel of this size can hold. A key range starting above it can match
    // nothing, so the row is copied whole.
    const uint32_t top = bytes == 1 ? 0xFFu : 0xFFFFu;
    if (low > top || low > high) {  // nothing is in the range
        std::memcpy(out, in, size_t(width) * size_t(bytes));
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    const size_t perVector = 16 / size_t(bytes);
    // Clamps high before it is broadcast into 8- or 16-bit lanes. With one byte per pixel and high
    // = 0x100, char(0x100) would be 0 and the range would shrink to exactly low; clamped, it stays
    // low..0xFF.
    const uint32_t highIn = std::min(high, top);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lows = bytes == 1 ? _mm_set1_epi8(char(low)) : _mm_set1_epi16(short(low));
    const __m128i highs = bytes == 1 ? _mm_set1_epi8(char(highIn)) : _mm_set1_epi16(short(highIn));
    for (; size_t(x) + perVector <= size_t(width); x += int(perVector)) {
        const size_t at = size_t(x) * size_t(bytes);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
        // Saturating low - v is zero exactly when v >= low, and v - high is zero exactly when v <=
        // high. With low 5 and high 9: v = 7 gives 0 and 0, so it is keyed. v = 3 gives 2, so it
        // is not keyed and is written.
        const __m128i keyed = bytes == 1
            ? _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(lows, v), zero), _mm_cmpeq_epi8(_mm_subs_epu8(v, highs), zero))
            : _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(lows, v), zero),
                            _mm_cmpeq_epi16(_mm_subs_epu16(v, highs), zero));
        // Keyed lanes keep the destination pixel and the others take the source pixel, all in one
        // 16-byte store.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, v)));
    }
#endif
    // Compares against the unclamped high. This matches the vector test because no pixel value
    // exceeds top.
    for (; x < width; ++x) {
        const uint32_t v = ReadPixel(in + size_t(x) * size_t(bytes), bytes);
        if (v < low || v > high)
            WritePixel(out + size_t(x) * size_t(bytes), bytes, v);
    }
}
}  // namespace

// Produces a tightly packed width * height XRGB image from a pitched frame. Eight-bit rows go
// through the frame's 256-entry palette and 16-bit rows through SixteenBitRowToXrgb.
void SurfaceFrameToXrgb(const SurfaceFrame& frame, std::vector<uint32_t>& out) {
    const int width = frame.width, height = frame.height;
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.pixels.data() + size_t(y) * size_t(frame.pitch);
        uint32_t* to = out.data() + size_t(y) * size_t(width);
        if (frame.bytes == 1)
            for (int x = 0; x < width; ++x)
                to[x] = frame.palette[row[x]];
        else
            SixteenBitRowToXrgb(row, to, width, frame.rgb555);
    }
}

// Adds 16 bytes to the row and rounds up to a multiple of 16. At 640 pixels and 16 bits, 1280 + 16
// = 1296 stays 1296. At 100 pixels and 8 bits, 116 rounds up to 128.
int DirectDrawSurface::PitchFor(int width, int bitsPerPixel) {
    const int row = width * (bitsPerPixel / 8);
    return (row + 16 + 15) & ~15;
}

// Pixel memory is pitch * height bytes, all zero. The surface is registered under its own
// interface pointer so that From can resolve the pointers callers pass back.
DirectDrawSurface::DirectDrawSurface(std::shared_ptr<DisplayMachine> machine, uint32_t caps, int width, int height,
                                     const DDPIXELFORMAT& format, bool videoMemory)
    : machine_(std::move(machine)),
      caps_(caps),
      width_(width),
      height_(height),
      pitch_(PitchFor(width, int(format.dwRGBBitCount))),
      format_(format),
      videoMemory_(videoMemory),
      memory_(size_t(pitch_) * size_t(height), 0) {
    std::lock_guard<std::mutex> guard(g_SurfaceLock);
    Surfaces()[this] = this;
    CountObject(1);
}

// JoinChain takes no reference of its own, yet this loop releases every attached surface, the back
// buffer included, just as it does Z buffers attached with AddRef.
DirectDrawSurface::~DirectDrawSurface() {
    if (caps_ & DDSCAPS_TEXTURE)
        ForgetTextureSurface(this);
    if (dc_)
        DeleteSurfaceDC(dc_);
    for (DirectDrawSurface* s : attached_)
        s->Release();
    if (palette_)
        palette_->Release();
    if (videoMemory_)
        machine_->videoUsed -= uint32_t(memory_.size());
    if (caps_ & DDSCAPS_PRIMARYSURFACE)
        machine_->primaryExists = false;
    std::lock_guard<std::mutex> guard(g_SurfaceLock);
    // Erases under the same interface-pointer key the constructor inserted with.
    Surfaces().erase(static_cast<const IDirectDrawSurface3*>(this));
    CountObject(-1);
}

// Returns null for any pointer not in the map, so objects this code did not create, or has already
// destroyed, are refused by every caller.
DirectDrawSurface* DirectDrawSurface::From(IDirectDrawSurface3* surface) {
    std::lock_guard<std::mutex> guard(g_SurfaceLock);
    const auto it = Surfaces().find(surface);
    return it == Surfaces().end() ? nullptr : it->second;
}

// A null machine marks video-memory surfaces of every machine as lost. Pixel contents are left as
// they are.
void DirectDrawSurface::LoseVideoSurfaces(const DisplayMachine* machine) {
    std::lock_guard<std::mutex> guard(g_SurfaceLock);
    for (const auto& [unused, s] : Surfaces())
        if (s->videoMemory_ && (!machine || s->machine_.get() == machine))
            s->lost_ = true;
}

// The back buffer also becomes the first attached surface, so GetAttachedSurface and the
// destructor see it.
void DirectDrawSurface::JoinChain(DirectDrawSurface* back) {
    back_ = back;
    attached_.push_back(back);
}

DirectDrawSurface* DirectDrawSurface::ZBuffer() const {
    for (DirectDrawSurface* s : attached_)
        if (s->caps_ & DDSCAPS_ZBUFFER)
            return s;
    return nullptr;
}

// Only texture surfaces answer, and only for IID_IDirect3DTexture2. *out is cleared first, so a
// refused query leaves it null.
HRESULT DirectDrawSurface::QueryInterface(REFIID iid, void** out) {
    if (out)
        *out = nullptr;
    if (out && iid == IID_IDirect3DTexture2 && (caps_ & DDSCAPS_TEXTURE)) {
        *out = CreateTextureInterface(this);
        return DD_OK;
    }
    return DDERR_NOINTERFACE;
}

ULONG DirectDrawSurface::AddRef() {
    return ++refs_;
}

// Returns the local count, because the object may already be deleted.
ULONG DirectDrawSurface::Release() {
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// The checks run in a fixed order: a lost surface reports lost before busy, and busy before a bad
// rectangle.
HRESULT DirectDrawSurface::CheckAccess(const RECT* rect, RECT* out) const {
    if (lost_)
        return DDERR_SURFACELOST;
    if (locked_)
        return DDERR_SURFACEBUSY;
    return CheckRect(rect, out);
}

// A null rectangle means the whole surface. Right and bottom are exclusive, and empty or inverted
// rectangles are refused. On a 640x480 surface, {0,0,640,480} passes, while {0,0,641,480} and
// {10,0,10,5} fail.
HRESULT DirectDrawSurface::CheckRect(const RECT* rect, RECT* out) const {
    if (!rect) {
        *out = RECT{0, 0, width_, height_};
        return DD_OK;
    }
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > width_ || rect->bottom > height_)
        return DDERR_INVALIDRECT;
    *out = *rect;
    return DD_OK;
}

// Attaches only a Z buffer from the same machine with the same size, and only onto a surface that
// is not itself a Z buffer. A second Z buffer is refused. The reference taken here is dropped in
// the destructor.
HRESULT DirectDrawSurface::AddAttachedSurface(IDirectDrawSurface3* surface) {
    DirectDrawSurface* z = From(surface);
    if (!z || z == this || !(z->caps_ & DDSCAPS_ZBUFFER) || (caps_ & DDSCAPS_ZBUFFER) || z->machine_ != machine_ ||
        z->width_ != width_ || z->height_ != height_)
        return DDERR_INVALIDPARAMS;
    if (ZBuffer())
        return DDERR_SURFACEALREADYATTACHED;
    z->AddRef();
    attached_.push_back(z);
    return DD_OK;
}

// Only colour fills with no source are supported. dwFillColor is read as 0x00RRGGBB and mapped to
// a pixel through the palette, if any. 0x00FF8000 becomes red 255, green 128, blue 0.
HRESULT DirectDrawSurface::Blt(const RECT* dest, IDirectDrawSurface3* source, const RECT* sourceRect, uint32_t flags,
                               const DDBLTFX* fx) {
    if (!(flags & DDBLT_COLORFILL) || source || sourceRect || (caps_ & DDSCAPS_ZBUFFER))
        return DDERR_UNSUPPORTED;
    if (!fx || fx->dwSize != sizeof(DDBLTFX))
        return DDERR_INVALIDPARAMS;
    RECT r;
    if (HRESULT result = CheckAccess(dest, &r))
        return result;
    const uint32_t c = fx->dwFillColor;
    const uint32_t value = ColourToPixel(BitsPerPixel(), palette_ ? palette_->Entries() : nullptr,
                                         palette_ ? palette_->Count() : 0, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    FillPixels(memory_.data(), size_t(pitch_), BitsPerPixel() / 8, int(r.left), int(r.top), int(r.right), int(r.bottom),
               value);
    return DD_OK;
}

HRESULT DirectDrawSurface::BltFast(uint32_t x, uint32_t y, IDirectDrawSurface3* source, const RECT* sourceRect,
                                   uint32_t flags) {
    if (flags & ~(DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY))
        return DDERR_UNSUPPORTED;
    DirectDrawSurface* src = From(source);
    if (!src)
        return DDERR_INVALIDPARAMS;
    if ((caps_ | src->caps_) & DDSCAPS_ZBUFFER)
        return DDERR_UNSUPPORTED;
    if (lost_ || src->lost_)
        return DDERR_SURFACELOST;
    if (locked_ || src->locked_)
        return DDERR_SURFACEBUSY;
    if (BitsPerPixel() != src->BitsPerPixel())
        return DDERR_INVALIDPIXELFORMAT;
    RECT s;
    if (HRESULT result = src->CheckRect(sourceRect, &s))
        return result;
    // Width and height come from the already checked source rectangle, so both are at least one.
    const int64_t w = s.right - s.left, h = s.bottom - s.top;
    // x and y are unsigned 32-bit values widened to 64 bits, so x = 0xFFFFFFFF is refused instead
    // of wrapping around to a small offset.
    if (int64_t(x) + w > width_ || int64_t(y) + h > height_)
        return DDERR_INVALIDRECT;
    const bool keyed = flags & DDBLTFAST_SRCCOLORKEY;
    if (keyed && !src->hasSourceKey_)
        return DDERR_NOCOLORKEY;

    const int bytes = BitsPerPixel() / 8;
    const size_t rowBytes = size_t(w) * size_t(bytes);
    // A blit within one surface reads its source before anything is written.
    std::vector<uint8_t> copy;
    const uint8_t* from = src->memory_.data() + size_t(s.top) * size_t(src->pitch_) + size_t(s.left) * size_t(bytes);
    size_t fromPitch = size_t(src->pitch_);
    if (src == this) {
        copy.resize(rowBytes * size_t(h));
        for (int64_t row = 0; row < h; ++row)
            std::memcpy(copy.data() + size_t(row) * rowBytes, from + size_t(row) * fromPitch, rowBytes);
        from = copy.data();
        // The copy is packed with no padding, so its rows are rowBytes apart rather than pitch
        // apart.
        fromPitch = rowBytes;
    }
    // The key is always the source surface's, set with SetColorKey.
    const uint32_t low = src->sourceKey_.dwColorSpaceLowValue, high = src->sourceKey_.dwColorSpaceHighValue;
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* in = from + size_t(row) * fromPitch;
        uint8_t* out = memory_.data() + (size_t(y) + size_t(row)) * size_t(pitch_) + size_t(x) * size_t(bytes);
        if (!keyed) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        KeyedRow(in, out, int(w), bytes, low, high);
    }
    return DD_OK;
}

// A null target or the back buffer flips. The pixel vectors are swapped rather than copied, then
// the new front is presented.
HRESULT DirectDrawSurface::Flip(IDirectDrawSurface3* target, uint32_t) {
    if (!back_)
        return DDERR_NOTFLIPPABLE;
    if (target && From(target) != back_)
        return DDERR_INVALIDPARAMS;
    if (lost_ || back_->lost_)
        return DDERR_SURFACELOST;
    if (locked_ || back_->locked_)
        return DDERR_SURFACEBUSY;
    memory_.swap(back_->memory_);
    Present();
    return DD_OK;
}

void DirectDrawSurface::Present() {
    shown_.width = width_;
    shown_.height = height_;
    shown_.pitch = pitch_;
    shown_.bytes = BitsPerPixel() / 8;
    // A green mask of 0x3E0 marks 5-5-5. Every other 16-bit format is converted as 5-6-5.
    shown_.rgb555 = shown_.bytes == 2 && format_.dwGBitMask == 0x3E0;
    if (shown_.bytes == 1)
        for (int i = 0; i < 256; ++i) {
            // Without a palette, the 3-3-2 entry is used. With one, entries past its Count are
            // black.
            PALETTEENTRY e = ThreeThreeTwoEntry(i);
            if (palette_)
                e = i < palette_->Count() ? palette_->Entries()[i] : PALETTEENTRY{0, 0, 0, 0};
            shown_.palette[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        }
    // A copy of the surface as it is now: what is drawn into it next does not change this frame.
    shown_.pixels.resize(size_t(pitch_) * size_t(height_));
    // Copies pitch * height bytes, padding included, since SurfaceFrameToXrgb walks rows by pitch.
    std::memcpy(shown_.pixels.data(), memory_.data(), shown_.pixels.size());
    // Handed over without a copy; shown_ gets the buffers of the frame before.
    PresentSurfaceFrame(shown_);
}

// Returns the first attached surface whose caps contain every requested bit, so dwCaps 0 matches
// the first one attached. The caller receives its own reference.
HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface3** out) {
    if (!caps || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    for (DirectDrawSurface* s : attached_)
        if ((s->caps_ & caps->dwCaps) == caps->dwCaps) {
            s->AddRef();
            *out = s;
            return DD_OK;
        }
    return DDERR_NOTFOUND;
}

HRESULT DirectDrawSurface::GetCaps(DDSCAPS* caps) {
    if (!caps)
        return DDERR_INVALIDPARAMS;
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format)
        return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

// The caller must set dwSize. Every other field is zeroed before being filled in.
HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC{};
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = uint32_t(width_);
    desc->dwHeight = uint32_t(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    if (caps_ & DDSCAPS_ZBUFFER) {
        desc->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc->dwZBufferBitDepth = format_.dwRGBBitCount;
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

// Clears loss on this surface and its back buffer only, not on an attached Z buffer. Pixel
// contents are kept.
HRESULT DirectDrawSurface::Restore() {
    lost_ = false;
    if (back_)
        back_->lost_ = false;
    return DD_OK;
}

// Flags and the event handle are ignored. lpSurface points at the rectangle's top-left, but lPitch
// remains the full surface pitch. Until Unlock, blits, flips, DCs and further locks are refused as
// busy.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC* desc, uint32_t, HANDLE) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    RECT r;
    if (HRESULT result = CheckAccess(rect, &r))
        return result;
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = memory_.data() + size_t(r.top) * size_t(pitch_) + size_t(r.left) * size_t(BitsPerPixel() / 8);
    locked_ = true;
    return DD_OK;
}

// Unlocking the primary surface presents it: a program that writes straight into the display
// (the movie player) never flips, and what it wrote is on the screen once the lock is given back.
HRESULT DirectDrawSurface::Unlock(void*) {
    // A lock held by a device context can only be ended by ReleaseDC.
    if (!locked_ || dc_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    if (caps_ & DDSCAPS_PRIMARYSURFACE)
        Present();
    return DD_OK;
}

// The DC draws straight into this surface's memory with its current palette. It holds the lock, so
// blits, locks and flips are refused until ReleaseDC.
HRESULT DirectDrawSurface::GetDC(HDC* dc) {
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (caps_ & DDSCAPS_ZBUFFER)
        return DDERR_CANTCREATEDC;
    if (lost_)
        return DDERR_SURFACELOST;
    if (locked_)
        return DDERR_SURFACEBUSY;
    const SurfaceView view{memory_.data(), width_, height_, pitch_, BitsPerPixel(),
                           palette_ ? palette_->Entries() : nullptr, palette_ ? palette_->Count() : 0};
    dc_ = CreateSurfaceDC(view);
    if (!dc_)
        return DDERR_CANTCREATEDC;
    locked_ = true;
    *dc = dc_;
    return DD_OK;
}

HRESULT DirectDrawSurface::ReleaseDC(HDC dc) {
    if (!dc_ || dc != dc_)
        return DDERR_INVALIDPARAMS;
    DeleteSurfaceDC(dc_);
    dc_ = nullptr;
    locked_ = false;
    return DD_OK;
}

// A null key clears the source key. Any flags other than exactly DDCKEY_SRCBLT are refused.
HRESULT DirectDrawSurface::SetColorKey(uint32_t flags, const DDCOLORKEY* key) {
    if (flags != DDCKEY_SRCBLT)
        return DDERR_UNSUPPORTED;
    hasSourceKey_ = key != nullptr;
    if (key)
        sourceKey_ = *key;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetPalette(IDirectDrawPalette* palette) {
    if (BitsPerPixel() != 8)
        return DDERR_INVALIDPIXELFORMAT;
    if (dc_)
        return DDERR_SURFACEBUSY;  // the device context draws through the palette it has
    DirectDrawPalette* p = nullptr;
    if (palette && !(p = DirectDrawPalette::From(palette)))
        return DDERR_INVALIDPARAMS;
    // Taking the new reference before dropping the old one keeps the palette alive when it is set
    // again. A null palette detaches the current one.
    if (p)
        p->AddRef();
    if (palette_)
        palette_->Release();
    palette_ = p;
    return DD_OK;
}

// With no palette, *out is set to null and DDERR_NOTFOUND is returned.
HRESULT DirectDrawSurface::GetPalette(IDirectDrawPalette** out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_)
        return DDERR_NOTFOUND;
    palette_->AddRef();
    return DD_OK;
}

}  // namespace plat::detail
