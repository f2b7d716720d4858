// effectStagesD3D9.h - the texture-stage set-ups and blended passes that the
// fixed-function and vertex-shader effect paths share: stage shorthands, the
// one-pass forms of the dual blend pairs, a blended pass that saves and
// restores what it changes, and the environment pass.
#ifndef EFFECTSTAGESD3D9_H
#define EFFECTSTAGESD3D9_H

#include "plugin/matfx/d3d9/effectPipesD3D9.h"

// Engine blend numbers, equal to D3DBLEND.
#define MATFXBLENDZERO 1
#define MATFXBLENDONE 2
#define MATFXBLENDSRCCOLOR 3
#define MATFXBLENDSRCALPHA 5
#define MATFXBLENDINVSRCALPHA 6
#define MATFXBLENDDESTCOLOR 9

// The states a blended pass changes, as they were before it.
struct MatFXSavedPass
{
    void *srcBlend;
    void *dstBlend;
    DWORD zWrite;
    DWORD alphaTest;
    DWORD fog;
    DWORD fogColor;
};

// What a one-pass dual blend may use.
struct MatFXDualAbilities
{
    BOOL exactlyThreeStages; // the base-texture forms also set stages 0 and 2
    BOOL threeStages;        // an alpha blend over a base texture fits
    BOOL modulate2x;
    BOOL multiplyAdd;
    BOOL validate;           // ask the device once about the doubled multiply
};

// Stage n: colour op(arg1, arg2) and alpha op(arg1, arg2); a 0 argument or
// alpha op is left as it was.
void _gpMatFXStageSet(GeUInt32 stage, GeUInt32 colorOp, GeUInt32 colorArg1, GeUInt32 colorArg2,
                      GeUInt32 alphaOp, GeUInt32 alphaArg1, GeUInt32 alphaArg2);
void _gpMatFXStageModulatedBase(void);
void _gpMatFXStageDiffuseOnly(void);
// Stages from first to 2 off, colour and alpha.
void _gpMatFXStagesDisable(GeUInt32 first);
// Sets up the one-pass form of a blend pair over stage 0 (already set for
// the base); FALSE when the pair needs two passes.
BOOL _gpMatFXDualSinglePass(GeTexture *base, GeTexture *dual, GeInt32 src, GeInt32 dst,
                            const MatFXDualAbilities *abilities);
// A blended pass over what is drawn: vertex alpha on, the blend set, Z
// writes off; with fog its colour is kept for _gpMatFXPassEnd.
void _gpMatFXPassBegin(MatFXSavedPass *saved, GeInt32 src, GeInt32 dst, BOOL fog);
void _gpMatFXPassEnd(const MatFXSavedPass *saved);
// An environment coefficient x 255, rounded, its low 8 bits (0 for NaN and
// values beyond any integer).
GeUInt32 _gpMatFXEnvCoefficientByte(GeReal coefficient);
// The environment texture bound to stage 0 added over what is drawn, at c
// of 255, unlit and with black fog.
void _gpMatFXEnvPass(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh,
                     GeUInt32 c, BOOL fog);
// The two samples of a bump map combined by a pixel shader: the bumped
// texture bound to stage 0 and here to stage 1 (which reads the second
// coordinates), and an environment on stage 2, with its sphere or cube
// coordinates made here (envMatrix) or by a vertex shader.
void _gpMatFXBumpShaderPass(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh,
                            GeTexture *bumpedTexture, GeTexture *envTexture, BOOL envMatrix);
// No texture on the stage, no texture transform, its own coordinate set.
void _gpMatFXEnvStageReset(GeUInt32 stage);

#endif
