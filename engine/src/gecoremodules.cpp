// gecoremodules.cpp - registers the fourteen core modules with the engine
// instance in the order in which start opens them (and stop closes them in
// reverse): error, vector, colour, matrix, frame, stream, camera, image,
// raster, texture, pipeline, chunk group, immediate-mode 3D, resources.
#include "gecoremodules.h"

#include "geengine.h"
#include "gecamera.h"
#include "geframe.h"
#include "geimage.h"
#include "geraster.h"
#include "getexture.h"
#include "pipe/p2/geim3d.h"
#include "pipe/p2/gepipeline.h"
#include "plcore/gechunkgroup.h"
#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "plcore/geresource.h"
#include "plcore/gestream.h"
#include "plcore/gevector.h"

// One registration entry: the size of the module's globals, its plugin ID, and its open and close
// functions. The colour entry asks for 0 bytes.
struct CoreModule
{
    GeInt32 globalsSize;
    GeUInt32 pluginID;
    GeSystemModuleFunc open;
    GeSystemModuleFunc close;
};

// Twelve entries, error through chunk group. The pipe attach runs after them, and the
// immediate-mode and resources modules come after that.
static const CoreModule coreModulesBeforePipeAttach[] = {
    {(GeInt32)sizeof(GeErrorGlobals), geID_ERRORMODULE, _geErrorOpen, _geErrorClose},
    {(GeInt32)sizeof(GeVectorGlobals), geID_VECTORMODULE, _geVectorOpen, _geVectorClose},
    {0, geID_COLORMODULE, _geColorOpen, _geColorClose},
    {(GeInt32)sizeof(GeMatrixGlobals), geID_MATRIXMODULE, _geMatrixOpen, _geMatrixClose},
    {(GeInt32)sizeof(GeFrameGlobals), geID_FRAMEMODULE, _geFrameOpen, _geFrameClose},
    {(GeInt32)sizeof(GeStreamGlobals), geID_STREAMMODULE, _geStreamModuleOpen,
     _geStreamModuleClose},
    {(GeInt32)sizeof(GeCameraGlobals), geID_CAMERAMODULE, _geCameraOpen, _geCameraClose},
    {(GeInt32)sizeof(GeImageGlobals), geID_IMAGEMODULE, _geImageOpen, _geImageClose},
    {(GeInt32)sizeof(GeRasterGlobals), geID_RASTERMODULE, _geRasterOpen, _geRasterClose},
    {(GeInt32)sizeof(GeTextureGlobals), geID_TEXTUREMODULE, _geTextureOpen, _geTextureClose},
    {(GeInt32)sizeof(GePipelineGlobals), geID_PIPEMODULE, _geRenderPipelineOpen,
     _geRenderPipelineClose},
    {(GeInt32)sizeof(GeChunkGroupGlobals), geID_CHUNKGROUPMODULE, _geChunkGroupOpen,
     _geChunkGroupClose},
};

static const CoreModule coreModulesAfterPipeAttach[] = {
    {(GeInt32)sizeof(GeIm3DGlobals), geID_IMMEDIATEMODULE, _geIm3DOpen, _geIm3DClose},
    {(GeInt32)sizeof(GeResourcesGlobals), geID_RESOURCESMODULE, _geResourcesOpen,
     _geResourcesClose},
};

static BOOL RegisterModules(const CoreModule *modules, size_t count);

BOOL _geEngineAttachCoreModules(void)
{
    // Every registration is tried; any refusal fails the whole attach.
    BOOL ok = RegisterModules(coreModulesBeforePipeAttach,
                              sizeof(coreModulesBeforePipeAttach) / sizeof(CoreModule));
    // The call stands on the left of && so it still runs when an earlier registration failed.
    // Written as ok && call, the short circuit would skip it.
    ok = _gePipeAttach() && ok;
    // The same operand order is used here, so the second batch registers whatever happened before
    // it.
    ok = RegisterModules(coreModulesAfterPipeAttach,
                         sizeof(coreModulesAfterPipeAttach) / sizeof(CoreModule)) &&
         ok;
    return ok;
}

// Goes on past a refusal. A negative return from GeEngineRegisterPlugin counts as refused. count
// comes from the caller's sizeof division, so adding a table entry needs no other change.
static BOOL RegisterModules(const CoreModule *modules, size_t count)
{
    BOOL ok = TRUE;
    for (size_t i = 0; i < count; i++)
    {
        if (GeEngineRegisterPlugin(modules[i].globalsSize, modules[i].pluginID,
                                   modules[i].open, modules[i].close) < 0)
            ok = FALSE;
    }
    return ok;
}
