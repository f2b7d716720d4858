// bageolist.h - the geometry list of a clump being read or written: its
// distinct geometries, each holding one reference taken for the list, so
// that atomics sharing a geometry name it by its index.
#ifndef BAGEOLIST_H
#define BAGEOLIST_H

#include "world/baclump.h"

struct GpGeometryList
{
    GpGeometry **geometries; // NULL for an empty list
    GeInt32 numGeoms;
};

// The distinct geometries of the clump's atomics in atomic-list order; NULL
// with E_GE_NOMEM when memory runs out, or (reported) when an atomic has no
// geometry.
GpGeometryList *GeometryListInitialize(GpGeometryList *geomList, const GpClump *clump);
// Releases the list's references and frees its array.
void GeometryListDeinitialize(GpGeometryList *geomList);
// The geometry-list chunk's body length.
GeUInt32 GeometryListStreamGetSize(const GpGeometryList *geomList);
// The index of a geometry in the list, or -1.
GeInt32 GeometryListFind(const GpGeometryList *geomList, const GpGeometry *geometry);

#endif
