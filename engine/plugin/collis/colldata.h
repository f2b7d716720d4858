// colldata.h - the collision plugin: an optional collision tree on every
// geometry and world sector, read and written with its owner's extension
// chunk, and a visit stamp on the engine instance and on every atomic for the
// world's atomic queries. Attach before the engine opens.
//
//   GpCollisionPluginAttach();
//   ...
//   if (!GpCollisionGeometryQueryData(geometry))  // queries test every triangle
#ifndef COLLDATA_H
#define COLLDATA_H

#include "plcore/geerror.h"
#include "plugin/collis/ctdata.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/baworld.h"

enum GpCollisionError : GeInt32
{
    E_GP_COLLIS_BUILD_FAILURE = 0,
    E_GP_COLLIS_STREAM_FAILURE,
    E_GE_LAST
};

// "NAME : message" of a collision code, in the module's own static buffer.
const GeChar *_gpCollisionErrorFormatMessage(GeInt32 code, ...);

#define GPCOLLISERROR(...) \
    GEMODULEERROR(gpCOLLISPLUGINID, _gpCollisionErrorFormatMessage, __VA_ARGS__)

BOOL GpCollisionPluginAttach(void);

GpCollTree *GpCollisionGeometryGetCollTree(const GpGeometry *geometry);
// Stores the pointer only: a previous tree is neither destroyed nor returned.
GpGeometry *_gpCollisionGeometrySetCollTree(GpGeometry *geometry, GpCollTree *tree);
GpGeometry *GpCollisionGeometryDestroyData(GpGeometry *geometry);
BOOL GpCollisionGeometryQueryData(const GpGeometry *geometry);

GpCollTree *GpCollisionWorldSectorGetCollTree(const GpWorldSector *sector);
GpWorldSector *_gpCollisionWorldSectorSetCollTree(GpWorldSector *sector, GpCollTree *tree);
GpWorldSector *GpCollisionWorldSectorDestroyData(GpWorldSector *sector);
BOOL GpCollisionWorldSectorQueryData(const GpWorldSector *sector);

// Drops the trees of the sectors that have triangles.
GpWorld *GpCollisionWorldDestroyData(GpWorld *world);
// Whether a sector with triangles has a tree.
BOOL GpCollisionWorldQueryData(GpWorld *world);

// For the queries: the open engine instances, and the visit stamps.
extern GeInt32 _gpCollisionNumInstances;
GeUInt32 *_gpCollisionQueryStamp(void);
GeUInt32 *_gpCollisionAtomicStamp(GpAtomic *atomic);

#endif
