// bamateri.cpp - the material module: materials from its free list, their
// reference counts, texture references, colour, surface properties and
// pipeline, the material plugin registry, and the module's open and close
// (which tidies materials still alive at stop).
#include "world/bamateri.h"

#include "world/baworldplugin.h"

// Module state.
GeModuleInfo materialModule;
// Starts at the material's size; the open sizes free-list entries by the registry's objectSize, so
// plugins must register before the module opens.
GePluginRegistry materialTKList = GEPLUGINREGISTRYINIT(sizeof(GpMaterial));
// Read only by the next module open; GpMaterialSetFreeListCreateParams changes them.
static GeInt32 materialFreeListBlockSize = 256;
static GeInt32 materialFreeListPreallocBlocks = 1;
// Copied into each new material; _gpMaterialSetDefaultSurfaceProperties changes it for materials
// created afterwards.
static GpSurfaceProperties defaultSurfaceProperties = {1.0f, 1.0f, 1.0f};

#define gpMATERIALHINT (geMEMHINTOBJECT | gpID_MATERIAL)
// Reaches the module's globals block through the globalsOffset that the open stores.
#define GPMATERIALGLOBAL(var) (GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->var)

// Checks that the module is open and that the material is live: an annihilated material has a
// count of 0.
#define MATERIALASSERTS(material)                                            \
    do {                                                                     \
        GEASSERT(materialModule.numInstances);                               \
        GEASSERT(material);                                                  \
        GEASSERT(!(material) || (material)->refCount > 0);                   \
    } while (0)

static void MaterialAnnihilate(GpMaterial *material);
static void MaterialTidyDestroy(void *material, void *data);

// ---------------------------------------------------------------------------
// Materials

GpMaterial *GpMaterialCreate(void)
{
    GEASSERT(materialModule.numInstances);
    GpMaterial *material =
        (GpMaterial *)GeFreeListAlloc(GPMATERIALGLOBAL(materialFreeList), gpMATERIALHINT);
    if (!material)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(material, GPMATERIALGLOBAL(materialFreeList)));

    // A new material starts with its creator's single reference, opaque white, no texture, the
    // default pipeline (NULL) and the current default surface properties.
    material->refCount = 1;
    material->color.red = material->color.green = material->color.blue = 255;
    material->color.alpha = 255;
    material->texture = NULL;
    material->pipeline = NULL;
    material->surfaceProps = defaultSurfaceProperties;
    // A failing constructor does not fail the material.
    _gePluginRegistryInitObject(&materialTKList, material);
    return material;
}

BOOL GpMaterialDestroy(GpMaterial *material)
{
    // With a count of 2 the count drops to 1 and the material stays; the next release annihilates
    // it. Every path returns TRUE.
    MATERIALASSERTS(material);
    // A released material is never released again: its entry is gone.
    if (!material || material->refCount <= 0)
        return TRUE;
    if (material->refCount == 1)
        MaterialAnnihilate(material);
    else
        material->refCount--;
    return TRUE;
}

GpMaterial *GpMaterialAddRef(GpMaterial *material)
{
    MATERIALASSERTS(material);
    // The count is 16 bits: a reference past its range is refused, never
    // wrapped into a count that would free the material under its holders.
    if (material->refCount >= gpMATERIALMAXREFCOUNT)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    material->refCount++;
    return material;
}

// The clone has its own count of 1 and takes its own texture reference through
// GpMaterialSetTexture; on failure its destroy annihilates it, releasing any texture it took.
GpMaterial *GpMaterialClone(GpMaterial *material)
{
    MATERIALASSERTS(material);
    GpMaterial *clone = GpMaterialCreate();
    if (!clone)
        return NULL;
    clone->color = material->color;
    GxPipeline *pipeline;
    // GpMaterialGetPipeline fails only on a NULL argument; the pipeline pointer is shared, not
    // counted.
    if ((material->texture && !GpMaterialSetTexture(clone, material->texture)) ||
        !GpMaterialGetPipeline(material, &pipeline) || !GpMaterialSetPipeline(clone, pipeline))
    {
        GpMaterialDestroy(clone);
        return NULL;
    }
    clone->surfaceProps = material->surfaceProps;
    _gePluginRegistryCopyObject(&materialTKList, clone, material);
    return clone;
}

GpMaterial *GpMaterialSetColor(GpMaterial *material, const GeRGBA *color)
{
    MATERIALASSERTS(material);
    // A NULL colour leaves the material unchanged and returns it.
    GECHECK(color, material);
    material->color = *color;
    return material;
}

const GeRGBA *GpMaterialGetColor(const GpMaterial *material)
{
    MATERIALASSERTS(material);
    return &material->color;
}

GpMaterial *GpMaterialSetSurfaceProperties(GpMaterial *material,
                                           const GpSurfaceProperties *surfaceProperties)
{
    MATERIALASSERTS(material);
    GECHECK(surfaceProperties, material);
    material->surfaceProps = *surfaceProperties;
    return material;
}

const GpSurfaceProperties *GpMaterialGetSurfaceProperties(const GpMaterial *material)
{
    MATERIALASSERTS(material);
    return &material->surfaceProps;
}

// NULL clears the texture and releases the old one; if the new reference is refused, NULL is
// returned and the old texture stays set.
GpMaterial *GpMaterialSetTexture(GpMaterial *material, GeTexture *texture)
{
    MATERIALASSERTS(material);
    // The new reference first: setting the texture already set keeps it alive.
    if (texture && !GeTextureAddRef(texture))
        return NULL;
    if (material->texture)
        GeTextureDestroy(material->texture);
    material->texture = texture;
    return material;
}

GeTexture *GpMaterialGetTexture(const GpMaterial *material)
{
    MATERIALASSERTS(material);
    return material->texture;
}

// Stores the pointer without taking any reference; NULL selects the default pipeline.
GpMaterial *GpMaterialSetPipeline(GpMaterial *material, GxPipeline *pipeline)
{
    GECHECK(material, NULL);
    material->pipeline = pipeline;
    return material;
}

GpMaterial *GpMaterialGetPipeline(GpMaterial *material, GxPipeline **pipeline)
{
    GECHECK(material, NULL);
    GECHECK(pipeline, NULL);
    *pipeline = material->pipeline;
    return material;
}

void _gpMaterialSetDefaultSurfaceProperties(const GpSurfaceProperties *surfaceProperties)
{
    if (surfaceProperties)
        defaultSurfaceProperties = *surfaceProperties;
    else
        defaultSurfaceProperties = {1.0f, 1.0f, 1.0f};
}

// Materials already in the free list are unaffected until the module is closed and opened again.
GeInt32 GpMaterialSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    materialFreeListBlockSize = blockSize;
    materialFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

// ---------------------------------------------------------------------------
// Plugins

GeInt32 GpMaterialRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                 GePluginObjectConstructor constructCB,
                                 GePluginObjectDestructor destructCB,
                                 GePluginObjectCopy copyCB)
{
    // Adding a plugin changes the entry size, which is fixed at open, so registration is allowed
    // only while no instance is open.
    GEASSERT(!materialModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&materialTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpMaterialRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                       GePluginDataChunkWriteCallBack writeCB,
                                       GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&materialTKList, pluginID, readCB, writeCB,
                                            getSizeCB);
}

GeInt32 GpMaterialSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&materialTKList, pluginID, alwaysCB);
}

GeInt32 GpMaterialSetStreamRightsCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkRightsCallBack rightsCB)
{
    GEASSERT(rightsCB);
    return _gePluginRegistryAddPlgnStrmRightsCB(&materialTKList, pluginID, rightsCB);
}

GeInt32 GpMaterialGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&materialTKList, pluginID);
}

BOOL GpMaterialValidatePlugins(const GpMaterial *material)
{
    MATERIALASSERTS(material);
    return _gePluginRegistryValidateObject(&materialTKList, material);
}

GePluginRegistry *GpMaterialGetRegistry(void)
{
    return &materialTKList;
}

// ---------------------------------------------------------------------------
// Module open and close

void *_gpMaterialOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // Stored first, because every GPMATERIALGLOBAL access below depends on it.
    materialModule.globalsOffset = offset;
    // Entries have the registry's full size, including plugin data, aligned as GpMaterial
    // requires.
    GPMATERIALGLOBAL(materialFreeList) = GeFreeListCreateAndPreallocateSpace(
        materialTKList.objectSize, materialFreeListBlockSize, (GeInt32)alignof(GpMaterial),
        materialFreeListPreallocBlocks, NULL, geMEMHINTENGINE | gpID_MATERIAL);
    if (!GPMATERIALGLOBAL(materialFreeList))
        return NULL;
    // Clears any texture damage left over from an earlier run.
    GPMATERIALGLOBAL(textureDamage) = {0, E_GE_NOERROR};
    // Counted only once the free list exists, so MATERIALASSERTS fails while the open has not
    // succeeded.
    materialModule.numInstances++;
    return instance;
}

void *_gpMaterialClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GeFreeList *freeList = GPMATERIALGLOBAL(materialFreeList);
    if (freeList)
    {
        // Materials still held at stop release their plugins and textures
        // before their memory goes with the free list.
        GeFreeListForAllUsed(freeList, MaterialTidyDestroy, NULL);
        // Frees the blocks after every used entry has been tidied; the NULL stops a second close
        // from destroying it again.
        GeFreeListDestroy(freeList);
        GPMATERIALGLOBAL(materialFreeList) = NULL;
    }
    materialModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Runs the destructors, releases the texture and frees the entry.
static void MaterialAnnihilate(GpMaterial *material)
{
    // The plugin destructors run first, while the texture is still set; then the texture reference
    // is released, and the count is set to 0 so that MATERIALASSERTS flags any later use.
    _gePluginRegistryDeInitObject(&materialTKList, material);
    if (material->texture)
        GeTextureDestroy(material->texture);
    material->texture = NULL;
    material->refCount = 0;
    GeFreeListFree(GPMATERIALGLOBAL(materialFreeList), material);
}

// Adapts MaterialAnnihilate to the callback shape that GeFreeListForAllUsed expects.
static void MaterialTidyDestroy(void *material, void *data)
{
    (void)data;
    MaterialAnnihilate((GpMaterial *)material);
}
