// Local lights of an atomic come from the sectors it is tied to: a point
// light tied to every sector of a box that spans three sectors is set once
// for the box, so a device that takes a single light gets no complaint.
#include <gtest/gtest.h>

#include "levelfixture.h"
#include "world/balight.h"
#include "world/baworobj.h"

namespace
{
class LocalLightsTest : public LevelD3D9Test
{
protected:
    void ConfigureDevice() override { D3D9TestCaps()->MaxActiveLights = 1; }
};

GpAtomic *First(GpAtomic *atomic, void *data)
{
    *(GpAtomic **)data = atomic;
    return NULL;
}

GpWorldSector *CountSector(GpWorldSector *sector, void *data)
{
    ++*(int *)data;
    return sector;
}

TEST_F(LocalLightsTest, ALightInEverySectorOfAnAtomicIsSetOnceForIt)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    GpAtomic *box = nullptr;
    GpClumpForAllAtomics(bigBox, First, &box);
    GpGeometry *geometry = GpAtomicGetGeometry(box);
    GpGeometrySetFlags(geometry, GpGeometryGetFlags(geometry) | gpGEOMETRYLIT);

    GpLight *lamp = GpLightCreate(gpLIGHTPOINT);
    GpLightSetRadius(lamp, 6.0f);
    GeFrame *place = GeFrameCreate();
    const GeV3d above = {0.0f, 3.0f, 0.0f};
    GeFrameTranslate(place, &above, geCOMBINEREPLACE);
    GpLightSetFrame(lamp, place);
    GpWorldAddLight(world, lamp);

    DrawInFrustum(world);
    int sectors = 0;
    GpAtomicForAllWorldSectors(box, CountSector, &sectors);
    EXPECT_GE(sectors, 3);
    EXPECT_FALSE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9LightsEnable",
                             "There are " + std::to_string(sectors) +
                                 " lights attached to this atomic.This video card only supports 1."));
    EXPECT_GE(LogCount("LightEnable(0, 1)"), 1);

    GpWorldRemoveLight(world, lamp);
    GpLightSetFrame(lamp, NULL);
    GeFrameDestroy(place);
    GpLightDestroy(lamp);
    DestroyTiedLevel();
}
} // namespace
