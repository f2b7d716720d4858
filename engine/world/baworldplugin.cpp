// baworldplugin.cpp - GpWorldPluginAttach: the world layer's engine modules,
// then the world-object step (its module and the extension areas and stream
// hooks on other object types), then the Direct3D 9 step. The order of the
// registrations is the open order of the modules and the order of the
// sub-chunks in every extension chunk.
#include "world/baworldplugin.h"

#include "geengine.h"
#include "world/baclump.h"
#include "world/bageomet.h"
#include "world/bamateri.h"
#include "world/bamesh.h"
#include "world/bamodules.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"

struct WorldModule
{
    GeInt32 globalsSize;
    GeUInt32 moduleID;
    GeSystemModuleFunc open;
    GeSystemModuleFunc close;
};

static const WorldModule worldModules[] = {
    {(GeInt32)sizeof(GpMaterialGlobals), gpID_MATERIALMODULE, _gpMaterialOpen, _gpMaterialClose},
    {(GeInt32)sizeof(GpMeshGlobals), gpID_MESHMODULE, _gpMeshOpen, _gpMeshClose},
    {(GeInt32)sizeof(GpGeometryGlobals), gpID_GEOMETRYMODULE, _gpGeometryOpen, _gpGeometryClose},
    {(GeInt32)sizeof(GpClumpGlobals), gpID_CLUMPMODULE, _gpClumpOpen, _gpClumpClose},
    {(GeInt32)sizeof(GpLightGlobals), gpID_LIGHTMODULE, _gpLightOpen, _gpLightClose},
    {0, gpID_SECTORMODULE, _gpSectorOpen, _gpSectorClose},
    {(GeInt32)sizeof(GpWorldGlobals), gpID_WORLDMODULE, WorldOpen, WorldClose},
    {0, gpID_BINWORLDMODULE, _gpBinaryWorldOpen, _gpBinaryWorldClose},
};

BOOL GpWorldPluginAttach(void)
{
    // Every module is registered whatever the others' results.
    BOOL ok = TRUE;
    for (const WorldModule &module : worldModules)
    {
        if (GeEngineRegisterPlugin(module.globalsSize, module.moduleID, module.open,
                                   module.close) < 0)
            ok = FALSE;
    }
    if (!ok)
        return FALSE;
    if (!_gpWorldObjRegisterExtensions())
        return FALSE;
    if (!_gpClumpRegisterExtensions())
        return FALSE;
    return _gxWorldDevicePluginAttach();
}
