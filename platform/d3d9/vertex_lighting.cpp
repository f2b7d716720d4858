// vertex_lighting.cpp - the lighting equation (see vertex_lighting.h).
#include "vertex_lighting.h"

#include <cmath>

#include "raster_types.h"

namespace sw {

namespace {

inline float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void normalize3(float* v)
{
    float l = std::sqrt(dot3(v, v));
    // A zero-length vector is left as it is rather than divided by zero, so a light with no
    // direction ends up with a zero spot axis and a zero toLight.
    if (l > 0.0f) {
        v[0] /= l, v[1] /= l, v[2] /= l;
    }
}

// Returns the material colour unless the source names one of the vertex colours; any other value
// also falls to the material. Each pointer must reach four floats, because callers read the alpha
// at index 3.
const float* pick(ColorSource source, const float* material, const float* diffuse,
                  const float* specular)
{
    switch (source) {
    case kFromDiffuse: return diffuse;
    case kFromSpecular: return specular;
    default: return material;
    }
}

// A material colour read in place as r, g, b, a (the structure is those four
// floats), so lighting a vertex copies nothing.
inline const float* colorOf(const D3DCOLORVALUE& c)
{
    static_assert(sizeof(D3DCOLORVALUE) == 4 * sizeof(float), "D3DCOLORVALUE is four floats");
    return &c.r;
}

void copyColor(const D3DCOLORVALUE& c, float* out)
{
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

}  // namespace

PreparedLight prepareLight(const D3DLIGHT9& light, const float* view)
{
    PreparedLight p;
    p.type = light.Type;
    copyColor(light.Diffuse, p.diffuse);
    copyColor(light.Specular, p.specular);
    copyColor(light.Ambient, p.ambient);
    const D3DVECTOR& lp = light.Position;
    const D3DVECTOR& ld = light.Direction;
    for (int c = 0; c < 3; ++c) {
        // Row-vector product: the position takes the translation row view[12..14], while the
        // direction at the next line takes none. For example, an identity view translated by (0,
        // 0, 5) moves a light at the origin to (0, 0, 5).
        p.position[c] = lp.x * view[c] + lp.y * view[4 + c] + lp.z * view[8 + c] + view[12 + c];
        p.spotAxis[c] = ld.x * view[c] + ld.y * view[4 + c] + ld.z * view[8 + c];
    }
    // toLight is the negated unit axis, so the directional paths use it directly as the direction
    // towards the light.
    normalize3(p.spotAxis);
    for (int c = 0; c < 3; ++c) p.toLight[c] = -p.spotAxis[c];
    p.range = light.Range;
    p.att0 = light.Attenuation0, p.att1 = light.Attenuation1, p.att2 = light.Attenuation2;
    // Cones wider than a half turn are held at a half turn, and the inner
    // cone never exceeds the outer one.
    const float pi = 3.14159265358979f;
    float phi = light.Phi > pi ? pi : (light.Phi < 0.0f ? 0.0f : light.Phi);
    float theta = light.Theta > phi ? phi : (light.Theta < 0.0f ? 0.0f : light.Theta);
    // Theta and Phi are full cone widths, so the half angle is used. For example, Phi = pi/2 gives
    // cosOuter = cos(pi/4), about 0.707.
    p.cosInner = std::cos(theta * 0.5f);
    p.cosOuter = std::cos(phi * 0.5f);
    p.falloff = light.Falloff;
    return p;
}

void lightVertex(const LightingSetup& s, const float* position, const float* normal,
                 const float* vertexDiffuse, const float* vertexSpecular, float* outDiffuse,
                 float* outSpecular)
{
    // The alphas of cd and cs become the output alphas at the end, unlit.
    const float* cd = pick(s.diffuseSource, colorOf(s.material.Diffuse), vertexDiffuse, vertexSpecular);
    const float* ca = pick(s.ambientSource, colorOf(s.material.Ambient), vertexDiffuse, vertexSpecular);
    const float* cs = pick(s.specularSource, colorOf(s.material.Specular), vertexDiffuse, vertexSpecular);
    const float* ce = pick(s.emissiveSource, colorOf(s.material.Emissive), vertexDiffuse, vertexSpecular);

    // Global ambient is the starting value; each light that is not skipped adds its own ambient
    // scaled by its attenuation.
    float ambient[3] = {s.globalAmbient[0], s.globalAmbient[1], s.globalAmbient[2]};
    float diffuse[3] = {0.0f, 0.0f, 0.0f}, specular[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < s.lightCount; ++i) {
        const PreparedLight& l = s.lights[i];
        float dir[3];
        float atten = 1.0f;
        if (l.type == D3DLIGHT_DIRECTIONAL) {
            dir[0] = l.toLight[0], dir[1] = l.toLight[1], dir[2] = l.toLight[2];
        } else {
            float d[3] = {l.position[0] - position[0], l.position[1] - position[1],
                          l.position[2] - position[2]};
            float dist = std::sqrt(dot3(d, d));
            // A vertex beyond the range gets nothing from this light, not even its ambient.
            if (dist > l.range) continue;
            // For example, att0 = 1, att1 = 0, att2 = 0.25 and dist = 2 give denom = 2 and atten =
            // 0.5. A denominator that is not positive leaves atten at 1.
            float denom = l.att0 + l.att1 * dist + l.att2 * dist * dist;
            atten = denom > 0.0f ? 1.0f / denom : 1.0f;
            if (dist > 0.0f) {
                dir[0] = d[0] / dist, dir[1] = d[1] / dist, dir[2] = d[2] / dist;
            } else {
                // A vertex exactly at the light has no direction towards it, so +z is taken.
                dir[0] = 0.0f, dir[1] = 0.0f, dir[2] = 1.0f;
            }
            if (l.type == D3DLIGHT_SPOT) {
                // dir points towards the light, so the negation gives the cosine between the spot
                // axis and the ray from the light to the vertex.
                float rho = -dot3(dir, l.spotAxis);
                if (rho <= l.cosOuter) {
                    atten = 0.0f;
                } else if (rho <= l.cosInner) {
                    // t runs from 0 at the outer edge to 1 at the inner edge. For example,
                    // cosOuter 0.5, cosInner 0.9 and rho 0.7 give t = 0.5, and with falloff 2 the
                    // factor is 0.25. Equal cones never reach this line, since rho > cosOuter then
                    // also exceeds cosInner.
                    float t = (rho - l.cosOuter) / (l.cosInner - l.cosOuter);
                    atten *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
                }
            }
        }
        if (atten <= 0.0f) continue;
        // Ambient is added before the facing test, so a light behind the surface still adds its
        // ambient.
        for (int c = 0; c < 3; ++c) ambient[c] += atten * l.ambient[c];
        float ndotl = dot3(normal, dir);
        if (ndotl <= 0.0f) continue;
        for (int c = 0; c < 3; ++c) diffuse[c] += atten * ndotl * l.diffuse[c];
        if (s.specular) {
            float h[3];
            if (s.localViewer) {
                float e[3] = {-position[0], -position[1], -position[2]};
                normalize3(e);
                h[0] = e[0] + dir[0], h[1] = e[1] + dir[1], h[2] = e[2] + dir[2];
            } else {  // the viewer far along -z, where the eye looks from
                h[0] = dir[0], h[1] = dir[1], h[2] = dir[2] - 1.0f;
            }
            normalize3(h);
            float ndoth = dot3(normal, h);
            if (ndoth > 0.0f) {
                float k = atten * std::pow(ndoth, s.material.Power);
                for (int c = 0; c < 3; ++c) specular[c] += k * l.specular[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // For example, emissive 0.1, ambient material 0.5 times summed ambient 0.4, and diffuse 1
        // times summed diffuse 0.8 give 1.1, which is clamped to 1.
        outDiffuse[c] = clamp01(ce[c] + ca[c] * ambient[c] + cd[c] * diffuse[c]);
        outSpecular[c] = clamp01(cs[c] * specular[c]);
    }
    outDiffuse[3] = clamp01(cd[3]);
    outSpecular[3] = clamp01(cs[3]);
}

bool prepareDirectionalLighting(const LightingSetup& s, DirectionalLighting* out)
{
    // Vertex-sourced diffuse and specular colours are still allowed, because
    // lightVertexDirectional picks them per vertex.
    if (s.specular || s.ambientSource != kFromMaterial || s.emissiveSource != kFromMaterial) return false;
    for (int i = 0; i < s.lightCount; ++i)
        if (s.lights[i].type != D3DLIGHT_DIRECTIONAL) return false;
    // The sums in lightVertex's order, so that the results are the same bits.
    float ambient[3] = {s.globalAmbient[0], s.globalAmbient[1], s.globalAmbient[2]};
    for (int i = 0; i < s.lightCount; ++i)
        for (int c = 0; c < 3; ++c) ambient[c] += 1.0f * s.lights[i].ambient[c];
    const float* ce = colorOf(s.material.Emissive);
    const float* ca = colorOf(s.material.Ambient);
    for (int c = 0; c < 3; ++c) out->base[c] = ce[c] + ca[c] * ambient[c];
    out->lightCount = s.lightCount;
    // The returned structure points into `s`, both its lights and its material, so `s` must
    // outlive every use of `out`.
    out->lights = s.lights;
    out->diffuseSource = s.diffuseSource;
    out->specularSource = s.specularSource;
    out->materialDiffuse = colorOf(s.material.Diffuse);
    out->materialSpecular = colorOf(s.material.Specular);
    return true;
}

void lightVertexDirectional(const DirectionalLighting& d, const float* normal, const float* vertexDiffuse,
                            const float* vertexSpecular, float* outDiffuse, float* outSpecular)
{
    const float* cd = pick(d.diffuseSource, d.materialDiffuse, vertexDiffuse, vertexSpecular);
    const float* cs = pick(d.specularSource, d.materialSpecular, vertexDiffuse, vertexSpecular);
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < d.lightCount; ++i) {
        const PreparedLight& l = d.lights[i];
        float ndotl = dot3(normal, l.toLight);
        if (ndotl <= 0.0f) continue;
        // 1.0f stands for the attenuation of a directional light, so the product is formed in
        // lightVertex's order.
        for (int c = 0; c < 3; ++c) diffuse[c] += 1.0f * ndotl * l.diffuse[c];
    }
    for (int c = 0; c < 3; ++c) {
        outDiffuse[c] = clamp01(d.base[c] + cd[c] * diffuse[c]);
        // The specular colour is multiplied by the zero specular sum, as lightVertex does, instead
        // of writing zero, so the results keep the same bits.
        outSpecular[c] = clamp01(cs[c] * 0.0f);
    }
    outDiffuse[3] = clamp01(cd[3]);
    outSpecular[3] = clamp01(cs[3]);
}

}  // namespace sw
