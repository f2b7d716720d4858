// vertex_processing.h - fixed-function vertex processing of the software
// Direct3D 9 device: world, view and projection transforms, lighting,
// texture coordinate generation (camera-space normal, position, reflection
// vector) and texture transforms, vertex fog and point sizes. Pre-transformed
// vertices pass through with their screen position.
//
// The output of a vertex is the run of floats raster_types.h describes:
// clip-space position (or screen x, y, z, rhw when pre-transformed), then
// the varyings in the draw's VaryingLayout.
#ifndef PLATFORM_D3D9_VERTEX_PROCESSING_H
#define PLATFORM_D3D9_VERTEX_PROCESSING_H

#include "raster_types.h"
#include "vertex_fetch.h"
#include "vertex_lighting.h"

namespace sw {

enum TexGen { kTexGenPassThrough, kTexGenNormal, kTexGenPosition, kTexGenReflection };

// How one texture stage's coordinates are made.
struct StageCoords {
    TexGen source = kTexGenPassThrough;
    int set = 0;                 // input set for kTexGenPassThrough
    int transformCount = 0;      // 0: no texture transform; else D3DTTFF_COUNTn
    float matrix[16];
    int divisor = -1;            // projected: the component written third, to divide by (-1: none)
};

struct VertexSetup {
    VaryingLayout layout;
    bool pretransformed = false;

    float world[16], view[16], worldView[16], worldViewProjection[16];
    float normalMatrix[9];       // upper part of worldView's inverse transpose
    bool normalize = false;

    bool lighting = false;
    LightingSetup lightingSetup;

    // Vertex fog (written to layout.fog): D3DFOG_ mode, or the specular alpha.
    int fogMode = 0;
    bool fogFromSpecularAlpha = false;
    bool rangeFog = false;
    float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;

    StageCoords coords[kMaxStages];   // for stages whose layout.tex >= 0

    // Points: the size in pixels is written for each vertex when wanted.
    bool pointSizes = false;
    float pointSize = 1.0f, pointMin = 1.0f, pointMax = 64.0f;
    bool pointScale = false;
    float pointA = 1.0f, pointB = 0.0f, pointC = 0.0f;
    float viewportHeight = 1.0f;
};

// Floats one processed vertex takes.
inline int vertexStride(const VaryingLayout& layout)
{
    return 4 + layout.count;
}

// Processes vertices [first, first + count) of the input into `out` (one
// run of vertexStride floats each) and, when setup.pointSizes, their sizes.
void processVertices(const VertexSetup& setup, const VertexInput& input, uint32_t first,
                     uint32_t count, float* out, float* pointSizes);

// r = a x b for 4 x 4 row-vector matrices.
void multiplyMatrices(const float* a, const float* b, float* r);

// The upper 3 x 3 part of the inverse transpose of m, row-major: normals
// transform by it. From the 3 x 3 part alone when m cannot be inverted,
// identity when neither can.
void normalMatrixOf(const float* m, float* out);

// The plane (a, b, c, d: inside where a x + b y + c z + d w >= 0) of the
// space m transforms from, as the plane of the space it transforms to that
// keeps every point on its side. False when m cannot be inverted.
bool transformPlane(const float* m, const float* plane, float* out);

}  // namespace sw

#endif
