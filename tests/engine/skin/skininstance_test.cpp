// The shader path's vertex layout: weight and bone-index elements typed by
// the weight count and the device's declaration types, weights above one
// cut back, and bone indices turned into palette registers for an unsplit
// skin (the used bones, or every node) and for a split skin (its remap).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing.h"
#include "plugin/skin2/d3d9skinpipe.h"
#include "skintest.h"
#include "support/imfixture.h"
#include "tool/anim/gtanim.h"
#include "world/baworldplugin.h"

namespace {

// Fixture that builds one skinned triangle per test, instances it through the skin instancing call
// and lays it out for the shader path; TearDown frees the atomic, its frame and the hierarchy, and
// resets the bone limit.
class SkinInstanceTest : public ImCameraTest
{
protected:
    void RegisterPlugins() override
    {
        ASSERT_TRUE(GpWorldPluginAttach());
        ASSERT_TRUE(GtAnimInitialize());
        ASSERT_TRUE(GpHAnimPluginAttach());
        ASSERT_TRUE(GpSkinPluginAttach());
    }

    // The frame is taken from the atomic before the atomic is destroyed, since it can no longer be
    // asked for afterwards; the frame is then destroyed separately.
    void TearDown() override
    {
        if (atomic)
        {
            GeFrame *frame = GpAtomicGetFrame(atomic);
            GpAtomicDestroy(atomic);
            GeFrameDestroy(frame);
        }
        if (hierarchy)
            GpHAnimHierarchyDestroy(hierarchy);
        // Tests below set the limit to 28; putting it back to 0 here keeps that limit from
        // reaching the next test.
        _gpSkinGlobals.platform.maxNumBones = 0;
        ImCameraTest::TearDown();
    }

    // A triangle whose vertices lean on the given bones, skinned for a
    // hierarchy of numNodes, instanced, then laid out for the shader path.
    GxD3D9ResEntryHeader *InstanceForShader(const std::vector<SkinVertex> &vertices,
                                            GeInt32 numNodes)
    {
        // Three vertices at (0,0,0), (1,1,0) and (2,0,0), from (v, v % 2, 0), all with normal -z
        // and no prelit colours, so the layout holds only position, normal, weights and indices.
        GpGeometry *triangle = GpGeometryCreate(3, 1, gpGEOMETRYVERTEXNORMALS);
        GpMorphTarget *target = GpGeometryGetMorphTarget(triangle, 0);
        for (int v = 0; v < 3; v++)
        {
            GpMorphTargetGetVertices(target)[v] = {(GeReal)v, (GeReal)(v % 2), 0};
            GpMorphTargetGetVertexNormals(target)[v] = {0, 0, -1};
        }
        GpMaterial *material = GpMaterialCreate();
        GpTriangle *face = GpGeometryGetTriangles(triangle);
        GpGeometryTriangleSetVertexIndices(triangle, face, 0, 1, 2);
        GpGeometryTriangleSetMaterial(triangle, face, material);
        GpMaterialDestroy(material);
        GpGeometryUnlock(triangle);
        // The skin always has ten bones, so bone indices up to 9 are valid, while the hierarchy
        // may have fewer or more nodes (8, 20 and 40 below).
        skin = BuildSkin(10, vertices);
        GpSkinGeometrySetSkin(triangle, skin);

        atomic = GpAtomicCreate();
        GpAtomicSetFrame(atomic, GeFrameCreate());
        GpAtomicSetGeometry(atomic, triangle, 0);
        GpGeometryDestroy(triangle);
        hierarchy = GpHAnimHierarchyCreate(numNodes, nullptr, nullptr, 0, 36);
        GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);

        // The instance call fills triangle->repEntry from the mesh header; the header of that
        // entry is what the shader layout steps below rewrite and what the tests read back.
        GeResEntry *entry =
            _gxD3D9SkinInstance(atomic, triangle, &triangle->repEntry, triangle->meshHeader);
        EXPECT_NE(entry, nullptr);
        GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
        // Set by hand because this fixture leaves the device caps as they are, so the next two
        // calls build the shader path's streams and declaration whatever the device would choose.
        skin->platformData.useVertexShader = TRUE;
        EXPECT_TRUE(_gpD3D9SkinAtomicCreateVertexBuffer(atomic, header, TRUE));
        // Locking everything writes every element, including the weight and bone-index data that
        // Registers later reads back from the buffer.
        EXPECT_TRUE(_gpD3D9SkinGeometryReinstance(atomic, header, hierarchy, gpGEOMETRYLOCKALL));
        return header;
    }

    // Skips any element whose Stream is 0xFF, which is the declaration's end marker. The pointer
    // returned points into the caller's vector, so that vector must outlive it.
    static const D3DVERTEXELEMENT9 *Find(const std::vector<D3DVERTEXELEMENT9> &elements,
                                         BYTE usage)
    {
        for (const D3DVERTEXELEMENT9 &element : elements)
            if (element.Stream != 0xFF && element.Usage == usage)
                return &element;
        return nullptr;
    }

    // GetDeclaration lowers count to the number of elements written, end marker included, and the
    // vector is trimmed to that count.
    static std::vector<D3DVERTEXELEMENT9> Elements(const GxD3D9ResEntryHeader *header)
    {
        std::vector<D3DVERTEXELEMENT9> elements(18);
        UINT count = 18;
        EXPECT_EQ(header->vertexDeclaration->GetDeclaration(elements.data(), &count), D3D_OK);
        elements.resize(count);
        return elements;
    }

    // The two 16-bit bone registers of each vertex (SHORT2 indices).
    static std::vector<int> Registers(const GxD3D9ResEntryHeader *header)
    {
        const std::vector<D3DVERTEXELEMENT9> elements = Elements(header);
        const D3DVERTEXELEMENT9 *indices = Find(elements, D3DDECLUSAGE_BLENDINDICES);
        const GxD3D9VertexStream &stream = header->vertexStream[indices->Stream];
        GeUInt8 *bytes = nullptr;
        EXPECT_EQ(stream.vertexBuffer->Lock(stream.offset, 3 * stream.stride, (void **)&bytes, 0),
                  D3D_OK);
        std::vector<int> registers;
        for (int v = 0; v < 3; v++)
        {
            GeInt16 pair[2];
            memcpy(pair, bytes + v * stream.stride + indices->Offset, sizeof(pair));
            registers.push_back(pair[0]);
            registers.push_back(pair[1]);
        }
        stream.vertexBuffer->Unlock();
        return registers;
    }

    GpSkin *skin = nullptr;
    GpAtomic *atomic = nullptr;
    GpHAnimHierarchy *hierarchy = nullptr;
};

// Two vertices share weight between two bones, so the layout takes two-weight elements: USHORT2N
// weights of 4 bytes and SHORT2 indices, giving 12 + 4 + 4 + 4 = 24 bytes.
TEST_F(SkinInstanceTest, TwoWeightsTakeFourBytesAndOneWeightNone)
{
    GxD3D9ResEntryHeader *header = InstanceForShader(
        {{{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}},
         {{2, 0, 0, 0}, {0.75f, 0.25f, 0, 0}}},
        3);
    std::vector<D3DVERTEXELEMENT9> elements = Elements(header);
    ASSERT_NE(Find(elements, D3DDECLUSAGE_BLENDWEIGHT), nullptr);
    EXPECT_EQ(Find(elements, D3DDECLUSAGE_BLENDWEIGHT)->Type, D3DDECLTYPE_USHORT2N);
    EXPECT_EQ(Find(elements, D3DDECLUSAGE_BLENDINDICES)->Type, D3DDECLTYPE_SHORT2);
    EXPECT_EQ(Find(elements, D3DDECLUSAGE_NORMAL)->Type, D3DDECLTYPE_DEC3N);
    // Position 12, normal 4, weights 4, indices 4, all in one managed stream.
    EXPECT_TRUE(header->vertexStream[0].managed);
    EXPECT_EQ(header->vertexStream[0].stride, 24u);
}

// Every weight is a lone 1, so no weight element is written. Bones 0, 1 and 2 land on registers 0,
// 3 and 6, three registers a bone, and each second index is 0.
TEST_F(SkinInstanceTest, OneWeightHasIndicesOnly)
{
    GxD3D9ResEntryHeader *header = InstanceForShader(
        {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{2, 0, 0, 0}, {1, 0, 0, 0}}},
        3);
    std::vector<D3DVERTEXELEMENT9> elements = Elements(header);
    EXPECT_EQ(Find(elements, D3DDECLUSAGE_BLENDWEIGHT), nullptr);
    ASSERT_NE(Find(elements, D3DDECLUSAGE_BLENDINDICES), nullptr);
    EXPECT_EQ(Find(elements, D3DDECLUSAGE_BLENDINDICES)->Type, D3DDECLTYPE_SHORT2);
    EXPECT_EQ(Registers(header), (std::vector<int>{0, 0, 3, 0, 6, 0}));
}

// Vertex 0 has 1.25 + 0.5: the first weight is cut to 1 and the second to 0 in the skin's own
// weight array. Vertex 1, whose weights already sum to 1, keeps its second weight of 0.5.
TEST_F(SkinInstanceTest, AFirstWeightAboveOneIsCutBackWhenWritten)
{
    InstanceForShader({{{0, 1, 0, 0}, {1.25f, 0.5f, 0, 0}}, {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}},
                       {{2, 0, 0, 0}, {1, 0, 0, 0}}},
                      3);
    const GpSkinMatrixWeights &w = GpSkinGetVertexBoneWeights(skin)[0];
    EXPECT_EQ(w.w0, 1.0f);
    EXPECT_EQ(w.w1, 0.0f);
    EXPECT_EQ(GpSkinGetVertexBoneWeights(skin)[1].w1, 0.5f);
}

// The used bones 2, 5 and 9 take slots 0, 1 and 2 in ascending order, so slot s is register 3s.
// Vertex (2,5) gives 0,3; (9,2) gives 6,0; (5,9) gives 3,6.
TEST_F(SkinInstanceTest, UsedBonesFillThePaletteWhenTheHierarchyDoesNotFit)
{
    const std::vector<SkinVertex> vertices = {{{2, 5, 0, 0}, {0.5f, 0.5f, 0, 0}},
                                              {{9, 2, 0, 0}, {0.75f, 0.25f, 0, 0}},
                                              {{5, 9, 0, 0}, {0.5f, 0.5f, 0, 0}}};
    _gpSkinGlobals.platform.maxNumBones = 28;
    // 40 nodes do not fit 28 bones: the palette holds bones 2, 5 and 9.
    EXPECT_EQ(Registers(InstanceForShader(vertices, 40)), (std::vector<int>{0, 3, 6, 0, 3, 6}));
}

// Bone b goes to register 3b: (2,5) gives 6,15; (9,2) gives 27,6; (5,9) gives 15,27.
TEST_F(SkinInstanceTest, EveryNodeHasItsPlaceWhenTheHierarchyFits)
{
    const std::vector<SkinVertex> vertices = {{{2, 5, 0, 0}, {0.5f, 0.5f, 0, 0}},
                                              {{9, 2, 0, 0}, {0.75f, 0.25f, 0, 0}},
                                              {{5, 9, 0, 0}, {0.5f, 0.5f, 0, 0}}};
    _gpSkinGlobals.platform.maxNumBones = 28;
    EXPECT_EQ(Registers(InstanceForShader(vertices, 20)),
              (std::vector<int>{6, 15, 27, 6, 15, 27}));
}

TEST_F(SkinInstanceTest, ASplitSkinTakesItsRemapAndIsLeftUnchanged)
{
    const std::vector<SkinVertex> vertices = {{{2, 5, 0, 0}, {0.5f, 0.5f, 0, 0}},
                                              {{9, 2, 0, 0}, {0.75f, 0.25f, 0, 0}},
                                              {{5, 9, 0, 0}, {0.5f, 0.5f, 0, 0}}};
    // Built unsplit, then split before the shader layout is made: bone b
    // goes to palette slot (b + 1) % 4, bone 9 to none.
    GxD3D9ResEntryHeader *header = InstanceForShader(vertices, 8);
    // The split data must exist before its remap table can be filled below.
    ASSERT_NE(_gpSkinSplitDataCreate(skin, 4, 10, 1, 1), nullptr);
    for (GeUInt8 b = 0; b < 10; b++)
        skin->skinSplitData.matrixRemapIndices[b] = b == 9 ? 0xFF : (GeUInt8)((b + 1) % 4);
    // The same header is laid out again, now reading the split's remap: (2,5) goes to slots 3 and
    // 2, that is registers 9 and 6, and (9,2) gives 0 and 9.
    ASSERT_TRUE(_gpD3D9SkinGeometryReinstance(atomic, header, hierarchy, gpGEOMETRYLOCKALL));
    // Bone 9 lies past the hierarchy's 8 nodes, so it keeps register 0.
    EXPECT_EQ(Registers(header), (std::vector<int>{9, 6, 0, 9, 6, 0}));
    // Reinstancing reads the remap and leaves it as it was: slot 1 for bone 0, and 0xFF for bone
    // 9.
    EXPECT_EQ(skin->skinSplitData.matrixRemapIndices[0], 1);
    EXPECT_EQ(skin->skinSplitData.matrixRemapIndices[9], 0xFF);
}

} // namespace
