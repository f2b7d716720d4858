// pixel_shader11.h - the software device's ps_1_1 stage: a decoded program
// (the version's registers r0-r1, v0-v1, t0-t3 and c0-c7; texture
// addressing instructions first, then arithmetic ones, single or co-issued
// in pairs; source and destination modifiers; constants set by def), the
// decoder that checks a token stream against the version's rules, and the
// interpreter that runs a program on a chunk of pixels in place of the
// texture stage cascade.
#ifndef PLATFORM_D3D9_PIXEL_SHADER11_H
#define PLATFORM_D3D9_PIXEL_SHADER11_H

#include <cstdint>

#include "platform/d3d9.h"

namespace sw {

struct PixelState;
struct PrimitiveSetup;
struct PixelScratch;

constexpr int kPs11Temps = 2, kPs11Inputs = 2, kPs11Textures = 4, kPs11Constants = 8;
constexpr int kPs11TextureSlots = 4, kPs11ArithmeticSlots = 8;
// Texture instructions take a slot each; a co-issued pair of arithmetic
// instructions shares one.
constexpr int kPs11MaxInstructions = kPs11TextureSlots + 2 * kPs11ArithmeticSlots;

// Source modifiers, as the token numbers them (bits 24-27).
enum Ps11Modifier {
    kPs11None = 0,
    kPs11Negate = 1,
    kPs11Bias = 2,           // x - 0.5
    kPs11BiasNegate = 3,     // -(x - 0.5)
    kPs11Sign = 4,           // 2 (x - 0.5), written _bx2
    kPs11SignNegate = 5,     // -2 (x - 0.5)
    kPs11Complement = 6      // 1 - x
};

struct Ps11Source {
    int type;          // D3DSPR_TEMP, _INPUT, _CONST or _TEXTURE
    int index;
    int replicate;     // -1: the channels as they are; 2: blue in all four; 3: alpha in all four
    int modifier;      // Ps11Modifier
};

struct Ps11Instruction {
    int opcode;        // D3DSIO_...
    int dstType, dstIndex;
    unsigned writeMask; // bit c: channel c (r, g, b, a) is written
    float scale;       // _x2, _x4, _d2: 2, 4, 0.5; else 1
    bool saturate;
    bool coissued;     // pairs with the one before: both read their sources before either writes
    int row;           // texm3x2 and texm3x3 rows: which row (0 to 2)
    int numSources;
    Ps11Source source[3];
};

struct Ps11Program {
    int count = 0;
    int textureCount = 0;           // instructions [0, textureCount) address textures
    Ps11Instruction instruction[kPs11MaxInstructions];
    unsigned defined = 0;           // bit k: c[k] comes from a def
    float constants[kPs11Constants][4] = {};   // the def values as written
    unsigned sampled = 0;           // bit k: an instruction reads stage k's texture
    unsigned ownCoordinates = 0;    // bit k: tex tk samples at stage k's coordinates
    unsigned coordinates = 0;       // bit k: an instruction reads stage k's coordinates as values
    bool readsSpecular = false;     // an instruction reads v1
};

// Decodes a version 1.1 pixel shader of count tokens (its end token
// included); false for a stream the version does not allow, with
// *refusedAt (when given) the index of the token where reading stopped.
bool decodePixelShader11(const DWORD* tokens, UINT count, Ps11Program* program, UINT* refusedAt = nullptr);

// Runs the program on n pixels whose varyings are in `s`; leaves r0 in
// s.current, held to [0, 1], and clears s.mask where texkill discards.
void runPixelShader11(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s);

}  // namespace sw

#endif
