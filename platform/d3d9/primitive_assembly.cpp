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

constexpr int kBatchPrimitives = 2048;

}  // namespace

void PrimitiveAssembler::begin(const AssemblySetup& setup)
{
    s_ = setup;
    screenStride_ = setup.stride;
    // Keep guard-band screen coordinates within a few thousand pixels.
    float extent = std::max(setup.viewportWidth, setup.viewportHeight);
    guard_ = std::max(1.0f, 8192.0f / std::max(extent, 1.0f));
    recordSize_ = primitiveSetupSize(2 + (setup.stride - 4));
    size_t words = size_t(recordSize_ / 8) * kBatchPrimitives;
    for (std::vector<uint64_t>& r : records_)
        if (r.size() < words) r.resize(words);
    count_ = 0;
    pixels_ = 0;

    size_t n = size_t(setup.vertexCount);
    screen_.resize(n * size_t(screenStride_));
    outcodes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float* v = setup.vertices + i * size_t(setup.stride);
        if (setup.pretransformed) {
            outcodes_[i] = 0;
        } else {
            outcodes_[i] = outcode(v, guard_);
            if (outcodes_[i] != 0) continue;
        }
        toScreen(v, screen_.data() + i * size_t(screenStride_));
    }
}

void PrimitiveAssembler::toScreen(const float* v, float* out) const
{
    int varyings = s_.stride - 4;
    float q;
    if (s_.pretransformed) {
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

// Gives v the provoking vertex's colours (v holds clip-space values).
void PrimitiveAssembler::flatten(const float* provoking, float* v) const
{
    const VaryingLayout& L = s_.pixels->layout;
    std::memcpy(v + 4 + L.diffuse, provoking + 4 + L.diffuse, sizeof(float) * 4);
    if (L.specular >= 0) std::memcpy(v + 4 + L.specular, provoking + 4 + L.specular, sizeof(float) * 4);
}

void PrimitiveAssembler::triangle(uint32_t a, uint32_t b, uint32_t c)
{
    const float* va = s_.vertices + size_t(a) * size_t(s_.stride);
    const float* vb = s_.vertices + size_t(b) * size_t(s_.stride);
    const float* vc = s_.vertices + size_t(c) * size_t(s_.stride);
    uint32_t oa = outcodes_[a], ob = outcodes_[b], oc = outcodes_[c];
    if (oa & ob & oc) return;
    int stride = s_.stride;
    if ((oa | ob | oc) == 0) {
        const float* sa = screen_.data() + size_t(a) * size_t(screenStride_);
        const float* sb = screen_.data() + size_t(b) * size_t(screenStride_);
        const float* sc = screen_.data() + size_t(c) * size_t(screenStride_);
        if (!s_.flat) {
            emitTriangle(sa, sb, sc, s_.cull);
            return;
        }
        float fb[kVertexFloats], fc[kVertexFloats], cb[kVertexFloats], cc[kVertexFloats];
        std::memcpy(cb, vb, sizeof(float) * size_t(stride));
        std::memcpy(cc, vc, sizeof(float) * size_t(stride));
        flatten(va, cb);
        flatten(va, cc);
        toScreen(cb, fb);
        toScreen(cc, fc);
        emitTriangle(sa, fb, fc, s_.cull);
        return;
    }
    float cb[kVertexFloats], cc[kVertexFloats];
    if (s_.flat) {
        std::memcpy(cb, vb, sizeof(float) * size_t(stride));
        std::memcpy(cc, vc, sizeof(float) * size_t(stride));
        flatten(va, cb);
        flatten(va, cc);
        vb = cb;
        vc = cc;
    }
    const float* poly[3] = {va, vb, vc};
    float clipped[kMaxClippedVertices * kVertexFloats];
    int n = clipPolygon(poly, 3, stride, guard_, clipped);
    float screen[kMaxClippedVertices * kVertexFloats];
    for (int i = 0; i < n; ++i) toScreen(clipped + i * stride, screen + i * stride);
    for (int i = 1; i + 1 < n; ++i)
        emitTriangle(screen, screen + i * stride, screen + (i + 1) * stride, s_.cull);
}

void PrimitiveAssembler::line(uint32_t a, uint32_t b)
{
    const float* va = s_.vertices + size_t(a) * size_t(s_.stride);
    const float* vb = s_.vertices + size_t(b) * size_t(s_.stride);
    int stride = s_.stride;
    float ca[kVertexFloats], cb[kVertexFloats], sa[kVertexFloats], sb[kVertexFloats];
    if (s_.pretransformed) {
        std::memcpy(ca, va, sizeof(float) * size_t(stride));
        std::memcpy(cb, vb, sizeof(float) * size_t(stride));
    } else if (!clipSegment(va, vb, stride, guard_, ca, cb)) {
        return;
    }
    if (s_.flat) flatten(va, cb);
    toScreen(ca, sa);
    toScreen(cb, sb);
    PrimitiveSetup* prim = reserve();
    if (setupLine(sa, sb, stride - 4, s_.clip, prim)) {
        pixels_ += int64_t(prim->maxX - prim->minX + 1) + int64_t(prim->maxY - prim->minY + 1);
        ++count_;
    }
}

void PrimitiveAssembler::point(uint32_t a)
{
    const float* v = s_.vertices + size_t(a) * size_t(s_.stride);
    if (!s_.pretransformed && !insideFrustum(v)) return;
    const float* centre = screen_.data() + size_t(a) * size_t(screenStride_);
    float size = s_.pointSizes ? s_.pointSizes[a] : 1.0f;
    float half = 0.5f * size;
    const VaryingLayout& L = s_.pixels->layout;
    float corner[4][kVertexFloats];
    static const float kOffset[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(corner[k], centre, sizeof(float) * size_t(screenStride_));
        corner[k][0] = centre[0] + kOffset[k][0] * half;
        corner[k][1] = centre[1] + kOffset[k][1] * half;
        if (s_.pointSprite) {
            float q = centre[3];
            for (int t = 0; t < kMaxStages; ++t) {
                if (L.tex[t] < 0) continue;
                corner[k][4 + L.tex[t]] = (kOffset[k][0] > 0 ? 1.0f : 0.0f) * q;
                corner[k][4 + L.tex[t] + 1] = (kOffset[k][1] > 0 ? 1.0f : 0.0f) * q;
            }
        }
    }
    emitTriangle(corner[0], corner[1], corner[3], kCullNone);
    emitTriangle(corner[0], corner[3], corner[2], kCullNone);
}

void PrimitiveAssembler::emitTriangle(const float* a, const float* b, const float* c, CullMode cull)
{
    PrimitiveSetup* prim = reserve();
    if (!setupTriangle(a, b, c, s_.stride - 4, cull, s_.clip, prim)) return;
    pixels_ += int64_t(prim->maxX - prim->minX + 1) * int64_t(prim->maxY - prim->minY + 1);
    ++count_;
}

PrimitiveSetup* PrimitiveAssembler::reserve()
{
    if (count_ == kBatchPrimitives) flush();
    return reinterpret_cast<PrimitiveSetup*>(reinterpret_cast<uint8_t*>(records_[current_].data()) +
                                             size_t(count_) * size_t(recordSize_));
}

void PrimitiveAssembler::flush()
{
    RasterBatch batch;
    batch.records = reinterpret_cast<const uint8_t*>(records_[current_].data());
    batch.recordSize = recordSize_;
    batch.count = count_;
    batch.span = s_.pixels->span;
    batch.context = s_.pixels;
    batch.pixelEstimate = pixels_;
    drawBatch(batch);
    current_ ^= 1;
    count_ = 0;
    pixels_ = 0;
}

void PrimitiveAssembler::end()
{
    flush();
    finishBatches();
}

}  // namespace sw
