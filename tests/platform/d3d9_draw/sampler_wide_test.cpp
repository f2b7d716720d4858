// Four-pixel sampling gives the bits the one-pixel sampler gives: bilinear
// and trilinear filtering with wrap addressing, at every level of detail,
// for coordinates far outside the texture and for NaN; and the shortcut for
// magnified pixels picks what the level of detail would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../../../platform/d3d9/sampler_wide.h"

namespace {

struct MipTexture {
    std::vector<std::vector<uint32_t>> levels;
    sw::SampledTexture texture;

    explicit MipTexture(int size)
    {
        std::mt19937 random(7);
        for (int s = size; s >= 1; s /= 2) {
            std::vector<uint32_t> level(size_t(s) * size_t(s));
            for (uint32_t& t : level) t = random();
            levels.push_back(level);
        }
        texture.levelCount = int(levels.size());
        for (size_t l = 0; l < levels.size(); ++l) texture.levels[0][l] = {levels[l].data(), size >> l, size >> l};
    }
};

TEST(SamplerWide, FourPixelsMatchTheOnePixelPath)
{
    MipTexture tex(64);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f), lod(-2.0f, 9.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int mip : {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        sw::SamplerSetup s;
        sw::prepareSampler(&s, &tex.texture, D3DTEXF_LINEAR, D3DTEXF_LINEAR, mip, D3DTADDRESS_WRAP,
                           D3DTADDRESS_WRAP, 0, 1, 0.0f);
        ASSERT_TRUE(s.wrapLinear);
        for (int round = 0; round < 2000; ++round) {
            float u[4], v[4], l[4];
            // Rounds of one level of detail (the four-pixel path proper) and
            // of four different ones (the one-pixel fallback).
            float shared = lod(random);
            for (int i = 0; i < 4; ++i) {
                u[i] = coord(random), v[i] = coord(random);
                l[i] = round % 2 ? shared : lod(random);
            }
            if (round % 97 == 0) u[round % 4] = nan, v[(round + 1) % 4] = 1e30f;
            __m128 u4 = _mm_loadu_ps(u), v4 = _mm_loadu_ps(v), l4 = _mm_loadu_ps(l);
            uint32_t wide[4], each[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wide), sw::sample2D4(s, u4, v4, l4, 0xF));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(each), sw::sample2DEach(s, u4, v4, l4));
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(wide[i], each[i]) << "mip filter " << mip << " u " << u[i] << " v " << v[i] << " lod " << l[i];
        }
    }
}

TEST(SamplerWide, MagnifiedShortcutMatchesTheLevelOfDetailPath)
{
    // Footprints around one texel, where the shortcut decides, and far from it.
    MipTexture tex(64);
    std::mt19937 random(13);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f), scale(0.9f, 1.1f), far(0.01f, 40.0f);
    for (int mip : {D3DTEXF_POINT, D3DTEXF_LINEAR})
        for (float bias : {0.0f, -0.5f, 0.5f}) {
            sw::SamplerSetup s;
            sw::prepareSampler(&s, &tex.texture, D3DTEXF_LINEAR, D3DTEXF_LINEAR, mip, D3DTADDRESS_WRAP,
                               D3DTADDRESS_WRAP, 0, 0, bias);
            for (int round = 0; round < 2000; ++round) {
                // Gradients of about one texel per pixel at w = 1 (64 texels: 1/64).
                float k = (round % 3 ? scale(random) : far(random)) / 64.0f;
                sw::CoordGradients g = {{k, 0.3f * k, 0}, {-0.2f * k, k, 0}, 0.01f * k, -0.02f * k};
                sw::PrimitiveSampling4 sampling = sw::prepareSampling4(s, g);
                float u[4], v[4], w[4];
                for (int i = 0; i < 4; ++i) u[i] = coord(random), v[i] = coord(random), w[i] = scale(random);
                __m128 u4 = _mm_loadu_ps(u), v4 = _mm_loadu_ps(v), w4 = _mm_loadu_ps(w);
                __m128 lod = sw::lodOfFootprint4(sampling.lod, sw::footprint4(sampling.lod, u4, v4, w4));
                uint32_t shortcut[4], full[4];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(shortcut), sw::sample2DAt4(s, sampling, u4, v4, w4, 0xF));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(full), sw::sample2D4(s, u4, v4, lod, 0xF));
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(shortcut[i], full[i]) << "mip filter " << mip << " bias " << bias << " scale " << k;
            }
        }
}

}  // namespace
