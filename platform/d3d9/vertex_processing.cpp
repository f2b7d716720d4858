// vertex_processing.cpp - transforms, texture coordinates, fog and point
// sizes per vertex (see vertex_processing.h).
#include "vertex_processing.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

namespace sw {

namespace {

// The point (v, 1) times m, the four columns at once in SSE2; each lane sums
// v[0] m[c] + v[1] m[4 + c] + v[2] m[8 + c] + m[12 + c] in that order.
inline void transformPoint(const float* v, const float* m, float* out)
{
    __m128 sum = _mm_mul_ps(_mm_set1_ps(v[0]), _mm_loadu_ps(m));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(v[1]), _mm_loadu_ps(m + 4)));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(v[2]), _mm_loadu_ps(m + 8)));
    sum = _mm_add_ps(sum, _mm_loadu_ps(m + 12));
    _mm_storeu_ps(out, sum);
}

inline void transformNormal(const float* n, const float* m3, float* out)
{
    for (int c = 0; c < 3; ++c) out[c] = n[0] * m3[c] + n[1] * m3[3 + c] + n[2] * m3[6 + c];
}

inline float fogFactor(int mode, float d, float start, float end, float density)
{
    float f;
    switch (mode) {
    case D3DFOG_EXP: f = std::exp(-density * d); break;
    case D3DFOG_EXP2: f = std::exp(-(density * d) * (density * d)); break;
    default: f = end != start ? (end - d) / (end - start) : 0.0f; break;  // no range: full fog
    }
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// The stage's texture coordinates before and after its transform.
void stageCoords(const VertexSetup& s, const StageCoords& sc, const VertexInput& input,
                 const FetchedVertex& in, const float* eyePos, const float* eyeNormal,
                 int outComponents, float* out)
{
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int components = 3;
    switch (sc.source) {
    case kTexGenNormal: std::memcpy(v, eyeNormal, sizeof(float) * 3); break;
    case kTexGenPosition: std::memcpy(v, eyePos, sizeof(float) * 3); break;
    case kTexGenReflection: {
        float e[3] = {0.0f, 0.0f, 1.0f};
        if (s.lightingSetup.localViewer) {
            float l = std::sqrt(eyePos[0] * eyePos[0] + eyePos[1] * eyePos[1] + eyePos[2] * eyePos[2]);
            if (l > 0.0f) e[0] = eyePos[0] / l, e[1] = eyePos[1] / l, e[2] = eyePos[2] / l;
        }
        float d = 2.0f * (e[0] * eyeNormal[0] + e[1] * eyeNormal[1] + e[2] * eyeNormal[2]);
        for (int c = 0; c < 3; ++c) v[c] = e[c] - d * eyeNormal[c];
        break;
    }
    default: {
        std::memcpy(v, in.tex[sc.set], sizeof v);
        components = input.texCoordComponents[sc.set] > 0 ? input.texCoordComponents[sc.set] : 2;
        break;
    }
    }
    if (sc.transformCount != 0) {
        // The coordinates get a 1 after their last component, so a 2-component
        // set takes its translation from the third row, a 3-component one
        // from the fourth.
        float x[4] = {v[0], v[1], v[2], v[3]};
        if (components < 4) {
            x[components] = 1.0f;
            for (int c = components + 1; c < 4; ++c) x[c] = 0.0f;
        }
        const float* m = sc.matrix;
        for (int c = 0; c < 4; ++c) v[c] = x[0] * m[c] + x[1] * m[4 + c] + x[2] * m[8 + c] + x[3] * m[12 + c];
    }
    for (int c = 0; c < outComponents; ++c) out[c] = v[c];
    if (sc.divisor >= 0) out[2] = v[sc.divisor];
}

float pointSizeOf(const VertexSetup& s, const VertexInput& input, const FetchedVertex& in,
                  const float* eyePos)
{
    float size = input.hasPointSize ? in.pointSize[0] : s.pointSize;
    if (s.pointScale && !s.pretransformed) {
        float d = std::sqrt(eyePos[0] * eyePos[0] + eyePos[1] * eyePos[1] + eyePos[2] * eyePos[2]);
        float k = s.pointA + s.pointB * d + s.pointC * d * d;
        size = k > 0.0f ? s.viewportHeight * size * std::sqrt(1.0f / k) : s.pointMax;
    }
    if (size > s.pointMax) size = s.pointMax;
    if (size < s.pointMin) size = s.pointMin;
    return size;
}

// The signed minor of entry (row, col) of the upper-left n x n part of a
// row-major 4 x 4 matrix (n = 3 or 4).
float cofactorOf(const float* m, int n, int row, int col)
{
    float a[9];
    int k = 0;
    for (int r = 0; r < n; ++r) {
        if (r == row) continue;
        for (int c = 0; c < n; ++c)
            if (c != col) a[k++] = m[r * 4 + c];
    }
    float minor = n == 4 ? a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                               a[2] * (a[3] * a[7] - a[4] * a[6])
                         : a[0] * a[3] - a[1] * a[2];
    return (row + col) % 2 ? -minor : minor;
}

inline float cofactor4(const float* m, int row, int col) { return cofactorOf(m, 4, row, col); }
inline float cofactor3(const float* m, int row, int col) { return cofactorOf(m, 3, row, col); }

}  // namespace

void multiplyMatrices(const float* a, const float* b, float* r)
{
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                           a[i * 4 + 3] * b[12 + j];
    std::memcpy(r, t, sizeof t);
}

void normalMatrixOf(const float* m, float* out)
{
    // The inverse transpose's entry (i, j) is the cofactor of m's entry
    // (i, j) over the determinant, so nine cofactors give the upper part.
    // A projective column (_14, _24, _34) changes them, which is why the
    // whole 4 x 4 matrix is inverted; when it cannot be, the 3 x 3 part
    // alone is (for an affine matrix the two agree).
    float c4[9], c3[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            c4[i * 3 + j] = cofactor4(m, i, j);
            c3[i * 3 + j] = cofactor3(m, i, j);
        }
    float det4 = m[0] * c4[0] + m[1] * c4[1] + m[2] * c4[2] + m[3] * cofactor4(m, 0, 3);
    float det3 = m[0] * c3[0] + m[1] * c3[1] + m[2] * c3[2];
    const float* c = c4;
    float det = det4;
    if (!(std::fabs(det4) >= 1e-30f)) c = c3, det = det3;
    if (!(std::fabs(det) >= 1e-30f)) {
        static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return;
    }
    float k = 1.0f / det;
    for (int e = 0; e < 9; ++e) out[e] = c[e] * k;
}

bool transformPlane(const float* m, const float* plane, float* out)
{
    // A point v (a row) goes to u = v m, and v . p = u . (m^-1 p) with p as
    // a column: the plane sought is m^-1 p. Entry (i, j) of m^-1 is the
    // cofactor of entry (j, i) over the determinant.
    float det = 0.0f;
    for (int j = 0; j < 4; ++j) det += m[j] * cofactor4(m, 0, j);
    if (!(std::fabs(det) >= 1e-30f)) return false;
    for (int i = 0; i < 4; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 4; ++j) sum += cofactor4(m, j, i) * plane[j];
        out[i] = sum / det;
    }
    return true;
}

void processVertices(const VertexSetup& s, const VertexInput& input, uint32_t first, uint32_t count,
                     float* out, float* pointSizes)
{
    const VaryingLayout& L = s.layout;
    int stride = vertexStride(L);
    FetchedVertex in;
    // The stages that take coordinates, found once for the whole run.
    int stages[kMaxStages], stageCount = 0;
    for (int t = 0; t < kMaxStages; ++t)
        if (L.tex[t] >= 0) stages[stageCount++] = t;
    DirectionalLighting directional;
    const bool lit = s.lighting && !s.pretransformed;
    const bool simpleLighting = lit && prepareDirectionalLighting(s.lightingSetup, &directional);
    resetFetchedVertex(&in);
    for (uint32_t k = 0; k < count; ++k, out += stride) {
        fetchVertexElements(input, first + k, &in);
        float* var = out + 4;
        float eyePos[4] = {0.0f, 0.0f, 0.0f, 1.0f}, eyeNormal[3] = {0.0f, 0.0f, 0.0f};
        if (s.pretransformed) {
            std::memcpy(out, in.position, sizeof(float) * 4);
        } else {
            transformPoint(in.position, s.worldViewProjection, out);
            transformPoint(in.position, s.worldView, eyePos);
            transformNormal(in.normal, s.normalMatrix, eyeNormal);
            if (s.normalize) {
                float l = std::sqrt(eyeNormal[0] * eyeNormal[0] + eyeNormal[1] * eyeNormal[1] +
                                    eyeNormal[2] * eyeNormal[2]);
                if (l > 0.0f) eyeNormal[0] /= l, eyeNormal[1] /= l, eyeNormal[2] /= l;
            }
        }

        float diffuse[4], specular[4];
        if (simpleLighting) {
            lightVertexDirectional(directional, eyeNormal, in.diffuse, in.specular, diffuse, specular);
        } else if (lit) {
            lightVertex(s.lightingSetup, eyePos, eyeNormal, in.diffuse, in.specular, diffuse, specular);
        } else {
            std::memcpy(diffuse, in.diffuse, sizeof diffuse);
            std::memcpy(specular, in.specular, sizeof specular);
        }
        std::memcpy(var + L.diffuse, diffuse, sizeof diffuse);
        if (L.specular >= 0) std::memcpy(var + L.specular, specular, sizeof specular);

        if (L.fog >= 0) {
            if (s.fogFromSpecularAlpha || s.pretransformed) {
                var[L.fog] = input.hasSpecular ? in.specular[3] : 1.0f;
            } else {
                float d = s.rangeFog ? std::sqrt(eyePos[0] * eyePos[0] + eyePos[1] * eyePos[1] +
                                                 eyePos[2] * eyePos[2])
                                     : std::fabs(eyePos[2]);
                var[L.fog] = fogFactor(s.fogMode, d, s.fogStart, s.fogEnd, s.fogDensity);
            }
        }
        for (int i = 0; i < stageCount; ++i) {
            int t = stages[i];
            stageCoords(s, s.coords[t], input, in, eyePos, eyeNormal, L.texComponents[t], var + L.tex[t]);
        }
        if (s.pointSizes) pointSizes[k] = pointSizeOf(s, input, in, eyePos);
    }
}

}  // namespace sw
