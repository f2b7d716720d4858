// rasterizer.cpp - triangle and line setup and row walking (see rasterizer.h).
#include "rasterizer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace sw {

namespace {

constexpr int kSubpixelBits = 8;
constexpr int64_t kSubpixel = int64_t(1) << kSubpixelBits;
// Screen coordinates are limited so that edge products stay far inside 64 bits.
constexpr double kCoordinateLimit = double(1 << 20);
// Beyond any pixel column: a row bound that never binds.
constexpr int64_t kNoBound = int64_t(1) << 40;

// Snaps the x and y of three vertices to 1/256 pixel: floor(v * 256 + 0.5)
// of each coordinate held to the limit (NaN goes to the upper end), one
// vertex's pair per register of two doubles.
void snapVertices(const float* const v[3], int64_t X[3], int64_t Y[3])
{
    const __m128d limit = _mm_set1_pd(kCoordinateLimit), low = _mm_set1_pd(-kCoordinateLimit);
    const __m128d scale = _mm_set1_pd(double(kSubpixel)), half = _mm_set1_pd(0.5);
    for (int i = 0; i < 3; ++i) {
        __m128d d = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v[i]))));
        d = _mm_max_pd(_mm_min_pd(d, limit), low);
        __m128d scaled = _mm_add_pd(_mm_mul_pd(d, scale), half);
        // Truncation fits 32 bits at this limit; step down where it rounded up.
        __m128i t = _mm_cvttpd_epi32(scaled);
        __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), scaled));
        t = _mm_add_epi32(t, _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 3, 2, 0)));
        X[i] = _mm_cvtsi128_si32(t);
        Y[i] = _mm_cvtsi128_si32(_mm_srli_si128(t, 4));
    }
}

// floor(a / b) for b > 0. Where both fit a double's 53 bits the quotient is
// divided in double (several times faster than a 64-bit integer division)
// and truncated; being off by less than one, it is then corrected to the
// exact floor with one remainder check.
int64_t floorDiv(int64_t a, int64_t b)
{
    constexpr int64_t kExact = int64_t(1) << 52;
    if (a > -kExact && a < kExact && b < kExact) {
        int64_t q = int64_t(double(a) / double(b));
        int64_t r = a - q * b;
        return q - int64_t(r < 0) + int64_t(r >= b);   // no branch: which way it is off is not predictable
    }
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

// Plane of one value through three points, anchored at point 0.
void makePlane(double x0, double y0, double x1, double y1, double x2, double y2, float a0, float a1,
               float a2, double invDet, float* out)
{
    double d1 = double(a1) - a0, d2 = double(a2) - a0;
    out[0] = a0;
    out[1] = float((d1 * (y2 - y0) - d2 * (y1 - y0)) * invDet);
    out[2] = float((d2 * (x1 - x0) - d1 * (x2 - x0)) * invDet);
}

// Two consecutive floats as doubles.
inline __m128d loadTwo(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// The x bounds a triangle's edges put on its rows, each q + r / d (0 <= r <
// d) and moving by dq + dr / d per row: lower bounds (x >= the ceiling) in
// places 0 and 1, upper ones (x <= q) in 2 and 3. A triangle has at most two
// of each; a missing one holds a bound that never binds and never moves, so
// every row does the same work. In 64 bits, and in 32 where every bound
// stays inside them (all but triangles far larger than the screen).
struct RowBounds {
    int64_t q[4] = {-kNoBound, -kNoBound, kNoBound, kNoBound};
    int64_t r[4] = {0, 0, 0, 0}, d[4] = {1, 1, 1, 1}, dq[4] = {0, 0, 0, 0}, dr[4] = {0, 0, 0, 0};
};

constexpr int32_t kNoBound32 = int32_t(1) << 30;

struct RowBounds32 {
    alignas(16) int32_t q[4] = {-kNoBound32, -kNoBound32, kNoBound32, kNoBound32};
    alignas(16) int32_t r[4] = {0, 0, 0, 0};
    alignas(16) int32_t d[4] = {1, 1, 1, 1};
    alignas(16) int32_t dq[4] = {0, 0, 0, 0};
    alignas(16) int32_t dr[4] = {0, 0, 0, 0};
};

// Collects a primitive's spans and hands them to the span routine in
// batches; the rest goes when it is destroyed.
class SpanBatch {
public:
    SpanBatch(const PrimitiveSetup& prim, SpanFn fn, const void* context, void* scratch)
        : prim_(prim), fn_(fn), context_(context), scratch_(scratch)
    {
    }
    ~SpanBatch() { flush(); }

    void add(int y, int x0, int x1)
    {
        spans_[count_++] = {y, x0, x1};
        if (count_ == kSpans) flush();
    }

    // Spans that fit before the batch is handed over (at least one), and
    // add() for a loop that keeps within them: such a loop calls nothing,
    // so its values can stay in registers.
    int room() const { return kSpans - count_; }
    void addWithinRoom(int y, int x0, int x1) { spans_[count_++] = {y, x0, x1}; }
    void flushIfFull()
    {
        if (count_ == kSpans) flush();
    }

private:
    static constexpr int kSpans = 32;

    void flush()
    {
        if (count_ > 0) fn_(context_, prim_, spans_, count_, scratch_);
        count_ = 0;
    }

    const PrimitiveSetup& prim_;
    SpanFn fn_;
    const void* context_;
    void* scratch_;
    Span spans_[kSpans];
    int count_ = 0;
};

// Walks rows y0..y1 with 64-bit bounds. The remainder carries without a
// branch: whether it does changes from row to row in no pattern a predictor
// could learn.
void walkRows64(const PrimitiveSetup& prim, int y0, int y1, RowBounds b, int64_t flatC, int64_t flatStep,
                SpanBatch& out)
{
    for (int y = y0; y <= y1; ++y, flatC += flatStep) {
        int64_t lo = std::max<int64_t>({prim.minX, b.q[0] + (b.r[0] > 0), b.q[1] + (b.r[1] > 0)});
        int64_t hi = std::min<int64_t>({prim.maxX, b.q[2], b.q[3]});
        if (flatC >= 0 && lo <= hi) out.add(y, int(lo), int(hi));
        for (int i = 0; i < 4; ++i) {
            b.r[i] += b.dr[i];
            int64_t carry = int64_t(b.r[i] >= b.d[i]);
            b.q[i] += b.dq[i] + carry;
            b.r[i] -= b.d[i] & -carry;
        }
    }
}

// The same walk with the four bounds side by side in the 32-bit lanes of
// SSE2 registers: the same integer steps, a few instructions a row instead
// of a few dozen.
struct RowWalk32 {
    __m128i q, r, d, dq, dr;
    int64_t flatC, flatStep;
};

// Rows y..last, which the batch has room for: nothing is called, so the
// walk's values stay in registers. Returns the next row.
__attribute__((noinline)) int walkRowRun32(const PrimitiveSetup& prim, int y, int last, RowWalk32& w, SpanBatch& out)
{
    __m128i q = w.q, r = w.r;
    const __m128i d = w.d, dq = w.dq, dr = w.dr;
    const __m128i dLess1 = _mm_sub_epi32(d, _mm_set1_epi32(1)), zero = _mm_setzero_si128();
    const __m128i lowerLanes = _mm_setr_epi32(-1, -1, 0, 0);
    int64_t flatC = w.flatC;
    alignas(16) int32_t bound[4];
    for (; y <= last; ++y, flatC += w.flatStep) {
        // Lower bounds round up (q + 1 where r > 0), upper ones down (q).
        __m128i roundUp = _mm_and_si128(_mm_cmpgt_epi32(r, zero), lowerLanes);
        _mm_store_si128(reinterpret_cast<__m128i*>(bound), _mm_sub_epi32(q, roundUp));
        int lo = std::max({prim.minX, bound[0], bound[1]}), hi = std::min({prim.maxX, bound[2], bound[3]});
        if (flatC >= 0 && lo <= hi) out.addWithinRoom(y, lo, hi);
        // r += dr; where r >= d, r -= d and q gains one more.
        r = _mm_add_epi32(r, dr);
        __m128i carry = _mm_cmpgt_epi32(r, dLess1);
        q = _mm_sub_epi32(_mm_add_epi32(q, dq), carry);
        r = _mm_sub_epi32(r, _mm_and_si128(d, carry));
    }
    w.q = q, w.r = r, w.flatC = flatC;
    return y;
}

void walkRows32(const PrimitiveSetup& prim, int y0, int y1, const RowBounds32& b, int64_t flatC, int64_t flatStep,
                SpanBatch& out)
{
    // Four loads each: the values were just stored one by one, and a single
    // 16-byte load would wait for those stores to reach the cache.
    auto lanes = [](const int32_t* v) {
        const volatile int32_t* one = v;
        return _mm_setr_epi32(one[0], one[1], one[2], one[3]);
    };
    RowWalk32 w = {lanes(b.q), lanes(b.r), lanes(b.d), lanes(b.dq), lanes(b.dr), flatC, flatStep};
    for (int y = y0; y <= y1; out.flushIfFull()) y = walkRowRun32(prim, y, std::min(y1, y + out.room() - 1), w, out);
}

}  // namespace

int primitiveSetupSize(int planeCount)
{
    size_t bytes = offsetof(PrimitiveSetup, planes) + sizeof(float) * 3 * size_t(planeCount);
    return int((bytes + 7) & ~size_t(7));
}

bool setupTriangle(const float* v0, const float* v1, const float* v2, int varyings, CullMode cull,
                   const ClipRect& clip, PrimitiveSetup* out)
{
    const float* v[3] = {v0, v1, v2};
    int64_t X[3], Y[3];
    snapVertices(v, X, Y);
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    bool clockwise = area > 0;  // y grows downwards
    if ((cull == kCullClockwise && clockwise) || (cull == kCullCounterClockwise && !clockwise))
        return false;
    if (!clockwise) {  // make the inside positive for every edge
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    int64_t minXf = std::min({X[0], X[1], X[2]}), maxXf = std::max({X[0], X[1], X[2]});
    int64_t minYf = std::min({Y[0], Y[1], Y[2]}), maxYf = std::max({Y[0], Y[1], Y[2]});
    // Whole pixels inside the box: ceiling and floor of the subpixel bounds
    // (arithmetic shifts, which round towards minus infinity).
    int64_t minX = std::max<int64_t>((minXf + kSubpixel - 1) >> kSubpixelBits, clip.x0);
    int64_t maxX = std::min<int64_t>(maxXf >> kSubpixelBits, clip.x1 - 1);
    int64_t minY = std::max<int64_t>((minYf + kSubpixel - 1) >> kSubpixelBits, clip.y0);
    int64_t maxY = std::min<int64_t>(maxYf >> kSubpixelBits, clip.y1 - 1);
    if (minX > maxX || minY > maxY) return false;

    out->kind = kPrimTriangle;
    out->minX = int(minX);
    out->maxX = int(maxX);
    out->minY = int(minY);
    out->maxY = int(maxY);
    for (int e = 0; e < 3; ++e) {
        int i = e, j = (e + 1) % 3;
        int64_t dX = X[j] - X[i], dY = Y[j] - Y[i];
        bool topLeft = dY < 0 || (dY == 0 && dX > 0);
        out->edgeA[e] = -kSubpixel * dY;
        out->edgeB[e] = kSubpixel * dX;
        out->edgeC[e] = dY * X[i] - dX * Y[i] - (topLeft ? 0 : 1);
        // How the bound moves per row (see rasterizeRows), divided once here.
        int64_t a = out->edgeA[e], b = out->edgeB[e];
        if (a != 0) {
            int64_t d = a > 0 ? a : -a, step = a > 0 ? -b : b;
            out->edgeStepQ[e] = floorDiv(step, d);
            out->edgeStepR[e] = step - out->edgeStepQ[e] * d;
        } else {
            out->edgeStepQ[e] = out->edgeStepR[e] = 0;
        }
    }

    double x0 = double(X[0]) / kSubpixel, y0 = double(Y[0]) / kSubpixel;
    double x1 = double(X[1]) / kSubpixel, y1 = double(Y[1]) / kSubpixel;
    double x2 = double(X[2]) / kSubpixel, y2 = double(Y[2]) / kSubpixel;
    double invDet = double(kSubpixel) * double(kSubpixel) / double(clockwise ? area : -area);
    out->originX = float(x0);
    out->originY = float(y0);
    out->lineX0 = out->lineY0 = out->lineSlope = 0.0f;
    int planes = 2 + varyings, p = 0;
    // Two planes at a time in SSE2 doubles: makePlane's operations in its
    // order, so the same bits.
    const __m128d y20 = _mm_set1_pd(y2 - y0), y10 = _mm_set1_pd(y1 - y0);
    const __m128d x10 = _mm_set1_pd(x1 - x0), x20 = _mm_set1_pd(x2 - x0), scale = _mm_set1_pd(invDet);
    for (; p + 1 < planes; p += 2) {
        __m128d a0 = loadTwo(v[0] + 2 + p), a1 = loadTwo(v[1] + 2 + p), a2 = loadTwo(v[2] + 2 + p);
        __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
        __m128 dx = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, y20), _mm_mul_pd(d2, y10)), scale));
        __m128 dy = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, x10), _mm_mul_pd(d1, x20)), scale));
        __m128 slopes = _mm_unpacklo_ps(dx, dy);   // d/dx and d/dy of plane p, then of plane p + 1
        float* o = out->planes + 3 * p;
        o[0] = v[0][2 + p];
        o[3] = v[0][3 + p];
        _mm_storel_pi(reinterpret_cast<__m64*>(o + 1), slopes);
        _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), slopes);
    }
    if (p < planes)
        makePlane(x0, y0, x1, y1, x2, y2, v[0][2 + p], v[1][2 + p], v[2][2 + p], invDet, out->planes + 3 * p);
    return true;
}

bool setupLine(const float* v0, const float* v1, int varyings, const ClipRect& clip,
               PrimitiveSetup* out)
{
    const float limit = float(kCoordinateLimit);
    for (const float* v : {v0, v1})
        if (!(std::fabs(v[0]) <= limit) || !(std::fabs(v[1]) <= limit)) return false;  // also NaN
    float dx = v1[0] - v0[0], dy = v1[1] - v0[1];
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    if (dx == 0.0f && dy == 0.0f) return false;
    const float* a = v0;
    const float* b = v1;
    bool reversed = (xMajor && dx < 0.0f) || (!xMajor && dy < 0.0f);
    if (reversed) std::swap(a, b);   // walk towards increasing x (or y)
    int major = xMajor ? 0 : 1, minor = 1 - major;
    float length = b[major] - a[major];
    // Pixels along the major axis: from the one holding the start point v0 to
    // the one before the end point v1, whichever way the line runs.
    int first = int(std::floor(a[major] + 0.5f)) + (reversed ? 1 : 0);
    int last = int(std::floor(b[major] + 0.5f)) - (reversed ? 0 : 1);
    if (last < first) return false;
    float slope = (b[minor] - a[minor]) / length;
    float minorFirst = a[minor] + slope * (float(first) - a[major]);
    float minorLast = a[minor] + slope * (float(last) - a[major]);
    int minorLo = int(std::floor(std::min(minorFirst, minorLast) + 0.5f));
    int minorHi = int(std::floor(std::max(minorFirst, minorLast) + 0.5f));

    int minX = xMajor ? first : minorLo, maxX = xMajor ? last : minorHi;
    int minY = xMajor ? minorLo : first, maxY = xMajor ? minorHi : last;
    out->kind = xMajor ? kPrimLineX : kPrimLineY;
    out->minX = std::max(minX, clip.x0);
    out->maxX = std::min(maxX, clip.x1 - 1);
    out->minY = std::max(minY, clip.y0);
    out->maxY = std::min(maxY, clip.y1 - 1);
    if (out->minX > out->maxX || out->minY > out->maxY) return false;
    out->lineX0 = a[major];
    out->lineY0 = a[minor];
    out->lineSlope = slope;
    out->originX = a[0];
    out->originY = a[1];
    int planes = 2 + varyings;
    for (int p = 0; p < planes; ++p) {
        float* pl = out->planes + 3 * p;
        float grad = (b[2 + p] - a[2 + p]) / length;
        pl[0] = a[2 + p];
        pl[1] = xMajor ? grad : 0.0f;
        pl[2] = xMajor ? 0.0f : grad;
    }
    return true;
}

void rasterizeRows(const PrimitiveSetup& prim, int rowBegin, int rowEnd, SpanFn span,
                   const void* context, void* scratch)
{
    SpanBatch out(prim, span, context, scratch);
    int y0 = std::max(rowBegin, prim.minY), y1 = std::min(rowEnd - 1, prim.maxY);
    if (prim.kind == kPrimTriangle) {
        if (y0 > y1) return;
        // Each edge bounds x from one side: x >= ceil(-c / a) when a > 0,
        // x <= floor(c / -a) when a < 0, with c = b * y + C. The quotient is
        // kept as q + r / d (0 <= r < d) and stepped exactly from row to row,
        // so only the first row divides.
        RowBounds bounds;
        RowBounds32 bounds32;
        bool fits32 = true;
        const int64_t rows = int64_t(y1) - y0 + 1;
        int lowers = 0, uppers = 0;
        int64_t flatC = 0, flatStep = 0;   // a horizontal edge: c, and its growth per row
        for (int e = 0; e < 3; ++e) {
            int64_t a = prim.edgeA[e], b = prim.edgeB[e];
            int64_t c = b * y0 + prim.edgeC[e];
            if (a == 0) {
                // The edge is horizontal, so b != 0 and the rows it keeps are
                // a contiguous run: decided per row below.
                flatC = c;
                flatStep = b;
                continue;
            }
            int at = a > 0 ? lowers++ : 2 + uppers++;
            int64_t num = a > 0 ? -c : c, d = a > 0 ? a : -a;
            int64_t q = floorDiv(num, d), dq = prim.edgeStepQ[e];
            bounds.q[at] = q, bounds.r[at] = num - q * d, bounds.d[at] = d;
            bounds.dq[at] = dq, bounds.dr[at] = prim.edgeStepR[e];
            // In 32 bits: r and r + dr below 2^31, q within them on every row.
            fits32 = fits32 && d < kNoBound32 && std::abs(q) + (std::abs(dq) + 1) * rows < kNoBound32;
            bounds32.q[at] = int32_t(q), bounds32.r[at] = int32_t(bounds.r[at]), bounds32.d[at] = int32_t(d);
            bounds32.dq[at] = int32_t(dq), bounds32.dr[at] = int32_t(bounds.dr[at]);
        }
        if (fits32)
            walkRows32(prim, y0, y1, bounds32, flatC, flatStep, out);
        else
            walkRows64(prim, y0, y1, bounds, flatC, flatStep, out);
    } else if (prim.kind == kPrimLineY) {
        for (int y = y0; y <= y1; ++y) {
            int x = int(std::floor(prim.lineY0 + prim.lineSlope * (float(y) - prim.lineX0) + 0.5f));
            if (x >= prim.minX && x <= prim.maxX) out.add(y, x, x);
        }
    } else {
        for (int y = y0; y <= y1; ++y) {
            int runStart = -1;
            for (int x = prim.minX; x <= prim.maxX + 1; ++x) {
                bool on = x <= prim.maxX &&
                          int(std::floor(prim.lineY0 + prim.lineSlope * (float(x) - prim.lineX0) +
                                         0.5f)) == y;
                if (on && runStart < 0) runStart = x;
                if (!on && runStart >= 0) {
                    out.add(y, runStart, x - 1);
                    runStart = -1;
                }
            }
        }
    }
}

}  // namespace sw
