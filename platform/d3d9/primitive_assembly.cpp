// primitive_assembly.cpp - clipping, screen mapping, points and batching (see
// primitive_assembly.h).
#include "primitive_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "band_scheduler.h"
#include "clip.h"

namespace sw {

namespace {

// Large enough that a big mesh is set up and drawn as one batch.
constexpr size_t kBatchPrimitives = 65536;

}  // namespace

// Sets up one draw: the pool's front holds one screen-vertex slot per input vertex, at `index *
// stride`, so mapVertices can fill disjoint ranges from several threads without the vector
// growing, while clipped and expanded vertices are appended after them.
void PrimitiveAssembler::begin(const AssemblySetup& setup)
{
    s_ = setup;
    // Keep guard-band screen coordinates within a few thousand pixels.
    float extent = std::max(setup.viewportWidth, setup.viewportHeight);
    // A 1024 by 768 viewport gives a guard factor of 8192 / 1024 = 8; a 16384-wide one would give
    // 0.5, which is raised to 1.
    guard_ = std::max(1.0f, 8192.0f / std::max(extent, 1.0f));
    // The setup record size grows with the varying count, which is the stride less the four
    // position floats.
    recordSize_ = primitiveSetupSize(2 + (setup.stride - 4));
    pending_.clear();

    size_t n = size_t(setup.vertexCount), stride = size_t(setup.stride);
    // flush trims the pool back to this many vertices.
    mapped_ = uint32_t(n);
    pool_.resize(n * stride);
    outcodes_.resize(n);
    // Cleared here, or-ed by each mapRange call and read by triangleList, so triangleList is only
    // meaningful once every vertex has been mapped.
    outside_.store(0, std::memory_order_relaxed);
}

void PrimitiveAssembler::mapVertices(uint32_t first, uint32_t count)
{
    // Draws without user clip planes run a loop that does not look for them.
    if (s_.userPlanes.count)
        mapRange<true>(first, count);
    else
        mapRange<false>(first, count);
}

template <bool kUserPlanes>
void PrimitiveAssembler::mapRange(uint32_t first, uint32_t count)
{
    size_t stride = size_t(s_.stride);
    uint32_t outside = 0;
    for (size_t i = first; i < size_t(first) + count; ++i) {
        const float* v = s_.vertices + i * stride;
        // Pre-transformed vertices are never clipped: their outcode stays 0 and each one is
        // mapped.
        if (s_.pretransformed) {
            outcodes_[i] = 0;
        } else {
            outcodes_[i] = outcode(v, guard_);
            if (kUserPlanes) outcodes_[i] |= userOutcode(v, s_.userPlanes);
            outside |= outcodes_[i];
            // A vertex outside any plane keeps an unmapped pool slot; primitives touching it are
            // rebuilt from `s_.vertices` by clipping.
            if (outcodes_[i] != 0) continue;
        }
        toScreen(v, pool_.data() + i * stride);
    }
    // One atomic or per range instead of one per vertex.
    if (outside) outside_.fetch_or(outside, std::memory_order_relaxed);
}

// Transformed vertices are divided by w and mapped to the viewport with y flipped: x/w = -1 lands
// on viewportX and y/w = 1 on viewportY. z/w in [0, 1] is spread over [minZ, maxZ]. Varyings are
// stored times q = 1/w, and q is kept in out[3] for perspective-correct interpolation.
void PrimitiveAssembler::toScreen(const float* v, float* out) const
{
    int varyings = s_.stride - 4;
    float q;
    if (s_.pretransformed) {
        // The given w is used as q directly; zero, negative, NaN or infinite values fall back to
        // 1.
        q = v[3] > 0.0f && std::isfinite(v[3]) ? v[3] : 1.0f;
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    } else {
        q = 1.0f / v[3];
        out[0] = s_.viewportX + (1.0f + v[0] * q) * 0.5f * s_.viewportWidth;
        out[1] = s_.viewportY + (1.0f - v[1] * q) * 0.5f * s_.viewportHeight;
        out[2] = s_.minZ + v[2] * q * (s_.maxZ - s_.minZ);
    }
    out[3] = q;
    for (int k = 0; k < varyings; ++k) out[4 + k] = v[4 + k] * q;
}

uint32_t PrimitiveAssembler::addVertex(const float* screen)
{
    size_t stride = size_t(s_.stride);
    // The new vertex's number is the number of vertices already pooled. The insert may reallocate,
    // so pointers into `pool_` taken before a call do not survive it.
    uint32_t index = uint32_t(pool_.size() / stride);
    pool_.insert(pool_.end(), screen, screen + stride);
    return index;
}

uint32_t PrimitiveAssembler::addScreenVertex(const float* clip)
{
    float screen[kVertexFloats];
    toScreen(clip, screen);
    return addVertex(screen);
}

// Gives v the provoking vertex's colours (v holds clip-space values).
void PrimitiveAssembler::flatten(const float* provoking, float* v) const
{
    // The diffuse colour is always copied; the specular colour only when the layout has one.
    const VaryingLayout& L = s_.pixels->layout;
    std::memcpy(v + 4 + L.diffuse, provoking + 4 + L.diffuse, sizeof(float) * 4);
    if (L.specular >= 0) std::memcpy(v + 4 + L.specular, provoking + 4 + L.specular, sizeof(float) * 4);
}

void PrimitiveAssembler::pushTriangle(uint32_t a, uint32_t b, uint32_t c, CullMode cull)
{
    // Written in place: a reference made on the stack and copied in would be
    // read back as one 16-byte load of four smaller stores, which waits.
    pending_.emplace_back();
    PrimitiveRef& p = pending_.back();
    p.v[0] = a, p.v[1] = b, p.v[2] = c;
    p.line = 0;
    p.cull = uint8_t(cull);
}

void PrimitiveAssembler::primitiveDone()
{
    // Only between primitives: a flush drops the batch's own vertices, which
    // the rest of a clipped fan or point quad still refers to.
    if (pending_.size() >= kBatchPrimitives) flush();
}

void PrimitiveAssembler::triangle(uint32_t a, uint32_t b, uint32_t c)
{
    size_t stride = size_t(s_.stride);
    const float* va = s_.vertices + a * stride;
    const float* vb = s_.vertices + b * stride;
    const float* vc = s_.vertices + c * stride;
    uint32_t oa = outcodes_[a], ob = outcodes_[b], oc = outcodes_[c];
    // Dropped whole when all three vertices lie outside one same plane (a shared outcode bit), or
    // when any coordinate is not finite.
    if ((oa & ob & oc) || ((oa | ob | oc) & kNotFinite)) return;
    float cb[kVertexFloats], cc[kVertexFloats];
    // Only b and c take the provoking vertex a's colours, as new copies, so a can keep its own
    // pool slot.
    if (s_.flat) {
        std::memcpy(cb, vb, sizeof(float) * stride);
        std::memcpy(cc, vc, sizeof(float) * stride);
        flatten(va, cb);
        flatten(va, cc);
        vb = cb;
        vc = cc;
    }
    // With all three inside, the mapped pool vertices are referred to directly.
    if ((oa | ob | oc) == 0) {
        if (!s_.flat)
            pushTriangle(a, b, c, s_.cull);
        else
            pushTriangle(a, addScreenVertex(vb), addScreenVertex(vc), s_.cull);
        primitiveDone();
        return;
    }
    const float* poly[3] = {va, vb, vc};
    float clipped[kMaxClippedVertices * kVertexFloats];
    // The clipped polygon is fanned from its first vertex: with n = 5 this gives (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4).
    int n = clipPolygon(poly, 3, int(stride), guard_, s_.userPlanes, clipped);
    if (n == 0) return;
    uint32_t first = addScreenVertex(clipped);
    uint32_t prev = addScreenVertex(clipped + stride);
    for (int i = 2; i < n; ++i) {
        uint32_t next = addScreenVertex(clipped + size_t(i) * stride);
        pushTriangle(first, prev, next, s_.cull);
        prev = next;
    }
    primitiveDone();
}

void PrimitiveAssembler::line(uint32_t a, uint32_t b)
{
    size_t stride = size_t(s_.stride);
    const float* va = s_.vertices + a * stride;
    const float* vb = s_.vertices + b * stride;
    float ca[kVertexFloats], cb[kVertexFloats];
    // There is no shared-outcode rejection here; clipSegment returns false for a segment with
    // nothing inside.
    if ((outcodes_[a] | outcodes_[b]) & kNotFinite) return;
    if (s_.pretransformed) {
        std::memcpy(ca, va, sizeof(float) * stride);
        std::memcpy(cb, vb, sizeof(float) * stride);
    } else if (!clipSegment(va, vb, int(stride), guard_, s_.userPlanes, ca, cb)) {
        return;
    }
    if (s_.flat) flatten(va, cb);
    PrimitiveRef p;
    p.v[0] = addScreenVertex(ca);
    p.v[1] = addScreenVertex(cb);
    // The third index repeats the second; `line` tells the rasterizer it is a segment, and
    // segments are never culled.
    p.v[2] = p.v[1];
    p.line = 1;
    p.cull = uint8_t(kCullNone);
    pending_.push_back(p);
    primitiveDone();
}

void PrimitiveAssembler::point(uint32_t a)
{
    size_t stride = size_t(s_.stride);
    const float* v = s_.vertices + a * stride;
    // A point outside the frustum or any user plane is dropped whole.
    if ((outcodes_[a] & kNotFinite) || (!s_.pretransformed && !insideFrustum(v)) || (outcodes_[a] >> kFrustumPlanes))
        return;
    float centre[kVertexFloats];
    // The centre is copied out, because addVertex below may reallocate `pool_`.
    std::memcpy(centre, pool_.data() + a * stride, sizeof(float) * stride);
    // Without sizes, half is 0.5, so the quad is one pixel wide.
    float size = s_.pointSizes ? s_.pointSizes[a] : 1.0f;
    float half = 0.5f * size;
    const VaryingLayout& L = s_.pixels->layout;
    // Screen y grows downward, so the order is top left, top right, bottom left, bottom right;
    // triangles (0, 1, 3) and (0, 3, 2) cover the square.
    static const float kOffset[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    uint32_t corner[4];
    for (int k = 0; k < 4; ++k) {
        float c[kVertexFloats];
        std::memcpy(c, centre, sizeof(float) * stride);
        c[0] = centre[0] + kOffset[k][0] * half;
        c[1] = centre[1] + kOffset[k][1] * half;
        if (s_.pointSprite) {
            // Sprite coordinates run from (0, 0) at the top left to (1, 1).
            float q = centre[3];
            for (int t = 0; t < kMaxStages; ++t) {
                if (L.tex[t] < 0) continue;
                // The coordinates are multiplied by q like every other stored varying, so corner 3
                // reads (1, 1) after the per-pixel divide.
                c[4 + L.tex[t]] = (kOffset[k][0] > 0 ? 1.0f : 0.0f) * q;
                c[4 + L.tex[t] + 1] = (kOffset[k][1] > 0 ? 1.0f : 0.0f) * q;
            }
        }
        corner[k] = addVertex(c);
    }
    pushTriangle(corner[0], corner[1], corner[3], kCullNone);
    pushTriangle(corner[0], corner[3], corner[2], kCullNone);
    primitiveDone();
}

// Every index must refer to a mapped vertex of the draw, since the workers read the pool at those
// numbers with no clipping or flat copies.
bool PrimitiveAssembler::triangleList(const uint32_t* v, uint32_t count)
{
    // With every vertex inside, each triangle would be queued as it is.
    if (s_.flat || outside_.load(std::memory_order_relaxed) != 0) return false;
    // The list is drawn in pieces of at most kBatchPrimitives: 150000 triangles become 65536,
    // 65536 and 18928.
    for (uint32_t first = 0; first < count; first += uint32_t(kBatchPrimitives)) {
        RasterBatch batch = batchOf(int(std::min(size_t(count - first), kBatchPrimitives)));
        batch.triangles = v + size_t(first) * 3;
        batch.cull = uint8_t(s_.cull);
        drawBatch(batch);
    }
    return true;
}

RasterBatch PrimitiveAssembler::batchOf(int count)
{
    // Room for the batch's records (kept from draw to draw).
    size_t words = size_t(recordSize_ / 8) * size_t(count);
    // recordSize_ / 8 words per primitive. These vectors only grow, so their storage is reused by
    // later draws.
    if (records_.size() < words) records_.resize(words);
    if (rows_.size() < size_t(count)) rows_.resize(size_t(count));
    if (sliceRegions_.size() < size_t(setupSlices(count))) sliceRegions_.resize(size_t(setupSlices(count)));
    RasterBatch batch;
    batch.vertices = pool_.data();
    batch.stride = s_.stride;
    batch.count = count;
    batch.records = reinterpret_cast<uint8_t*>(records_.data());
    batch.recordSize = recordSize_;
    batch.rows = rows_.data();
    batch.sliceRegions = sliceRegions_.data();
    batch.clip = s_.clip;
    batch.span = s_.pixels->span;
    batch.context = s_.pixels;
    return batch;
}

void PrimitiveAssembler::flush()
{
    RasterBatch batch = batchOf(int(pending_.size()));
    batch.primitives = pending_.data();
    drawBatch(batch);
    pending_.clear();
    // The trim is why flush must wait for whole primitives.
    pool_.resize(size_t(mapped_) * size_t(s_.stride));   // drop the batch's own vertices
}

void PrimitiveAssembler::end()
{
    flush();
}

}  // namespace sw
