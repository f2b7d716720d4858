// d3d9usage.h - Direct3D 9 usage flags on geometries (which arrays change
// often and go to a dynamic vertex stream, whether tangents are wanted) and on
// world sectors (whether tangents are wanted), the
// list of geometries instanced with a dynamic stream, and the device-restore
// callback that marks them all changed after a reset.
//
//   GpD3D9GeometrySetUsageFlags(geometry, gpD3D9USAGEDYNAMICPOSITIONS);
//   ... lock positions, write, unlock: the next draw rewrites only stream 0 ...
#ifndef D3D9USAGE_H
#define D3D9USAGE_H

#include "plcore/getypes.h"

struct GpGeometry;
struct GpWorldSector;

enum GpD3D9UsageFlag : GeUInt32
{
    gpD3D9USAGEDYNAMICPOSITIONS = 0x2,
    gpD3D9USAGEDYNAMICNORMALS = 0x4,
    gpD3D9USAGEDYNAMICPRELIGHT = 0x8,
    gpD3D9USAGEDYNAMICTEXCOORDS1 = 0x10,
    gpD3D9USAGEDYNAMICMASK = 0xFFF,
    gpD3D9USAGETANGENTS = 0x10000
};

BOOL _gpD3D9UsageFlagPluginAttach(void);
// The extension's constructor and destructor clear the word; copy copies it.
void *_gpD3D9UsageFlagConst(void *object, GeInt32 offset, GeInt32 size);
void *_gpD3D9UsageFlagDest(void *object, GeInt32 offset, GeInt32 size);
void *_gpD3D9UsageFlagCopy(void *destination, const void *source, GeInt32 offset, GeInt32 size);
GpGeometry *GpD3D9GeometrySetUsageFlags(GpGeometry *geometry, GeUInt32 flags);
GeUInt32 GpD3D9GeometryGetUsageFlags(const GpGeometry *geometry);
GpWorldSector *GpD3D9WorldSectorSetUsageFlags(GpWorldSector *sector, GeUInt32 flags);
GeUInt32 GpD3D9WorldSectorGetUsageFlags(const GpWorldSector *sector);

void _gpD3D9AddDynamicGeometry(GpGeometry *geometry);
void _gpD3D9RemoveDynamicGeometry(GpGeometry *geometry);
// Empties the list and destroys its free list.
void _gpD3D9DynamicGeometryListClose(void);

// Light extension and usage flags; installs the restore callback in any case.
BOOL _gxWorldDevicePluginAttach(void);
void D3D9WorldRestoreCallback(void);

#endif
