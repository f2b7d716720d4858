// nodeD3D9WorldSectorAllInOne.h - the pipeline node that draws a world
// sector on Direct3D 9: the sector is instanced once into a slice of a shared
// managed vertex buffer (sectors never change after loading), lit with the
// world's lights and the local lights tied to it, and drawn in world space.
// The current world's flags choose the vertex layout and whether the sector
// holds native data or is only being instanced.
//
//   GxPipeline *pipeline = GxPipelineCreate();
//   ... add a fragment holding GxNodeDefinitionGetD3D9WorldSectorAllInOne() ...
//   GxPipelineExecute(pipeline, sector, TRUE);   // inside a camera update
#ifndef NODED3D9WORLDSECTORALLINONE_H
#define NODED3D9WORLDSECTORALLINONE_H

#include "world/pipe/p2/d3d9/D3D9pipe.h"

GxNodeDefinition *GxNodeDefinitionGetD3D9WorldSectorAllInOne(void);
BOOL D3D9WorldSectorAllInOneNode(GxPipelineNode *node, const GxNodeBodyParams *params);
BOOL D3D9WorldSectorAllInOnePipelineInit(GxPipelineNode *node);
// Always builds everything: the reinstance argument is not used.
BOOL D3D9WorldSectorDefaultInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL reinstance);
void D3D9WorldSectorDefaultLightingCallback(void *object);

#endif
