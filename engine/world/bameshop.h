// bameshop.h - the mesh optimiser: turns a build mesh into the mesh header
// that the renderer draws from, as triangle lists or as strips made by the
// current tri-strip method. Every method except the trivial one sorts the
// triangles into the material order (opaque before translucent, then raster,
// pipeline, texture and material slot), and each run of one material becomes
// one mesh.
//
//   GpMeshSetTriStripMethod(GpBuildMeshGenerateExhaustiveTriStrip, NULL);
//   header = _gpMeshOptimise(buildMesh, 1);   // strips; the build mesh is
//   if (!header) _gpBuildMeshDestroy(buildMesh); // gone on success only
#ifndef BAMESHOP_H
#define BAMESHOP_H

#include "world/bamesh.h"

// A strip method: reads the build mesh (never frees it) and returns a new
// header, or NULL on failure.
typedef GpMeshHeader *(*GpTriStripMeshCallBack)(GpBuildMesh *buildMesh, void *data);

// Bit of _gpMeshOptimise's flags: make strips with the current method.
#define gpMESHOPTIMISESTRIPS 0x1

// A NULL callback selects the default method with NULL data. TRUE.
BOOL GpMeshSetTriStripMethod(GpTriStripMeshCallBack callback, void *data);
BOOL GpMeshGetTriStripMethod(GpTriStripMeshCallBack *callback, void **data);

GpMeshHeader *_gpMeshOptimise(GpBuildMesh *buildMesh, GeUInt32 flags);

GpMeshHeader *_gpTriListMeshGenerate(GpBuildMesh *buildMesh, void *data);
GpMeshHeader *GpBuildMeshGenerateTrivialTriStrip(GpBuildMesh *buildMesh, void *data);

// The material order of two triangles, each given as a pointer to a
// triangle pointer: negative, zero or positive.
int SortPolygons(const void *pA, const void *pB);
// Reorders a list mesh's triangles in passes whose triangles share no vertex.
GpMesh *SortPolygonsInTriListMesh(GpMesh *mesh, GpMeshHeader *meshHeader, void *data);
// The numTriangles triangles of in, laid out pass by pass in out, each pass
// found from the passes the triangles' vertices already have. FALSE (out
// not written) when memory runs out.
BOOL _gpTriListReorderByPassWords(const GeUInt16 *in, GeUInt32 numTriangles, GeUInt16 *out);
// The steps the list reorder, the strippers' edge pairing and their join of
// a run's strips have taken: triangles scanned, pass words looked at, edges
// walked, key-table slots probed and strips looked at. Kept for the tests
// that hold their work to the triangles' count.
extern GeUInt64 _gpMeshOpSteps;

// Pointers to the build mesh's triangles in the material order (stable, so
// one material keeps its build-mesh order); degenerate triangles (two equal
// indices) are left out when asked. The array (freed with GeFree) or NULL
// (E_GE_NOMEM); count gets the number of pointers.
GpBuildMeshTriangle **_gpBuildMeshSortTriangles(const GpBuildMesh *buildMesh,
                                                BOOL dropDegenerate, GeUInt32 *count);
// The number of sorted triangles from start on that share its material.
GeUInt32 _gpSortedRunLength(GpBuildMeshTriangle *const *triangles, GeUInt32 count,
                            GeUInt32 start);

#endif
