// effectShadersD3D9.cpp - the six ps_1_1 programs of the effects, as token
// streams with their assembly beside them, and their creation and deletion
// with the effect pipelines. T0-T2 are the samples of stages 0-2, v0 the
// diffuse colour, c0 the coefficient in all four channels.
#include <initializer_list>

#include "driver/d3d9/d3d9cache.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"

// Token parts: a parameter has bit 31 set, its register type in bits 28-30
// and its number in bits 0-10; a destination its write mask in bits 16-19;
// a source its swizzle in bits 16-23 and its modifier in bits 24-27.
#define PSVERSION11 0xFFFF0101u
#define PSEND 0x0000FFFFu
#define PSTEX 66u
#define PSMOV 1u
#define PSADD 2u
#define PSMAD 4u
#define PSMUL 5u
#define PSR 0u // temporary r0-r1
#define PSV 1u // colour v0
#define PSC 2u // constant c0
#define PST 3u // texture t0-t2
#define PSALL 0xF0000u
#define PSRGB 0x70000u
#define PSA 0x80000u
#define PSDST(type, index, mask) (0x80000000u | (type) << 28 | (index) | (mask))
// x: the register; a: its alpha in every channel; ca: one minus its alpha.
#define PSX(type, index) (0x80000000u | (type) << 28 | (index) | 0xE4u << 16)
#define PSXA(type, index) (0x80000000u | (type) << 28 | (index) | 0xFFu << 16)
#define PSXCA(type, index) (PSXA(type, index) | 6u << 24)

MatFXPixelShaders _gpMatFXPixelShaders;

// T0 x (1 - T0.a) x D + T1 x T1.a x D
//   ps_1_1
//   tex t0
//   tex t1
//   mul r0, t0, 1-t0.a
//   mul r1, t1, t1.a
//   add r0, r0, r1
//   mul r0, r0, v0
static const GeUInt32 BumpMapTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSTEX, PSDST(PST, 1, PSALL),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PST, 0), PSXCA(PST, 0),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 1), PSXA(PST, 1),
    PSADD, PSDST(PSR, 0, PSALL), PSX(PSR, 0), PSX(PSR, 1),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PSR, 0), PSX(PSV, 0),
    PSEND};

// colour T0 x D + T1.rgb x T1.a x C.rgb; alpha T0.a x D.a
//   ps_1_1
//   tex t0
//   tex t1
//   mul r0, t0, v0
//   mul r1, t1, t1.a
//   mad r0.rgb, r1, c0, r0
static const GeUInt32 EnvMapTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSTEX, PSDST(PST, 1, PSALL),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PST, 0), PSX(PSV, 0),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 1), PSXA(PST, 1),
    PSMAD, PSDST(PSR, 0, PSRGB), PSX(PSR, 1), PSX(PSC, 0), PSX(PSR, 0),
    PSEND};

// colour T0.rgb x T0.a x C.rgb + D.rgb; alpha D.a
//   ps_1_1
//   tex t0
//   mul r1, t0, t0.a
//   mad r0.rgb, r1, c0, v0
//   mov r0.a, v0.a
static const GeUInt32 EnvMapNoBaseTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 0), PSXA(PST, 0),
    PSMAD, PSDST(PSR, 0, PSRGB), PSX(PSR, 1), PSX(PSC, 0), PSX(PSV, 0),
    PSMOV, PSDST(PSR, 0, PSA), PSXA(PSV, 0),
    PSEND};

// T0 x (1 - T0.a) x D + T1 x T1.a x D + T2 x T2.a x C
//   ps_1_1
//   tex t0
//   tex t1
//   tex t2
//   mul r0, t0, 1-t0.a
//   mad r0, t1, t1.a, r0
//   mul r0, r0, v0
//   mul r1, t2, t2.a
//   mad r0, r1, c0, r0
static const GeUInt32 BumpEnvMapTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSTEX, PSDST(PST, 1, PSALL),
    PSTEX, PSDST(PST, 2, PSALL),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PST, 0), PSXCA(PST, 0),
    PSMAD, PSDST(PSR, 0, PSALL), PSX(PST, 1), PSXA(PST, 1), PSX(PSR, 0),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PSR, 0), PSX(PSV, 0),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 2), PSXA(PST, 2),
    PSMAD, PSDST(PSR, 0, PSALL), PSX(PSR, 1), PSX(PSC, 0), PSX(PSR, 0),
    PSEND};

// S = (T0.rgb x (1 - T0.a), T0.a) x D + (T1.rgb x T1.a, T1.a) x D;
// S + T2 x T2.a x S.a x C
//   ps_1_1
//   tex t0
//   tex t1
//   tex t2
//   mul r0.rgb, t0, 1-t0.a
//   mad r0.rgb, t1, t1.a, r0
//   add r0.a, t0.a, t1.a
//   mul r0, r0, v0
//   mul r1, t2, t2.a
//   mul r1, r1, r0.a
//   mad r0, r1, c0, r0
static const GeUInt32 BumpEnvMapAlphaTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSTEX, PSDST(PST, 1, PSALL),
    PSTEX, PSDST(PST, 2, PSALL),
    PSMUL, PSDST(PSR, 0, PSRGB), PSX(PST, 0), PSXCA(PST, 0),
    PSMAD, PSDST(PSR, 0, PSRGB), PSX(PST, 1), PSXA(PST, 1), PSX(PSR, 0),
    PSADD, PSDST(PSR, 0, PSA), PSXA(PST, 0), PSXA(PST, 1),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PSR, 0), PSX(PSV, 0),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 2), PSXA(PST, 2),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PSR, 1), PSXA(PSR, 0),
    PSMAD, PSDST(PSR, 0, PSALL), PSX(PSR, 1), PSX(PSC, 0), PSX(PSR, 0),
    PSEND};

// S as above; S + T2 x S.a x C
//   ps_1_1
//   tex t0
//   tex t1
//   tex t2
//   mul r0.rgb, t0, 1-t0.a
//   mad r0.rgb, t1, t1.a, r0
//   add r0.a, t0.a, t1.a
//   mul r0, r0, v0
//   mul r1, t2, r0.a
//   mad r0, r1, c0, r0
static const GeUInt32 BumpEnvMapNoAlphaTokens[] = {
    PSVERSION11,
    PSTEX, PSDST(PST, 0, PSALL),
    PSTEX, PSDST(PST, 1, PSALL),
    PSTEX, PSDST(PST, 2, PSALL),
    PSMUL, PSDST(PSR, 0, PSRGB), PSX(PST, 0), PSXCA(PST, 0),
    PSMAD, PSDST(PSR, 0, PSRGB), PSX(PST, 1), PSXA(PST, 1), PSX(PSR, 0),
    PSADD, PSDST(PSR, 0, PSA), PSXA(PST, 0), PSXA(PST, 1),
    PSMUL, PSDST(PSR, 0, PSALL), PSX(PSR, 0), PSX(PSV, 0),
    PSMUL, PSDST(PSR, 1, PSALL), PSX(PST, 2), PSXA(PSR, 0),
    PSMAD, PSDST(PSR, 0, PSALL), PSX(PSR, 1), PSX(PSC, 0), PSX(PSR, 0),
    PSEND};

BOOL _gpMatFXPixelShadersCreate(void)
{
    MatFXPixelShaders &ps = _gpMatFXPixelShaders;
    const struct
    {
        const GeUInt32 *tokens;
        IDirect3DPixelShader9 **handle;
    } programs[] = {{BumpMapTokens, &ps.BumpMapPixelShader},
                    {EnvMapTokens, &ps.EnvMapPixelShader},
                    {EnvMapNoBaseTokens, &ps.EnvMapNoBasePixelShader},
                    {BumpEnvMapTokens, &ps.BumpEnvMapPixelShader},
                    {BumpEnvMapAlphaTokens, &ps.BumpEnvMapAlphaPixelShader},
                    {BumpEnvMapNoAlphaTokens, &ps.BumpEnvMapNoAlphaPixelShader}};
    BOOL all = TRUE;
    for (const auto &program : programs)
    {
        *program.handle = NULL;
        if (!GeD3D9CreatePixelShader(program.tokens, program.handle))
        {
            *program.handle = NULL;
            all = FALSE;
        }
    }
    return all;
}

void _gpMatFXPixelShadersDestroy(void)
{
    MatFXPixelShaders &ps = _gpMatFXPixelShaders;
    for (IDirect3DPixelShader9 **handle :
         {&ps.BumpMapPixelShader, &ps.EnvMapPixelShader, &ps.EnvMapNoBasePixelShader,
          &ps.BumpEnvMapPixelShader, &ps.BumpEnvMapAlphaPixelShader, &ps.BumpEnvMapNoAlphaPixelShader})
    {
        if (*handle)
            GeD3D9DeletePixelShader(*handle);
        *handle = NULL;
    }
}
