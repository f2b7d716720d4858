// bageosort.h - whether a geometry's materials each draw from a vertex range
// of their own (the Direct3D 9 pipelines draw each mesh from the range
// between its smallest and largest index), and a sorted copy whose vertices
// come in one run per material, shared vertices duplicated.
//
//   BOOL sorted;
//   if (GpGeometryIsCorrectlySorted(geometry, &sorted) && !sorted)
//       fixed = GpGeometrySortByMaterial(geometry, NULL);
#ifndef BAGEOSORT_H
#define BAGEOSORT_H

#include "world/bageomet.h"

// Called with the source, the sorted copy, remap (the source vertex of each
// new vertex) and the new vertex count, before the copy is unlocked, so that
// plugins can rearrange their own per-vertex data.
typedef void (*GpGeometrySortByMaterialCallBack)(GpGeometry *source, GpGeometry *sorted,
                                                 GeUInt16 *remap, GeUInt16 numVertices);

// Writes TRUE or FALSE to result; NULL (nothing written) when the test
// cannot be made: no memory, or a triangle whose material the list does not
// hold.
GpGeometry *GpGeometryIsCorrectlySorted(GpGeometry *geometry, BOOL *result);
// A new, unlocked geometry with one reference; the source is not changed.
GpGeometry *GpGeometrySortByMaterial(GpGeometry *geometry,
                                     GpGeometrySortByMaterialCallBack callback);

#endif
