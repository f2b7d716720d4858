// bageolist.cpp - the geometry list of clump reading and writing.
#include "world/bageolist.h"

#include "plcore/gechunk.h"
#include "world/bageostream.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpGEOMETRYLISTHINT (geMEMHINTOBJECT | gpID_GEOMETRY)

struct ListWalk
{
    GpGeometryList *geomList;
    BOOL complete;
};

static GpAtomic *GeometryListAddAtomic(GpAtomic *atomic, void *data);

GpGeometryList *GeometryListInitialize(GpGeometryList *geomList, const GpClump *clump)
{
    GECHECK(geomList, NULL);
    GECHECK(clump, NULL);
    geomList->geometries = NULL;
    geomList->numGeoms = 0;
    // The array has one slot per atomic. That is the most the list can need, since each atomic
    // adds at most one geometry.
    GeInt32 numAtomics = GpClumpGetNumAtomics((GpClump *)clump);
    // A clump without atomics gets an empty list whose array is NULL.
    if (numAtomics == 0)
        return geomList;
    size_t bytes = sizeof(GpGeometry *) * (size_t)numAtomics;
    geomList->geometries = (GpGeometry **)GeMalloc(bytes, gpGEOMETRYLISTHINT);
    if (!geomList->geometries)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    ListWalk walk = {geomList, TRUE};
    GpClumpForAllAtomics((GpClump *)clump, GeometryListAddAtomic, &walk);
    if (!walk.complete)
    {
        // Any references taken before the failure are dropped here, and the list is left empty.
        GeometryListDeinitialize(geomList);
        return NULL;
    }
    return geomList;
}

void GeometryListDeinitialize(GpGeometryList *geomList)
{
    // Each stored geometry holds one reference taken for the list. GpGeometryDestroy releases it
    // here.
    for (GeInt32 i = 0; i < geomList->numGeoms; i++)
        GpGeometryDestroy(geomList->geometries[i]);
    if (geomList->geometries)
        GeFree(geomList->geometries);
    geomList->geometries = NULL;
    geomList->numGeoms = 0;
}

GeUInt32 GeometryListStreamGetSize(const GpGeometryList *geomList)
{
    // The size is the struct chunk holding the geometry count, then each geometry's chunk with its
    // header.
    GeUInt32 size = geCHUNKHEADERSIZE + sizeof(GeInt32);
    for (GeInt32 i = 0; i < geomList->numGeoms; i++)
        size += GpGeometryStreamGetSize(geomList->geometries[i]) + geCHUNKHEADERSIZE;
    return size;
}

GeInt32 GeometryListFind(const GpGeometryList *geomList, const GpGeometry *geometry)
{
    // The search compares pointers, so equal but separate geometries stay as distinct entries.
    for (GeInt32 i = 0; i < geomList->numGeoms; i++)
    {
        if (geomList->geometries[i] == geometry)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Appends the atomic's geometry unless the list holds it; an atomic without
// one stops the walk, since nothing could be written for it.
static GpAtomic *GeometryListAddAtomic(GpAtomic *atomic, void *data)
{
    ListWalk *walk = (ListWalk *)data;
    GpGeometry *geometry = atomic->geometry;
    GEASSERT(geometry);
    if (!geometry)
    {
        walk->complete = FALSE;
        return NULL;
    }
    GpGeometryList *geomList = walk->geomList;
    if (GeometryListFind(geomList, geometry) >= 0)
        return atomic;
    // A geometry whose count is full cannot take the list's reference.
    if (!GpGeometryAddRef(geometry))
    {
        walk->complete = FALSE;
        return NULL;
    }
    // The array never overflows, because each atomic appends at most once and the array has one
    // slot per atomic.
    geomList->geometries[geomList->numGeoms++] = geometry;
    return atomic;
}
