// vertex_lighting.h - fixed-function vertex lighting of the software
// Direct3D 9 device, in camera space: directional, point and spot lights with
// range, attenuation and cone falloff, global and per-light ambient,
// material or vertex colour sources, emissive, and specular highlights when
// enabled (local or infinite viewer).
#ifndef PLATFORM_D3D9_VERTEX_LIGHTING_H
#define PLATFORM_D3D9_VERTEX_LIGHTING_H

#include "platform/d3d9.h"

namespace sw {

constexpr int kMaxLights = 32;

// A light moved into camera space, with its cone precomputed.
struct PreparedLight {
    int type;                   // D3DLIGHT_...
    float diffuse[4], specular[4], ambient[4];
    float position[3];          // camera space (point, spot)
    float toLight[3];           // directional: unit vector towards the light
    float spotAxis[3];          // spot: unit direction the light shines along
    float range, att0, att1, att2;
    float cosInner, cosOuter, falloff;
};

// Where a lit colour takes each material colour from.
enum ColorSource { kFromMaterial = 0, kFromDiffuse = 1, kFromSpecular = 2 };

struct LightingSetup {
    int lightCount = 0;
    PreparedLight lights[kMaxLights];
    float globalAmbient[4] = {};
    D3DMATERIAL9 material = {};
    ColorSource diffuseSource = kFromMaterial, specularSource = kFromMaterial;
    ColorSource ambientSource = kFromMaterial, emissiveSource = kFromMaterial;
    bool specular = false;
    bool localViewer = true;
};

// Moves a light into camera space with `view` (row-vector matrix, 16 floats).
PreparedLight prepareLight(const D3DLIGHT9& light, const float* view);

// Lights one vertex: position and normal in camera space; the vertex's own
// colours feed the colour sources. Writes clamped diffuse and specular.
void lightVertex(const LightingSetup& setup, const float* position, const float* normal,
                 const float* vertexDiffuse, const float* vertexSpecular, float* outDiffuse,
                 float* outSpecular);

// The common case worked out once for a run of vertices: directional lights
// only, no specular, ambient and emissive from the material. Everything but
// the lights' diffuse terms is then the same for every vertex.
struct DirectionalLighting {
    int lightCount;
    const PreparedLight* lights;
    float base[3];              // emissive + ambient material times the summed ambient light
    ColorSource diffuseSource, specularSource;
    const float* materialDiffuse;
    const float* materialSpecular;
};

// False when `setup` is not the common case.
bool prepareDirectionalLighting(const LightingSetup& setup, DirectionalLighting* out);

// lightVertex for the common case, with the same results.
void lightVertexDirectional(const DirectionalLighting& d, const float* normal, const float* vertexDiffuse,
                            const float* vertexSpecular, float* outDiffuse, float* outSpecular);

}  // namespace sw

#endif
