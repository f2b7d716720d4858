// vertex_processing.cpp - transforms, texture coordinates, fog and point
// sizes per vertex (see vertex_processing.h).
#include "vertex_processing.h"

#include <cmath>
#include <cstring>

namespace sw {

namespace {

inline void transformPoint(const float* v, const float* m, float* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + m[12 + c];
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
    default: f = end != start ? (end - d) / (end - start) : 1.0f; break;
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
    // Cofactors of the 3 x 3 part divided by its determinant give the inverse
    // transpose directly.
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    float det = a * c00 + b * c01 + c * c02;
    if (std::fabs(det) < 1e-30f) {
        static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return;
    }
    float k = 1.0f / det;
    float r[9] = {c00 * k, c01 * k, c02 * k, c10 * k, c11 * k, c12 * k, c20 * k, c21 * k, c22 * k};
    std::memcpy(out, r, sizeof r);
}

void processVertices(const VertexSetup& s, const VertexInput& input, uint32_t first, uint32_t count,
                     float* out, float* pointSizes)
{
    const VaryingLayout& L = s.layout;
    int stride = vertexStride(L);
    FetchedVertex in;
    for (uint32_t k = 0; k < count; ++k, out += stride) {
        fetchVertex(input, first + k, &in);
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
        if (s.lighting && !s.pretransformed) {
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
        for (int t = 0; t < kMaxStages; ++t)
            if (L.tex[t] >= 0)
                stageCoords(s, s.coords[t], input, in, eyePos, eyeNormal, L.texComponents[t], var + L.tex[t]);
        if (s.pointSizes) pointSizes[k] = pointSizeOf(s, input, in, eyePos);
    }
}

}  // namespace sw
