// animations.cpp - the ten animations as key poses on their skeletons. A
// pose gives each node a rotation (turns about x, y and z, in degrees,
// applied in that order) and a translation (its rest offset, plus a move for
// the first node); keyframes are written node by node at the same times, so
// the standard order (all first keys, all second keys, then by the time of
// the previous key) is time-major. Loops end on their first pose.
#include "assetgen/makers.h"
#include "assetgen/skeleton.h"
#include "plugin/hanim/gphanim.h"
#include "tool/anim/gtanim.h"

namespace
{
struct Turn
{
    float x = 0, y = 0, z = 0;
};

struct Pose
{
    std::vector<Turn> turns;
    GeV3d move{0, 0, 0};
};

struct Key
{
    float time;
    Pose pose;
};

Pose Rest(const Skeleton &skeleton)
{
    Pose pose;
    pose.turns.resize(skeleton.bones.size());
    return pose;
}

GtQuat Rotation(const Turn &turn)
{
    GtQuat q{{0, 0, 0}, 1};
    const GeV3d xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
    GtQuatRotate(&q, &xAxis, turn.x, geCOMBINEPOSTCONCAT);
    GtQuatRotate(&q, &yAxis, turn.y, geCOMBINEPOSTCONCAT);
    GtQuatRotate(&q, &zAxis, turn.z, geCOMBINEPOSTCONCAT);
    return q;
}

bool WriteAnimation(const Skeleton &skeleton, const std::vector<Key> &keys, const std::string &file)
{
    GeInt32 nodes = (GeInt32)skeleton.bones.size();
    GeInt32 count = nodes * (GeInt32)keys.size();
    GtAnimAnimation *animation = GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, count, 0, keys.back().time);
    if (!animation)
        return false;
    GpHAnimKeyFrame *frames = (GpHAnimKeyFrame *)animation->pFrames;
    for (size_t k = 0; k < keys.size(); k++)
        for (GeInt32 n = 0; n < nodes; n++)
        {
            GpHAnimKeyFrame &frame = frames[(size_t)k * (size_t)nodes + (size_t)n];
            frame.prevFrame = k ? &frames[(k - 1) * (size_t)nodes + (size_t)n] : NULL;
            frame.time = keys[k].time;
            frame.q = Rotation(keys[k].pose.turns[(size_t)n]);
            frame.t = skeleton.bones[(size_t)n].offset;
            if (n == 0)
                frame.t = Add(frame.t, keys[k].pose.move);
        }
    bool ok = GtAnimAnimationWrite(animation, file.c_str()) != FALSE;
    GtAnimAnimationDestroy(animation);
    return ok;
}

// -------------------------------------------------------------------------
// Tree-folk poses. The right arm reaches to -x: turning it about z by a
// negative angle raises it; about y swings it forward (+z).

Pose Stand(float breath = 0)
{
    Pose pose = Rest(TreeFolkSkeleton());
    pose.turns[TF_RIGHT_UPPER_ARM].z = 55 + breath * 4;
    pose.turns[TF_LEFT_UPPER_ARM].z = -55 - breath * 4;
    pose.turns[TF_RIGHT_FOREARM].z = -10;
    pose.turns[TF_LEFT_FOREARM].z = 10;
    pose.turns[TF_CROWN].x = -breath * 3;
    pose.move = GeV3d{0, breath * 1.2f, 0};
    return pose;
}

// Side steps: one root foot lifts and reaches out, the body bobs. The legs
// swing 22 degrees each way, so a foot travels about 21 units a step: the
// walk's 1 unit per update step at 43 steps a cycle of two steps.
Pose Step(float phase)
{
    Pose pose = Stand();
    float s = std::sin(phase), c = std::cos(phase);
    pose.turns[TF_RIGHT_LEG].z = 22 * s;
    pose.turns[TF_LEFT_LEG].z = 22 * s;
    pose.turns[TF_RIGHT_FOOT].z = -10 * std::max(0.0f, s);
    pose.turns[TF_LEFT_FOOT].z = -10 * std::max(0.0f, -s);
    pose.turns[TF_TRUNK].z = -4 * s;
    pose.turns[TF_RIGHT_UPPER_ARM].z = 50 + 10 * c;
    pose.turns[TF_LEFT_UPPER_ARM].z = -50 + 10 * c;
    pose.move = GeV3d{0, 2.0f * std::fabs(c), 0};
    return pose;
}

// The throwing arm raised up and back, the body leaning back.
Pose WindUp(float depth)
{
    Pose pose = Stand();
    pose.turns[TF_RIGHT_UPPER_ARM].z = -80;
    pose.turns[TF_RIGHT_UPPER_ARM].y = -30 * depth;
    pose.turns[TF_RIGHT_FOREARM].z = -10;
    pose.turns[TF_TRUNK].x = -8 * depth;
    pose.turns[TF_TRUNK].y = -15 * depth;
    pose.turns[TF_LEFT_UPPER_ARM].z = -20;
    pose.turns[TF_LEFT_UPPER_ARM].y = -20;
    return pose;
}

// The arm at its release: straight up over the shoulder, the hand near
// (-13, 108, 0); the low throw leans a little forward.
Pose Release(bool high)
{
    Pose pose = Stand();
    pose.turns[TF_RIGHT_UPPER_ARM].z = -90;
    pose.turns[TF_RIGHT_UPPER_ARM].x = high ? 0 : 12;
    pose.turns[TF_RIGHT_FOREARM].z = 0;
    pose.turns[TF_LEFT_UPPER_ARM].z = -30;
    pose.turns[TF_TRUNK].x = high ? 0 : 4;
    return pose;
}

Pose FollowThrough()
{
    Pose pose = Stand();
    pose.turns[TF_RIGHT_UPPER_ARM].z = 40;
    pose.turns[TF_RIGHT_UPPER_ARM].y = 70;
    pose.turns[TF_TRUNK].x = 12;
    pose.turns[TF_TRUNK].y = 20;
    return pose;
}

Pose Dance(int beat)
{
    Pose pose = Stand();
    float side = beat % 2 ? 1.0f : -1.0f;
    pose.turns[TF_RIGHT_UPPER_ARM].z = side > 0 ? -70 : 30;
    pose.turns[TF_LEFT_UPPER_ARM].z = side > 0 ? -30 : 70;
    pose.turns[TF_TRUNK].y = 20 * side;
    pose.turns[TF_TRUNK].z = 6 * side;
    pose.turns[TF_CROWN].z = -8 * side;
    pose.turns[TF_RIGHT_LEG].z = side > 0 ? 12 : 0;
    pose.turns[TF_LEFT_LEG].z = side < 0 ? -12 : 0;
    pose.move = GeV3d{0, beat % 2 ? 6.0f : 0.0f, 0};
    return pose;
}

// Slumped: crown and trunk bowed, arms hanging.
Pose Slump(float sway)
{
    Pose pose = Stand();
    pose.turns[TF_TRUNK].x = 18;
    pose.turns[TF_CROWN].x = 22;
    pose.turns[TF_CROWN].z = sway * 6;
    pose.turns[TF_RIGHT_UPPER_ARM].z = 80;
    pose.turns[TF_LEFT_UPPER_ARM].z = -80;
    pose.move = GeV3d{0, -3, 0};
    return pose;
}

Pose Around(float look)
{
    Pose pose = Stand();
    pose.turns[TF_TRUNK].y = 25 * look;
    pose.turns[TF_CROWN].y = 15 * look;
    pose.turns[TF_CROWN].z = -5 * look;
    return pose;
}

// -------------------------------------------------------------------------
// Creatures: wings flapping about the body's long axis.

Pose Flap(const Skeleton &skeleton, float up, int rightWing, int leftWing, int tail)
{
    Pose pose = Rest(skeleton);
    pose.turns[(size_t)rightWing].z = -35 * up;
    pose.turns[(size_t)rightWing + 1].z = -20 * up;
    pose.turns[(size_t)leftWing].z = 35 * up;
    pose.turns[(size_t)leftWing + 1].z = 20 * up;
    pose.turns[(size_t)tail].y = 15 * up;
    pose.move = GeV3d{0, -2 * up, 0};
    return pose;
}

std::vector<Key> Loop(std::vector<Key> keys)
{
    keys.push_back(Key{keys.back().time + (keys[1].time - keys[0].time), keys[0].pose});
    return keys;
}

struct AnimationRecipe
{
    const char *name;
    std::function<std::vector<Key>()> keys;
    const Skeleton &(*skeleton)();
};

const std::vector<AnimationRecipe> &Animations()
{
    static const std::vector<AnimationRecipe> recipes = {
        // One stride cycle of 0.5 s covers 43 units at 60 steps a second.
        {"Walk",
         [] {
             return Loop({{0, Step(0)}, {0.125f, Step(1.5708f)}, {0.25f, Step(3.1416f)}, {0.375f, Step(4.7124f)}});
         },
         TreeFolkSkeleton},
        {"Stay_Breath",
         [] {
             return Loop({{0, Stand(0)}, {1.0f, Stand(1)}});
         },
         TreeFolkSkeleton},
        {"Stay_Around",
         [] {
             return Loop({{0, Around(0)}, {0.75f, Around(1)}, {1.5f, Around(0)}, {2.25f, Around(-1)}});
         },
         TreeFolkSkeleton},
        // Played once and held: final from 0.9 s on.
        {"Ready_Shoot",
         [] {
             return std::vector<Key>{{0, Stand()}, {0.5f, WindUp(0.6f)}, {0.9f, WindUp(1)}, {1.0f, WindUp(1)}};
         },
         TreeFolkSkeleton},
        // The fruit leaves the hand near 0.3 s (low) and 1.9 s (high).
        {"Shoot_Under45",
         [] {
             return std::vector<Key>{{0, WindUp(1)}, {0.3f, Release(false)}, {0.5f, FollowThrough()}};
         },
         TreeFolkSkeleton},
        {"Shoot_Over45",
         []
         {
             return std::vector<Key>{{0, WindUp(1)},
                                     {1.0f, WindUp(1.3f)},
                                     {1.6f, WindUp(1.5f)},
                                     {1.9f, Release(true)},
                                     {2.3f, FollowThrough()}};
         },
         TreeFolkSkeleton},
        {"Dance",
         [] {
             return Loop({{0, Dance(0)}, {0.4f, Dance(1)}, {0.8f, Dance(2)}, {1.2f, Dance(3)}});
         },
         TreeFolkSkeleton},
        {"Lose",
         [] {
             return Loop({{0, Slump(0)}, {0.75f, Slump(1)}, {1.5f, Slump(0)}, {2.25f, Slump(-1)}});
         },
         TreeFolkSkeleton},
        {"pig",
         []
         {
             const Skeleton &s = PigBatSkeleton();
             return Loop({{0, Flap(s, 1, 2, 4, 6)},
                          {0.25f, Flap(s, -1, 2, 4, 6)},
                          {0.5f, Flap(s, 1, 2, 4, 6)},
                          {0.75f, Flap(s, -1, 2, 4, 6)}});
         },
         PigBatSkeleton},
        {"MiniDragon",
         []
         {
             const Skeleton &s = DragonSkeleton();
             return Loop({{0, Flap(s, 1, 3, 5, 7)}, {0.5f, Flap(s, -1, 3, 5, 7)}});
         },
         DragonSkeleton},
    };
    return recipes;
}
} // namespace

void AddAnimationAssets(std::vector<AssetEntry> *entries)
{
    for (const AnimationRecipe &recipe : Animations())
    {
        const AnimationRecipe *which = &recipe;
        entries->push_back({std::string("Image/Animation/") + recipe.name + ".anm",
                            [which](const std::string &file)
                            { return WriteAnimation(which->skeleton(), which->keys(), file); },
                            true});
    }
}
