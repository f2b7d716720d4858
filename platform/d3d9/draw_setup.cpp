// draw_setup.cpp - device states to per-draw set-ups (see draw_setup.h).
#include "draw_setup.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "formats.h"
#include "pixel_pipeline.h"
#include "texture_cache.h"

namespace sw {

namespace {

// Draw serial counter shared by every draw. Each prepareDraw pre-increments it, so the first draw
// gets 1. It stores the value in the pixel state and passes it to sampledTexture. Being atomic, it
// gives distinct values when draws are prepared on several threads.
std::atomic<uint64_t> drawSerials{0};

// Splits a 0xAARRGGBB colour into floats in [0, 1], with red first and alpha last in `out`. For
// example, 0x80FF0000 gives {1, 0, 0, 128/255 ≈ 0.502}.
void colorToFloats(D3DCOLOR c, float* out)
{
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    // Alpha needs no mask: shifting the 32-bit value right by 24 leaves only the top byte.
    out[3] = float(c >> 24) / 255.0f;
}

// Points at the 16 floats of stored transform `index`, row by row, so memcpy and multiplyMatrices
// can take it as a flat array.
const float* matrixOf(const DeviceState& s, UINT index)
{
    return &s.transforms[index].m[0][0];
}

// Maps a render-target format to the layout the pixel routines write. Any other format returns
// false, and prepareTargets then refuses the draw. For example, D3DFMT_A2R10G10B10 counts as a
// display format in formats.cpp but has no layout here.
bool colorLayoutOf(D3DFORMAT format, ColorLayout* out)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: *out = kColorA8R8G8B8; return true;
    case D3DFMT_X8R8G8B8: *out = kColorX8R8G8B8; return true;
    case D3DFMT_R5G6B5: *out = kColorR5G6B5; return true;
    case D3DFMT_X1R5G5B5: *out = kColorX1R5G5B5; return true;
    case D3DFMT_A1R5G5B5: *out = kColorA1R5G5B5; return true;
    case D3DFMT_A4R4G4B4: *out = kColorA4R4G4B4; return true;
    case D3DFMT_X4R4G4B4: *out = kColorX4R4G4B4; return true;
    case D3DFMT_R8G8B8: *out = kColorR8G8B8; return true;
    default: return false;
    }
}

// Picks where a lit vertex's colour term comes from. With COLORVERTEX off, every source is the
// material. COLOR1 needs diffuse in the vertex and COLOR2 needs specular; otherwise the material
// is used. For example, D3DMCS_COLOR2 on vertices without specular gives kFromMaterial.
ColorSource sourceOf(DWORD value, const VertexInput& input, bool colorVertex)
{
    if (!colorVertex) return kFromMaterial;
    if (value == D3DMCS_COLOR1 && input.hasDiffuse) return kFromDiffuse;
    if (value == D3DMCS_COLOR2 && input.hasSpecular) return kFromSpecular;
    return kFromMaterial;
}

// Whether a texture operation reads the texture through the arguments it
// uses (or, for the texture-alpha blends, through its weight).
bool opReadsTexture(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    // Only the select bits count, so a texture argument with modifier flags (complement, alpha
    // replicate) still counts as reading the texture.
    auto isTex = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return isTex(arg1);
    case D3DTOP_SELECTARG2: return isTex(arg2);
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return true;
    // These two are the three-argument operations, so arg0 is checked as well; every other
    // operation uses only arg1 and arg2.
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return isTex(arg0) || isTex(arg1) || isTex(arg2);
    default: return isTex(arg1) || isTex(arg2);
    }
}

// An operation that passes the current colour (or alpha) through, as the
// platform does for an operation on a stage without a texture.
void passCurrent(int* op, int* args)
{
    *op = D3DTOP_SELECTARG1;
    // Only args[1] changes: SELECTARG1 reads no other argument, so the others may keep values that
    // name the texture.
    args[1] = D3DTA_CURRENT;
}

// Where stage k's texture coordinates come from, how they transform, and
// which of them a projected stage divides by.
void prepareCoords(const DeviceState& s, const VertexInput& input, UINT k, StageCoords* sc)
{
    const DWORD* st = s.stageStates[k];
    DWORD index = st[D3DTSS_TEXCOORDINDEX];
    // The high 16 bits of TEXCOORDINDEX choose a generator and the low 16 bits the coordinate set.
    // For example, D3DTSS_TCI_CAMERASPACENORMAL | 1 generates from normals and still records set
    // 1.
    switch (index & 0xFFFF0000u) {
    case D3DTSS_TCI_CAMERASPACENORMAL: sc->source = kTexGenNormal; break;
    case D3DTSS_TCI_CAMERASPACEPOSITION: sc->source = kTexGenPosition; break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: sc->source = kTexGenReflection; break;
    default: sc->source = kTexGenPassThrough; break;
    }
    // Pre-transformed vertices have no camera-space position or normal. They always pass their set
    // through and, below, get no texture transform.
    if (input.pretransformed) sc->source = kTexGenPassThrough;
    // A set index at or above kMaxTexCoords reads set 0 rather than a set the vertex cannot have.
    sc->set = int(index & 0xFFFF) < kMaxTexCoords ? int(index & 0xFFFF) : 0;
    DWORD ttff = st[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte of TEXTURETRANSFORMFLAGS is the coordinate count; D3DTTFF_PROJECTED lies above
    // it.
    DWORD count = ttff & 0xFF;
    sc->transformCount = input.pretransformed ? 0 : int(count);
    // The stage's texture matrix is copied whatever the count, from the consecutive TEXTURE0..7
    // transform states.
    std::memcpy(sc->matrix, matrixOf(s, D3DTS_TEXTURE0 + k), sizeof sc->matrix);
    // D3DTTFF_PROJECTED divides by the last coordinate the count names, or
    // without a count by the last the vertex, the generator or a vertex
    // shader's output register (all four) gives.
    sc->divisor = -1;
    if (ttff & D3DTTFF_PROJECTED) {
        // Example: fixed function, pass-through, a 3-component set and no count gives given 3 and
        // last 2, so the stage divides by the third coordinate. A set reporting 0 components
        // counts as 2.
        int given = s.vertexShader ? 4
                    : sc->source != kTexGenPassThrough ? 3
                    : (input.texCoordComponents[sc->set] > 0 ? input.texCoordComponents[sc->set] : 2);
        // A count of 0 or above 4 falls back to `given`. Count 1 gives last 0, and then there is
        // no division.
        int last = (count >= 1 && count <= 4 ? int(count) : given) - 1;
        if (last >= 1) sc->divisor = last;
    }
}

// A pixel shader's constants: the device's, with the program's defs over
// them, held to the version's range [-1, 1].
void prepareShaderConstants(const DeviceState& s, const Ps11Program& program, float (*out)[4])
{
    // Bit r of `defined` marks a def for register r. A def of 1.5 becomes 1.0, and a device value
    // of -3 becomes -1. A NaN fails the first comparison and becomes -1.
    for (int r = 0; r < kPs11Constants; ++r)
        for (int c = 0; c < 4; ++c) {
            const float v = ((program.defined >> r) & 1u) ? program.constants[r][c] : s.pixelConstants[r][c];
            out[r][c] = v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;
        }
}

// Texture stages, samplers and the coordinates each stage needs.
void prepareStages(const Device& device, const VertexInput& input, uint64_t serial, DrawSetup* d)
{
    const DeviceState& s = device.state;
    PixelState& ps = d->pixels;
    VertexSetup& vs = d->vertex;
    // The stage count is limited by the device caps and kMaxStages. A cap of 0 still examines
    // stage 0.
    UINT maxStages = std::min<UINT>(device.caps.MaxTextureBlendStages, kMaxStages);
    if (maxStages == 0) maxStages = 1;
    const PALETTEENTRY* palette = currentPaletteEntries(s);
    bool paletteAlpha = (device.caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
    // stageCount is raised to each stage the loop reaches, including stages later found to have no
    // texture.
    ps.stageCount = 0;
    // A pixel shader replaces the stage operations: its instructions say
    // which stages sample and which stages' coordinates it reads.
    const PixelShader* shader = s.pixelShader;
    // A shader that fails to decode leaves pixelShader false, and the draw falls back to the
    // fixed-function stage states.
    ps.pixelShader = shader && decodePixelShader11(shader->tokens, shader->tokenCount, &ps.shader);
    const unsigned shaderSamples = ps.pixelShader ? ps.shader.sampled : 0u;
    const unsigned shaderCoords = ps.pixelShader ? ps.shader.coordinates : 0u;
    if (ps.pixelShader) {
        prepareShaderConstants(s, ps.shader, ps.shaderConstants);
        // v1 is the specular colour, whether or not it is added.
        if (ps.shader.readsSpecular && ps.layout.specular < 0) ps.layout.specular = addVarying(ps.layout, 4);
    }
    for (UINT k = 0; k < maxStages; ++k) {
        const DWORD* st = s.stageStates[k];
        // The loop ends at the first stage with nothing to do. For a shader, that is when no
        // sampled or coordinate bit lies at k or above; a mask of 0b101 keeps stages 0 to 2, stage
        // 1 included. For fixed function, it is the first DISABLE colour operation, so later
        // enabled stages are ignored.
        if (ps.pixelShader ? !((shaderSamples | shaderCoords) >> k) : st[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        StageSetup& out = ps.stages[k];
        out.colorOp = int(st[D3DTSS_COLOROP]);
        out.alphaOp = int(st[D3DTSS_ALPHAOP]);
        out.colorArg[0] = int(st[D3DTSS_COLORARG0]);
        out.colorArg[1] = int(st[D3DTSS_COLORARG1]);
        out.colorArg[2] = int(st[D3DTSS_COLORARG2]);
        out.alphaArg[0] = int(st[D3DTSS_ALPHAARG0]);
        out.alphaArg[1] = int(st[D3DTSS_ALPHAARG1]);
        out.alphaArg[2] = int(st[D3DTSS_ALPHAARG2]);
        out.writesTemp = st[D3DTSS_RESULTARG] == D3DTA_TEMP;
        // Under a shader, only its sampled mask decides whether the stage needs a texture;
        // alphaTex stays false.
        bool colorTex = ps.pixelShader ? ((shaderSamples >> k) & 1u) != 0
                                       : opReadsTexture(st[D3DTSS_COLOROP], st[D3DTSS_COLORARG0],
                                                        st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2]);
        bool alphaTex = !ps.pixelShader && opReadsTexture(st[D3DTSS_ALPHAOP], st[D3DTSS_ALPHAARG0],
                                                          st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2]);
        // These are reset before any `continue`, so a skipped stage reads as unsampled,
        // unprojected and without coordinates.
        out.samples = false;
        out.signedChannels = nullptr;
        out.coords = -1;
        out.cube = false;
        out.projected = false;
        ps.stageCount = int(k) + 1;
        // The four bump-matrix entries are consecutive stage states starting at BUMPENVMAT00.
        for (int m = 0; m < 4; ++m) out.bumpMatrix[m] = stateFloat(st[D3DTSS_BUMPENVMAT00 + m]);
        out.luminanceScale = stateFloat(st[D3DTSS_BUMPENVLSCALE]);
        out.luminanceOffset = stateFloat(st[D3DTSS_BUMPENVLOFFSET]);
        // A shader reading the coordinates as values takes all four,
        // undivided; texbem and texbeml divide a projected stage's themselves.
        out.bumpDivisor = -1;
        // Example: a projected stage with count 3 gives bumpDivisor 2. The vertex stage then does
        // not divide, and the shader reads a four-component varying.
        if ((shaderCoords >> k) & 1u) {
            StageCoords& sc = vs.coords[k];
            prepareCoords(s, input, k, &sc);
            out.bumpDivisor = sc.divisor;
            sc.divisor = -1;
            out.coords = addVarying(ps.layout, 4);
            ps.layout.tex[k] = out.coords;
            ps.layout.texComponents[k] = 4;
        }

        const SampledTexture* tex = nullptr;
        // The texture is looked up only when the stage reads it; a null result is handled like an
        // unbound texture.
        if ((colorTex || alphaTex) && s.textures[k])
            tex = sampledTexture(s.textures[k], palette, paletteAlpha, serial);
        if (!tex) {
            // Without a texture to read, texturing is off for the stage: an
            // operation on the texture passes the current value through.
            if (colorTex) passCurrent(&out.colorOp, out.colorArg);
            if (alphaTex) passCurrent(&out.alphaOp, out.alphaArg);
            continue;
        }
        const DWORD* sm = s.samplerStates[k];
        // The largest level: the texture's level of detail, and with mip
        // filtering on, the sampler's MAXMIPLEVEL when that names a smaller one.
        DWORD firstLevel = s.textures[k]->lod;
        // Example: lod 1, linear mip filtering and MAXMIPLEVEL 3 give level 3. With MIPFILTER NONE
        // the level stays 1.
        if (sm[D3DSAMP_MIPFILTER] != D3DTEXF_NONE && sm[D3DSAMP_MAXMIPLEVEL] > firstLevel)
            firstLevel = sm[D3DSAMP_MAXMIPLEVEL];
        // The first level is capped at kMaxLevels before conversion to int.
        prepareSampler(&out.sampler, tex, int(sm[D3DSAMP_MAGFILTER]), int(sm[D3DSAMP_MINFILTER]),
                       int(sm[D3DSAMP_MIPFILTER]), int(sm[D3DSAMP_ADDRESSU]), int(sm[D3DSAMP_ADDRESSV]),
                       sm[D3DSAMP_BORDERCOLOR], int(std::min<DWORD>(firstLevel, kMaxLevels)),
                       stateFloat(sm[D3DSAMP_MIPMAPLODBIAS]));
        out.samples = true;
        out.signedChannels = signedChannels(s.textures[k]->format);
        out.cube = tex->cube;
        // Only tex samples at the stage's own coordinates; other reads bring theirs.
        if (ps.pixelShader && !((ps.shader.ownCoordinates >> k) & 1u)) continue;
        StageCoords& sc = vs.coords[k];
        prepareCoords(s, input, k, &sc);
        // Projected 2D coordinates carry their divisor as a third varying.
        out.projected = !tex->cube && sc.divisor >= 0;
        // A cube stage never divides: its three coordinates are a direction, so the divisor is
        // cleared for the vertex stage as well.
        if (!out.projected) sc.divisor = -1;
        int comps = tex->cube || out.projected ? 3 : 2;
        out.coords = addVarying(ps.layout, comps);
        ps.layout.tex[k] = out.coords;
        ps.layout.texComponents[k] = comps;
    }
}

// Only render target 0 is used. `ok` is false without a target, without bits, or for a format
// colorLayoutOf rejects, and also when the clip ends empty.
void prepareTargets(const Device& device, DrawSetup* d, bool* ok)
{
    const DeviceState& s = device.state;
    PixelState& ps = d->pixels;
    const Surface* rt = s.renderTargets[0];
    *ok = rt && rt->bits && colorLayoutOf(rt->format, &ps.colorLayout);
    if (!*ok) return;
    ps.colorBits = rt->bits;
    ps.colorPitch = int(rt->pitch);
    // Pixels are drawn where the viewport and the target (and below, the
    // depth surface) overlap; vertices still map with the whole viewport.
    const D3DVIEWPORT9 vp = effectiveViewport(s);
    // Example: viewport X 600, width 300, target 640 wide gives x0 600 and x1 min(900, 640) = 640.
    // The 64-bit sums keep X + Width from wrapping, and a viewport starting past the target gives
    // an empty clip.
    ClipRect clip = {int(std::min(vp.X, rt->width)), int(std::min(vp.Y, rt->height)),
                     int(std::min<uint64_t>(uint64_t(vp.X) + vp.Width, rt->width)),
                     int(std::min<uint64_t>(uint64_t(vp.Y) + vp.Height, rt->height))};

    const DWORD* rs = s.renderStates;
    const Surface* ds = s.depthStencil;
    bool zEnabled = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    bool stencil = rs[D3DRS_STENCILENABLE] != 0;
    // Depth and stencil are set up only when the surface has depth storage and z or stencil is
    // enabled; otherwise the reset values stay.
    if (ds && ds->depth && (zEnabled || stencil)) {
        const FormatInfo* info = formatInfo(ds->format);
        ps.depth = ds->depth;
        ps.stencilBits = ds->stencil;
        // The depth buffer is one float per pixel with rows `width` floats apart, so the pitch
        // counts elements, not bytes.
        ps.depthPitch = int(ds->width);
        // An unlisted format, or one with no depth bits, is treated as 24-bit.
        UINT bits = info && info->depthBits ? info->depthBits : 24;
        // Bits are capped at 24, so D32 gets 2^24 − 1 = 16777215 steps and D16 gets 65535. The
        // 24-bit cap keeps the count exact in a float.
        ps.depthSteps = float((uint64_t(1) << std::min<UINT>(bits, 24)) - 1);
        ps.depthStepSize = 1.0f / ps.depthSteps;
        // Example: D24S8 gives 255 and D15S1 gives 1. Without stencil storage the value is 0,
        // which keeps stencil off below.
        ps.stencilMax = info && info->stencilBits && ds->stencil ? (1u << info->stencilBits) - 1 : 0;
        // The clip also shrinks to the depth surface when it is smaller than the target.
        clip.x1 = std::min(clip.x1, int(ds->width));
        clip.y1 = std::min(clip.y1, int(ds->height));
        ps.depthTest = zEnabled;
        // ZWRITEENABLE alone writes nothing; depth writes also need ZENABLE.
        ps.depthWrite = zEnabled && rs[D3DRS_ZWRITEENABLE] != 0;
        ps.depthFunc = int(rs[D3DRS_ZFUNC]);
        ps.stencil = stencil && ps.stencilMax != 0;
        ps.stencilFunc = int(rs[D3DRS_STENCILFUNC]);
        ps.stencilRef = int(rs[D3DRS_STENCILREF]);
        ps.stencilMask = rs[D3DRS_STENCILMASK];
        ps.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
        ps.stencilFail = int(rs[D3DRS_STENCILFAIL]);
        ps.stencilDepthFail = int(rs[D3DRS_STENCILZFAIL]);
        ps.stencilPass = int(rs[D3DRS_STENCILPASS]);
        // This happens when stencil was asked for on a surface without stencil bits and z is off;
        // nothing then uses the buffer.
        if (!ps.depthTest && !ps.depthWrite && !ps.stencil) ps.depth = nullptr;
    }
    // The clip is stored even when empty; prepareDraw stops on the false result.
    d->assembly.clip = clip;
    *ok = clip.x0 < clip.x1 && clip.y0 < clip.y1;
}

void prepareFixedFunction(const Device& device, const VertexInput& input, DrawSetup* d)
{
    const DeviceState& s = device.state;
    const DWORD* rs = s.renderStates;
    VertexSetup& vs = d->vertex;
    PixelState& ps = d->pixels;
    vs.pretransformed = input.pretransformed;
    std::memcpy(vs.world, matrixOf(s, 256), sizeof vs.world);
    std::memcpy(vs.view, matrixOf(s, D3DTS_VIEW), sizeof vs.view);
    // The combined matrices are formed once per draw, and the normal matrix is derived from
    // world-view.
    multiplyMatrices(vs.world, vs.view, vs.worldView);
    multiplyMatrices(vs.worldView, matrixOf(s, D3DTS_PROJECTION), vs.worldViewProjection);
    normalMatrixOf(vs.worldView, vs.normalMatrix);
    vs.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;

    // Pre-transformed vertices are never lit, whatever D3DRS_LIGHTING says.
    vs.lighting = rs[D3DRS_LIGHTING] != 0 && !input.pretransformed;
    if (vs.lighting) {
        LightingSetup& l = vs.lightingSetup;
        // MaxActiveLights 0 means kMaxLights. Enabled lights beyond the cap are skipped in slot
        // order; with a cap of 8 and 10 enabled, the first 8 are used.
        UINT cap = device.caps.MaxActiveLights == 0 ? UINT(kMaxLights)
                                                    : std::min<UINT>(device.caps.MaxActiveLights, kMaxLights);
        l.lightCount = 0;
        for (const LightSlot& slot : s.lights) {
            if (!slot.enabled || UINT(l.lightCount) >= cap) continue;
            l.lights[l.lightCount++] = prepareLight(slot.light, vs.view);
        }
        colorToFloats(rs[D3DRS_AMBIENT], l.globalAmbient);
        l.material = s.material;
        bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        l.diffuseSource = sourceOf(rs[D3DRS_DIFFUSEMATERIALSOURCE], input, colorVertex);
        l.specularSource = sourceOf(rs[D3DRS_SPECULARMATERIALSOURCE], input, colorVertex);
        l.ambientSource = sourceOf(rs[D3DRS_AMBIENTMATERIALSOURCE], input, colorVertex);
        l.emissiveSource = sourceOf(rs[D3DRS_EMISSIVEMATERIALSOURCE], input, colorVertex);
        l.specular = rs[D3DRS_SPECULARENABLE] != 0;
    }
    // Reflection-vector texture coordinates follow it with lighting off too.
    vs.lightingSetup.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    // Specular is added, with its four-component varying, whether or not lighting is on.
    // prepareStages then adds no second one for a shader reading v1.
    if (rs[D3DRS_SPECULARENABLE]) {
        ps.addSpecular = true;
        ps.layout.specular = addVarying(ps.layout, 4);
    }

    if (rs[D3DRS_FOGENABLE]) {
        colorToFloats(rs[D3DRS_FOGCOLOR], ps.fogColor);
        float start = stateFloat(rs[D3DRS_FOGSTART]), end = stateFloat(rs[D3DRS_FOGEND]);
        float density = stateFloat(rs[D3DRS_FOGDENSITY]);
        // When FOGTABLEMODE is not NONE, per-pixel table fog is used instead of vertex fog.
        if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
            ps.fog = PixelState::kFogTable;
            ps.fogTableMode = int(rs[D3DRS_FOGTABLEMODE]);
            const float* proj = matrixOf(s, D3DTS_PROJECTION);
            // proj[11] is the row-major m[2][3], which is non-zero for a projection that puts
            // depth into w.
            ps.fogFromW = !input.pretransformed && proj[11] != 0.0f;
            ps.fogStart = start, ps.fogEnd = end, ps.fogDensity = density;
        } else {
            ps.fog = PixelState::kFogVertex;
            ps.layout.fog = addVarying(ps.layout, 1);
            vs.fogMode = int(rs[D3DRS_FOGVERTEXMODE]);
            // With vertex fog mode NONE, the fog value is taken from the specular alpha.
            vs.fogFromSpecularAlpha = vs.fogMode == D3DFOG_NONE;
            vs.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
            vs.fogStart = start, vs.fogEnd = end, vs.fogDensity = density;
        }
    }
}

void preparePixelStates(const Device& device, DrawSetup* d)
{
    const DWORD* rs = device.state.renderStates;
    PixelState& ps = d->pixels;
    colorToFloats(rs[D3DRS_TEXTUREFACTOR], ps.textureFactor);
    ps.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    ps.alphaFunc = int(rs[D3DRS_ALPHAFUNC]);
    // Only the low byte of the reference counts: 0x1FF gives 255.
    ps.alphaRef = int(rs[D3DRS_ALPHAREF] & 0xFF);
    ps.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    ps.srcBlend = int(rs[D3DRS_SRCBLEND]);
    ps.dstBlend = int(rs[D3DRS_DESTBLEND]);
    ps.blendOp = int(rs[D3DRS_BLENDOP]);
    colorToFloats(rs[D3DRS_BLENDFACTOR], ps.blendFactor);
    // The four low bits are the red, green, blue and alpha write enables.
    ps.colorWriteMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
}

// The enabled user clip planes in clip space: a vertex shader's as given
// (its positions are in clip space), fixed function's from world space
// through the view and projection. Pre-transformed vertices are not clipped.
void prepareUserClipPlanes(const DeviceState& s, const VertexInput& input, UserClipPlanes* out)
{
    out->count = 0;
    DWORD enabled = s.renderStates[D3DRS_CLIPPLANEENABLE];
    bool shader = s.vertexShader != nullptr;
    // Nothing is clipped when no plane is enabled, or for fixed-function pre-transformed vertices.
    if (!enabled || (!shader && input.pretransformed)) return;
    float viewProjection[16];
    multiplyMatrices(matrixOf(s, D3DTS_VIEW), matrixOf(s, D3DTS_PROJECTION), viewProjection);
    static_assert(kClipPlanes == UINT(kUserClipPlanes), "a draw applies every plane the device stores");
    for (UINT k = 0; k < kClipPlanes; ++k) {
        // Planes are packed: count is the next free slot, so enabling 0b101 puts planes 0 and 2 in
        // slots 0 and 1. A dropped plane's slot is reused by the next one.
        if (!(enabled >> k & 1)) continue;
        float* plane = out->plane[out->count];
        if (shader)
            std::memcpy(plane, s.clipPlanes[k], sizeof(float) * 4);
        else if (!transformPlane(viewProjection, s.clipPlanes[k], plane))
            continue;   // a view and projection that flatten space leave no side to clip by
        ++out->count;
    }
}

}  // namespace

bool prepareDraw(const Device& device, const VertexInput& input, D3DPRIMITIVETYPE type, DrawSetup* d)
{
    const DeviceState& s = device.state;
    const DWORD* rs = s.renderStates;
    *d = DrawSetup();
    uint64_t serial = ++drawSerials;
    d->pixels.serial = serial;
    bool ok = false;
    // Targets come first, so an undrawable draw prepares nothing else. Fixed function runs before
    // stages because prepareStages checks the specular varying it may add. The layout is complete
    // before it is counted and copied to the vertex set-up.
    prepareTargets(device, d, &ok);
    if (!ok) return false;
    preparePixelStates(device, d);
    prepareFixedFunction(device, input, d);
    prepareStages(device, input, serial, d);
    d->pixels.varyings = d->pixels.layout.count;
    d->vertex.layout = d->pixels.layout;
    choosePixelRoutine(d->pixels);

    VertexSetup& vs = d->vertex;
    const D3DVIEWPORT9 vp = effectiveViewport(s);
    if (type == D3DPT_POINTLIST) {
        vs.pointSizes = true;
        vs.pointSize = stateFloat(rs[D3DRS_POINTSIZE]);
        vs.pointMin = stateFloat(rs[D3DRS_POINTSIZE_MIN]);
        // Example: POINTSIZE_MAX 64 with MaxPointSize 0 gives 1, because a cap below 1 counts as
        // 1.
        vs.pointMax = std::min(stateFloat(rs[D3DRS_POINTSIZE_MAX]), std::max(device.caps.MaxPointSize, 1.0f));
        vs.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
        vs.pointA = stateFloat(rs[D3DRS_POINTSCALE_A]);
        vs.pointB = stateFloat(rs[D3DRS_POINTSCALE_B]);
        vs.pointC = stateFloat(rs[D3DRS_POINTSCALE_C]);
        vs.viewportHeight = float(vp.Height);
    }

    AssemblySetup& a = d->assembly;
    // The stride comes from the finished layout, so every varying added above is counted.
    a.stride = vertexStride(d->pixels.layout);
    a.pretransformed = input.pretransformed;
    a.viewportX = float(vp.X);
    a.viewportY = float(vp.Y);
    a.viewportWidth = float(vp.Width);
    a.viewportHeight = float(vp.Height);
    a.minZ = vp.MinZ;
    a.maxZ = vp.MaxZ;
    prepareUserClipPlanes(s, input, &a.userPlanes);
    DWORD cull = rs[D3DRS_CULLMODE];
    // Any value other than CW or CCW, including unknown ones, culls nothing.
    a.cull = cull == D3DCULL_CW ? kCullClockwise : (cull == D3DCULL_CCW ? kCullCounterClockwise : kCullNone);
    a.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    a.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    // This points into the same DrawSetup, so a copy of *d still points at the original's pixel
    // state.
    a.pixels = &d->pixels;
    return true;
}

}  // namespace sw
