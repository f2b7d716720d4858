// framelist_bench.cpp - reading frame-list chunks of one shape against
// another: 16,384 frames (the most a list may hold) each the child of the one
// before (a chain as deep as the list is long) against 16,384 children of one
// root. Reading costs the same per frame whatever the depth, so the two
// should time alike.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/win32.h"

#include "geframe.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "support/nulldriver.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr GeInt32 kFrames = geFRAMELISTMAXFRAMES;

void PutU32(std::vector<GeUInt8> *bytes, GeUInt32 value)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((GeUInt8)(value >> (8 * i)));
}

void PutHeader(std::vector<GeUInt8> *bytes, GeUInt32 type, GeUInt32 length)
{
    PutU32(bytes, type);
    PutU32(bytes, length);
    PutU32(bytes, _geChunkLibraryStamp(geLIBRARYCURRENTVERSION, geLIBRARYCURRENTBUILD));
}

// A frame list whose record i has the parent parentOf(i).
template <typename ParentOf>
std::vector<GeUInt8> FrameListBytes(ParentOf parentOf)
{
    std::vector<GeUInt8> bytes;
    PutHeader(&bytes, geID_STRUCT, 4 + 56 * kFrames);
    PutU32(&bytes, kFrames);
    const GeUInt32 one = 0x3F800000u;
    for (GeInt32 i = 0; i < kFrames; i++)
    {
        const GeUInt32 matrix[12] = {one, 0, 0, 0, one, 0, 0, 0, one, one, 0, 0};
        for (GeUInt32 word : matrix)
            PutU32(&bytes, word);
        PutU32(&bytes, (GeUInt32)parentOf(i));
        PutU32(&bytes, 0);
    }
    for (GeInt32 i = 0; i < kFrames; i++)
        PutHeader(&bytes, geID_EXTENSION, 0);
    return bytes;
}

// The engine on the null driver, started once.
void StartEngine()
{
    static ScopedNullDriver *driver = nullptr;
    if (driver)
        return;
    driver = new ScopedNullDriver();
    GeEngineOpenParams params = {nullptr};
    if (!GeEngineInit(nullptr, 0, 2u << 20) || !GeEngineOpen(&params) || !GeEngineStart())
        abort();
}

void ReadAndDestroy(benchmark::State &state, const std::vector<GeUInt8> &bytes)
{
    StartEngine();
    for (auto _ : state)
    {
        GeMemory memory = {(GeUInt8 *)bytes.data(), (GeUInt32)bytes.size()};
        GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
        GeFrameList list;
        if (!_geFrameListStreamRead(stream, &list))
            abort();
        GeStreamClose(stream, nullptr);
        GeFrameDestroyHierarchy(list.frames[0]);
        _geFrameListDeinitialize(&list);
        _geFrameSyncDirty();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ReadFlatFrameList(benchmark::State &state)
{
    static const std::vector<GeUInt8> bytes = FrameListBytes([](GeInt32 i) { return i ? 0 : -1; });
    ReadAndDestroy(state, bytes);
}
BENCHMARK(BM_ReadFlatFrameList)->Unit(benchmark::kMillisecond);

void BM_ReadChainedFrameList(benchmark::State &state)
{
    static const std::vector<GeUInt8> bytes = FrameListBytes([](GeInt32 i) { return i - 1; });
    ReadAndDestroy(state, bytes);
}
BENCHMARK(BM_ReadChainedFrameList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
