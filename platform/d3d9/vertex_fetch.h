// vertex_fetch.h - vertex fetch of the software Direct3D 9 device: reads one
// vertex from the bound streams (or caller memory) through a flexible vertex
// format code or a vertex declaration and decodes every element type into
// floats. Components a type does not provide read as (0, 0, 0, 1).
#ifndef PLATFORM_D3D9_VERTEX_FETCH_H
#define PLATFORM_D3D9_VERTEX_FETCH_H

#include <cstddef>
#include <cstdint>

#include "platform/d3d9.h"
#include "raster_types.h"

namespace sw {

constexpr int kMaxInputElements = MAXD3DDECLLENGTH;

// Where the decoded value of an element goes.
enum InputSlot : uint8_t {
    kSlotPosition,
    kSlotNormal,
    kSlotDiffuse,
    kSlotSpecular,
    kSlotPointSize,
    kSlotTexCoord,    // + usage index
    kSlotIgnored
};

struct InputElement {
    const uint8_t* data;    // first byte of this element in vertex 0
    size_t available;       // bytes readable from `data`
    uint32_t stride;
    uint8_t type;           // D3DDECLTYPE_...
    InputSlot slot;
    uint8_t index;          // texture coordinate set
    uint8_t usage;          // D3DDECLUSAGE_... and usage index, for vertex shader inputs
    uint8_t usageIndex;
};

// The elements of one draw and what they provide.
struct VertexInput {
    int count = 0;
    InputElement elements[kMaxInputElements];
    bool pretransformed = false;    // POSITIONT / XYZRHW
    bool hasNormal = false, hasDiffuse = false, hasSpecular = false, hasPointSize = false;
    int texCoordComponents[kMaxTexCoords] = {};   // 0: set absent
};

struct FetchedVertex {
    float position[4];
    float normal[4];
    float diffuse[4];
    float specular[4];
    float pointSize[4];
    float tex[kMaxTexCoords][4];
};

// The bytes one vertex of a stream: a stream's data, bytes available and stride.
struct StreamView {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t stride = 0;
};

// Builds the elements of a flexible vertex format over stream 0.
bool inputFromFvf(DWORD fvf, const StreamView& stream, VertexInput* input);

// Builds the elements of a declaration over its streams. Elements fixed
// function does not read are kept (slot kSlotIgnored) for vertex shaders.
bool inputFromDeclaration(const D3DVERTEXELEMENT9* elements, int count, const StreamView* streams,
                          int streamCount, VertexInput* input);

// Largest vertex index every element can read without leaving its stream
// (-1: none can).
int64_t lastReadableVertex(const VertexInput& input);

// Reads vertex `index`; the caller has checked it against lastReadableVertex.
void fetchVertex(const VertexInput& input, uint32_t index, FetchedVertex* out);

// fetchVertex in two halves for runs of vertices: the values of what no
// element gives, once; then each vertex's elements, which write every
// component of their slots and so leave the rest as the reset made it.
void resetFetchedVertex(FetchedVertex* out);
void fetchVertexElements(const VertexInput& input, uint32_t index, FetchedVertex* out);

// Decodes one element of `type` at p into four floats; components the type
// does not provide are (0, 0, 0, 1).
void decodeElement(int type, const uint8_t* p, float* out);

// Size in bytes of an element type (0 for UNUSED and unknown types).
int declTypeSize(int type);

}  // namespace sw

#endif
