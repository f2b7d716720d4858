// anim_bench.cpp - playing a skeleton: a 30-node character-like skeleton and
// a 2-second animation of about 30 keyframes per node, with rotations stored
// with alternating signs. One step adds 1/60 s to the hierarchy and updates
// its matrices. The reference in the same binary does the same work the
// plain way: per-node key arrays searched by bisection each step, slerp with
// std::acos and std::sin under the same rules, the same rotation table and
// parent products; both are checked to give the same matrices first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plugin/hanim/gphanim.h"
#include "support/nulldriver.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kNodes = 30;
constexpr GeReal kDuration = 2.0f;
constexpr GeReal kStep = 1.0f / 60.0f;

// Parents in depth-first order: pelvis, spine to chest, neck, head with jaw
// and eyes, two arms of five, two legs of five, a tail of two.
const int kParent[kNodes] = {
    -1, 0, 1, 2,                  // pelvis, spine, spine, chest
    3, 4, 5, 5, 5,                // neck, head, jaw, eyes
    3, 9, 10, 11, 12,             // left arm to fingers
    3, 14, 15, 16, 17,            // right arm
    0, 19, 20, 21, 22,            // left leg to toes
    0, 24, 25, 26, 27,            // right leg
    0};                           // tail
struct Key
{
    GeReal time;
    GtQuat q;
    GeV3d t;
};

struct Skeleton
{
    std::vector<GeInt32> flags;
    std::vector<std::vector<Key>> keys; // per node, in time order
};

Skeleton MakeSkeleton()
{
    Skeleton s;
    for (int i = 0; i < kNodes; i++)
    {
        bool hasChildren = false, hasLaterSibling = false;
        for (int j = i + 1; j < kNodes; j++)
        {
            hasChildren |= kParent[j] == i;
            hasLaterSibling |= kParent[j] == kParent[i];
        }
        GeInt32 flags = 0;
        if (!hasChildren)
            flags = hasLaterSibling ? (gpHANIMNODEPUSH | gpHANIMNODEPOP) : gpHANIMNODEPOP;
        else if (hasLaterSibling)
            flags = gpHANIMNODEPUSH;
        s.flags.push_back(flags);
    }
    s.keys.resize(kNodes);
    for (int i = 0; i < kNodes; i++)
    {
        const int count = 28 + i % 5;
        const GeV3d axis = {std::sin(0.7f * i), std::cos(0.3f * i), 0.5f};
        const GeReal length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        for (int k = 0; k < count; k++)
        {
            Key key;
            // Uneven spacing, the last key exactly at the duration.
            key.time = k == count - 1
                           ? kDuration
                           : kDuration * ((GeReal)k + 0.3f * std::sin(1.3f * k + i) * (k > 0)) /
                                 (GeReal)(count - 1);
            const GeReal half = 0.5f * (0.6f * std::sin(0.4f * k + 0.2f * i) + 0.01f * k);
            const GeReal s1 = std::sin(half) / length;
            const GeReal sign = (k % 2) ? -1.0f : 1.0f;
            key.q = {{sign * axis.x * s1, sign * axis.y * s1, sign * axis.z * s1},
                     sign * std::cos(half)};
            key.t = {0.1f * i, 0.2f + 0.01f * std::sin(0.5f * k), 0.0f};
            s.keys[i].push_back(key);
        }
    }
    return s;
}

// The animation in playing order: first keys, second keys, then the rest
// by the time of the key each follows.
GtAnimAnimation *MakeAnimation(const Skeleton &s)
{
    struct Slot
    {
        int node, key;
    };
    std::vector<Slot> order, rest;
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < kNodes; i++)
            order.push_back({i, k});
    for (int i = 0; i < kNodes; i++)
        for (int k = 2; k < (int)s.keys[i].size(); k++)
            rest.push_back({i, k});
    std::stable_sort(rest.begin(), rest.end(), [&](const Slot &a, const Slot &b) {
        return s.keys[a.node][a.key - 1].time < s.keys[b.node][b.key - 1].time;
    });
    order.insert(order.end(), rest.begin(), rest.end());
    GtAnimAnimation *animation =
        GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, (GeInt32)order.size(), 0, kDuration);
    GpHAnimKeyFrame *frames = (GpHAnimKeyFrame *)animation->pFrames;
    std::vector<std::vector<int>> at(kNodes);
    for (int i = 0; i < kNodes; i++)
        at[i].resize(s.keys[i].size());
    for (size_t j = 0; j < order.size(); j++)
        at[order[j].node][order[j].key] = (int)j;
    for (size_t j = 0; j < order.size(); j++)
    {
        const Key &key = s.keys[order[j].node][order[j].key];
        frames[j].time = key.time;
        frames[j].q = key.q;
        frames[j].t = key.t;
        frames[j].prevFrame =
            order[j].key ? &frames[at[order[j].node][order[j].key - 1]] : nullptr;
    }
    return animation;
}

// The reference player.
struct Reference
{
    const Skeleton *skeleton;
    GeReal time = 0;
    std::vector<GeMatrix> matrices = std::vector<GeMatrix>(kNodes);

    void Step(GeReal dt)
    {
        time += dt;
        while (time > kDuration)
            time -= kDuration;
        for (int i = 0; i < kNodes; i++)
        {
            const std::vector<Key> &keys = skeleton->keys[i];
            // The last key at or before the time, by bisection.
            int lo = 0, hi = (int)keys.size() - 1;
            while (hi - lo > 1)
            {
                const int mid = (lo + hi) / 2;
                if (keys[mid].time <= time)
                    lo = mid;
                else
                    hi = mid;
            }
            const Key &a = keys[lo], &b = keys[hi];
            const GeReal u = (time - a.time) / (b.time - a.time);
            GtQuat q2 = b.q;
            GeReal c = a.q.imag.x * q2.imag.x + a.q.imag.y * q2.imag.y + a.q.imag.z * q2.imag.z +
                       a.q.real * q2.real;
            if (c < 0)
            {
                c = -c;
                q2 = {{-q2.imag.x, -q2.imag.y, -q2.imag.z}, -q2.real};
            }
            GeReal w1 = 1 - u, w2 = u;
            if (c < 0.999f)
            {
                const GeReal theta = std::acos(c);
                const GeReal recip = 1 / std::sin(theta);
                w1 = std::sin((1 - u) * theta) * recip;
                w2 = std::sin(u * theta) * recip;
            }
            const GeReal x = w1 * a.q.imag.x + w2 * q2.imag.x, y = w1 * a.q.imag.y + w2 * q2.imag.y,
                         z = w1 * a.q.imag.z + w2 * q2.imag.z, w = w1 * a.q.real + w2 * q2.real;
            GeMatrix local;
            local.right = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
            local.up = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
            local.at = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
            local.pos = {a.t.x + u * (b.t.x - a.t.x), a.t.y + u * (b.t.y - a.t.y),
                         a.t.z + u * (b.t.z - a.t.z)};
            if (kParent[i] < 0)
                matrices[i] = local;
            else
                Multiply(&matrices[i], local, matrices[kParent[i]]);
        }
    }

    static void Multiply(GeMatrix *out, const GeMatrix &a, const GeMatrix &b)
    {
        const GeV3d *rows[4] = {&a.right, &a.up, &a.at, &a.pos};
        GeV3d *outRows[4] = {&out->right, &out->up, &out->at, &out->pos};
        for (int r = 0; r < 4; r++)
        {
            const GeV3d &v = *rows[r];
            outRows[r]->x = v.x * b.right.x + v.y * b.up.x + v.z * b.at.x + (r == 3) * b.pos.x;
            outRows[r]->y = v.x * b.right.y + v.y * b.up.y + v.z * b.at.y + (r == 3) * b.pos.y;
            outRows[r]->z = v.x * b.right.z + v.y * b.up.z + v.z * b.at.z + (r == 3) * b.pos.z;
        }
    }
};

// The engine with the toolkit and the plugin, a skeleton playing the
// animation, and the reference beside it.
struct Fixture
{
    ScopedNullDriver driver;
    Skeleton skeleton = MakeSkeleton();
    GtAnimAnimation *animation = nullptr;
    GpHAnimHierarchy *hierarchy = nullptr;
    Reference reference{&skeleton};

    Fixture()
    {
        GeEngineOpenParams params = {nullptr};
        if (!GeEngineInit(nullptr, 0, 2u << 20) || !GtAnimInitialize() ||
            !GpHAnimPluginAttach() || !GeEngineOpen(&params) || !GeEngineStart())
            abort();
        animation = MakeAnimation(skeleton);
        hierarchy = GpHAnimHierarchyCreate(kNodes, skeleton.flags.data(), nullptr, 0,
                                           gpHANIMSTDKEYFRAMESIZE);
        if (!hierarchy || !GpHAnimHierarchySetCurrentAnim(hierarchy, animation))
            abort();
        CheckSameMatrices();
    }
    ~Fixture()
    {
        GpHAnimHierarchyDestroy(hierarchy);
        GtAnimAnimationDestroy(animation);
        GeEngineStop();
        GeEngineClose();
        GeEngineTerm();
    }

    void CheckSameMatrices()
    {
        for (int step = 0; step < 400; step++)
        {
            GpHAnimHierarchyAddAnimTime(hierarchy, kStep);
            GpHAnimHierarchyUpdateMatrices(hierarchy);
            reference.Step(kStep);
            const GeMatrix *m = GpHAnimHierarchyGetMatrixArray(hierarchy);
            for (int i = 0; i < kNodes; i++)
            {
                const GeReal *a = &m[i].right.x, *b = &reference.matrices[i].right.x;
                for (int w = 0; w < 16; w++)
                    if (w % 4 != 3 && std::fabs(a[w] - b[w]) > 2e-3f)
                    {
                        fprintf(stderr, "step %d node %d word %d: %g against %g\n", step, i, w,
                                a[w], b[w]);
                        abort();
                    }
            }
        }
    }
};

Fixture &TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_HierarchyStep(benchmark::State &state)
{
    Fixture &f = TheFixture();
    for (auto _ : state)
    {
        GpHAnimHierarchyAddAnimTime(f.hierarchy, kStep);
        GpHAnimHierarchyUpdateMatrices(f.hierarchy);
        benchmark::DoNotOptimize(GpHAnimHierarchyGetMatrixArray(f.hierarchy));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HierarchyStep);

void BM_ReferenceStep(benchmark::State &state)
{
    Fixture &f = TheFixture();
    for (auto _ : state)
    {
        f.reference.Step(kStep);
        benchmark::DoNotOptimize(f.reference.matrices.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceStep);

} // namespace

BENCHMARK_MAIN();
