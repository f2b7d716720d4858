// draw.cpp - the four draws of the software Direct3D 9 device: gathers the
// vertex input (bound streams or caller memory), processes the vertices a
// draw uses once, and hands the primitives to assembly and rasterisation.
// The device has checked counts, bindings and ranges before calling; this
// file still refuses any vertex its streams cannot hold, so no stage reads
// outside a buffer.
#include "draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "draw_setup.h"
#include "primitive_assembly.h"
#include "shader_runner.h"
#include "vertex_fetch.h"
#include "vertex_processing.h"
#include "vertex_shader_hook.h"
#include "worker_pool.h"

namespace sw {

namespace {

// What a draw reads its vertices and indices from.
struct DrawSource {
    StreamView streams[kStreams];
    const uint8_t* indices = nullptr;   // NULL: not indexed
    bool indices32 = false;
    uint32_t firstIndex = 0;
    int64_t baseVertex = 0;             // added to every index
    uint32_t startVertex = 0;           // non-indexed draws
};

uint32_t verticesFor(D3DPRIMITIVETYPE type, uint32_t count)
{
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return 2 * count;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

bool buildInput(const DeviceState& s, const DrawSource& src, VertexInput* input)
{
    if (s.declaration)
        return inputFromDeclaration(s.declaration->elements, int(s.declaration->count), src.streams,
                                    int(kStreams), input);
    return inputFromFvf(s.fvf, src.streams[0], input);
}

// Per-thread storage reused from draw to draw.
struct DrawScratch {
    std::vector<float> vertices;
    std::vector<float> pointSizes;
    std::vector<uint32_t> slots;        // vertex k of the draw -> processed vertex
    std::vector<uint32_t> numbers;      // spread-out draws: processed vertex -> vertex number
    PrimitiveAssembler assembler;
};

DrawScratch& drawScratch()
{
    static thread_local DrawScratch scratch;
    return scratch;
}

VertexShaderRunner gShaderRunner = runVertexShader;

// Vertices processed and mapped to the screen per worker when a draw has
// enough of them.
struct VertexJob {
    const Device* device;       // with a vertex shader bound, else NULL
    const VertexSetup* setup;
    const VertexInput* input;
    uint32_t first, count;
    const uint32_t* numbers;    // when set, processed vertex k is vertex numbers[k], not first + k
    float* out;
    float* pointSizes;
    PrimitiveAssembler* assembler;
};

constexpr uint32_t kParallelVertices = 4096;
constexpr uint32_t kVertexSlice = 1024;

// Vertices [vertex, vertex + n) of the input into processed slots [slot, slot + n).
void processRun(const VertexJob& job, uint32_t vertex, uint32_t slot, uint32_t n)
{
    float* out = job.out + size_t(slot) * size_t(vertexStride(job.setup->layout));
    float* pointSizes = job.pointSizes ? job.pointSizes + slot : nullptr;
    if (job.device)
        gShaderRunner(*job.device, *job.setup, *job.input, vertex, n, out, pointSizes);
    else
        processVertices(*job.setup, *job.input, vertex, n, out, pointSizes);
}

// Run `piece` of kVertexSlice vertices.
void processSlice(const void* context, int piece, PixelScratch&)
{
    const VertexJob& job = *static_cast<const VertexJob*>(context);
    uint32_t begin = uint32_t(piece) * kVertexSlice;
    uint32_t n = std::min(kVertexSlice, job.count - begin);
    if (job.numbers) {
        for (uint32_t k = begin; k < begin + n; ++k) processRun(job, job.numbers[k], k, 1);
    } else {
        processRun(job, job.first + begin, begin, n);
    }
    job.assembler->mapVertices(begin, n);
}

void assemble(PrimitiveAssembler& a, D3DPRIMITIVETYPE type, uint32_t primitives, const uint32_t* v)
{
    switch (type) {
    case D3DPT_POINTLIST:
        for (uint32_t i = 0; i < primitives; ++i) a.point(v[i]);
        break;
    case D3DPT_LINELIST:
        for (uint32_t i = 0; i < primitives; ++i) a.line(v[2 * i], v[2 * i + 1]);
        break;
    case D3DPT_LINESTRIP:
        for (uint32_t i = 0; i < primitives; ++i) a.line(v[i], v[i + 1]);
        break;
    case D3DPT_TRIANGLELIST:
        for (uint32_t i = 0; i < primitives; ++i) a.triangle(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        break;
    case D3DPT_TRIANGLESTRIP:
        // Odd triangles swap their last two vertices to keep one winding; the
        // first vertex stays the one that gives flat shading its colour.
        for (uint32_t i = 0; i < primitives; ++i) {
            if (i & 1)
                a.triangle(v[i], v[i + 2], v[i + 1]);
            else
                a.triangle(v[i], v[i + 1], v[i + 2]);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (uint32_t i = 0; i < primitives; ++i) a.triangle(v[i + 1], v[i + 2], v[0]);
        break;
    default: break;
    }
}

HRESULT runDraw(Device& device, D3DPRIMITIVETYPE type, uint32_t primitives, const DrawSource& src)
{
    uint32_t count = verticesFor(type, primitives);
    if (count == 0) return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK : D3DERR_INVALIDCALL;
    const DeviceState& s = device.state;
    if (s.vertexShader && !gShaderRunner) return D3D_OK;

    VertexInput input;
    if (!buildInput(s, src, &input)) return D3DERR_INVALIDCALL;
    int64_t lastReadable = lastReadableVertex(input);

    // The vertex numbers the draw reads, and the range holding them.
    DrawScratch& scratch = drawScratch();
    scratch.slots.resize(count);
    uint32_t* slots = scratch.slots.data();
    int64_t lo, hi;
    if (!src.indices) {
        lo = src.startVertex;
        hi = lo + count - 1;
        for (uint32_t k = 0; k < count; ++k) slots[k] = src.startVertex + k;
    } else {
        // One loop per index size that only loads, compares and stores (the
        // range is checked after it), so the compiler can vectorise it; slot
        // values wrap like the 32-bit numbers they become once in range.
        auto scan = [&](auto size) {
            using Index = decltype(size);
            const uint8_t* at = src.indices + size_t(src.firstIndex) * sizeof(Index);
            Index least = std::numeric_limits<Index>::max(), most = 0;
            uint32_t base = uint32_t(uint64_t(src.baseVertex));
            for (uint32_t k = 0; k < count; ++k) {
                Index index;
                std::memcpy(&index, at + size_t(k) * sizeof(Index), sizeof(Index));
                least = std::min(least, index);
                most = std::max(most, index);
                slots[k] = base + uint32_t(index);
            }
            lo = src.baseVertex + int64_t(least);
            hi = src.baseVertex + int64_t(most);
        };
        if (src.indices32)
            scan(uint32_t());
        else
            scan(uint16_t());
    }
    if (lo < 0 || hi > lastReadable || hi > int64_t(UINT32_MAX)) return D3DERR_INVALIDCALL;
    // Indices spread far apart (a few vertices of a huge buffer, or any
    // numbers over a stream of stride 0) process only the vertices they
    // name; otherwise the whole range between them is processed once.
    uint32_t used = uint32_t(hi - lo + 1);
    const uint32_t* numbers = nullptr;
    if (uint64_t(hi - lo) >= uint64_t(count) * 4 + kParallelVertices) {
        std::vector<uint32_t>& n = scratch.numbers;
        n.assign(scratch.slots.begin(), scratch.slots.end());
        std::sort(n.begin(), n.end());
        n.erase(std::unique(n.begin(), n.end()), n.end());
        for (uint32_t k = 0; k < count; ++k)
            scratch.slots[k] = uint32_t(std::lower_bound(n.begin(), n.end(), scratch.slots[k]) - n.begin());
        used = uint32_t(n.size());
        numbers = n.data();
    } else if (lo != 0) {
        for (uint32_t k = 0; k < count; ++k) slots[k] -= uint32_t(lo);
    }

    DrawSetup setup;
    if (!prepareDraw(device, input, type, &setup)) return D3D_OK;
    if (s.vertexShader) {  // a shader's positions are in clip space
        setup.vertex.pretransformed = false;
        setup.assembly.pretransformed = false;
    }

    int stride = vertexStride(setup.pixels.layout);
    scratch.vertices.resize(size_t(used) * size_t(stride));
    scratch.pointSizes.resize(setup.vertex.pointSizes ? used : 0);
    AssemblySetup a = setup.assembly;
    a.vertices = scratch.vertices.data();
    a.pointSizes = setup.vertex.pointSizes ? scratch.pointSizes.data() : nullptr;
    a.vertexCount = int(used);
    scratch.assembler.begin(a);
    VertexJob job = {s.vertexShader ? &device : nullptr, &setup.vertex, &input, uint32_t(lo), used, numbers,
                     scratch.vertices.data(),
                     setup.vertex.pointSizes ? scratch.pointSizes.data() : nullptr, &scratch.assembler};
    int slices = int((used + kVertexSlice - 1) / kVertexSlice);
    if (used >= kParallelVertices)
        runPieces(slices, processSlice, &job);
    else
        for (int slice = 0; slice < slices; ++slice) processSlice(&job, slice, callerScratch());
    if (type != D3DPT_TRIANGLELIST || !scratch.assembler.triangleList(scratch.slots.data(), primitives))
        assemble(scratch.assembler, type, primitives, scratch.slots.data());
    scratch.assembler.end();
    if (s.renderTargets[0]) s.renderTargets[0]->written();
    if (setup.pixels.depth && s.depthStencil) s.depthStencil->written();
    return D3D_OK;
}

StreamView boundStream(const DeviceState& s, UINT i)
{
    StreamView v;
    const StreamSource& src = s.streams[i];
    if (src.buffer && src.buffer->data && src.offset <= src.buffer->size) {
        v.data = src.buffer->data + src.offset;
        v.size = src.buffer->size - src.offset;
        v.stride = src.stride;
    }
    return v;
}

}  // namespace

void setVertexShaderRunner(VertexShaderRunner runner)
{
    gShaderRunner = runner;
}

VertexShaderRunner vertexShaderRunner()
{
    return gShaderRunner;
}

HRESULT swDrawPrimitive(Device& device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    DrawSource src;
    for (UINT i = 0; i < kStreams; ++i) src.streams[i] = boundStream(device.state, i);
    src.startVertex = startVertex;
    return runDraw(device, type, primitiveCount, src);
}

HRESULT swDrawIndexedPrimitive(Device& device, D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minIndex,
                               UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    (void)minIndex;
    (void)numVertices;
    const DeviceState& s = device.state;
    const IndexBuffer* ib = s.indices;
    if (!ib || !ib->data) return D3DERR_INVALIDCALL;
    uint64_t needed = (uint64_t(startIndex) + verticesFor(type, primitiveCount)) * ib->indexSize();
    if (needed > ib->size) return D3DERR_INVALIDCALL;
    DrawSource src;
    for (UINT i = 0; i < kStreams; ++i) src.streams[i] = boundStream(s, i);
    src.indices = ib->data;
    src.indices32 = ib->format == D3DFMT_INDEX32;
    src.firstIndex = startIndex;
    src.baseVertex = baseVertexIndex;
    return runDraw(device, type, primitiveCount, src);
}

HRESULT swDrawPrimitiveUP(Device& device, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                          UINT stride)
{
    if (!data) return D3DERR_INVALIDCALL;
    DrawSource src;
    src.streams[0].data = static_cast<const uint8_t*>(data);
    src.streams[0].size = size_t(verticesFor(type, primitiveCount)) * stride;
    src.streams[0].stride = stride;
    return runDraw(device, type, primitiveCount, src);
}

HRESULT swDrawIndexedPrimitiveUP(Device& device, D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                 const void* vertices, UINT stride)
{
    if (!indices || !vertices) return D3DERR_INVALIDCALL;
    DrawSource src;
    src.streams[0].data = static_cast<const uint8_t*>(vertices);
    // Only vertices below minIndex + numVertices exist in caller memory.
    src.streams[0].size = (size_t(minIndex) + numVertices) * stride;
    src.streams[0].stride = stride;
    src.indices = static_cast<const uint8_t*>(indices);
    src.indices32 = indexFormat == D3DFMT_INDEX32;
    return runDraw(device, type, primitiveCount, src);
}

}  // namespace sw
