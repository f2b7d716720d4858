// Clip outcodes: a vertex exactly on a clip plane (guard band included) is
// inside it, one just beyond is outside that plane alone, and a vertex with
// a non-finite coordinate is marked outside every plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../../platform/d3d9/clip.h"

namespace {

constexpr uint32_t kAllPlanes = (1u << sw::kFrustumPlanes) - 1;

struct OutcodeCase {
    float x, y, z, w, guard;
    uint32_t code;   // bits: near, far, left, right, bottom, top, behind the eye
};

class Outcode : public testing::TestWithParam<OutcodeCase> {};

TEST_P(Outcode, MarksThePlanesTheVertexIsBeyond)
{
    const OutcodeCase& c = GetParam();
    const float v[4] = {c.x, c.y, c.z, c.w};
    EXPECT_EQ(sw::outcode(v, c.guard), c.code);
}

const float kAbove = std::nextafter(2.0f, 3.0f), kBelow = std::nextafter(-2.0f, -3.0f);

INSTANTIATE_TEST_SUITE_P(
    Planes, Outcode,
    testing::Values(OutcodeCase{0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0},
                    OutcodeCase{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0},          // on the near plane
                    OutcodeCase{0.0f, 0.0f, -0.0f, 1.0f, 1.0f, 0},
                    OutcodeCase{0.0f, 0.0f, -1e-30f, 1.0f, 1.0f, 1u << 0},
                    OutcodeCase{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0},          // on the far plane
                    OutcodeCase{0.0f, 0.0f, 1.5f, 1.0f, 1.0f, 1u << 1},
                    OutcodeCase{-2.0f, 2.0f, 0.5f, 1.0f, 2.0f, 0},         // on the guard band's left and top
                    OutcodeCase{kBelow, 0.0f, 0.5f, 1.0f, 2.0f, 1u << 2},
                    OutcodeCase{kAbove, 0.0f, 0.5f, 1.0f, 2.0f, 1u << 3},
                    OutcodeCase{0.0f, kBelow, 0.5f, 1.0f, 2.0f, 1u << 4},
                    OutcodeCase{0.0f, kAbove, 0.5f, 1.0f, 2.0f, 1u << 5},
                    OutcodeCase{0.0f, 0.0f, 0.0f, 1e-6f, 1.0f, 0},         // just in front of the eye
                    OutcodeCase{0.0f, 0.0f, 0.0f, 5e-7f, 1.0f, 1u << 6},
                    OutcodeCase{0.0f, 0.0f, 0.5f, -1.0f, 1.0f, kAllPlanes & ~(1u << 0)},
                    OutcodeCase{std::numeric_limits<float>::infinity(), 0.0f, 0.5f, 1.0f, 1.0f,
                                sw::kNotFinite | kAllPlanes},
                    OutcodeCase{0.0f, 0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f,
                                sw::kNotFinite | kAllPlanes}));

}  // namespace
