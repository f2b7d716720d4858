// gedriver.h - the core's door to the rendering driver. A driver offers the
// device handle (its GeDevice block, read at engine open), the plugin attach
// (run at engine init) and the platform pipelines of immediate-mode 3D (made
// and destroyed by that module's open and close). One driver is installed at a
// time; it must be installed before GeEngineInit. Not for game code: the
// default driver is chosen here, tests install their own.
#ifndef GEDRIVER_H
#define GEDRIVER_H

#include "gedevice.h"

struct GxPipeline;
struct GeIm3DRenderPipelines;

struct GeDriverEntry
{
    GeDevice *(*getHandle)(void);
    BOOL (*registerPlugin)(void);
    // The transform pipeline into its slot, made current; and the render
    // pipelines of the five drawable types, made current.
    BOOL (*im3DCreatePlatformTransformPipeline)(GxPipeline **pipeSlot);
    void (*im3DDestroyPlatformTransformPipeline)(GxPipeline **pipeSlot);
    BOOL (*im3DCreatePlatformRenderPipelines)(GeIm3DRenderPipelines *pipeSlots);
    void (*im3DDestroyPlatformRenderPipelines)(GeIm3DRenderPipelines *pipeSlots);
};

// Installs a driver (NULL: none) and returns the one installed before.
const GeDriverEntry *_geDriverInstall(const GeDriverEntry *entry);
const GeDriverEntry *_geDriverGetInstalled(void);

#endif
