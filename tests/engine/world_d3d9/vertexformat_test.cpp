// Compact vertex formats: the range scan and the declaration type chosen for
// a range on devices with different declaration-type capabilities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
// Sets the driver's declaration-type capabilities for one test.
class VertexFormat : public ::testing::Test
{
protected:
    // SetUp saves the global declaration-type caps so each row can overwrite them, and TearDown
    // puts them back so later tests see the device's own caps.
    void SetUp() override { saved = _GeD3D9DeviceCaps.DeclTypes; }
    void TearDown() override { _GeD3D9DeviceCaps.DeclTypes = saved; }
    DWORD saved = 0;
};

// ALL holds the five normalised types these rows care about; NODEC3N drops only DEC3N, which
// forces the sixteen-bit fallbacks.
const DWORD ALL = D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N |
                  D3DDTCAPS_DEC3N;
const DWORD NODEC3N = ALL & ~(DWORD)D3DDTCAPS_DEC3N;

TEST_F(VertexFormat, RangesScanEveryElementAxisByAxis)
{
    const GeV3d one = {0.5f, -2, 3};
    GeV3d min, max;
    // With one element, that element is both the minimum and the maximum on every axis, so min.x
    // is 0.5 and max.z is 3.
    _gpD3D9GetMinMaxValuesV3d(&one, 1, &min, &max);
    EXPECT_EQ(min.x, 0.5f);
    EXPECT_EQ(max.z, 3.0f);
    const GeV2d uv[] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.7f, 0.2f}, {0.3f, 2.0f}};
    GeV2d low, high;
    // Each axis is scanned on its own: low.x 0.1 comes from the second pair, low.y 0.2 from the
    // third and high.y 2.0 from the fourth, so a result need not equal any single input element.
    _gpD3D9GetMinMaxValuesV2d(uv, 4, &low, &high);
    EXPECT_EQ(low.x, 0.1f);
    EXPECT_EQ(low.y, 0.2f);
    EXPECT_EQ(high.x, 0.7f);
    EXPECT_EQ(high.y, 2.0f);
}

TEST_F(VertexFormat, TextureCoordinatesTakeTheSmallestTypeTheDeviceReads)
{
    // unit stays in [0, 1], signedUnit reaches -1, lastOut has only its last v out at 2.0, overOne
    // and belowMinusOne step just past the bounds, and notANumber holds a NaN u.
    const std::vector<GeV2d> unit = {{0, 0}, {1, 1}, {0.5f, 0.25f}};
    const std::vector<GeV2d> signedUnit = {{-1, 0}, {1, 0.5f}};
    const std::vector<GeV2d> lastOut = {{0, 0}, {0.5f, 1}, {1, 2.0f}};
    const std::vector<GeV2d> overOne = {{0, 1.0001f}};
    const std::vector<GeV2d> belowMinusOne = {{-1.0001f, 0}};
    const std::vector<GeV2d> notANumber = {{NAN, 0.5f}};
    // In the rows, an unsigned range takes USHORT2N, then DEC3N, then D3DCOLOR when no caps are
    // set. A signed range takes SHORT2N, then DEC3N, and with only USHORT2N it falls to FLOAT2.
    // Any value outside [-1, 1], or a NaN, gives FLOAT2 even with every cap.
    const struct
    {
        const std::vector<GeV2d> *coordinates;
        DWORD caps;
        GeUInt32 type;
    } table[] = {
        {&unit, ALL, D3DDECLTYPE_USHORT2N},
        {&unit, D3DDTCAPS_DEC3N, D3DDECLTYPE_DEC3N},
        {&unit, 0, D3DDECLTYPE_D3DCOLOR},
        {&signedUnit, ALL, D3DDECLTYPE_SHORT2N},
        {&signedUnit, D3DDTCAPS_DEC3N, D3DDECLTYPE_DEC3N},
        {&signedUnit, D3DDTCAPS_USHORT2N, D3DDECLTYPE_FLOAT2},
        {&lastOut, ALL, D3DDECLTYPE_FLOAT2},
        {&overOne, ALL, D3DDECLTYPE_FLOAT2},
        {&belowMinusOne, ALL, D3DDECLTYPE_FLOAT2},
        {&notANumber, ALL, D3DDECLTYPE_FLOAT2},
    };
    for (const auto &row : table)
    {
        // The lookup reads the global caps, so they are set per row; the fixture restores them
        // afterwards.
        _GeD3D9DeviceCaps.DeclTypes = row.caps;
        EXPECT_EQ(_gpD3D9FindFormatV2d(row.coordinates->data(), (GeInt32)row.coordinates->size()), row.type)
            << "caps " << row.caps << " first u " << (*row.coordinates)[0].x;
    }
}

TEST_F(VertexFormat, VectorsPreferDec3nBeforeSixteenBitQuadruples)
{
    // normals lie in [-1, 1] with negatives, positive lies in [0, 1], large has y 1.5 and deep has
    // x -2.
    const std::vector<GeV3d> normals = {{0, 0, 1}, {-1, 0, 0}, {0.6f, -0.8f, 0}};
    const std::vector<GeV3d> positive = {{0, 0, 0}, {1, 1, 1}};
    const std::vector<GeV3d> large = {{0, 0, 0}, {0.5f, 1.5f, 0}};
    const std::vector<GeV3d> deep = {{-2, 0, 0}, {0, 0, 0}};
    // With DEC3N present it wins for both signed and unsigned ranges. Without it, signed ranges
    // take SHORT4N and unsigned ranges take USHORT4N. A device offering only the other signedness
    // gives FLOAT3, as does any value outside [-1, 1].
    const struct
    {
        const std::vector<GeV3d> *vectors;
        DWORD caps;
        GeUInt32 type;
    } table[] = {
        {&normals, ALL, D3DDECLTYPE_DEC3N},
        {&normals, NODEC3N, D3DDECLTYPE_SHORT4N},
        {&normals, D3DDTCAPS_USHORT4N, D3DDECLTYPE_FLOAT3},
        {&positive, ALL, D3DDECLTYPE_DEC3N},
        {&positive, NODEC3N, D3DDECLTYPE_USHORT4N},
        {&positive, D3DDTCAPS_SHORT4N, D3DDECLTYPE_FLOAT3},
        {&large, ALL, D3DDECLTYPE_FLOAT3},
        {&deep, ALL, D3DDECLTYPE_FLOAT3},
    };
    for (const auto &row : table)
    {
        _GeD3D9DeviceCaps.DeclTypes = row.caps;
        EXPECT_EQ(_gpD3D9FindFormatV3d(row.vectors->data(), (GeInt32)row.vectors->size()), row.type)
            << "caps " << row.caps << " first x " << (*row.vectors)[0].x;
    }
}
} // namespace
