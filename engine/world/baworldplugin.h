// baworldplugin.h - attaching the world layer to the engine: the ids of its
// engine modules, object chunks and extension data, and GpWorldPluginAttach,
// which registers the world's modules (opened by GeEngineStart in this
// order, closed by GeEngineStop in reverse) and the areas and stream hooks
// that the world layer adds to object types.
//
// The game attaches the world first, between init and open:
//
//   GeEngineInit(NULL, 0, arenaSize);
//   GpWorldPluginAttach();
//   ... other plugin attaches ...
//   GeEngineOpen(&params);
//   GeEngineStart();
#ifndef BAWORLDPLUGIN_H
#define BAWORLDPLUGIN_H

#include "plcore/getypes.h"

// Engine modules of the world layer (vendor 5), in open order.
enum GpWorldModuleID : GeUInt32
{
    gpID_MATERIALMODULE = 0x501,
    gpID_MESHMODULE = 0x502,
    gpID_GEOMETRYMODULE = 0x503,
    gpID_CLUMPMODULE = 0x504,
    gpID_LIGHTMODULE = 0x505,
    gpID_SECTORMODULE = 0x50A,
    gpID_WORLDMODULE = 0x507,
    gpID_BINWORLDMODULE = 0x50B,
    gpID_WORLDOBJMODULE = 0x509,
    gpID_D3D9USAGEFLAGMODULE = 0x50F
};

// Plugin ids of the world layer's extension data.
enum GpWorldPluginID : GeUInt32
{
    gpID_RIGHTSPLUGIN = 0x1F,
    gpID_MESHPLUGIN = 0x50E,
    gpID_NATIVEDATAPLUGIN = 0x510
};

// Chunk types of the world layer's objects.
enum GpWorldChunkID : GeUInt32
{
    gpID_MATERIAL = 7,
    gpID_MATLIST = 8,
    gpID_GEOMETRY = 15,
    gpID_CLUMP = 16,
    gpID_LIGHT = 18,
    gpID_ATOMIC = 20,
    gpID_GEOMETRYLIST = 26
};

// Plugin id of the clump link on cameras and lights.
#define gpID_CLUMPLINKPLUGIN 0x10

BOOL GpWorldPluginAttach(void);

#endif
