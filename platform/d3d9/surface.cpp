// surface.cpp - surfaces: storage, description, locks, and references
// counted on their owner (texture, swap chain or device) when they have one.
#include <atomic>
#include <new>

#include "call_hooks.h"
#include "device.h"
#include "formats.h"

namespace sw {

namespace {

// At most 2^27 pixels (1 GB at the widest format's 8 bytes a pixel), so that
// a pitch and a size always fit the platform's 32-bit fields.
constexpr uint64_t kMaxSurfacePixels = 1ull << 27;

}  // namespace

// Makes a surface of `format` and the given size, or returns NULL for a format with no FormatInfo,
// a zero width or height, or a failed allocation.
Surface *createSurface(Device *device, SurfaceOwner *owner, D3DFORMAT format, UINT width, UINT height,
                       DWORD usage, D3DPOOL pool, bool lockable)
{
    const FormatInfo *info = formatInfo(format);
    if (!info || width == 0 || height == 0) return nullptr;
    Surface *s = new (std::nothrow) Surface();
    if (!s) return nullptr;
    s->device = device;
    s->owner = owner;
    s->format = format;
    s->usage = usage;
    s->pool = pool;
    // Depth-stencil formats are lockable only as D3DFMT_D16_LOCKABLE, whatever the caller passes;
    // other formats take `lockable` as given.
    s->lockable = info->kind == FormatKind::DepthStencil ? format == D3DFMT_D16_LOCKABLE : lockable;
    if (!s->resize(width, height)) {
        // Clearing owner and device first keeps the destructor from forwarding to the owner or
        // unbinding a device this surface never bound, since the bind below comes only after a
        // successful resize.
        s->owner = nullptr;
        s->device = nullptr;   // it holds no binding on the device yet
        delete s;
        return nullptr;
    }
    // A stand-alone surface keeps its device alive.
    if (!owner && device) device->bind();
    return s;
}

bool Surface::resize(UINT newWidth, UINT newHeight)
{
    // The new storage is made first: on failure the surface stays as it was.
    const FormatInfo *info = formatInfo(format);
    size_t pixels = (size_t)newWidth * newHeight;
    // Example: 16384 x 8192 is exactly 2^27 pixels and passes; 16384 x 8193 is refused and the
    // surface keeps its old storage.
    if (pixels > kMaxSurfacePixels) return false;
    BYTE *newBits = nullptr, *newStencil = nullptr;
    float *newDepth = nullptr;
    UINT newPitch, newRows;
    if (info->kind == FormatKind::DepthStencil) {
        // Depth is stored as one float per pixel, so the pitch is 4 bytes a pixel whatever the
        // format; stencil, when the format has stencil bits, is a separate byte plane.
        newPitch = newWidth * 4;
        newRows = newHeight;
        newDepth = new (std::nothrow) float[pixels];
        if (info->stencilBits) newStencil = new (std::nothrow) BYTE[pixels]();
        if (!newDepth || (info->stencilBits && !newStencil)) {
            delete[] newDepth;
            delete[] newStencil;
            return false;
        }
        // Depth starts at 1.0 in every pixel, while colour bits and stencil start zeroed by the
        // value-initialising new[].
        for (size_t i = 0; i < pixels; ++i) newDepth[i] = 1.0f;
    } else {
        newPitch = formatPitch(*info, newWidth);
        newRows = formatRows(*info, newHeight);
        newBits = new (std::nothrow) BYTE[(size_t)newPitch * newRows]();
        if (!newBits) return false;
    }
    // The old buffers are freed only now, with every new one in hand; delete[] on the members of
    // the other kind, which are NULL, does nothing.
    delete[] bits;
    delete[] depth;
    delete[] stencil;
    if (lockedDepth) {   // a depth lock does not outlive the storage it copied
        delete[] lockedDepth;
        lockedDepth = nullptr;
        locked = false;
    }
    bits = newBits;
    depth = newDepth;
    stencil = newStencil;
    width = newWidth;
    height = newHeight;
    pitch = newPitch;
    rows = newRows;
    // 0 marks a block format for LockRect, which then offsets by whole blocks; depth-stencil
    // surfaces report 4, the size of their float.
    bytesPerPixel = info->kind == FormatKind::Block ? 0 : (info->kind == FormatKind::DepthStencil ? 4 : info->bytesPerPixel);
    renewContentVersion();
    return true;
}

Surface::~Surface()
{
    if (countsAsVideoMemory && device) device->giveVideoMemory((uint64_t)pitch * rows);
    delete[] bits;
    delete[] depth;
    delete[] stencil;
    delete[] lockedDepth;
    // Only a stand-alone surface took a device binding in createSurface, so only it gives one
    // back.
    if (!owner && device) device->unbind();
}

void Surface::lastReferenceGone()
{
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject::lastReferenceGone();
}

ULONG Surface::AddRef()
{
    // A surface with an owner has no count of its own: its references go to the owner, so holding
    // a texture level or back buffer keeps the whole texture or chain alive.
    if (owner) return owner->ownerAddRef();
    return ComObject::AddRef();
}

ULONG Surface::Release()
{
    if (owner) return owner->ownerRelease();
    return ComObject::Release();
}

void Surface::bind()
{
    if (owner) owner->ownerBind();
    else ComObject::bind();
}

void Surface::unbind()
{
    if (owner) owner->ownerUnbind();
    else ComObject::unbind();
}

void Surface::renewContentVersion()
{
    // One counter shared by all surfaces, atomic across threads, so no two renewals get the same
    // version; the first version handed out is 1.
    static std::atomic<uint32_t> next{0};
    contentVersion = ++next;
}

void Surface::written()
{
    renewContentVersion();
    // The owner hears of each write; a texture marks its mipmaps stale when the written surface is
    // its level 0.
    if (owner) owner->surfaceWritten(this);
}

HRESULT Surface::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC *pDesc)
{
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = usage;
    pDesc->Pool = pool;
    pDesc->MultiSampleType = multiSample;
    pDesc->MultiSampleQuality = multiSampleQuality;
    pDesc->Width = width;
    pDesc->Height = height;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags)
{
    if (HRESULT hr = SW_CALL("Surface::LockRect", "%s, %s, 0x%x", logObject(pLockedRect), logObject(pRect), Flags))
        return hr;
    if (!pLockedRect) return D3DERR_INVALIDCALL;
    // The output is cleared before any check, so every later failure leaves pBits NULL and Pitch
    // 0.
    pLockedRect->pBits = nullptr;
    pLockedRect->Pitch = 0;
    // One lock at a time; a surface with neither colour nor depth storage has nothing to hand out.
    if (locked || !lockable || (!bits && !depth)) return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (pRect) {
        // right and bottom are exclusive: on a 64 x 32 surface {0, 0, 64, 32} is the whole
        // surface, while {0, 0, 65, 32} and any empty or inverted rectangle fail.
        if (pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
            (UINT)pRect->right > width || (UINT)pRect->bottom > height)
            return D3DERR_INVALIDCALL;
        x = (UINT)pRect->left;
        y = (UINT)pRect->top;
    }
    if (depth) return lockDepth(pLockedRect, x, y, Flags);
    size_t offset;
    if (bytesPerPixel == 0) {
        // Block formats lock whole blocks only.
        if (x % 4 || y % 4) return D3DERR_INVALIDCALL;
        // With 8-byte blocks and a rectangle starting at x 8, y 4, the offset is 1 * pitch + 2 *
        // 8.
        offset = (size_t)(y / 4) * pitch + (size_t)(x / 4) * formatInfo(format)->blockBytes;
    } else {
        // Example: 4 bytes a pixel, x 3, y 2, pitch 256 gives 2 * 256 + 3 * 4 = 524.
        offset = (size_t)y * pitch + (size_t)x * bytesPerPixel;
    }
    locked = true;
    lockFlags = Flags;
    pLockedRect->pBits = bits + offset;
    pLockedRect->Pitch = (INT)pitch;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    if (HRESULT hr = SW_CALL0("Surface::UnlockRect")) return hr;
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    if (lockedDepth) {
        // Unless the lock was read-only, each 16-bit value goes back as a float in [0, 1]: 65535
        // gives 1.0.
        if (!(lockFlags & D3DLOCK_READONLY))
            for (size_t i = 0, n = (size_t)width * height; i < n; ++i) depth[i] = float(lockedDepth[i]) / 65535.0f;
        delete[] lockedDepth;
        lockedDepth = nullptr;
    }
    // Only a writable lock counts as a write, renewing the version and notifying the owner.
    if (!(lockFlags & D3DLOCK_READONLY)) written();
    return D3D_OK;
}

HRESULT Surface::lockDepth(D3DLOCKED_RECT *pLockedRect, UINT x, UINT y, DWORD Flags)
{
    // Depth is kept as floats for drawing; a lock hands out the 16-bit
    // values the format stores and the unlock takes back what was written.
    size_t pixels = (size_t)width * height;
    lockedDepth = new (std::nothrow) uint16_t[pixels];
    if (!lockedDepth) return E_OUTOFMEMORY;
    // The whole surface is converted whatever the rectangle, rounding to nearest: 1.0 gives 65535,
    // and 0.5 gives 32767.5 + 0.5, stored as 32768.
    for (size_t i = 0; i < pixels; ++i) lockedDepth[i] = (uint16_t)(depth[i] * 65535.0f + 0.5f);
    locked = true;
    lockFlags = Flags;
    // pBits points into the packed copy at (x, y) counted in 16-bit elements, which is why the
    // pitch is 2 bytes a pixel.
    pLockedRect->pBits = lockedDepth + (size_t)y * width + x;
    pLockedRect->Pitch = (INT)(width * 2);
    return D3D_OK;
}

}  // namespace sw
