// Coverage rules of the rasteriser: pixel centres on integer coordinates,
// the top-left fill convention, exact sharing of edges, culling; rows that
// follow the edge equations for triangles near and far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "../../../platform/d3d9/rasterizer.h"

namespace {

constexpr int kSize = 32;

struct Coverage {
    std::vector<int> hits = std::vector<int>(kSize * kSize, 0);
    int at(int x, int y) const { return hits[size_t(y) * kSize + size_t(x)]; }
    int total() const
    {
        int n = 0;
        for (int h : hits) n += h;
        return n;
    }
};

void countSpan(const void*, const sw::PrimitiveSetup&, const sw::Span* spans, int count, void* scratch)
{
    Coverage& c = *static_cast<Coverage*>(scratch);
    for (int k = 0; k < count; ++k)
        for (int x = spans[k].x0; x <= spans[k].x1; ++x) ++c.hits[size_t(spans[k].y) * kSize + size_t(x)];
}

// Screen vertex with no varyings: x, y, z, q.
struct V {
    float x, y;
    float data[4];
    V(float x_, float y_) : x(x_), y(y_), data{x_, y_, 0.5f, 1.0f} {}
};

bool draw(Coverage& c, const V& a, const V& b, const V& d, sw::CullMode cull = sw::kCullNone)
{
    alignas(8) unsigned char storage[256];
    sw::PrimitiveSetup* prim = reinterpret_cast<sw::PrimitiveSetup*>(storage);
    sw::ClipRect clip = {0, 0, kSize, kSize};
    if (!sw::setupTriangle(a.data, b.data, d.data, 0, cull, clip, prim)) return false;
    sw::rasterizeRows(*prim, 0, kSize, countSpan, nullptr, &c);
    return true;
}

// Whether the centre of pixel (x, y) is inside the triangle, straight from
// its edge equations: vertices snapped to 1/256 pixel, a centre on an edge
// inside only on a top or left edge.
bool insideByEdges(const V& a, const V& b, const V& c, int x, int y)
{
    const V* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = int64_t(std::floor(double(v[i]->x) * 256.0 + 0.5));
        Y[i] = int64_t(std::floor(double(v[i]->y) * 256.0 + 0.5));
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
    for (int e = 0; e < 3; ++e) {
        int i = e, j = (e + 1) % 3;
        int64_t dX = X[j] - X[i], dY = Y[j] - Y[i];
        int64_t side = dX * (int64_t(y) * 256 - Y[i]) - dY * (int64_t(x) * 256 - X[i]);
        bool topLeft = dY < 0 || (dY == 0 && dX > 0);
        if (side < 0 || (side == 0 && !topLeft)) return false;
    }
    return true;
}

TEST(Rasterizer, RowsFollowTheEdgeEquationsNearAndFar)
{
    // Small triangles and ones reaching a million pixels away, whose row
    // bounds need more than 32 bits on the way across the target.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> near(-2.0f, 34.0f), far(-1e6f, 1e6f);
    for (int round = 0; round < 3000; ++round) {
        // Most rounds put one vertex far away.
        auto pick = [&](int k) {
            return round % 3 && k == round % 4 ? V(far(random), far(random)) : V(near(random), near(random));
        };
        V a = pick(0), b = pick(1), d = pick(2);
        Coverage c;
        draw(c, a, b, d);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                ASSERT_EQ(c.at(x, y), insideByEdges(a, b, d, x, y) ? 1 : 0)
                    << "round " << round << " pixel " << x << "," << y;
    }
}

TEST(Rasterizer, QuadFromOriginCoversExactlyItsPixels)
{
    struct Case {
        float w, h;
    } cases[] = {{1, 1}, {5, 3}, {16, 16}, {31, 7}};
    for (const Case& k : cases) {
        Coverage c;
        draw(c, V(0, 0), V(k.w, 0), V(k.w, k.h));
        draw(c, V(0, 0), V(k.w, k.h), V(0, k.h));
        EXPECT_EQ(c.total(), int(k.w * k.h)) << k.w << "x" << k.h;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                EXPECT_EQ(c.at(x, y), (x < k.w && y < k.h) ? 1 : 0) << x << "," << y;
    }
}

TEST(Rasterizer, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    // Pairs of triangles forming a quadrilateral split along a shared edge,
    // with the edge through pixel centres, between them, and at odd slopes.
    struct Case {
        V a, b, c, d;   // quadrilateral a b c d, split along a-c
    } cases[] = {
        {V(2, 2), V(20, 2), V(20, 20), V(2, 20)},
        {V(1.5f, 3.25f), V(27.75f, 1.5f), V(30, 29.5f), V(0.25f, 25)},
        {V(4, 4), V(28, 5), V(24, 28), V(5, 24)},
        {V(0.5f, 0.5f), V(31.5f, 0.5f), V(31.5f, 31.5f), V(0.5f, 31.5f)},
        {V(3.1f, 7.9f), V(17.3f, 2.2f), V(29.9f, 19.6f), V(8.4f, 30.7f)},
    };
    for (const Case& k : cases) {
        // Split along either diagonal, the quadrilateral covers the same
        // pixels, each once: no pixel lost or drawn twice along the split.
        Coverage c, other;
        draw(c, k.a, k.b, k.c);
        draw(c, k.a, k.c, k.d);
        draw(other, k.a, k.b, k.d);
        draw(other, k.b, k.c, k.d);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                ASSERT_LE(c.at(x, y), 1) << x << "," << y;
                ASSERT_EQ(c.at(x, y), other.at(x, y)) << x << "," << y;
            }
        EXPECT_GT(c.total(), 0);
    }
}

TEST(Rasterizer, FanAroundAPointCoversEachPixelOnce)
{
    // Eight triangles around (16, 16) fill an octagon without gaps or overlaps;
    // the total matches the same octagon drawn as a two-triangle split of its parts.
    const float cx = 16, cy = 16;
    V ring[8] = {V(16, 2), V(26.5f, 5.5f), V(30, 16), V(26.5f, 26.5f),
                 V(16, 30), V(5.5f, 26.5f), V(2, 16), V(5.5f, 5.5f)};
    Coverage fan, strip;
    for (int i = 0; i < 8; ++i) draw(fan, V(cx, cy), ring[i], ring[(i + 1) % 8]);
    for (int i = 1; i + 1 < 8; ++i) draw(strip, ring[0], ring[i], ring[i + 1]);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            ASSERT_LE(fan.at(x, y), 1);
            ASSERT_EQ(fan.at(x, y), strip.at(x, y)) << x << "," << y;
        }
}

TEST(Rasterizer, CentresOnTopAndLeftEdgesBelongToTheTriangle)
{
    // A right triangle whose left and top edges run through pixel centres.
    Coverage c;
    draw(c, V(4, 4), V(12, 4), V(4, 12));
    EXPECT_EQ(c.at(4, 4), 1);    // top-left corner
    EXPECT_EQ(c.at(11, 4), 1);   // along the top edge
    EXPECT_EQ(c.at(4, 11), 1);   // along the left edge
    EXPECT_EQ(c.at(12, 4), 0);   // the right end of the top edge
    EXPECT_EQ(c.at(4, 12), 0);   // the bottom end of the left edge
    EXPECT_EQ(c.at(8, 8), 0);    // on the hypotenuse (a right edge)
    // Mirrored: the vertical edge is now a right edge, the horizontal one a bottom edge.
    Coverage m;
    draw(m, V(12, 12), V(4, 12), V(12, 4));
    EXPECT_EQ(m.at(12, 8), 0);
    EXPECT_EQ(m.at(8, 12), 0);
    EXPECT_EQ(m.at(11, 11), 1);
}

TEST(Rasterizer, CullingFollowsScreenWinding)
{
    V a(2, 2), b(20, 2), c(2, 20);   // clockwise on screen (y grows downwards)
    struct Case {
        sw::CullMode cull;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } cases[] = {{sw::kCullNone, true, true},
                 {sw::kCullClockwise, false, true},
                 {sw::kCullCounterClockwise, true, false}};
    for (const Case& k : cases) {
        Coverage c1, c2;
        EXPECT_EQ(draw(c1, a, b, c, k.cull), k.clockwiseDrawn);
        EXPECT_EQ(draw(c2, a, c, b, k.cull), k.counterClockwiseDrawn);
        if (k.clockwiseDrawn && k.counterClockwiseDrawn) {
            EXPECT_EQ(c1.hits, c2.hits);
        }
    }
}

TEST(Rasterizer, DegenerateAndOffscreenTrianglesDrawNothing)
{
    Coverage c;
    EXPECT_FALSE(draw(c, V(1, 1), V(10, 10), V(20, 20)));       // no area
    EXPECT_FALSE(draw(c, V(-40, -40), V(-10, -40), V(-40, -10)));  // outside the clip rectangle
    EXPECT_FALSE(draw(c, V(3.2f, 3.2f), V(3.8f, 3.2f), V(3.2f, 3.8f)));  // covers no centre
    EXPECT_EQ(c.total(), 0);
}

TEST(Rasterizer, PlanesInterpolateAtPixelCentres)
{
    // One varying equal to x: at pixel (x, y) its plane gives exactly x.
    float a[5] = {0, 0, 0, 1, 0}, b[5] = {16, 0, 0, 1, 16}, d[5] = {0, 16, 0, 1, 0};
    alignas(8) unsigned char storage[256];
    sw::PrimitiveSetup* prim = reinterpret_cast<sw::PrimitiveSetup*>(storage);
    sw::ClipRect clip = {0, 0, kSize, kSize};
    ASSERT_TRUE(sw::setupTriangle(a, b, d, 1, sw::kCullNone, clip, prim));
    const float* p = prim->plane(2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_FLOAT_EQ(p[0] + p[1] * (x - prim->originX) + p[2] * (y - prim->originY), float(x));
}

}  // namespace
