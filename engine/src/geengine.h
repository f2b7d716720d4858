// geengine.h - the engine instance GeGlobals and its lifecycle: init, open,
// start, stop, close, term; engine modules are plugins of the instance, each
// with a block at the offset its registration returned.
//
// A module keeps one GeModuleInfo and reaches its block through it:
//
//   GeModuleInfo frameModule;
//   void *_geFrameOpen(void *instance, GeInt32 offset, GeInt32 size)
//   {
//       frameModule.globalsOffset = offset;
//       ... initialise GEMODULEGLOBALS(GeFrameGlobals, frameModule) ...
//       frameModule.numInstances++;
//       return instance;
//   }
//
// and other subsystems register their modules after GeEngineInit and before
// GeEngineOpen with GeEngineRegisterPlugin(size, id, open, close).
#ifndef GEENGINE_H
#define GEENGINE_H

#include "plcore/getypes.h"
#include "plcore/gelinklist.h"
#include "plcore/gedebug.h"
#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestring.h"
#include "plcore/geplugin.h"
#include "gedevice.h"

struct GeCamera;
struct GpWorld;

enum GeEngineStatus
{
    geENGINESTATUSIDLE = 0,
    geENGINESTATUSINITED = 1,
    geENGINESTATUSOPENED = 2,
    geENGINESTATUSSTARTED = 3
};

// The fixed part of the engine instance; the module blocks follow it.
struct GeGlobals
{
    GeDebugHandler debugHandler;
    GeInt32 traceState;
    GeCamera *curCamera;
    GpWorld *currentWorld;
    GeUInt16 frameCounter;
    GeUInt16 lightCounter;
    GeDevice dOpenDevice;
    GeStandardFunc standardFunctions[geSTANDARDNUMOFSTANDARD];
    GeLinkList dirtyFrames;
    GeStringFunctions stringFunctions;
    GeMemoryFunctions memoryFunctions;
    GeFreeListAllocFunc freeListAlloc;
    GeFreeListFreeFunc freeListFree;
    void *driverMetrics;
    GeInt32 engineStatus;
    GeUInt32 arenaSize;
};

// The engine instance: the static block after init, a heap copy carrying the
// module blocks between open and close.
extern GeGlobals *geEngineInstance;
#define GESRCGLOBAL(field) (geEngineInstance->field)

// Each module's record: its block is the instance address plus the offset.
struct GeModuleInfo
{
    GeInt32 globalsOffset;
    GeInt32 numInstances;
};

#define GEMODULEGLOBALS(type, moduleInfo) \
    ((type *)(((GeUInt8 *)geEngineInstance) + (moduleInfo).globalsOffset))

// Plugin ids of the core's modules (vendor 4).
enum GeCoreModuleID
{
    geID_VECTORMODULE = 0x401,
    geID_MATRIXMODULE = 0x402,
    geID_FRAMEMODULE = 0x403,
    geID_STREAMMODULE = 0x404,
    geID_CAMERAMODULE = 0x405,
    geID_IMAGEMODULE = 0x406,
    geID_RASTERMODULE = 0x407,
    geID_TEXTUREMODULE = 0x408,
    geID_PIPEMODULE = 0x409,
    geID_IMMEDIATEMODULE = 0x40A,
    geID_RESOURCESMODULE = 0x40B,
    geID_COLORMODULE = 0x40D,
    geID_ERRORMODULE = 0x40F,
    geID_D3D9DRIVERMODULE = 0x411,
    geID_CHUNKGROUPMODULE = 0x412
};

// The library version that chunk stamps carry.
#define geLIBRARYVERSION 0x37002

struct GeEngineOpenParams
{
    void *displayID; // the window to render into
};

struct GeSubSystemInfo
{
    GeChar name[80];
};

enum GeVideoModeFlag
{
    geVIDEOMODEEXCLUSIVE = 0x1
};

struct GeVideoMode
{
    GeInt32 width;
    GeInt32 height;
    GeInt32 depth;
    GeInt32 flags;
    GeInt32 refRate;
    GeInt32 format;
};

// Flags of GeEngineInit.
#define geENGINEINITNOFREELISTS 0x1

// Open and close callbacks of an engine module (instance, offset, size).
typedef void *(*GeSystemModuleFunc)(void *instance, GeInt32 offset, GeInt32 size);

BOOL GeEngineInit(const GeMemoryFunctions *memFuncs, GeUInt32 initFlags,
                  GeUInt32 resArenaSize);
BOOL GeEngineOpen(GeEngineOpenParams *initParams);
BOOL GeEngineStart(void);
BOOL GeEngineStop(void);
BOOL GeEngineClose(void);
BOOL GeEngineTerm(void);
GeInt32 GeEngineGetVersion(void);
GeInt32 _geGetNumEngineInstances(void);

GeInt32 GeEngineRegisterPlugin(GeInt32 size, GeUInt32 pluginID, GeSystemModuleFunc initCB,
                               GeSystemModuleFunc termCB);
GeInt32 GeEngineGetPluginOffset(GeUInt32 pluginID);

GeInt32 GeEngineGetNumSubSystems(void);
GeSubSystemInfo *GeEngineGetSubSystemInfo(GeSubSystemInfo *subSystemInfo,
                                          GeInt32 subSystemIndex);
GeInt32 GeEngineGetCurrentSubSystem(void);
BOOL GeEngineSetSubSystem(GeInt32 subSystemIndex);
GeInt32 GeEngineGetNumVideoModes(void);
GeVideoMode *GeEngineGetVideoModeInfo(GeVideoMode *modeinfo, GeInt32 modeIndex);
GeInt32 GeEngineGetCurrentVideoMode(void);
BOOL GeEngineSetVideoMode(GeInt32 modeIndex);
GeInt32 GeEngineGetTextureMemorySize(void);
GeInt32 GeEngineGetMaxTextureSize(void);
BOOL GeEngineSetFocus(BOOL enable);
void *GeEngineGetMetrics(void);

#endif
