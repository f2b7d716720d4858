// skeleton.h - the skeletons of the animated models and how models are
// written: a static model is a root frame with one child holding a one-node
// animation hierarchy (the game's model cache requires a hierarchy below the
// root) and the model's atomic; an animated model is a root frame over a
// tree of bone frames, its hierarchy on the first bone, and one skinned
// atomic on the root frame whose vertices each follow one bone (at most 28
// bones, no split data), so that its parts move rigidly with the animation.
#ifndef TOOLS_ASSETGEN_SKELETON_H
#define TOOLS_ASSETGEN_SKELETON_H

#include <string>
#include <vector>

#include "assetgen/mesh.h"
#include "plcore/getypes.h"

struct Bone
{
    GeInt32 id;
    int parent;   // index of an earlier bone; -1 for the first
    GeV3d offset; // rest position relative to the parent (model space for the first)
};

// Bones depth first: each bone's subtree follows it directly.
struct Skeleton
{
    std::vector<Bone> bones;
};

// Node ids of the tree-folk skeleton that the game and the animations name.
enum TreeFolkBone
{
    TF_PELVIS,
    TF_TRUNK,
    TF_CROWN,
    TF_RIGHT_UPPER_ARM,
    TF_RIGHT_FOREARM,
    TF_RIGHT_HAND, // node id 1058, where the held fruit hangs
    TF_LEFT_UPPER_ARM,
    TF_LEFT_FOREARM,
    TF_LEFT_HAND,
    TF_RIGHT_LEG,
    TF_RIGHT_FOOT,
    TF_LEFT_LEG,
    TF_LEFT_FOOT,
    TF_BONES
};
const GeInt32 kHandNodeId = 1058;

const Skeleton &TreeFolkSkeleton();
const Skeleton &PigBatSkeleton();
const Skeleton &DragonSkeleton();

// Push and pop flags of each node, from the tree's shape.
std::vector<GeInt32> NodeFlags(const Skeleton &skeleton);
// A bone's rest position in model space.
GeV3d RestPosition(const Skeleton &skeleton, int bone);

// The node id of a static model's one node.
const GeInt32 kStaticNodeId = 1;

bool WriteStaticModel(const Mesh &mesh, const std::string &file);
// parts[i] holds bone i's solids in model space (empty for none); their
// textures become one material list.
bool WriteRiggedModel(const Skeleton &skeleton, const std::vector<Mesh> &parts, const std::string &file);

#endif
