// gameassets.cpp - the pictures, models and animation of gameassets.h,
// written through the engine's own writers.
#include "gameassets.h"

#include <vector>

#include "geimage.h"
#include "plcore/gestream.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/hanim/stdkey.h"
#include "plugin/skin2/gpskin.h"
#include "support/modelbuilder.h"
#include "tool/anim/gtanim.h"
#include "tool/png/gtpng.h"
#include "tool/quat/gtquat.h"
#include "world/baatomic.h"
#include "world/baclumpstream.h"
#include "world/bamateri.h"

namespace
{
// The same id is given to the hierarchy's only node and set on the child frame in WriteBoxModel,
// so the frame and the node match.
const GeInt32 kBoxNodeId = 7;
// Half the bar's thickness: corners at -3 and +3 on x and z make the bar 6 units across.
const GeReal kHalfWidth = 3.0f;
// The height of each block of the bar: rings stand at 0, 12, 12 and 24, and bone 1's inverse
// matrix moves down by this much.
const GeReal kBoneLength = 12.0f;
} // namespace

bool WriteClumpFile(GpClump *clump, const std::string &path)
{
    // When the file cannot be opened, false is returned without writing the clump.
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, path.c_str());
    if (stream == nullptr)
    {
        return false;
    }
    // The stream is closed whether or not the write succeeded; a non-null return from the clump
    // writer counts as written.
    bool written = GpClumpStreamWrite(clump, stream) != nullptr;
    GeStreamClose(stream, NULL);
    return written;
}

bool WriteMarkedPicture(const std::string &path, int width, int height, GeRGBA colour)
{
    // Each pixel is 32 bits, so a row can be read as GeRGBA values; the pixels are allocated
    // separately, and a failure there also returns false.
    GeImage *image = GeImageCreate(width, height, 32);
    if (image == nullptr || GeImageAllocatePixels(image) == nullptr)
    {
        return false;
    }
    // Each channel of the inside lies halfway between the colour and white, and alpha is kept; for
    // example, red 120 gives (120 + 255) / 2 = 187.
    const GeRGBA inside = {(GeUInt8)((colour.red + 255) / 2), (GeUInt8)((colour.green + 255) / 2),
                           (GeUInt8)((colour.blue + 255) / 2), colour.alpha};
    for (int y = 0; y < height; ++y)
    {
        // Each row starts at the image's stride rather than at width times four, because rows may
        // be padded.
        GeRGBA *row = (GeRGBA *)(GeImageGetPixels(image) + y * GeImageGetStride(image));
        for (int x = 0; x < width; ++x)
        {
            // The border is an eighth of each size on every side; for 200 x 40 it covers x < 25 or
            // x >= 175, and y < 5 or y >= 35.
            bool border = x < width / 8 || y < height / 8 || x >= width - width / 8 || y >= height - height / 8;
            // The mark spans from a quarter to a half of each size; for 200 x 40 that is x 50..99
            // and y 10..19. The border test is made first, so it wins where the two overlap.
            bool mark = x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2;
            row[x] = border ? colour : mark ? GeRGBA{20, 20, 20, colour.alpha} : inside;
        }
    }
    bool written = GtPNGImageWrite(image, path.c_str()) != nullptr;
    GeImageDestroy(image);
    return written;
}

bool WriteBoxModel(const std::string &path, GeReal halfSize, GeRGBA colour)
{
    GpClump *clump = GpClumpCreate();
    GeFrame *root = GeFrameCreate();
    GeFrame *child = GeFrameCreate();
    GpClumpSetFrame(clump, root);
    GeFrameAddChild(root, child);
    GpGeometry *cube = BuildShadedBox(halfSize, colour);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, cube, 0);
    GpGeometryDestroy(cube);
    GpAtomicSetFrame(atomic, child);
    GpClumpAddAtomic(clump, atomic);
    // The only node is both the first and the last, so it carries the pop flag that closes the
    // tree.
    GeInt32 flags = gpHANIMNODEPOP;
    // A one-node hierarchy with standard key frames, attached to the child frame that carries the
    // box.
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate(1, &flags, &kBoxNodeId, 0, gpHANIMSTDKEYFRAMESIZE);
    GpHAnimFrameSetID(child, kBoxNodeId);
    GpHAnimFrameSetHierarchy(child, hierarchy);
    // The clump is written while the hierarchy still exists; the hierarchy is then destroyed apart
    // from the clump.
    bool written = WriteClumpFile(clump, path);
    GpHAnimHierarchyDestroy(hierarchy);
    GpClumpDestroy(clump);
    return written;
}

bool WriteBarModel(const std::string &path)
{
    // There are 4 rings of 4 corners, so 16 vertices, and 2 blocks of 4 sides with 2 triangles
    // each, so 16 triangles. The bar's ends are left open.
    const int rings = 4, sides = 4;
    GpGeometry *bar = GpGeometryCreate(rings * sides, 2 * 2 * sides, gpGEOMETRYPRELITCOLOURS);
    GeV3d *verts = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(bar, 0));
    GeRGBA *colours = GpGeometryGetPreLightColors(bar);
    std::vector<GpSkinMatrixWeights> weights;
    std::vector<GeUInt32> indices;
    // Rings 1 and 2 both stand at y = 12. The lower block uses rings 0 and 1 and the upper block
    // rings 2 and 3, so every vertex of a block belongs to one bone only.
    const GeReal ringY[rings] = {0.0f, kBoneLength, kBoneLength, 2.0f * kBoneLength};
    const GeReal cornerX[sides] = {-kHalfWidth, kHalfWidth, kHalfWidth, -kHalfWidth};
    const GeReal cornerZ[sides] = {-kHalfWidth, -kHalfWidth, kHalfWidth, kHalfWidth};
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < sides; ++s)
        {
            verts[r * sides + s] = {cornerX[s], ringY[r], cornerZ[s]};
            // The shade is 150 + 40 * s / 2 in integers, so sides 0 to 3 get 150, 170, 190 and
            // 210; the lower rings are red and the upper rings blue.
            colours[r * sides + s] = r < 2 ? GeRGBA{(GeUInt8)(150 + 40 * s / 2), 40, 40, 255}
                                           : GeRGBA{40, 60, (GeUInt8)(150 + 40 * s / 2), 255};
            // Every vertex is weighted 1.0 to a single bone: bone 0 for rings 0 and 1, bone 1 for
            // rings 2 and 3.
            weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
            indices.push_back(r < 2 ? 0u : 1u);
        }
    }
    GpMaterial *white = GpMaterialCreate();
    GpTriangle *triangles = GpGeometryGetTriangles(bar);
    int t = 0;
    for (int block = 0; block < 2; ++block)
    {
        for (int s = 0; s < sides; ++s)
        {
            // a and b lie on the block's bottom ring (ring 0 or ring 2), and c and d lie straight
            // above them. b wraps from side 3 back to side 0; for block 1 with s = 3 this gives a
            // = 11, b = 8, c = 15 and d = 12.
            const GeUInt16 a = (GeUInt16)(2 * block * sides + s),
                           b = (GeUInt16)(2 * block * sides + (s + 1) % sides), c = (GeUInt16)(a + sides),
                           d = (GeUInt16)(b + sides);
            // Each side is a quad split into the triangles a-c-b and b-c-d; t ends at 16.
            GpGeometryTriangleSetVertexIndices(bar, &triangles[t], a, c, b);
            GpGeometryTriangleSetMaterial(bar, &triangles[t++], white);
            GpGeometryTriangleSetVertexIndices(bar, &triangles[t], b, c, d);
            GpGeometryTriangleSetMaterial(bar, &triangles[t++], white);
        }
    }
    GpMaterialDestroy(white);
    GeSphere sphere;
    // The bounding sphere is computed from the finished vertices before the geometry is unlocked.
    GpMorphTargetCalcBoundingSphere(GpGeometryGetMorphTarget(bar, 0), &sphere);
    GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(bar, 0), &sphere);
    GpGeometryUnlock(bar);
    // These are the inverse bind matrices. Bone 0 starts at the origin; bone 1 starts at y = 12,
    // so its inverse moves down by 12, and a vertex at y = 24 sits at 12 in that bone's space.
    GeMatrix inverses[2];
    GeMatrixSetIdentity(&inverses[0]);
    const GeV3d down = {0.0f, -kBoneLength, 0.0f};
    GeMatrixTranslate(&inverses[1], &down, geCOMBINEREPLACE);
    GpSkinGeometrySetSkin(bar, GpSkinCreate((GeUInt32)weights.size(), 2, weights.data(), indices.data(), inverses));

    GpClump *clump = GpClumpCreate();
    GeFrame *root = GeFrameCreate();
    GeFrame *top = GeFrameCreate();
    GpClumpSetFrame(clump, root);
    GeFrameAddChild(root, top);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, bar, 0);
    GpGeometryDestroy(bar);
    // Unlike the box model, the atomic hangs on the root frame, while the hierarchy goes on the
    // child frame.
    GpAtomicSetFrame(atomic, root);
    GpClumpAddAtomic(clump, atomic);
    // Node 1 has a child, so it carries no flag; node 2 ends the tree with the pop flag.
    const GeInt32 flags[2] = {0, gpHANIMNODEPOP}, ids[2] = {1, 2};
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate(2, flags, ids, 0, gpHANIMSTDKEYFRAMESIZE);
    GpHAnimFrameSetID(top, 1);
    GpHAnimFrameSetHierarchy(top, hierarchy);
    bool written = WriteClumpFile(clump, path);
    GpHAnimHierarchyDestroy(hierarchy);
    GpClumpDestroy(clump);
    return written;
}

bool WriteBendAnimation(const std::string &path, int numNodes)
{
    // Keys are stored as every node at time 0 first, then every node at time 1, with a duration of
    // 1.
    GtAnimAnimation *animation =
        GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 2 * numNodes, 0, 1.0f);
    if (animation == nullptr)
    {
        return false;
    }
    GpHAnimKeyFrame *keys = (GpHAnimKeyFrame *)animation->pFrames;
    const GeV3d zAxis = {0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 2; ++k)
    {
        for (int b = 0; b < numNodes; ++b)
        {
            GpHAnimKeyFrame &key = keys[k * numNodes + b];
            // Each node's second key points back to its own first key, which is at index b.
            key.prevFrame = k ? &keys[b] : nullptr;
            key.time = (GeReal)k;
            // Only the time-1 key of nodes after the first turns 90 degrees about z. With numNodes
            // 1, both keys are therefore the identity rotation.
            GtQuatRotate(&key.q, &zAxis, k && b ? 90.0f : 0.0f, geCOMBINEREPLACE);
            // Every node after the first sits 12 units up its parent's y axis; node 0 stays at the
            // origin.
            key.t = {0.0f, b ? kBoneLength : 0.0f, 0.0f};
        }
    }
    bool written = GtAnimAnimationWrite(animation, path.c_str()) != FALSE;
    GtAnimAnimationDestroy(animation);
    return written;
}
