// rastertest.h - the Direct3D 9 engine fixture for raster tests: rasters made
// through Make are destroyed at tear-down, and Camera makes a camera raster
// the size of the window's client area.
#ifndef TESTS_ENGINE_DRIVER_D3D9_RASTERTEST_H
#define TESTS_ENGINE_DRIVER_D3D9_RASTERTEST_H

#include "support/d3d9fixture.h"

#include "geraster.h"

#include <vector>

class D3D9RasterTest : public D3D9EngineTest
{
  protected:
    void TearDown() override
    {
        for (GeRaster *raster : rasters)
        {
            GeRasterDestroy(raster);
        }
        D3D9EngineTest::TearDown();
    }
    GeRaster *Make(GeInt32 width, GeInt32 height, GeInt32 flags)
    {
        GeRaster *raster = GeRasterCreate(width, height, 0, flags);
        EXPECT_NE(raster, (GeRaster *)NULL);
        if (raster != NULL)
        {
            rasters.push_back(raster);
        }
        return raster;
    }
    GeRaster *Camera()
    {
        RECT client = {};
        GetClientRect(window, &client);
        return Make(client.right, client.bottom, geRASTERTYPECAMERA);
    }

    std::vector<GeRaster *> rasters;
};

#endif
