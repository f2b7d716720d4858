// Usage flags and the dynamic-geometry list: the extension's callbacks clear
// and copy only their word, one record per geometry, removal of a stranger
// changes nothing, and a device reset marks every listed geometry as wholly
// changed.
#include <gtest/gtest.h>

#include <array>

#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "worldd3d9fixture.h"

namespace
{
class UsageTest : public WorldD3D9Test
{
};

// Offset 4 and size 4 cover only the middle word; the outer patterns show nothing else is written,
// and both callbacks return the object.
TEST_F(UsageTest, TheExtensionsCallbacksClearOrCopyTheirWordAlone)
{
    typedef void *(*Clear)(void *object, GeInt32 offset, GeInt32 size);
    const struct
    {
        const char *what;
        Clear clear;
    } clears[] = {{"constructor", _gpD3D9UsageFlagConst}, {"destructor", _gpD3D9UsageFlagDest}};
    for (const auto &c : clears)
    {
        SCOPED_TRACE(c.what);
        std::array<GeUInt32, 3> words = {0xAAAAAAAAu, 0x10FFFu, 0xBBBBBBBBu};
        EXPECT_EQ(c.clear(words.data(), 4, 4), words.data());
        EXPECT_EQ(words, (std::array<GeUInt32, 3>{0xAAAAAAAAu, 0u, 0xBBBBBBBBu}));
    }
    // The copy moves only the middle word and keeps the destination's outer words.
    std::array<GeUInt32, 3> source = {1u, 0x10002u, 3u}, destination = {7u, 8u, 9u};
    EXPECT_EQ(_gpD3D9UsageFlagCopy(destination.data(), source.data(), 4, 4), destination.data());
    EXPECT_EQ(destination, (std::array<GeUInt32, 3>{7u, 0x10002u, 9u}));
}

// Three listed boxes and one unlisted box with its own usage flag set; only listing decides what a
// restore marks.
TEST_F(UsageTest, ARestoreMarksEachListedGeometryOnceAndReportsTheirNumber)
{
    GpGeometry *boxes[3] = {BuildBox(), BuildBox(), BuildBox()};
    GpGeometry *stranger = BuildBox();
    EXPECT_EQ(GpD3D9GeometryGetUsageFlags(stranger), 0u);
    GpD3D9GeometrySetUsageFlags(stranger, gpD3D9USAGETANGENTS);
    EXPECT_EQ(GpD3D9GeometryGetUsageFlags(stranger), (GeUInt32)gpD3D9USAGETANGENTS);
    for (GpGeometry *box : boxes)
    {
        _gpD3D9AddDynamicGeometry(box);
        // Added twice, yet the restore below still reports 3, one record per geometry.
        _gpD3D9AddDynamicGeometry(box);
        // Zeroed so the restore's mark is visible.
        box->lockedSinceLastInst = 0;
    }
    // Removing a geometry that was never added leaves the list as it was.
    _gpD3D9RemoveDynamicGeometry(stranger);
    D3D9WorldRestoreCallback();
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9WorldRestoreCallback", "Num Geometries Updated: 3"));
    for (GpGeometry *box : boxes)
        EXPECT_EQ(box->lockedSinceLastInst, 0xFFF);
    // Unlisted, so untouched despite its tangent flag.
    EXPECT_EQ(stranger->lockedSinceLastInst, 0);

    for (GpGeometry *box : boxes)
        _gpD3D9RemoveDynamicGeometry(box);
    reports.Clear();
    D3D9WorldRestoreCallback();
    // With the list emptied, the restore reports no message at all.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());
    for (GpGeometry *box : boxes)
        GpGeometryDestroy(box);
    GpGeometryDestroy(stranger);
}
} // namespace
