// batristrip.h - the tri-strippers that grow strips greedily over an
// edge-adjacency structure, one joined strip per material run: the default
// and preprocessing methods (start triangles from bins by free neighbours)
// and the exhaustive methods (every free start tried). The winding variants
// keep every triangle's orientation when strips are joined; the others may
// reverse it. Each has the GpTriStripMeshCallBack shape.
#ifndef BATRISTRIP_H
#define BATRISTRIP_H

#include "world/bameshop.h"

GpMeshHeader *GpBuildMeshGenerateDefaultTriStrip(GpBuildMesh *buildMesh, void *data);
GpMeshHeader *GpBuildMeshGenerateDefaultIgnoreWindingTriStrip(GpBuildMesh *buildMesh, void *data);
GpMeshHeader *GpBuildMeshGeneratePreprocessTriStrip(GpBuildMesh *buildMesh, void *data);
GpMeshHeader *GpBuildMeshGeneratePreprocessIgnoreWindingTriStrip(GpBuildMesh *buildMesh,
                                                                 void *data);
GpMeshHeader *GpBuildMeshGenerateExhaustiveTriStrip(GpBuildMesh *buildMesh, void *data);
GpMeshHeader *GpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip(GpBuildMesh *buildMesh,
                                                                 void *data);

#endif
