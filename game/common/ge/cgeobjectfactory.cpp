// cgeobjectfactory.cpp - the factory's three tables and what each handle
// operation does to the engine object in its slot.
#include "common/ge/cgeobjectfactory.h"

#include <cstdio>
#include <cstring>

#include "common/gameassert.h"
#include "geimage.h"
#include "geraster.h"
#include "common/ge/cgehelpers.h"
#include "world/baatomic.h"
#include "world/bamateri.h"
#include "world/baworobj.h"

namespace
{
// The 32-bit texture raster type that CreateTexture32 makes its copies in.
const GeInt32 kTextureRaster32 = geRASTERTYPETEXTURE | geRASTERFORMAT8888;

// Writes the atomic it is given into `found`; returning null ends the walk after the first atomic.
GpAtomic *TakeFirstAtomic(GpAtomic *atomic, void *found)
{
    *static_cast<GpAtomic **>(found) = atomic;
    return nullptr;
}

GpAtomic *FirstAtomic(GpClump *clump)
{
    GpAtomic *atomic = nullptr;
    if (clump)
    {
        GpClumpForAllAtomics(clump, TakeFirstAtomic, &atomic);
    }
    return atomic;
}

// Rows of width pixels; a source of 24-bit colour (stored in 32 bits or
// packed in 24) gets alpha 255, a 32-bit one is copied as it is, others
// are not copied.
void CopyPixels(GeRaster *from, GeRaster *to)
{
    // Only the pixel-format bits of the raster's format are compared.
    GeInt32 format = GeRasterGetFormat(from) & geRASTERFORMATPIXELFORMATMASK;
    GeInt32 depth = GeRasterGetDepth(from);
    bool opaque = format == geRASTERFORMAT888 || depth == 24;
    if (!opaque && !(format == geRASTERFORMAT8888 && depth == 32))
    {
        return;
    }
    GeUInt8 *source = GeRasterLock(from, 0, geRASTERLOCKREAD);
    GeUInt8 *target = GeRasterLock(to, 0, geRASTERLOCKWRITE);
    if (source && target)
    {
        GeInt32 width = GeRasterGetWidth(from);
        GeInt32 height = GeRasterGetHeight(from);
        // Bytes per source pixel taken from the row length. Width 64 with stride 256 gives 4;
        // stride 192 gives 3.
        GeInt32 sourceBytes = GeRasterGetStride(from) / width;
        for (GeInt32 y = 0; y < height; ++y)
        {
            const GeUInt8 *in = source + y * GeRasterGetStride(from);
            GeUInt8 *out = target + y * GeRasterGetStride(to);
            for (GeInt32 x = 0; x < width; ++x, in += sourceBytes, out += 4)
            {
                memcpy(out, in, 3);
                // 24-bit sources become fully opaque; 32-bit sources keep their own alpha.
                out[3] = opaque ? 0xFF : in[3];
            }
        }
    }
    // Each lock is undone only if it was taken, so a failed lock on one raster still releases the
    // other.
    if (source)
    {
        GeRasterUnlock(from);
    }
    if (target)
    {
        GeRasterUnlock(to);
    }
}
} // namespace

// Negative counts become 0. The `()` value-initialises each array, so every slot starts null,
// which FreeSlot treats as free.
CGEObjectFactory::CGEObjectFactory(GeInt32 clumpCount, GeInt32 lightCount, GeInt32 textureCount)
    : m_iClumpCount(clumpCount > 0 ? clumpCount : 0), m_iLightCount(lightCount > 0 ? lightCount : 0),
      m_iTextureCount(textureCount > 0 ? textureCount : 0), m_ppClumps(new GpClump *[m_iClumpCount]()),
      m_ppLights(new GpLight *[m_iLightCount]()), m_ppTextures(new GeTexture *[m_iTextureCount]()),
      m_pWorld(nullptr)
{
}

CGEObjectFactory::~CGEObjectFactory()
{
    GAME_ASSERT(m_ppClumps && "m_ppClumps");
    GAME_ASSERT(m_ppTextures && "m_ppTextures");
    GAME_ASSERT(m_ppLights && "m_ppLights");
    DestroyAll();
    delete[] m_ppClumps;
    delete[] m_ppLights;
    delete[] m_ppTextures;
}

// Clumps leave their worlds before they go; the world is destroyed last.
void CGEObjectFactory::DestroyAll()
{
    DestroyAllClumps();
    DestroyAllLights();
    DestroyAllTextures();
    DestroyWorld(m_pWorld);
}

void CGEObjectFactory::SetImagePath(const GeChar *path)
{
    GeImageSetPath(path);
}

// A handle is the index of the lowest free slot. A full table or a failed read gives -1, and a
// failed read leaves the slot free for reuse.
GeInt32 CGEObjectFactory::LoadClump(const GeChar *fileName)
{
    GeInt32 slot = FreeSlot(m_ppClumps, m_iClumpCount);
    if (slot < 0)
    {
        return -1;
    }
    m_ppClumps[slot] = ReadClumpFile(fileName);
    return m_ppClumps[slot] ? slot : -1;
}

// The clone gets its own slot and handle; the original is kept.
GeInt32 CGEObjectFactory::CloneClump(GeInt32 handle)
{
    GpClump *original = GetClump(handle);
    GeInt32 slot = FreeSlot(m_ppClumps, m_iClumpCount);
    if (original == nullptr || slot < 0)
    {
        return -1;
    }
    m_ppClumps[slot] = GpClumpClone(original);
    return m_ppClumps[slot] ? slot : -1;
}

// An out-of-range handle prints a message through Inside; an empty in-range slot returns null
// without one.
GpClump *CGEObjectFactory::GetClump(GeInt32 handle) const
{
    return Inside(handle, m_iClumpCount, "clump") ? m_ppClumps[handle] : nullptr;
}

GeFrame *CGEObjectFactory::GetClumpFrame(GeInt32 handle) const
{
    GpClump *clump = GetClump(handle);
    return clump ? GpClumpGetFrame(clump) : nullptr;
}

// Only the first atomic's bounding sphere counts; no clump, atomic or sphere gives 0.
GeReal CGEObjectFactory::GetClumpRadius(GeInt32 handle) const
{
    GpAtomic *atomic = FirstAtomic(GetClump(handle));
    const GeSphere *sphere = atomic ? GpAtomicGetBoundingSphere(atomic) : nullptr;
    return sphere ? sphere->radius : 0.0f;
}

// The last material of the first atomic's geometry, or null at any missing step.
GpMaterial *CGEObjectFactory::GetLastMaterial(GpClump *clump)
{
    GpAtomic *atomic = FirstAtomic(clump);
    GpGeometry *geometry = atomic ? GpAtomicGetGeometry(atomic) : nullptr;
    GeInt32 count = geometry ? GpGeometryGetNumMaterials(geometry) : 0;
    return count > 0 ? GpGeometryGetMaterial(geometry, count - 1) : nullptr;
}

GeTexture *CGEObjectFactory::GetClumpTexture(GpClump *clump)
{
    GpMaterial *material = GetLastMaterial(clump);
    return material ? GpMaterialGetTexture(material) : nullptr;
}

void CGEObjectFactory::TranslateClump(GeInt32 handle, const GeV3d *v, GeCombineMode combine)
{
    if (GeFrame *frame = GetClumpFrame(handle))
    {
        GeFrameTranslate(frame, v, combine);
    }
}

void CGEObjectFactory::ScaleClump(GeInt32 handle, const GeV3d *v, GeCombineMode combine)
{
    if (GeFrame *frame = GetClumpFrame(handle))
    {
        GeFrameScale(frame, v, combine);
    }
}

void CGEObjectFactory::RotateClump(GeInt32 handle, const GeV3d *axis, GeReal angle, GeCombineMode combine)
{
    if (GeFrame *frame = GetClumpFrame(handle))
    {
        GeFrameRotate(frame, axis, angle, combine);
    }
}

// The clump goes into m_pWorld.
void CGEObjectFactory::AddClumpToWorld(GeInt32 handle)
{
    if (GpClump *clump = GetClump(handle))
    {
        GpWorldAddClump(m_pWorld, clump);
    }
}

// Uses the clump's own world rather than m_pWorld, so a clump added elsewhere is also taken out.
void CGEObjectFactory::RemoveClumpFromWorld(GeInt32 handle)
{
    GpClump *clump = GetClump(handle);
    if (clump && GpClumpGetWorld(clump))
    {
        GpWorldRemoveClump(GpClumpGetWorld(clump), clump);
    }
}

// A clump still in a world leaves the world it is in before it goes.
void CGEObjectFactory::DestroyClump(GeInt32 handle)
{
    GpClump *clump = GetClump(handle);
    if (clump == nullptr)
    {
        return;
    }
    // Must come before the destroy, so that no world is left holding a destroyed clump.
    RemoveClumpFromWorld(handle);
    GpClumpDestroy(clump);
    m_ppClumps[handle] = nullptr;
}

void CGEObjectFactory::DestroyAllClumps()
{
    for (GeInt32 i = 0; i < m_iClumpCount; ++i)
    {
        // Checking the slot first skips empty slots; every index is in range, so Inside prints
        // nothing.
        if (m_ppClumps[i])
        {
            DestroyClump(i);
        }
    }
}

GeInt32 CGEObjectFactory::LoadTexture(const GeChar *name)
{
    GeInt32 slot = FreeSlot(m_ppTextures, m_iTextureCount);
    if (slot < 0)
    {
        return -1;
    }
    m_ppTextures[slot] = GeTextureRead(name, nullptr);
    return m_ppTextures[slot] ? slot : -1;
}

// The copy is made before a slot is looked for; with the table full it is destroyed again and -1
// returned.
GeInt32 CGEObjectFactory::CreateTexture32(GeTexture *texture)
{
    GeRaster *from = texture ? GeTextureGetRaster(texture) : nullptr;
    if (from == nullptr)
    {
        return -1;
    }
    GeRaster *to = GeRasterCreate(GeRasterGetWidth(from), GeRasterGetHeight(from), 32, kTextureRaster32);
    GeTexture *copy = to ? GeTextureCreate(to) : nullptr;
    if (copy == nullptr)
    {
        if (to)
        {
            GeRasterDestroy(to);
        }
        return -1;
    }
    CopyPixels(from, to);
    GeInt32 slot = FreeSlot(m_ppTextures, m_iTextureCount);
    if (slot < 0)
    {
        GeTextureDestroy(copy);
        return -1;
    }
    m_ppTextures[slot] = copy;
    return slot;
}

// The copy takes a new slot; the texture at `handle` is kept.
GeInt32 CGEObjectFactory::CopyTexture32(GeInt32 handle)
{
    GeTexture *texture = GetTexture(handle);
    return texture ? CreateTexture32(texture) : -1;
}

GeTexture *CGEObjectFactory::GetTexture(GeInt32 handle) const
{
    return Inside(handle, m_iTextureCount, "texture") ? m_ppTextures[handle] : nullptr;
}

GeInt32 CGEObjectFactory::GetTextureDepth(GeInt32 handle) const
{
    return GetTextureDepth(GetTexture(handle));
}

// No texture or no raster gives depth 0.
GeInt32 CGEObjectFactory::GetTextureDepth(GeTexture *texture)
{
    GeRaster *raster = texture ? GeTextureGetRaster(texture) : nullptr;
    return raster ? GeRasterGetDepth(raster) : 0;
}

// Each atomic gets the texture on its geometry's last material. The result is TRUE whether or not
// a clump was given.
BOOL CGEObjectFactory::SetClumpTexture(GpClump *clump, GeTexture *texture)
{
    if (clump)
    {
        GpClumpForAllAtomics(clump, SetAtomicTextureCallBack, texture);
    }
    return TRUE;
}

void CGEObjectFactory::DestroyTexture(GeInt32 handle)
{
    if (GeTexture *texture = GetTexture(handle))
    {
        GeTextureDestroy(texture);
        m_ppTextures[handle] = nullptr;
    }
}

void CGEObjectFactory::DestroyAllTextures()
{
    for (GeInt32 i = 0; i < m_iTextureCount; ++i)
    {
        // Empty slots pass through DestroyTexture as no-ops.
        DestroyTexture(i);
    }
}

// The slot is found before the light is made; if the light cannot be made the slot stays free and
// -1 is returned.
GeInt32 CGEObjectFactory::CreateLight(GeInt32 kind, GeReal red, GeReal green, GeReal blue, GeReal alpha,
                                      GeReal radius, GeReal coneAngle, GeUInt32 flags, GeFrame *frame)
{
    GeInt32 slot = FreeSlot(m_ppLights, m_iLightCount);
    if (slot < 0)
    {
        return -1;
    }
    const GeRGBAReal colour = {red, green, blue, alpha};
    GpLight *light = CreateLightWith(kind, colour, radius, coneAngle, flags, frame);
    if (light == nullptr)
    {
        return -1;
    }
    m_ppLights[slot] = light;
    return slot;
}

void CGEObjectFactory::TranslateLight(GeInt32 handle, const GeV3d *v, GeCombineMode combine)
{
    GpLight *light = Inside(handle, m_iLightCount, "light") ? m_ppLights[handle] : nullptr;
    // A light with no frame is not moved.
    if (light && GpLightGetFrame(light))
    {
        GeFrameTranslate(GpLightGetFrame(light), v, combine);
    }
}

void CGEObjectFactory::RotateLight(GeInt32 handle, const GeV3d *axis, GeReal angle, GeCombineMode combine)
{
    GpLight *light = Inside(handle, m_iLightCount, "light") ? m_ppLights[handle] : nullptr;
    if (light && GpLightGetFrame(light))
    {
        GeFrameRotate(GpLightGetFrame(light), axis, angle, combine);
    }
}

void CGEObjectFactory::AddLightToWorld(GeInt32 handle)
{
    // Needs a valid handle, a filled slot and a world that passes CheckWorld.
    if (Inside(handle, m_iLightCount, "light") && m_ppLights[handle] &&
        CheckWorld(m_pWorld, "CGEObjectFactory::AddLightToWorld"))
    {
        GpWorldAddLight(m_pWorld, m_ppLights[handle]);
    }
}

void CGEObjectFactory::RemoveLightFromWorld(GeInt32 handle)
{
    if (Inside(handle, m_iLightCount, "light") && m_ppLights[handle] &&
        CheckWorld(m_pWorld, "CGEObjectFactory::RemoveLightFromWorld"))
    {
        GpWorldRemoveLight(m_pWorld, m_ppLights[handle]);
    }
}

void CGEObjectFactory::DestroyLight(GeInt32 handle)
{
    GpLight *light = Inside(handle, m_iLightCount, "light") ? m_ppLights[handle] : nullptr;
    if (light == nullptr)
    {
        return;
    }
    // The light leaves whatever world holds it, not necessarily m_pWorld.
    if (GpWorld *world = GpLightGetWorld(light))
    {
        GpWorldRemoveLight(world, light);
    }
    GpLightDestroy(light);
    m_ppLights[handle] = nullptr;
}

void CGEObjectFactory::DestroyAllLights()
{
    for (GeInt32 i = 0; i < m_iLightCount; ++i)
    {
        DestroyLight(i);
    }
}

// No name gives the empty 1280-unit cube. The world goes to the caller; the factory does not keep
// it.
GpWorld *CGEObjectFactory::LoadWorld(const GeChar *fileName)
{
    return fileName ? ReadWorldFile(fileName) : CreateEmptyWorld();
}

void CGEObjectFactory::DestroyWorld(GpWorld *world)
{
    if (world)
    {
        GpWorldDestroy(world);
    }
}

// A linear scan returning the lowest free index, or -1 when every slot is taken.
template <class T>
GeInt32 CGEObjectFactory::FreeSlot(T **table, GeInt32 count)
{
    for (GeInt32 i = 0; i < count; ++i)
    {
        if (table[i] == nullptr)
        {
            return i;
        }
    }
    return -1;
}

// Example: handle -1 on a clump table of 16 prints "clump handle -1 refused: the table holds 16"
// on standard error.
bool CGEObjectFactory::Inside(GeInt32 handle, GeInt32 count, const char *table)
{
    if (handle >= 0 && handle < count)
    {
        return true;
    }
    fprintf(stderr, "PiloTumbo: %s handle %d refused: the table holds %d\n", table, (int)handle, (int)count);
    return false;
}
