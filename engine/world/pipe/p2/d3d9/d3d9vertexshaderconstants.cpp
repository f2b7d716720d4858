// d3d9vertexshaderconstants.cpp - the constant uploads of the vertex-shader
// pipelines. Blocks are written as registers of four reals and sent with one
// call each.
#include "world/pipe/p2/d3d9/d3d9vertexshaderconstants.h"

#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "gecamera.h"
#include "geengine.h"
#include "plcore/gedebug.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

namespace
{
// Used only for the exponential fog modes, where the shader raises 2 to the power of distance
// times this constant; since 2^(d·z·log2 e) = e^(d·z), the shader's base-2 exponent can stand in
// for e.
constexpr GeReal LOG2E = 1.442695f;
constexpr GeReal INV255 = 0.003921569f;

// Maps texture space: u = x / 2 + 1/2, v = -y / 2 + 1/2 (the halves added
// through the rows' fourth elements).
const GeMatrix EnvironmentScale = {{0.5f, 0.0f, 0.0f}, 0, {0.0f, -0.5f, 0.0f}, 0,
                                   {0.0f, 0.0f, 1.0f}, 0, {0.0f, 0.0f, 0.0f}, 0};
} // namespace

// Walks the register layout the lighting callback wrote. c4 is ambient. From c5 each directional
// light takes two registers, with the colour second. Point lights come in groups of four, each
// group after one radii register, with two registers per light. Spot lights also come in groups of
// four after a radii register, with four registers per light and the colour last. Only xyz are
// scaled. Example with nd=1, np=1: the directional colour is c6, the radii are c7 and the point
// colour is c9, so six registers c4..c9 are uploaded.
void _gpD3D9VertexShaderUpdateLightsColors(GeReal *constants, const GpD3D9VertexShaderDesc *desc,
                                           GeReal ambientCoef, GeReal diffuseCoef)
{
    const GeUInt32 nd = GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights);
    const GeUInt32 np = GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights);
    const GeUInt32 ns = GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights);
    auto scale = [](GeReal *reg, GeReal coef) {
        reg[0] *= coef;
        reg[1] *= coef;
        reg[2] *= coef;
    };
    scale(constants, ambientCoef);
    GeReal *reg = constants + 4;
    for (GeUInt32 k = 0; k < nd; k++, reg += 8)
        scale(reg + 4, diffuseCoef);
    for (GeUInt32 i = 0; i < np; i++)
    {
        if (i % 4 == 0)
            reg += 4; // the group's radii
        scale(reg + 4, diffuseCoef);
        reg += 8;
    }
    for (GeUInt32 i = 0; i < ns; i++)
    {
        if (i % 4 == 0)
            reg += 4;
        scale(reg + 12, diffuseCoef);
        reg += 16;
    }
    _geD3D9SetVertexShaderConstant(4, constants, (GeUInt32)(reg - constants) / 4);
}

void _gpD3D9VertexShaderUpdateMaterialColor(const GeRGBA *color, const GpD3D9VertexShaderDispatch *dispatch)
{
    // Byte channels 0–255 become 0–1: 255 gives 1.0 and 128 gives about 0.502.
    const GeReal reg[4] = {color->red * INV255, color->green * INV255, color->blue * INV255, color->alpha * INV255};
    _geD3D9SetVertexShaderConstant(dispatch->offsetMaterialColor, reg, 1);
}

void _gpD3D9VertexShaderUpdateFogData(const GpD3D9VertexShaderDesc *desc, const GpD3D9VertexShaderDispatch *dispatch)
{
    const GeUInt32 fogMode = GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode);
    // With hardware W fog the shader sends the depth straight to oFog, so no constant block is
    // needed; with no fog nothing is read either.
    if ((GeD3D9GetCaps()->RasterCaps & D3DPRASTERCAPS_WFOG) || fogMode == geD3D9VERTEXSHADERFOG_NONE)
        return;
    GeReal reg[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fogMode == geD3D9VERTEXSHADERFOG_LINEAR)
    {
        const GeCamera *camera = GESRCGLOBAL(curCamera);
        GECHECK(NULL != camera, );
        const GeReal far = GeCameraGetFarClipPlane(camera), fog = GeCameraGetFogDistance(camera);
        // Stores the linear factor (far − z)/(far − fog) as z·x + y. For far 100 and fog 50: x =
        // −0.02 and y = 2, so z=50 gives 1 and z=100 gives 0.
        reg[0] = -1.0f / (far - fog);
        reg[1] = far / (far - fog);
    }
    else
    {
        DWORD bits = 0;
        // The render state keeps the float density as raw DWORD bits; memcpy reinterprets them
        // without breaking aliasing rules.
        GeD3D9GetRenderState(D3DRS_FOGDENSITY, &bits);
        GeReal density;
        std::memcpy(&density, &bits, sizeof density);
        reg[0] = density * LOG2E;
    }
    _geD3D9SetVertexShaderConstant(dispatch->offsetFog, reg, 1);
}

void _gpD3D9VertexShaderUpdateMorphingCoef(GeReal t, const GpD3D9VertexShaderDispatch *dispatch)
{
    // The shader computes v0·x + v14·y, so t weights the base position and 1 − t weights the
    // second.
    const GeReal reg[4] = {t, 1.0f - t, 1.0f, 0.0f};
    _geD3D9SetVertexShaderConstant(dispatch->offsetMorphingCoef, reg, 1);
}

void _gpD3DVertexShaderSetUVAnimMatrix(const GeMatrix *matrix, const GpD3D9VertexShaderDispatch *dispatch)
{
    // Two rows for dp4 against a texture coordinate (u, v, w, 1): u' = right.x·u + up.x·v + at.x·w
    // + pos.x.
    const GeReal regs[8] = {matrix->right.x, matrix->up.x, matrix->at.x, matrix->pos.x,
                            matrix->right.y, matrix->up.y, matrix->at.y, matrix->pos.y};
    _geD3D9SetVertexShaderConstant(dispatch->offsetEffect, regs, 2);
}

void _gpD3D9SkinVertexShaderSetEnvMatrix(GeFrame *frame, const GpD3D9VertexShaderDesc *desc,
                                         const GpD3D9VertexShaderDispatch *dispatch)
{
    const GeUInt32 effect = GpD3D9VSDescGet(*desc, GpD3D9VSField::effect);
    const GeUInt32 o = dispatch->offsetEffect;
    D3DMATRIX result;
    // ENVMAP reads registers o and o+1. BUMPENVMAP reads o+2 and o+3, because its bump matrix
    // fills o and o+1.
    if (effect == geD3D9VERTEXSHADEREFFECT_ENVMAP || effect == geD3D9VERTEXSHADEREFFECT_BUMPENVMAP)
    {
        if (frame)
        {
            GeMatrix inverse, scaled;
            GeMatrixInvert(&inverse, GeFrameGetLTM(frame));
            GeMatrixMultiply(&scaled, &inverse, &EnvironmentScale);
            _geD3D9VSGetWorldNormalizedMultiplyTransposeMatrix(&result, &scaled);
        }
        else
            _geD3D9VSGetWorldNormalizedViewMultiplyTransposeMatrix(&result, &EnvironmentScale);
        // Overwrites the fourth column with the ½ offsets after the helper's transform, so the
        // bias survives.
        result.m[0][3] = 0.5f;
        result.m[1][3] = 0.5f;
        _geD3D9SetVertexShaderConstant(effect == geD3D9VERTEXSHADEREFFECT_ENVMAP ? o : o + 2, &result.m[0][0], 2);
        return;
    }

    // Reflection: the camera in the object's space and the normalised world.
    const GeCamera *camera = GESRCGLOBAL(curCamera);
    GECHECK(NULL != camera, );
    GeReal position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    _geD3D9VSGetPointInLocalSpace(&GeFrameGetLTM(GeCameraGetFrame(camera))->pos, (GeV3d *)position);
    _geD3D9VSGetWorldNormalizedTransposeMatrix(&result);
    // CUBEMAP reads the camera at o and three matrix rows from o+1. BUMPCUBEMAP shifts all four by
    // two, past the bump rows. The camera's w stays 0.
    const GeUInt32 first = effect == geD3D9VERTEXSHADEREFFECT_CUBEMAP ? o : o + 2;
    _geD3D9SetVertexShaderConstant(first, position, 1);
    _geD3D9SetVertexShaderConstant(first + 1, &result.m[0][0], 3);
}

void _gpD3D9VertexShaderSetBumpMatrix(GeFrame *frame, GeReal factor, const GpD3D9VertexShaderDispatch *dispatch)
{
    // Without a frame the current camera's frame is used; if neither exists, GECHECK returns
    // before any upload.
    if (!frame)
    {
        const GeCamera *camera = GESRCGLOBAL(curCamera);
        frame = camera ? GeCameraGetFrame(camera) : NULL;
    }
    GECHECK(NULL != frame, );
    GeMatrix inverse;
    GeMatrixInvert(&inverse, GeFrameGetLTM(frame));
    D3DMATRIX bump;
    _geD3D9VSGetWorldMultiplyTransposeMatrix(&bump, &inverse);
    // Only two rows are uploaded, and the shader takes dp3 of the normal with each. So only their
    // xyz are scaled, and w is cleared.
    for (int row = 0; row < 2; row++)
    {
        for (int column = 0; column < 3; column++)
            bump.m[row][column] *= factor;
        bump.m[row][3] = 0.0f;
    }
    _geD3D9SetVertexShaderConstant(dispatch->offsetEffect, &bump.m[0][0], 2);
}
