// Stopping after the clumps are gone: every vertex buffer, index buffer and
// declaration made for static, dynamic, morphing and native geometry is
// released (each object the device makes holds a binding on it until it
// goes), and the driver's managed buffers close without a live block.
#include <gtest/gtest.h>

#include "../../../platform/d3d9/device.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "worldd3d9fixture.h"

namespace
{
class StopTest : public WorldD3D9Test
{
protected:
    static GpAtomic *First(GpAtomic *atomic, void *data)
    {
        *(GpAtomic **)data = atomic;
        return NULL;
    }

    static GpAtomic *FirstAtomic(GpClump *clump)
    {
        GpAtomic *atomic = nullptr;
        GpClumpForAllAtomics(clump, First, &atomic);
        return atomic;
    }
};

TEST_F(StopTest, DestroyingTheClumpsGivesEveryDeviceObjectBackAndStoppingReportsNoLiveBlock)
{
    GpClump *plain = BuildBoxClump();
    GpClump *dynamic = BuildBoxClump();
    GpD3D9GeometrySetUsageFlags(GpAtomicGetGeometry(FirstAtomic(dynamic)), gpD3D9USAGEDYNAMICPOSITIONS);
    GpClump *native = BuildBoxClump();
    EXPECT_TRUE(GpAtomicInstance(FirstAtomic(native)));
    GpClump *morphing = BuildBoxClump();
    GpGeometry *morphed = GpAtomicGetGeometry(FirstAtomic(morphing));
    ASSERT_EQ(GpGeometryAddMorphTargets(morphed, 1), 1);
    GpInterpolatorSetEndMorphTarget(GpAtomicGetInterpolator(FirstAtomic(morphing)), 1, FirstAtomic(morphing));
    GpInterpolatorSetValue(GpAtomicGetInterpolator(FirstAtomic(morphing)), 0.5f, FirstAtomic(morphing));
    Begin();
    for (GpClump *clump : {plain, dynamic, native, morphing})
        EXPECT_EQ(GpClumpRender(clump), clump);
    Show();

    for (GpClump *clump : {plain, dynamic, native, morphing})
        GpClumpDestroy(clump);

    // Held past the stop: once the engine has let go of it, every object it
    // made is gone exactly when the device holds no binding from one.
    IDirect3DDevice9 *device = _GeD3DDevice;
    device->AddRef();
    reports.Clear();
    TearDown();
    EXPECT_EQ(static_cast<sw::Device *>(device)->bindings, 0u);
    device->Release();
    for (const CapturedReport &report : reports.All())
        EXPECT_NE(report.type, geDEBUGMESSAGETYPEASSERT) << report.text;
    // The fixture's own tear-down needs an engine again.
    SetUp();
}
} // namespace
