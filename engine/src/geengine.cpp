// geengine.cpp - the engine instance and its lifecycle: init opens the
// string, debug and memory modules and the plugin registry and registers the
// core's modules; open takes the driver's device block and allocates the
// instance with every module block; start opens the modules in registration
// order and applies the device's gamma; stop closes them in reverse; close
// and term undo open and init.
#include "geengine.h"

#include <cstring>

#include "gecoremodules.h"
#include "geimage.h"

// The fixed part lives here from init; between open and close the instance
// is a heap copy that also carries the module blocks.
static GeGlobals staticGlobals;
GeGlobals *geEngineInstance = &staticGlobals;

static GeInt32 engineInstancesOpened = 0;

// The engine instance's own plugin registry: the engine modules.
static GePluginRegistry engineTKList = GEPLUGINREGISTRYINIT(sizeof(GeGlobals));

static void CloseInitModules(void);
static BOOL StatusIs(GeInt32 status);

BOOL GeEngineInit(const GeMemoryFunctions *memFuncs, GeUInt32 initFlags,
                  GeUInt32 resArenaSize)
{
    if (staticGlobals.engineStatus != geENGINESTATUSIDLE)
        return FALSE;

    geEngineInstance = &staticGlobals;

    if (initFlags & geENGINEINITNOFREELISTS)
    {
        GESRCGLOBAL(freeListAlloc) = MallocWrapper;
        GESRCGLOBAL(freeListFree) = FreeWrapper;
    }
    else
    {
        GESRCGLOBAL(freeListAlloc) = _geFreeListAllocReal;
        GESRCGLOBAL(freeListFree) = _geFreeListFreeReal;
    }
    _geFreeListEnable((initFlags & geENGINEINITNOFREELISTS) ? FALSE : TRUE);

    GESRCGLOBAL(arenaSize) = resArenaSize;

    if (!_geStringOpen())
        return FALSE;
    if (!_geDebugOpen())
    {
        _geStringClose();
        return FALSE;
    }
    if (!_geMemoryOpen(memFuncs))
    {
        _geDebugClose();
        _geStringClose();
        return FALSE;
    }
    if (!_gePluginRegistryOpen())
    {
        _geMemoryClose();
        _geDebugClose();
        _geStringClose();
        return FALSE;
    }

    if (!_geEngineAttachCoreModules() || !_geDeviceRegisterPlugin())
    {
        CloseInitModules();
        return FALSE;
    }

    GESRCGLOBAL(engineStatus) = geENGINESTATUSINITED;
    return TRUE;
}

BOOL GeEngineOpen(GeEngineOpenParams *initParams)
{
    if (GESRCGLOBAL(engineStatus) != geENGINESTATUSINITED)
    {
        GEERROR(E_GE_BADENGINESTATE);
        return FALSE;
    }
    if (!initParams)
    {
        GEERROR(E_GE_NULLP);
        return FALSE;
    }

    GeDevice *device = _geDeviceGetHandle();
    if (!device)
        return FALSE;

    GeInt32 size = engineTKList.objectSize;
    GeGlobals *instance = (GeGlobals *)GeMalloc((size_t)size, geMEMHINTENGINE);
    if (!instance)
    {
        geEngineInstance = &staticGlobals;
        GEERROR(E_GE_NOMEM, size);
        return FALSE;
    }
    memcpy(instance, &staticGlobals, sizeof(GeGlobals));
    geEngineInstance = instance;

    _geDeviceSystemRequest(device, geDEVICESYSTEMREGISTER, &GESRCGLOBAL(dOpenDevice),
                           &GESRCGLOBAL(memoryFunctions), 0);

    if (!_geDeviceSystemRequest(&GESRCGLOBAL(dOpenDevice), geDEVICESYSTEMOPEN, NULL,
                                initParams, 0))
    {
        // Keep what the driver wrote; give the heap block back.
        geEngineInstance = &staticGlobals;
        memcpy(&staticGlobals, instance, sizeof(GeGlobals));
        GeFree(instance);
        return FALSE;
    }

    _geDeviceSystemRequest(&GESRCGLOBAL(dOpenDevice), geDEVICESYSTEMSTANDARDS,
                           GESRCGLOBAL(standardFunctions), NULL, geSTANDARDNUMOFSTANDARD);

    engineInstancesOpened++;
    GESRCGLOBAL(engineStatus) = geENGINESTATUSOPENED;
    return TRUE;
}

BOOL GeEngineStart(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED);
    // Without an open instance there are no module blocks to open.
    if (!StatusIs(geENGINESTATUSOPENED))
        return FALSE;

    GeDevice *device = &GESRCGLOBAL(dOpenDevice);
    if (!_geDeviceSystemRequest(device, geDEVICESYSTEMSTART, NULL, NULL, 0))
        return FALSE;

    if (!_gePluginRegistryInitObject(&engineTKList, geEngineInstance))
    {
        _geDeviceSystemRequest(device, geDEVICESYSTEMSTOP, NULL, NULL, 0);
        return FALSE;
    }

    GeImageSetGamma(GESRCGLOBAL(dOpenDevice).gammaValue);

    _geDeviceSystemRequest(device, geDEVICESYSTEMFINALIZESTART, NULL, NULL, 0);

    GESRCGLOBAL(engineStatus) = geENGINESTATUSSTARTED;
    return TRUE;
}

BOOL GeEngineStop(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED);
    if (!StatusIs(geENGINESTATUSSTARTED))
        return FALSE;

    GeDevice *device = &GESRCGLOBAL(dOpenDevice);
    _geDeviceSystemRequest(device, geDEVICESYSTEMINITIATESTOP, NULL, NULL, 0);
    _gePluginRegistryDeInitObject(&engineTKList, geEngineInstance);
    BOOL stopped = _geDeviceSystemRequest(device, geDEVICESYSTEMSTOP, NULL, NULL, 0);

    // The modules are closed whatever the driver answered.
    GESRCGLOBAL(engineStatus) = geENGINESTATUSOPENED;
    return stopped;
}

BOOL GeEngineClose(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED);
    // A started engine still has its modules open in the heap instance.
    if (!StatusIs(geENGINESTATUSOPENED))
        return FALSE;

    if (!_geDeviceSystemRequest(&GESRCGLOBAL(dOpenDevice), geDEVICESYSTEMCLOSE, NULL, NULL, 0))
        return FALSE;

    GeGlobals *instance = geEngineInstance;
    geEngineInstance = &staticGlobals;
    memcpy(&staticGlobals, instance, sizeof(GeGlobals));
    GeFree(instance);

    engineInstancesOpened--;
    GESRCGLOBAL(engineStatus) = geENGINESTATUSINITED;
    return TRUE;
}

BOOL GeEngineTerm(void)
{
    // Closing the registry and memory twice would walk destroyed free lists.
    if (engineInstancesOpened != 0 || staticGlobals.engineStatus != geENGINESTATUSINITED)
        return FALSE;

    CloseInitModules();
    GESRCGLOBAL(engineStatus) = geENGINESTATUSIDLE;
    return TRUE;
}

GeInt32 GeEngineGetVersion(void)
{
    return geLIBRARYVERSION;
}

GeInt32 _geGetNumEngineInstances(void)
{
    return engineInstancesOpened;
}

GeInt32 GeEngineRegisterPlugin(GeInt32 size, GeUInt32 pluginID, GeSystemModuleFunc initCB,
                               GeSystemModuleFunc termCB)
{
    GEASSERT(size >= 0);
    if (size < 0)
        return -1;
    GEASSERT(engineInstancesOpened == 0);
    return _gePluginRegistryAddPlugin(&engineTKList, size, pluginID, initCB, termCB, NULL);
}

GeInt32 GeEngineGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&engineTKList, pluginID);
}

// Undoes the opens of init after the string module: registry, memory, debug.
static void CloseInitModules(void)
{
    _gePluginRegistryClose();
    _geMemoryClose();
    _geDebugClose();
    _geStringClose();
}

static BOOL StatusIs(GeInt32 status)
{
    return GESRCGLOBAL(engineStatus) == status ? TRUE : FALSE;
}
