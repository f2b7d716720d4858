// Video modes as the engine's requests see them: the desktop first (windowed),
// then one full-screen entry per size and format; a mode is chosen only before
// the device starts.
#include "support/d3d9fixture.h"

#include <set>
#include <tuple>

namespace
{
class VideoModeTest : public D3D9EngineTest
{
};

TEST_F(VideoModeTest, TheDesktopComesFirstAndFullScreenModesAreDistinct)
{
    const GeInt32 count = GeEngineGetNumVideoModes();
    ASSERT_GE(count, 1);
    GeVideoMode mode = {};
    ASSERT_NE(GeEngineGetVideoModeInfo(&mode, 0), (GeVideoMode *)NULL);
    EXPECT_EQ(mode.flags & geVIDEOMODEEXCLUSIVE, 0);
    EXPECT_EQ(mode.depth, 32);
    EXPECT_EQ(GeEngineGetCurrentVideoMode(), 0);

    std::set<std::tuple<GeInt32, GeInt32, GeInt32>> seen;
    for (GeInt32 index = 1; index < count; index++)
    {
        ASSERT_NE(GeEngineGetVideoModeInfo(&mode, index), (GeVideoMode *)NULL);
        EXPECT_EQ(mode.flags & geVIDEOMODEEXCLUSIVE, geVIDEOMODEEXCLUSIVE);
        EXPECT_TRUE(seen.insert(std::make_tuple(mode.width, mode.height, mode.format)).second)
            << mode.width << "x" << mode.height << " listed twice";
    }
    EXPECT_EQ(GeEngineGetVideoModeInfo(&mode, count), (GeVideoMode *)NULL);
    EXPECT_EQ(GeEngineGetVideoModeInfo(&mode, -1), (GeVideoMode *)NULL);
}

TEST_F(VideoModeTest, AModeIsChosenOnlyBeforeStart)
{
    EXPECT_FALSE(D3D9System(geDEVICESYSTEMUSEMODE, NULL, NULL, 0));
    ASSERT_TRUE(GeEngineStop());
    // Stop frees the list; counting the modes builds it again.
    const GeInt32 count = GeEngineGetNumVideoModes();
    EXPECT_TRUE(D3D9System(geDEVICESYSTEMUSEMODE, NULL, NULL, 0));
    EXPECT_FALSE(D3D9System(geDEVICESYSTEMUSEMODE, NULL, NULL, count));
    ASSERT_TRUE(GeEngineStart());
}
} // namespace
