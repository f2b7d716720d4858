// The device's capabilities choose how an atomic with dynamic positions is
// instanced (packed normals, two streams only with hardware transform and
// lighting, stream offsets or buffers of their own), and every choice draws
// the same picture and rewrites only the positions after they change.
#include <gtest/gtest.h>

#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "worldd3d9fixture.h"

namespace
{
struct DevicePath
{
    const char *name;
    void (*configure)(void);
    GeUInt32 streams;
    GeUInt32 staticStride; // of the last stream, which holds every array that is not dynamic
    BOOL staticManaged;
    BOOL useOffsets;
    const char *positionLock; // lock flags of the positions' stream
};

void PrintTo(const DevicePath &path, std::ostream *os)
{
    *os << path.name;
}

class DevicePathTest : public WorldD3D9Test, public ::testing::WithParamInterface<DevicePath>
{
protected:
    void ConfigureDevice() override { GetParam().configure(); }
};

GpAtomic *First(GpAtomic *atomic, void *data)
{
    *(GpAtomic **)data = atomic;
    return NULL;
}

TEST_P(DevicePathTest, DynamicPositionsDrawTheSamePictureOnEveryPath)
{
    const DevicePath &path = GetParam();
    GpClump *clump = BuildBoxClump();
    GpAtomic *atomic = nullptr;
    GpClumpForAllAtomics(clump, First, &atomic);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GpD3D9GeometrySetUsageFlags(geometry, gpD3D9USAGEDYNAMICPOSITIONS);
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");

    const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
    const GxD3D9VertexStream &rest = header->vertexStream[path.streams - 1];
    EXPECT_EQ(header->vertexStream[1].vertexBuffer != NULL, path.streams == 2);
    EXPECT_EQ(rest.stride, path.staticStride);
    EXPECT_EQ((BOOL)rest.managed, path.staticManaged);
    EXPECT_EQ(header->useOffsets, path.useOffsets);

    GpGeometryLock(geometry, gpGEOMETRYLOCKPOSITIONS);
    GpGeometryUnlock(geometry);
    LogClear();
    DrawFrame(clump);
    const std::vector<std::string> locks = Calls("VertexBuffer::Lock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_NE(locks[0].find(path.positionLock), std::string::npos) << locks[0];
    expectMatchesReference(Presented(), "world_box_clump");
    GpClumpDestroy(clump);
}

const DevicePath paths[] = {
    // Positions alone in a dynamic stream; DEC3N normals, colours and
    // coordinates in a managed slice bound at its offset.
    {"Default", [] {}, 2, 4 + 4 + 8, TRUE, TRUE, ", 0x2800)"},
    {"NoDec3n", [] { D3D9TestCaps()->DeclTypes &= ~(DWORD)D3DDTCAPS_DEC3N; }, 2, 12 + 4 + 8, TRUE, TRUE,
     ", 0x2800)"},
    // Without stream offsets the second stream is a buffer of its own.
    {"NoStreamOffsets", [] { D3D9TestCaps()->DevCaps2 &= ~(DWORD)D3DDEVCAPS2_STREAMOFFSET; }, 2, 4 + 4 + 8, FALSE,
     FALSE, ", 0x2800)"},
    // Software vertex processing: one static stream whatever the usage flags.
    {"NoHardwareTransform", [] { D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_HWTL); }, 1, 12 + 4 + 4 + 8, TRUE, FALSE,
     ", 0x800)"},
};

INSTANTIATE_TEST_SUITE_P(Paths, DevicePathTest, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<DevicePath> &info) { return std::string(info.param.name); });
} // namespace
