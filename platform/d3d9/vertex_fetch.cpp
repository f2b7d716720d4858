// vertex_fetch.cpp - element decoding and FVF layouts (see vertex_fetch.h).
#include "vertex_fetch.h"

#include <cstring>

namespace sw {

namespace {

// Builds float bits from a half by rebiasing the exponent from 15 to 127 and moving the 10-bit
// mantissa to the top of the 23-bit one: 0x3C00 (exponent 15, mantissa 0) becomes exponent 127,
// which is 1.0.
inline float half(uint16_t h)
{
    uint32_t sign = uint32_t(h >> 15) << 31, exp = (h >> 10) & 31, man = h & 1023;
    uint32_t bits;
    if (exp == 0) {
        if (man == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // A subnormal half has no implicit leading 1, so the mantissa is shifted until bit 10
            // is set, lowering the exponent once per extra shift. Mantissa 1 takes 10 shifts and e
            // ends at 9, giving exponent 103, which is 2^-24.
            int e = -1;
            do {
                ++e;
                man <<= 1;
            } while (!(man & 1024));
            bits = sign | uint32_t(127 - 15 - e) << 23 | (man & 1023) << 13;
        }
    } else if (exp == 31) {
        // An all-ones exponent keeps its mantissa, so infinities stay infinite and NaNs stay NaN.
        bits = sign | 0x7F800000u | man << 13;
    } else {
        bits = sign | (exp + 127 - 15) << 23 | man << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reads the i-th T through memcpy, so element data at any offset or stride need not be aligned for
// T.
template <class T>
inline T read(const uint8_t* p, int i)
{
    T v;
    std::memcpy(&v, p + sizeof(T) * size_t(i), sizeof(T));
    return v;
}

inline float signed10(uint32_t v)
{
    // Moving the 10-bit field to the top and shifting it back sign-extends it: field 0x1FF is 511
    // and 0x200 is -512.
    int32_t s = int32_t(v << 22) >> 22;
    float f = float(s) / 511.0f;
    // -512/511 lies below -1, so the most negative code is clamped and -1 is reachable from two
    // codes.
    return f < -1.0f ? -1.0f : f;
}

}  // namespace

// Starts from (0, 0, 0, 1) and overwrites only what the type provides; the wider variants fall
// through to their narrower ones for the low components, and unknown types leave the defaults.
void decodeElement(int type, const uint8_t* p, float* out)
{
    out[0] = 0.0f, out[1] = 0.0f, out[2] = 0.0f, out[3] = 1.0f;
    switch (type) {
    case D3DDECLTYPE_FLOAT4: out[3] = read<float>(p, 3); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: out[2] = read<float>(p, 2); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: out[1] = read<float>(p, 1); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: out[0] = read<float>(p, 0); break;
    case D3DDECLTYPE_D3DCOLOR:
        // D3DCOLOR bytes lie as blue, green, red, alpha and come out as r, g, b, a in [0, 1].
        out[0] = float(p[2]) / 255.0f, out[1] = float(p[1]) / 255.0f;
        out[2] = float(p[0]) / 255.0f, out[3] = float(p[3]) / 255.0f;
        break;
    case D3DDECLTYPE_UBYTE4:
        // Not normalised: byte 200 reads as 200.0.
        for (int i = 0; i < 4; ++i) out[i] = float(p[i]);
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i) out[i] = float(p[i]) / 255.0f;
        break;
    case D3DDECLTYPE_SHORT4:
        out[2] = float(read<int16_t>(p, 2)), out[3] = float(read<int16_t>(p, 3));
        [[fallthrough]];
    case D3DDECLTYPE_SHORT2:
        out[0] = float(read<int16_t>(p, 0)), out[1] = float(read<int16_t>(p, 1));
        break;
    case D3DDECLTYPE_SHORT4N:
        for (int i = 2; i < 4; ++i) {
            // Dividing by 32767 maps 32767 to 1 and -32768 to slightly below -1, hence the clamp.
            float f = float(read<int16_t>(p, i)) / 32767.0f;
            out[i] = f < -1.0f ? -1.0f : f;
        }
        [[fallthrough]];
    case D3DDECLTYPE_SHORT2N:
        for (int i = 0; i < 2; ++i) {
            float f = float(read<int16_t>(p, i)) / 32767.0f;
            out[i] = f < -1.0f ? -1.0f : f;
        }
        break;
    case D3DDECLTYPE_USHORT4N:
        out[2] = float(read<uint16_t>(p, 2)) / 65535.0f, out[3] = float(read<uint16_t>(p, 3)) / 65535.0f;
        [[fallthrough]];
    case D3DDECLTYPE_USHORT2N:
        out[0] = float(read<uint16_t>(p, 0)) / 65535.0f, out[1] = float(read<uint16_t>(p, 1)) / 65535.0f;
        break;
    case D3DDECLTYPE_UDEC3: {
        uint32_t v = read<uint32_t>(p, 0);
        // Three unsigned 10-bit fields at bits 0-9, 10-19 and 20-29; the top two bits are dropped
        // and w stays 1.
        out[0] = float(v & 1023), out[1] = float((v >> 10) & 1023), out[2] = float((v >> 20) & 1023);
        break;
    }
    case D3DDECLTYPE_DEC3N: {
        uint32_t v = read<uint32_t>(p, 0);
        out[0] = signed10(v), out[1] = signed10(v >> 10), out[2] = signed10(v >> 20);
        break;
    }
    case D3DDECLTYPE_FLOAT16_4:
        out[2] = half(read<uint16_t>(p, 2)), out[3] = half(read<uint16_t>(p, 3));
        [[fallthrough]];
    case D3DDECLTYPE_FLOAT16_2:
        out[0] = half(read<uint16_t>(p, 0)), out[1] = half(read<uint16_t>(p, 1));
        break;
    default: break;
    }
}

namespace {

// Appends one element at offset in the stream and flags what it provides; returns false only when
// the element table is full.
bool addElement(VertexInput* input, const StreamView& stream, uint32_t offset, int type,
                InputSlot slot, int index, int usage, int usageIndex)
{
    if (input->count >= kMaxInputElements) return false;
    InputElement& e = input->elements[input->count++];
    // A null stream gives a null element, and an offset past the stream's end leaves 0 bytes
    // available; either way lastReadableVertex then reports -1.
    e.data = stream.data ? stream.data + offset : nullptr;
    e.available = stream.size > offset ? stream.size - offset : 0;
    e.stride = stream.stride;
    e.type = uint8_t(type);
    e.slot = slot;
    e.index = uint8_t(index);
    e.usage = uint8_t(usage);
    e.usageIndex = uint8_t(usageIndex);
    switch (slot) {
    case kSlotNormal: input->hasNormal = true; break;
    case kSlotDiffuse: input->hasDiffuse = true; break;
    case kSlotSpecular: input->hasSpecular = true; break;
    case kSlotPointSize: input->hasPointSize = true; break;
    case kSlotTexCoord: {
        // Component count per declaration type, indexed by type; types 17 and above mark the set
        // absent.
        static const int kComponents[] = {1, 2, 3, 4, 4, 4, 2, 4, 4, 2, 4, 2, 4, 3, 3, 2, 4};
        input->texCoordComponents[index] = type < 17 ? kComponents[type] : 0;
        break;
    }
    default: break;
    }
    return true;
}

}  // namespace

int declTypeSize(int type)
{
    // Indexed by type; negative or larger values give 0.
    static const int kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type >= 0 && type < 17 ? kSizes[type] : 0;
}

bool inputFromFvf(DWORD fvf, const StreamView& stream, VertexInput* input)
{
    *input = VertexInput();
    uint32_t offset = 0;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Every add advances the offset by its type's size, even when the table is full, so FVF
    // elements pack in the order below with no padding: XYZ, DIFFUSE and one 2D set put the colour
    // at 12 and the coordinates at 16.
    auto add = [&](int type, InputSlot slot, int index, int usage, int usageIndex) {
        bool ok = addElement(input, stream, offset, type, slot, index, usage, usageIndex);
        offset += uint32_t(declTypeSize(type));
        return ok;
    };
    if (position == D3DFVF_XYZRHW) {
        input->pretransformed = true;
        add(D3DDECLTYPE_FLOAT4, kSlotPosition, 0, D3DDECLUSAGE_POSITIONT, 0);
    } else if (position == D3DFVF_XYZW) {
        add(D3DDECLTYPE_FLOAT4, kSlotPosition, 0, D3DDECLUSAGE_POSITION, 0);
    } else if (position != 0) {
        add(D3DDECLTYPE_FLOAT3, kSlotPosition, 0, D3DDECLUSAGE_POSITION, 0);
        // XYZB1 to XYZB5 sit two apart, starting two above XYZRHW, so half the difference is the
        // weight count: XYZB2 skips 8 bytes.
        if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
            offset += 4 * uint32_t((position - D3DFVF_XYZRHW) / 2);   // 1 to 5 blend weights, unused here
    } else {
        return false;
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, kSlotNormal, 0, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, kSlotPointSize, 0, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, kSlotDiffuse, 0, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, kSlotSpecular, 0, D3DDECLUSAGE_COLOR, 1);
    int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (sets > kMaxTexCoords) return false;
    for (int i = 0; i < sets; ++i) {
        // Each set's format is two bits from bit 16 upward: code 0 is two floats, 1 three, 2 four
        // and 3 one.
        static const int kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                      D3DDECLTYPE_FLOAT1};
        add(kTypes[(fvf >> (16 + 2 * i)) & 3], kSlotTexCoord, i, D3DDECLUSAGE_TEXCOORD, i);
    }
    return true;
}

bool inputFromDeclaration(const D3DVERTEXELEMENT9* elements, int count, const StreamView* streams,
                          int streamCount, VertexInput* input)
{
    *input = VertexInput();
    // Offsets come from the declaration, not from packing, and elements keep declaration order.
    for (int i = 0; i < count; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // UNUSED entries, such as the end marker, are skipped; count alone bounds the loop.
        if (e.Type == D3DDECLTYPE_UNUSED) continue;
        // A stream beyond streamCount or an unknown type fails the whole declaration.
        if (e.Stream >= streamCount || declTypeSize(e.Type) == 0) return false;
        InputSlot slot = kSlotIgnored;
        int index = 0;
        // Only POSITION and NORMAL with usage index 0, colours 0 and 1, texture coordinates below
        // kMaxTexCoords, POSITIONT and PSIZE fill fixed-function slots; every other element stays
        // kSlotIgnored.
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            if (e.UsageIndex == 0) slot = kSlotPosition;
            break;
        case D3DDECLUSAGE_POSITIONT:
            slot = kSlotPosition;
            input->pretransformed = true;
            break;
        case D3DDECLUSAGE_NORMAL:
            if (e.UsageIndex == 0) slot = kSlotNormal;
            break;
        case D3DDECLUSAGE_PSIZE: slot = kSlotPointSize; break;
        case D3DDECLUSAGE_COLOR:
            if (e.UsageIndex <= 1) slot = e.UsageIndex == 0 ? kSlotDiffuse : kSlotSpecular;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e.UsageIndex < kMaxTexCoords) {
                slot = kSlotTexCoord;
                index = e.UsageIndex;
            }
            break;
        default: break;
        }
        if (!addElement(input, streams[e.Stream], e.Offset, e.Type, slot, index, e.Usage, e.UsageIndex))
            return false;
    }
    return true;
}

// For each element, (available - size) / stride is the last index whose bytes fit: 100 bytes, a
// 12-byte element and stride 32 give 2, since vertex 3 would end at 108. The result is the minimum
// over all elements; no elements, or only stride-0 ones, give INT64_MAX.
int64_t lastReadableVertex(const VertexInput& input)
{
    int64_t last = INT64_MAX;
    for (int i = 0; i < input.count; ++i) {
        const InputElement& e = input.elements[i];
        size_t size = size_t(declTypeSize(e.type));
        if (!e.data || e.available < size) return -1;
        int64_t n = e.stride == 0 ? INT64_MAX : int64_t((e.available - size) / e.stride);
        if (n < last) last = n;
    }
    return last;
}

void resetFetchedVertex(FetchedVertex* out)
{
    // Position w 1, opaque white diffuse, point size 1 and texture coordinates (0, 0, 0, 1) fill
    // whatever no element provides.
    static const FetchedVertex kDefaults = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f},
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
         {0, 0, 0, 1}, {0, 0, 0, 1}}};
    *out = kDefaults;
}

void fetchVertexElements(const VertexInput& input, uint32_t index, FetchedVertex* out)
{
    for (int i = 0; i < input.count; ++i) {
        const InputElement& e = input.elements[i];
        // Computed for every element, but ignored slots skip before anything is read.
        const uint8_t* p = e.data + size_t(index) * e.stride;
        float* dst;
        switch (e.slot) {
        case kSlotPosition: dst = out->position; break;
        case kSlotNormal: dst = out->normal; break;
        case kSlotDiffuse: dst = out->diffuse; break;
        case kSlotSpecular: dst = out->specular; break;
        case kSlotPointSize: dst = out->pointSize; break;
        // A later element with the same slot overwrites an earlier one.
        case kSlotTexCoord: dst = out->tex[e.index]; break;
        default: continue;
        }
        // Float elements, by far the most common, read in place; the rest decode.
        switch (e.type) {
        case D3DDECLTYPE_FLOAT2:
            std::memcpy(dst, p, 2 * sizeof(float));
            // Fills the components the copy leaves out, matching decodeElement's defaults, so the
            // fast path gives the same result.
            dst[2] = 0.0f, dst[3] = 1.0f;
            break;
        case D3DDECLTYPE_FLOAT3:
            std::memcpy(dst, p, 3 * sizeof(float));
            dst[3] = 1.0f;
            break;
        case D3DDECLTYPE_FLOAT4: std::memcpy(dst, p, 4 * sizeof(float)); break;
        default: decodeElement(e.type, p, dst); break;
        }
    }
}

// Reset must come first, since fetchVertexElements writes only the slots its elements name.
void fetchVertex(const VertexInput& input, uint32_t index, FetchedVertex* out)
{
    resetFetchedVertex(out);
    fetchVertexElements(input, index, out);
}

}  // namespace sw
