// skeleton.cpp - the three skeletons and the model writers.
#include "assetgen/skeleton.h"

#include <cstring>

#include "plugin/hanim/gphanim.h"
#include "plugin/skin2/gpskin.h"
#include "world/baatomic.h"
#include "world/baclump.h"
#include "world/baclumpstream.h"

namespace
{
bool WriteClump(GpClump *clump, const std::string &file)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, file.c_str());
    if (!stream)
        return false;
    bool ok = GpClumpStreamWrite(clump, stream) != NULL;
    return GeStreamClose(stream, NULL) && ok;
}

// The clump and every hierarchy set on its frames go together.
struct ClumpOwner
{
    GpClump *clump = GpClumpCreate();
    std::vector<GpHAnimHierarchy *> hierarchies;
    ~ClumpOwner()
    {
        for (GpHAnimHierarchy *hierarchy : hierarchies)
            GpHAnimHierarchyDestroy(hierarchy);
        if (clump)
            GpClumpDestroy(clump);
    }
};

bool AddAtomic(GpClump *clump, GeFrame *frame, GpGeometry *geometry)
{
    if (!geometry)
        return false;
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, geometry, 0);
    GpGeometryDestroy(geometry);
    GpAtomicSetFrame(atomic, frame);
    GpClumpAddAtomic(clump, atomic);
    return true;
}
} // namespace

const Skeleton &TreeFolkSkeleton()
{
    // About 125 tall: feet at 0, shoulders at 68, the crown up to 130. The
    // right arm (40 long) reaches to -x; raised straight up, its hand comes
    // to (-13, 108, 0).
    static const Skeleton skeleton = {{
        {1000, -1, {0, 30, 0}},  // pelvis
        {1001, 0, {0, 20, 0}},   // trunk
        {1002, 1, {0, 30, 0}},   // crown
        {1050, 1, {-13, 18, 0}}, // right upper arm
        {1051, 3, {-20, 0, 0}},  // right forearm
        {kHandNodeId, 4, {-20, 0, 0}},
        {1060, 1, {13, 18, 0}},  // left upper arm
        {1061, 6, {20, 0, 0}},   // left forearm
        {1062, 7, {20, 0, 0}},   // left hand
        {1070, 0, {-9, -6, 0}},  // right leg
        {1071, 9, {0, -22, 0}},  // right foot
        {1080, 0, {9, -6, 0}},   // left leg
        {1081, 11, {0, -22, 0}}, // left foot
    }};
    return skeleton;
}

const Skeleton &PigBatSkeleton()
{
    // A round pig with bat wings, small: the game draws it three times larger.
    static const Skeleton skeleton = {{
        {2000, -1, {0, 0, 0}},  // body
        {2001, 0, {0, 2, 8}},   // head
        {2002, 0, {-6, 3, 0}},  // right wing
        {2003, 2, {-10, 0, 0}}, // right wing tip
        {2004, 0, {6, 3, 0}},   // left wing
        {2005, 4, {10, 0, 0}},  // left wing tip
        {2006, 0, {0, 1, -8}},  // tail
    }};
    return skeleton;
}

const Skeleton &DragonSkeleton()
{
    // A long little dragon, large: the game draws it at half size.
    static const Skeleton skeleton = {{
        {3000, -1, {0, 0, 0}},   // body
        {3001, 0, {0, 10, 35}},  // neck
        {3002, 1, {0, 12, 22}},  // head
        {3003, 0, {-14, 10, 5}}, // right wing
        {3004, 3, {-40, 0, 0}},  // right wing tip
        {3005, 0, {14, 10, 5}},  // left wing
        {3006, 5, {40, 0, 0}},   // left wing tip
        {3007, 0, {0, 0, -32}},  // tail
        {3008, 7, {0, 0, -30}},  // tail tip
    }};
    return skeleton;
}

std::vector<GeInt32> NodeFlags(const Skeleton &skeleton)
{
    size_t n = skeleton.bones.size();
    std::vector<GeInt32> flags(n, 0);
    for (size_t i = 0; i < n; i++)
    {
        bool hasChild = i + 1 < n && skeleton.bones[i + 1].parent == (int)i;
        bool hasLaterSibling = false;
        for (size_t j = i + 1; j < n; j++)
            if (skeleton.bones[j].parent == skeleton.bones[i].parent)
                hasLaterSibling = true;
        if (skeleton.bones[i].parent < 0)
            hasLaterSibling = false;
        flags[i] = (hasLaterSibling ? gpHANIMNODEPUSH : 0) | (hasChild ? 0 : gpHANIMNODEPOP);
    }
    return flags;
}

GeV3d RestPosition(const Skeleton &skeleton, int bone)
{
    GeV3d p{0, 0, 0};
    for (int b = bone; b >= 0; b = skeleton.bones[(size_t)b].parent)
        p = Add(p, skeleton.bones[(size_t)b].offset);
    return p;
}

bool WriteStaticModel(const Mesh &mesh, const std::string &file)
{
    ClumpOwner owner;
    GeFrame *root = GeFrameCreate();
    GeFrame *node = GeFrameCreate();
    GpClumpSetFrame(owner.clump, root);
    GeFrameAddChild(root, node);
    if (!AddAtomic(owner.clump, node, mesh.Geometry(GeV3d{0, 0, 0})))
        return false;
    GeInt32 flags = gpHANIMNODEPOP;
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate(1, &flags, &kStaticNodeId, 0, gpHANIMSTDKEYFRAMESIZE);
    if (!hierarchy)
        return false;
    owner.hierarchies.push_back(hierarchy);
    GpHAnimFrameSetID(node, kStaticNodeId);
    GpHAnimFrameSetHierarchy(node, hierarchy);
    return WriteClump(owner.clump, file);
}

bool WriteRiggedModel(const Skeleton &skeleton, const std::vector<Mesh> &parts, const std::string &file)
{
    ClumpOwner owner;
    GeFrame *root = GeFrameCreate();
    GpClumpSetFrame(owner.clump, root);
    std::vector<GeFrame *> frames;
    std::vector<GeInt32> ids;
    for (const Bone &bone : skeleton.bones)
    {
        GeFrame *frame = GeFrameCreate();
        GeFrameTranslate(frame, &bone.offset, geCOMBINEREPLACE);
        GeFrameAddChild(bone.parent < 0 ? root : frames[(size_t)bone.parent], frame);
        GpHAnimFrameSetID(frame, bone.id);
        frames.push_back(frame);
        ids.push_back(bone.id);
    }
    // One geometry of every part, in model space, each vertex wholly on its
    // part's bone.
    Mesh whole;
    std::vector<GeUInt32> boneOfVertex;
    for (size_t b = 0; b < parts.size() && b < skeleton.bones.size(); b++)
    {
        int base = (int)whole.vertices.size();
        for (const MeshVertex &vertex : parts[b].vertices)
        {
            whole.vertices.push_back(vertex);
            boneOfVertex.push_back((GeUInt32)b);
        }
        for (MeshTriangle triangle : parts[b].triangles)
        {
            triangle.a += base;
            triangle.b += base;
            triangle.c += base;
            triangle.material = whole.Material(parts[b].textures[(size_t)triangle.material]);
            whole.triangles.push_back(triangle);
        }
    }
    std::vector<int> sources;
    GpGeometry *geometry = whole.Geometry(GeV3d{0, 0, 0}, &sources);
    if (!geometry)
        return false;
    std::vector<GeUInt32> bones;
    for (int source : sources)
        bones.push_back(boneOfVertex[(size_t)source]);
    // The inverse binding matrices take model space to each bone's rest
    // frame, a translation; every word is set, pads included.
    std::vector<GeMatrix> inverses(skeleton.bones.size());
    for (size_t b = 0; b < skeleton.bones.size(); b++)
    {
        GeMatrix &m = inverses[b];
        memset(&m, 0, sizeof(m));
        GeMatrixSetIdentity(&m);
        m.pos = Scale(RestPosition(skeleton, (int)b), -1.0f);
        GeMatrixUpdate(&m);
        m.pad1 = m.pad2 = m.pad3 = 0;
    }
    std::vector<GpSkinMatrixWeights> weights(bones.size(), GpSkinMatrixWeights{1, 0, 0, 0});
    GpSkin *skin = GpSkinCreate((GeUInt32)bones.size(), (GeUInt32)skeleton.bones.size(), weights.data(), bones.data(),
                                inverses.data());
    if (!skin || !GpSkinGeometrySetSkin(geometry, skin))
    {
        if (skin)
            GpSkinDestroy(skin);
        GpGeometryDestroy(geometry);
        return false;
    }
    if (!AddAtomic(owner.clump, root, geometry))
        return false;
    std::vector<GeInt32> flags = NodeFlags(skeleton);
    GpHAnimHierarchy *hierarchy =
        GpHAnimHierarchyCreate((GeInt32)ids.size(), flags.data(), ids.data(), 0, gpHANIMSTDKEYFRAMESIZE);
    if (!hierarchy)
        return false;
    owner.hierarchies.push_back(hierarchy);
    GpHAnimFrameSetHierarchy(frames[0], hierarchy);
    return WriteClump(owner.clump, file);
}
