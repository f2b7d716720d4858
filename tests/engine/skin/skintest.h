// skintest.h - fixtures of the skin tests: the engine with the world layer,
// the animation toolkit, hierarchical animation and the skin plugin, and a
// small skin of three bones over the test cube, with the bytes its
// extension chunk must hold.
#ifndef TESTS_ENGINE_SKIN_SKINTEST_H
#define TESTS_ENGINE_SKIN_SKINTEST_H

#include <vector>

#include "plugin/skin2/gpskin.h"
#include "support/streamtest.h"

class SkinTest : public EngineTest
{
protected:
    void RegisterPlugins() override;
};

// One vertex of a skin: four bones and four weights, slot k with slot k.
struct SkinVertex
{
    GeUInt8 bones[4];
    GeReal weights[4];
};

// A skin of the given bones over the vertices; bone i's inverse matrix is a
// translation by (-i, 0, 0) whose flags word is 3 (orthonormal) and whose
// pad words hold the float NaN patterns 0x7FC00001 + i, 0x7F800001 and
// 0xFFFFFFFF.
GpSkin *BuildSkin(GeUInt32 numBones, const std::vector<SkinVertex> &vertices);
// The eight cube vertices over three bones, weights not yet in order:
// vertex v leans on bone v % 3, with a share of the other two for some.
std::vector<SkinVertex> CubeVertices();

// The inverse matrix BuildSkin gives bone i.
GeMatrix SkinTestMatrix(GeUInt32 bone);
// The payload of a skin chunk built field by field: packed counts, the used
// bones, index words, weights and matrices of BuildSkin (vertices as given,
// so already in the order setting the skin makes), then the split bytes.
Bytes SkinPayload(GeUInt32 numBones, const std::vector<GeUInt8> &usedBones, GeUInt32 maxWeights,
                  const std::vector<SkinVertex> &vertices, const Bytes &splitBytes);
// Twelve split bytes of an unsplit skin.
Bytes UnsplitBytes();

// The skin chunk's payload at the end of a written geometry, or empty.
Bytes SkinChunkOf(const Bytes &geometryBytes, size_t payloadLength);
// Runs the geometry's skin reader over exactly these bytes; true when it
// accepted them.
bool ReadSkinChunk(GpGeometry *geometry, const Bytes &payload);

#endif
