// cgeobjectfactory.h - fixed tables of models, lights and textures addressed
// by integer handles (table indices; -1 is no handle): loading, cloning,
// moving them through their frames and putting them into a world. A
// debugging aid that the game itself does not use. Handles outside a table
// are refused with a report.
#ifndef GAME_COMMON_GE_CGEOBJECTFACTORY_H
#define GAME_COMMON_GE_CGEOBJECTFACTORY_H

#include "getexture.h"
#include "world/baclump.h"
#include "world/balight.h"
#include "world/baworld.h"

class CGEObjectFactory
{
public:
    CGEObjectFactory(GeInt32 clumpCount, GeInt32 lightCount, GeInt32 textureCount);
    virtual ~CGEObjectFactory();

    void DestroyAll();
    void SetImagePath(const GeChar *path);

    GeInt32 LoadClump(const GeChar *fileName);
    GeInt32 CloneClump(GeInt32 handle);
    GpClump *GetClump(GeInt32 handle) const;
    GeFrame *GetClumpFrame(GeInt32 handle) const;
    GeReal GetClumpRadius(GeInt32 handle) const;
    static GpMaterial *GetLastMaterial(GpClump *clump);
    static GeTexture *GetClumpTexture(GpClump *clump);
    void TranslateClump(GeInt32 handle, const GeV3d *v, GeCombineMode combine);
    void ScaleClump(GeInt32 handle, const GeV3d *v, GeCombineMode combine);
    void RotateClump(GeInt32 handle, const GeV3d *axis, GeReal angle, GeCombineMode combine);
    void AddClumpToWorld(GeInt32 handle);
    void RemoveClumpFromWorld(GeInt32 handle);
    void DestroyClump(GeInt32 handle);
    void DestroyAllClumps();

    GeInt32 LoadTexture(const GeChar *name);
    // A 32-bit copy of the texture in a new slot; -1 (and no copy) when no
    // slot is free.
    GeInt32 CreateTexture32(GeTexture *texture);
    GeInt32 CopyTexture32(GeInt32 handle);
    GeTexture *GetTexture(GeInt32 handle) const;
    GeInt32 GetTextureDepth(GeInt32 handle) const;
    static GeInt32 GetTextureDepth(GeTexture *texture);
    static BOOL SetClumpTexture(GpClump *clump, GeTexture *texture);
    void DestroyTexture(GeInt32 handle);
    void DestroyAllTextures();

    GeInt32 CreateLight(GeInt32 kind, GeReal red, GeReal green, GeReal blue, GeReal alpha, GeReal radius,
                        GeReal coneAngle, GeUInt32 flags, GeFrame *frame);
    void TranslateLight(GeInt32 handle, const GeV3d *v, GeCombineMode combine);
    void RotateLight(GeInt32 handle, const GeV3d *axis, GeReal angle, GeCombineMode combine);
    void AddLightToWorld(GeInt32 handle);
    void RemoveLightFromWorld(GeInt32 handle);
    void DestroyLight(GeInt32 handle);
    void DestroyAllLights();

    // The world of the file (NULL when it cannot be read), or an empty
    // ±640 world without a name; the factory does not keep it.
    static GpWorld *LoadWorld(const GeChar *fileName);
    static void DestroyWorld(GpWorld *world);

private:
    // The index of the first free slot of a table, or -1.
    template <class T>
    static GeInt32 FreeSlot(T **table, GeInt32 count);
    // The handle when it lies inside a table of the count; reports otherwise.
    static bool Inside(GeInt32 handle, GeInt32 count, const char *table);

    GeInt32 m_iClumpCount;
    GeInt32 m_iLightCount;
    GeInt32 m_iTextureCount;
    GpClump **m_ppClumps;
    GpLight **m_ppLights;
    GeTexture **m_ppTextures;
    // Never set: the world operations report a missing world and do nothing.
    GpWorld *m_pWorld;
};

#endif
