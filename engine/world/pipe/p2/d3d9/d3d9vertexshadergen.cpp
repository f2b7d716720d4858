// d3d9vertexshadergen.cpp - writes a descriptor's shader text from fixed
// fragments in a fixed order: version, declarations, position (morphing,
// skinning), fog, renormalisation, colours and lights (or tangent-space
// lighting), texture coordinates by effect. Each fragment is formatted apart
// and appended only when it fits, so the text never runs past its buffer.
#include "world/pipe/p2/d3d9/d3d9vertexshadergen.h"

#include <cstdarg>
#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "geengine.h"
#include "plcore/gedebug.h"
#include "platform/d3dx9.h"

// Module state.
namespace
{
// The one shared output buffer: text->text points here, so each call to the writer overwrites the
// previous shader's text.
GeChar TextArray[MAX_TEXT_SIZE];
GeUInt32 NumInstructions = 0;

// Swizzles is indexed by component count (2 gives "xy"), Lanes by lane index, and Replicates
// broadcasts one lane to xyz.
const GeChar *const Swizzles[5] = {"", "x", "xy", "xyz", "xyzw"};
const GeChar Lanes[4] = {'x', 'y', 'z', 'w'};
const GeChar *const Replicates[4] = {"xxx", "yyy", "zzz", "www"};

// The text being written: appends stop at the first fragment that would not
// fit, and the slots are counted from each fragment's instruction.
class TextWriter
{
public:
    // Resets the module-wide slot count, so each shader must use a fresh writer.
    TextWriter() { NumInstructions = 0; }
    void Line(const GeChar *format, ...) __attribute__((format(printf, 2, 3)));
    GeUInt32 Length() const { return length; }
    BOOL Overflowed() const { return overflowed; }

private:
    GeUInt32 length = 0;
    BOOL overflowed = FALSE;
};

// P and N name the registers that hold the current position and normal; the fragments move them
// from v0/v3 into r2–r5. pointBase and spotBase are the first registers of the point and spot
// blocks.
struct Layout
{
    GeUInt32 nd, np, ns, T, W, e, fogMode;
    BOOL prelit, normals, normalize, modulate, morphing, tangent;
    GeUInt32 pointBase, spotBase;
    const GpD3D9VertexShaderDispatch *dispatch;
    const GpD3D9VertexShaderTarget *target;
    const GeChar *P, *N;
};

void PlaceRegisters(Layout *layout, GpD3D9VertexShaderDispatch *dispatch);
void WriteDeclarations(TextWriter &out, const Layout &layout);
void WritePosition(TextWriter &out, Layout &layout);
void WriteSkinning(TextWriter &out, Layout &layout);
void WriteFog(TextWriter &out, const Layout &layout);
void WriteLighting(TextWriter &out, const Layout &layout);
void WriteTangentSpace(TextWriter &out, const Layout &layout);
void WriteTexCoords(TextWriter &out, const Layout &layout);
void WriteBumpOffset(TextWriter &out, const Layout &layout);
void WriteReflection(TextWriter &out, const Layout &layout, GeUInt32 cameraRegister);
GeUInt32 SlotsOf(const GeChar *fragment);
} // namespace

BOOL _gpD3D9VertexShaderWriteText(const GpD3D9VertexShaderDesc *desc, GpD3D9VertexShaderDispatch *dispatch,
                                  const GpD3D9VertexShaderTarget *target, GpD3D9VertexShaderText *text)
{
    Layout layout = {};
    layout.nd = GpD3D9VSDescGet(*desc, GpD3D9VSField::numDirectionalLights);
    layout.np = GpD3D9VSDescGet(*desc, GpD3D9VSField::numPointLights);
    layout.ns = GpD3D9VSDescGet(*desc, GpD3D9VSField::numSpotLights);
    layout.T = GpD3D9VSDescGet(*desc, GpD3D9VSField::numTexCoords);
    layout.W = GpD3D9VSDescGet(*desc, GpD3D9VSField::numWeights);
    layout.e = GpD3D9VSDescGet(*desc, GpD3D9VSField::effect);
    layout.fogMode = GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode);
    layout.prelit = GpD3D9VSDescGet(*desc, GpD3D9VSField::prelit);
    layout.normalize = GpD3D9VSDescGet(*desc, GpD3D9VSField::normalizeNormals);
    layout.modulate = GpD3D9VSDescGet(*desc, GpD3D9VSField::modulateMaterial);
    layout.morphing = GpD3D9VSDescGet(*desc, GpD3D9VSField::morphing);
    layout.target = target;
    layout.dispatch = dispatch;
    // Cleared first so that every FALSE return leaves an empty text.
    text->text = TextArray;
    text->length = 0;
    text->numInstructions = 0;

    // Normals are read only when something lights or maps with them.
    const GeUInt32 numLights = layout.nd + layout.np + layout.ns;
    const GeUInt32 e = layout.e;
    // The listed effect values are the ones that read the normal even when there are no lights.
    const BOOL effectNeedsNormals = e == 1 || e == 2 || e == 3 || e == 8 || e == 9 || e == 10 || e == 11;
    layout.normals = GpD3D9VSDescGet(*desc, GpD3D9VSField::normals) && (numLights > 0 || effectNeedsNormals);
    // The tangent path handles at most one light and reads a texture coordinate, so both
    // conditions are asserted.
    layout.tangent = layout.normals && (e == 8 || e == 9);
    if (layout.tangent)
    {
        GEASSERT(layout.T > 0);
        GEASSERT(numLights <= 1);
    }

    // Must run before any fragment is written, since the fragments read the offsets that the
    // dispatch receives here.
    PlaceRegisters(&layout, dispatch);

    const GeChar *version;
    switch (target->version)
    {
    case gpD3D9VSVERSION11: version = "vs_1_1"; break;
    case gpD3D9VSVERSION20: version = "vs_2_0"; break;
    case gpD3D9VSVERSION2X: version = "vs_2_x"; break;
    default: return FALSE;
    }
    // These effects read the normal: without one there is no shader.
    if (!layout.normals && (e == 1 || e == 2 || e == 3 || e == 10 || e == 11))
        return FALSE;

    TextWriter out;
    out.Line("%s", version);
    WriteDeclarations(out, layout);
    WritePosition(out, layout);
    WriteFog(out, layout);
    // Renormalises after position and fog, which use only P. N is then redirected to r5; a skinned
    // normal already in r5 is normalised in place.
    if (layout.normals && layout.normalize)
    {
        out.Line("dp3 r5.w, %s, %s", layout.N, layout.N);
        out.Line("rsq r5.w, r5.w");
        out.Line("mul r5.xyz, %s, r5.w", layout.N);
        layout.N = "r5";
    }
    if (layout.tangent)
        WriteTangentSpace(out, layout);
    else
        WriteLighting(out, layout);
    WriteTexCoords(out, layout);

    // A cut-off text is never returned: the length stays 0 and the failure is reported as an
    // assert message.
    if (out.Overflowed())
    {
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                       "(GeUInt32)(text - TextArray) < MAX_TEXT_SIZE");
        return FALSE;
    }
    // The slot limits are 128 for vs_1_1 and 256 otherwise. They are only asserted; the text is
    // still returned.
    if (target->version == gpD3D9VSVERSION11)
        GEASSERT(NumInstructions <= 128);
    else
        GEASSERT(NumInstructions <= 256);
    text->length = out.Length();
    text->numInstructions = NumInstructions;
    return TRUE;
}

IDirect3DVertexShader9 *_gpD3D9GenerateVertexShader(const GpD3D9VertexShaderDesc *desc,
                                                    GpD3D9VertexShaderDispatch *dispatch)
{
    // Uses the same W-fog capability test as the fog upload, so the offsetFog placed here agrees
    // with whether constants get sent.
    const GpD3D9VertexShaderTarget target = {D3D9UseVersion, MaxVertexShaderConstants,
                                             (GeD3D9GetCaps()->RasterCaps & D3DPRASTERCAPS_WFOG) != 0};
    GpD3D9VertexShaderText text;
    if (!_gpD3D9VertexShaderWriteText(desc, dispatch, &target, &text))
        return NULL;

    LPD3DXBUFFER buffer = NULL;
    // A failed assembly returns NULL before a shader is created. Once assembled, the buffer is
    // released whether or not creation succeeds.
    if (FAILED(D3DXAssembleShader(text.text, text.length, NULL, NULL, D3DXSHADER_DEBUG, &buffer, NULL)) || !buffer)
        return NULL;
    IDirect3DVertexShader9 *shader = NULL;
    if (!GeD3D9CreateVertexShader((const GeUInt32 *)buffer->GetBufferPointer(), &shader))
        shader = NULL;
    buffer->Release();
    return shader;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
void TextWriter::Line(const GeChar *format, ...)
{
    // After the first fragment that fails to fit, later lines are dropped, so the buffer holds a
    // prefix of whole lines.
    if (overflowed)
        return;
    // Every fragment is one short instruction line.
    GeChar fragment[128];
    va_list args;
    va_start(args, format);
    const int written = geVsprintf(fragment, format, args);
    va_end(args);
    // Counts the newline too, and the >= leaves at least one byte unused. The text carries no
    // terminator; its length is passed to the assembler instead.
    if (written < 0 || length + (GeUInt32)written + 1 >= MAX_TEXT_SIZE)
    {
        overflowed = TRUE;
        return;
    }
    std::memcpy(TextArray + length, fragment, (size_t)written);
    length += (GeUInt32)written;
    TextArray[length++] = '\n';
    // Slots are counted from the formatted fragment, after it has been appended.
    NumInstructions += SlotsOf(fragment);
}

// Version and dcl_ lines cost nothing, m4x4 costs four, m4x3 and m3x3 cost three, and anything
// else costs one. For example, "m4x4 oPos.xyzw, v0, c[0]" adds 4.
GeUInt32 SlotsOf(const GeChar *fragment)
{
    if (!std::strncmp(fragment, "vs_", 3) || !std::strncmp(fragment, "dcl_", 4))
        return 0;
    if (!std::strncmp(fragment, "m4x4", 4))
        return 4;
    if (!std::strncmp(fragment, "m4x3", 4) || !std::strncmp(fragment, "m3x3", 4))
        return 3;
    return 1;
}

void PlaceRegisters(Layout *layout, GpD3D9VertexShaderDispatch *dispatch)
{
    // Every byte is set to the marker, so any offset that is not assigned below reads as "no
    // register".
    std::memset(dispatch, gpD3D9VSNOREGISTER, sizeof *dispatch);
    // c0–c3 hold the transform rows (m4x4 reads c[0], fog reads c[3]) and c4 holds ambient. From
    // c5 each directional light takes two registers. Point lights take one radii register per
    // group of four plus two per light; spots take one per group plus four per light. Example
    // nd=1, np=5: pointBase = 7 and reg = 7 + 2 + 10 = 19.
    GeUInt32 reg = 5 + 2 * layout->nd;
    layout->pointBase = reg;
    if (layout->np > 0)
        reg += (layout->np + 3) / 4 + 2 * layout->np;
    layout->spotBase = reg;
    if (layout->ns > 0)
        reg += (layout->ns + 3) / 4 + 4 * layout->ns;
    // Material colour, fog and morph coefficients each take one register, in this order, only when
    // needed.
    if (layout->modulate)
        dispatch->offsetMaterialColor = (GeUInt8)reg++;
    if (layout->fogMode != 0 && !layout->target->wFog)
        dispatch->offsetFog = (GeUInt8)reg++;
    if (layout->morphing)
        dispatch->offsetMorphingCoef = (GeUInt8)reg++;
    // The bones run from here to the top of the file and reg is not advanced. A skinned shader's
    // effect constants therefore go to the very top, for example 256 − 2 = 254.
    if (layout->W > 0)
    {
        GEASSERT(layout->W <= 4);
        dispatch->offsetBoneMatrices = (GeUInt8)reg;
    }
    GEASSERT(layout->T <= MAX_TEXCOORDS);
    const GeUInt32 e = layout->e;
    const GeUInt32 effectConstants = EffectNumConstants[e];
    if (e > 0 && effectConstants > 0)
    {
        if (layout->W == 0)
        {
            dispatch->offsetEffect = (GeUInt8)reg;
            reg += effectConstants;
        }
        else
            dispatch->offsetEffect = (GeUInt8)(layout->target->maxConstants - effectConstants);
    }
    // Effects that read a texture set need at least one; effects 4 and 7 read the second set, so
    // they need two.
    if (e == 1 || e == 3 || e == 5 || e == 6 || e == 8 || e == 9 || e == 11)
        GEASSERT(layout->T > 0);
    if (e == 4 || e == 7)
        GEASSERT(layout->T > 1);
}

void WriteDeclarations(TextWriter &out, const Layout &layout)
{
    // Input registers are fixed: v0 position, v1 weights, v2 indices, v3 normal, v4 colour, v5
    // onward texture sets, v13 tangent, v14/v15 morph targets. A single bone needs no weight
    // stream.
    out.Line("dcl_position0 v0");
    if (layout.W > 0)
    {
        if (layout.W != 1)
            out.Line("dcl_blendweight0 v1");
        out.Line("dcl_blendindices0 v2");
    }
    if (layout.prelit)
        out.Line("dcl_color0 v4");
    if (layout.normals)
        out.Line("dcl_normal0 v3");
    if (layout.tangent)
        out.Line("dcl_tangent0 v13");
    const GeUInt32 e = layout.e;
    // These effects read only the first set, v5; effects 4 and 7 read only the second, v6; all
    // others declare every set.
    if (e == 1 || e == 2 || e == 3 || e == 5 || e == 6 || e == 10 || e == 11)
    {
        if (layout.T > 0)
            out.Line("dcl_texcoord0 v5");
    }
    else if (e == 4 || e == 7)
    {
        if (layout.T > 1)
            out.Line("dcl_texcoord1 v6");
    }
    else
        for (GeUInt32 i = 0; i < layout.T; i++)
            out.Line("dcl_texcoord%u v%u", i, 5 + i);
    if (layout.morphing)
    {
        out.Line("dcl_position1 v14");
        if (layout.normals)
            out.Line("dcl_normal1 v15");
    }
}

void WritePosition(TextWriter &out, Layout &layout)
{
    layout.P = "v0";
    layout.N = "v3";
    const GeUInt32 m = layout.dispatch->offsetMorphingCoef;
    // With no morphing or skinning one m4x4 transforms v0 by c0–c3, and P and N stay at v0 and v3.
    if (!layout.morphing && layout.W == 0)
    {
        out.Line("m4x4 oPos.xyzw, v0, c[0]");
        return;
    }
    if (layout.morphing)
    {
        // Morphing feeds the skinning from r2 and r4, or the transform from r3 and r5.
        const GeChar *position = layout.W > 0 ? "r2" : "r3";
        const GeChar *normal = layout.W > 0 ? "r4" : "r5";
        // Blends P = v0·c.x + v14·c.y, with the coefficients uploaded as (t, 1 − t).
        out.Line("mul %s, v0, c[%u].x", position, m);
        out.Line("mad %s, v14, c[%u].y, %s", position, m, position);
        layout.P = position;
        if (layout.normals)
        {
            out.Line("mul %s, v3, c[%u].x", normal, m);
            out.Line("mad %s, v15, c[%u].y, %s", normal, m, normal);
            layout.N = normal;
        }
    }
    if (layout.W > 0)
        WriteSkinning(out, layout);
    // The skinning writes only r3.xyz, so w is restored from the source position before the
    // projection.
    out.Line("mov r3.w, v0.w");
    out.Line("m4x4 oPos.xyzw, r3, c[0]");
}

void WriteSkinning(TextWriter &out, Layout &layout)
{
    const GeUInt32 B = layout.dispatch->offsetBoneMatrices;
    const BOOL vs11 = layout.target->version == gpD3D9VSVERSION11;
    const GeUInt32 W = layout.W < 4 ? layout.W : 4;
    // One bone: its index addresses three rows through a0.x. vs_1_1 loads a0 with mov, later
    // versions with mova.
    if (W == 1)
    {
        out.Line(vs11 ? "mov a0.x, v2.x" : "mova a0.x, v2.x");
        out.Line("m4x3 r3.xyz, %s, c[a0.x + %u]", layout.P, B);
        if (layout.normals)
            out.Line("m3x3 r5.xyz, %s, c[a0.x + %u]", layout.N, B);
    }
    else if (layout.normals)
    {
        // The bones' rows blended by the weights into r8, r9, r10.
        if (!vs11)
            out.Line("mova a0.%s, v2", Swizzles[W]);
        for (GeUInt32 i = 0; i < W; i++)
        {
            const GeChar lane = Lanes[i];
            const GeChar address = vs11 ? 'x' : lane;
            if (vs11)
                out.Line("mov a0.x, v2.%c", lane);
            for (GeUInt32 row = 0; row < 3; row++)
            {
                if (i == 0)
                    out.Line("mul r%u, v1.%c, c[a0.%c + %u]", 8 + row, lane, address, B + row);
                else
                    out.Line("mad r%u, v1.%c, c[a0.%c + %u], r%u", 8 + row, lane, address, B + row, 8 + row);
            }
        }
        out.Line("m4x3 r3.xyz, %s, r8", layout.P);
        out.Line("m3x3 r5.xyz, %s, r8", layout.N);
    }
    else
    {
        if (!vs11)
            out.Line("mova a0.%s, v2", Swizzles[W]);
        // Without normals each bone transforms the position into r5, and the weighted results are
        // summed into r3, so no blended matrix is built.
        for (GeUInt32 i = 0; i < W; i++)
        {
            const GeChar lane = Lanes[i];
            if (vs11)
            {
                out.Line("mov a0.x, v2.%c", lane);
                out.Line("m4x3 r5.xyz, %s, c[a0.x + %u]", layout.P, B);
            }
            else
                out.Line("m4x3 r5.xyz, %s, c[a0.%c + %u]", layout.P, lane, B);
            if (i == 0)
                out.Line("mul r3.xyz, v1.%c, r5.xyz", lane);
            else
                out.Line("mad r3.xyz, v1.%c, r5.xyz, r3.xyz", lane);
        }
    }
    layout.P = "r3";
    layout.N = "r5";
}

// The depth is the dot of the position with c3. With W fog it goes straight to oFog. Otherwise it
// goes to r0.w, then either linear (z·x + y) or exponential.
void WriteFog(TextWriter &out, const Layout &layout)
{
    if (layout.fogMode == 0)
        return;
    if (layout.target->wFog)
    {
        out.Line("dp4 oFog, %s, c[3]", layout.P);
        return;
    }
    const GeUInt32 f = layout.dispatch->offsetFog;
    out.Line("dp4 r0.w, %s, c[3]", layout.P);
    if (layout.fogMode == geD3D9VERTEXSHADERFOG_LINEAR)
    {
        out.Line("mad oFog, r0.w, c[%u].x, c[%u].y", f, f);
        return;
    }
    // Scales the depth by density·log2 e, squares it for EXP2, and then takes 1/2^x.
    out.Line("mul r0.w, r0.w, c[%u].x", f);
    if (layout.fogMode == geD3D9VERTEXSHADERFOG_EXP2)
        out.Line("mul r0.w, r0.w, r0.w");
    // expp's z lane holds 2^x in every version (vs_1_1 writes 1 in w).
    out.Line("expp r0.z, r0.w");
    out.Line("rcp oFog, r0.z");
}

// Colour terms: the very last light writes oD0 unless the material colour
// still has to be applied.
class ColourTerms
{
public:
    // Counts down the lights still to add. With no modulation the last light writes all of oD0;
    // every other light adds its xyz into r11 with its lane broadcast. With two lights: the first
    // line is "mad r11.xyz…", the second is "mad oD0, c[..], r6.x, r11".
    ColourTerms(TextWriter &out, GeUInt32 numLights, BOOL modulate) : out(out), numLights(numLights), modulate(modulate) {}
    void Add(GeUInt32 colourRegister, GeUInt32 lane)
    {
        numLights--;
        if (numLights == 0 && !modulate)
            out.Line("mad oD0, c[%u], r6.%c, r11", colourRegister, Lanes[lane]);
        else
            out.Line("mad r11.xyz, c[%u].xyz, r6.%s, r11.xyz", colourRegister, Replicates[lane]);
    }

private:
    TextWriter &out;
    GeUInt32 numLights;
    BOOL modulate;
};

void WriteLighting(TextWriter &out, const Layout &layout)
{
    const GeUInt32 k = layout.dispatch->offsetMaterialColor;
    const GeUInt32 numLights = layout.nd + layout.np + layout.ns;
    // Unlit: ambient c4 plus the prelit colour, multiplied by the material colour only when
    // modulating.
    if (!layout.normals || numLights == 0)
    {
        if (!layout.modulate)
        {
            out.Line(layout.prelit ? "add oD0, v4, c[4]" : "mov oD0, c[4]");
            return;
        }
        out.Line(layout.prelit ? "add r11, v4, c[4]" : "mov r11, c[4]");
        out.Line("mul oD0, r11, c[%u]", k);
        return;
    }

    // r11 starts as ambient plus vertex colour; each light adds on top of it.
    out.Line(layout.prelit ? "add r11, v4, c[4]" : "mov r11, c[4]");
    ColourTerms colours(out, numLights, layout.modulate);
    const GeChar *N = layout.N, *P = layout.P;

    // Directional lights are handled in batches of four lanes of r6. Each lane is the dot of the
    // direction at c[5+2i] with N, negated and clamped below by c[5].w. The colour at c[6+2i] is
    // then added.
    for (GeUInt32 first = 0; first < layout.nd; first += 4)
    {
        const GeUInt32 n = layout.nd - first < 4 ? layout.nd - first : 4;
        const GeChar *sw = Swizzles[n];
        for (GeUInt32 j = 0; j < n; j++)
            out.Line("dp3 r6.%c, c[%u], %s", Lanes[j], 5 + 2 * (first + j), N);
        out.Line("max r6.%s, c[5].w, -r6.%s", sw, sw);
        for (GeUInt32 j = 0; j < n; j++)
            colours.Add(6 + 2 * (first + j), j);
    }

    // In each group, G holds the radii, light j's position is at G+1+2j and its colour at G+2+2j.
    // r1 gets 1/distance, and the attenuation is max(radii, 1/d) − radii. G advances by 1 + 2n:
    // with np=5 the first group spans c7..c15 and the second starts at c16.
    GeUInt32 G = layout.pointBase;
    for (GeUInt32 first = 0; first < layout.np; first += 4)
    {
        const GeUInt32 n = layout.np - first < 4 ? layout.np - first : 4;
        const GeChar *sw = Swizzles[n];
        for (GeUInt32 j = 0; j < n; j++)
        {
            const GeChar lane = Lanes[j];
            out.Line("add r7.xyz, -c[%u].xyz, %s.xyz", G + 1 + 2 * j, P);
            out.Line("dp3 r1.%c, r7, r7", lane);
            out.Line("rsq r1.%c, r1.%c", lane, lane);
            out.Line("dp3 r6.%c, %s, r7", lane, N);
        }
        out.Line("max r8.%s, c[%u].%s, r1.%s", sw, G, sw, sw);
        out.Line("max r6.%s, c[%u].wwww, -r6.%s", sw, G + 1, sw);
        out.Line("add r8.%s, -c[%u].%s, r8.%s", sw, G, sw, sw);
        out.Line("mul r6.%s, r6.%s, r8.%s", sw, sw, sw);
        for (GeUInt32 j = 0; j < n; j++)
            colours.Add(G + 2 + 2 * j, j);
        G += 1 + 2 * n;
    }

    G = layout.spotBase;
    // In each group, light j's position is at G+1+4j, followed by its direction, its cone
    // coefficients (x scale, y bias) and its colour. r9 holds the cone term, clamped like the
    // lambert term by c[G+1].w, and it multiplies the attenuated lambert term.
    for (GeUInt32 first = 0; first < layout.ns; first += 4)
    {
        const GeUInt32 n = layout.ns - first < 4 ? layout.ns - first : 4;
        const GeChar *sw = Swizzles[n];
        for (GeUInt32 j = 0; j < n; j++)
        {
            const GeChar lane = Lanes[j];
            const GeUInt32 position = G + 1 + 4 * j;
            out.Line("add r7.xyz, -c[%u].xyz, %s.xyz", position, P);
            out.Line("dp3 r1.%c, r7, r7", lane);
            out.Line("rsq r1.%c, r1.%c", lane, lane);
            out.Line("dp3 r6.%c, %s, r7", lane, N);
            out.Line("mul r7.xyz, r7.xyz, r1.%c", lane);
            out.Line("dp3 r7.w, r7, c[%u]", position + 1);
            out.Line("mad r9.%c, r7.w, c[%u].x, c[%u].y", lane, position + 2, position + 2);
        }
        out.Line("max r8.%s, c[%u].%s, r1.%s", sw, G, sw, sw);
        out.Line("max r9.%s, c[%u].wwww, r9.%s", sw, G + 1, sw);
        out.Line("max r6.%s, c[%u].wwww, -r6.%s", sw, G + 1, sw);
        out.Line("add r8.%s, -c[%u].%s, r8.%s", sw, G, sw, sw);
        out.Line("mul r6.%s, r6.%s, r8.%s", sw, sw, sw);
        out.Line("mul r6.%s, r6.%s, r9.%s", sw, sw, sw);
        for (GeUInt32 j = 0; j < n; j++)
            colours.Add(G + 4 + 4 * j, j);
        G += 1 + 4 * n;
    }

    // The material colour is applied once after all lights; this is why ColourTerms never writes
    // oD0 while modulating.
    if (layout.modulate)
        out.Line("mul oD0, r11, c[%u]", k);
}

void WriteTangentSpace(TextWriter &out, const Layout &layout)
{
    // The tangent is taken to r4 through the same bone matrix as the normal (a0.x rows or blended
    // r8).
    const GeUInt32 B = layout.dispatch->offsetBoneMatrices;
    const GeChar *N = layout.N, *P = layout.P;
    if (layout.W == 0)
        out.Line("mov r4, v13");
    else if (layout.W == 1)
        out.Line("m3x3 r4.xyz, v13, c[a0.x + %u]", B);
    else
        out.Line("m3x3 r4.xyz, v13, r8");
    if (layout.W > 0)
    {
        if (layout.normalize)
        {
            out.Line("dp3 r4.w, r4, r4");
            out.Line("rsq r4.w, r4.w");
            out.Line("mul r4.xyz, r4, r4.w");
        }
        // slt of a value against itself is always 0, so this clears r4.w.
        out.Line("slt r4.w, v13.w, v13.w");
    }
    if (layout.morphing || layout.W > 0)
        out.Line("mov %s.w, v3.w", N);
    // With the next line this forms r2 = r4 × N, the binormal: for example r2.x = r4.y·N.z −
    // r4.z·N.y.
    out.Line("mul r2, r4.zxyw, %s.yzxw", N);
    out.Line("mad r2, r4.yzxw, %s.zxyw, -r2", N);
    if (layout.normalize)
    {
        out.Line("dp3 r2.w, r2, r2");
        out.Line("rsq r2.w, r2.w");
        out.Line("mul r2.xyz, r2, r2.w");
    }
    if (layout.prelit)
        out.Line("mov oD0, v4");

    const BOOL diffuseOut = layout.e == geD3D9VERTEXSHADEREFFECT_NORMALENVMAP;
    // Lighting goes to oT2 unless the effect is NORMALENVMAP. In that case it goes to a colour
    // output: oD1 when prelit, since oD0 already holds the vertex colour.
    const GeChar *output = !diffuseOut ? "oT2" : layout.prelit ? "oD1" : "oD0";
    if (layout.nd > 0)
    {
        // The light vector is projected onto the tangent, binormal and normal, normalised, then
        // scaled and biased by the same constant.
        out.Line("dp3 r1.x, c[5], r4");
        out.Line("dp3 r1.y, c[5], r2");
        out.Line("dp3 r1.z, c[5], %s", N);
        out.Line("dp3 r1.w, r1, r1");
        out.Line("rsq r1.w, r1.w");
        out.Line("mul r1.xyz, r1, r1.w");
        out.Line("mad %s.xyz, r1, c[5].w, c[5].w", output);
    }
    else if (layout.np > 0 || layout.ns > 0)
    {
        const BOOL spot = layout.np == 0;
        // With no directional lights, pointBase is 5, so the single light's radii are at c5, its
        // position at c6, and for a spot its direction at c7 and cone at c8. After rcp, r7.w is
        // the distance, turned into d·c5.x + c5.y.
        out.Line("add r7.xyz, c[1 + 5].xyz, -%s.xyz", P);
        out.Line("dp3 r7.w, r7, r7");
        out.Line("rsq r7.w, r7.w");
        out.Line("mul r7.xyz, r7, r7.w");
        if (spot)
        {
            out.Line("dp3 r9.w, r7, c[2 + 5]");
            out.Line("mad r9.w, r9.w, c[3 + 5].x, c[3 + 5].y");
        }
        out.Line("rcp r7.w, r7.w");
        out.Line("mad r7.w, r7.w, c[5].x, c[5].y");
        out.Line("max r7.w, r7.w, c[5].w");
        if (spot)
            out.Line("max r9.w, r9.w, c[5].w");
        out.Line("dp3 r1.x, r7, r4");
        out.Line("dp3 r1.y, r7, r2");
        out.Line("dp3 r1.z, r7, %s", N);
        out.Line("dp3 r1.w, r1, r1");
        out.Line("rsq r1.w, r1.w");
        out.Line("mul r1.xyz, r1, r1.w");
        out.Line("mul r1.xyz, r1, r7.w");
        if (spot)
            out.Line("mul r1.xyz, r1, r9.w");
        out.Line("mad %s.xyz, r1, c[5].z, c[5].z", output);
    }

    if (diffuseOut)
    {
        const GeUInt32 offsetEffect = layout.dispatch->offsetEffect, o = offsetEffect;
        GEASSERT(offsetEffect != 0xFF);
        // Projects the two effect rows onto the tangent-space basis, into oT2 and oT3.
        out.Line("dp3 oT2.x, c[%u], r4", o);
        out.Line("dp3 oT2.y, c[%u], r2", o);
        out.Line("dp3 oT2.z, c[%u], %s", o, N);
        out.Line("dp3 oT3.x, c[%u], r4", o + 1);
        out.Line("dp3 oT3.y, c[%u], r2", o + 1);
        out.Line("dp3 oT3.z, c[%u], %s", o + 1, N);
    }
    // oT0 takes the last texture set, v(4+T), and oT1 the first: with T=2, oT0 ← v6.
    out.Line("mov oT0.xy, v%u", 4 + layout.T);
    out.Line("mov oT1.xy, v5");
}

void WriteTexCoords(TextWriter &out, const Layout &layout)
{
    const GeUInt32 o = layout.dispatch->offsetEffect;
    const GeChar *N = layout.N;
    // The default case passes each of the T sets through unchanged.
    switch (layout.e)
    {
    case geD3D9VERTEXSHADEREFFECT_BUMPMAP:
        WriteBumpOffset(out, layout);
        break;
    case geD3D9VERTEXSHADEREFFECT_ENVMAP:
        // With no texture sets the environment coordinates take oT0; otherwise the base set keeps
        // oT0 and the environment goes to oT1.
        if (layout.T == 0)
        {
            out.Line("dp4 oT0.x, %s, c[%u]", N, o);
            out.Line("dp4 oT0.y, %s, c[%u]", N, o + 1);
        }
        else
        {
            out.Line("mov oT0.xy, v5");
            out.Line("dp4 oT1.x, %s, c[%u]", N, o);
            out.Line("dp4 oT1.y, %s, c[%u]", N, o + 1);
        }
        break;
    case geD3D9VERTEXSHADEREFFECT_BUMPENVMAP:
        // Reads the environment rows at o+2 and o+3, behind the bump rows at o and o+1.
        out.Line("dp4 oT2.x, %s, c[%u]", N, o + 2);
        out.Line("dp4 oT2.y, %s, c[%u]", N, o + 3);
        WriteBumpOffset(out, layout);
        break;
    case geD3D9VERTEXSHADEREFFECT_DUAL:
        out.Line("mov oT0.xy, v6");
        break;
    case geD3D9VERTEXSHADEREFFECT_DUALREPLICATE:
        out.Line("mov oT0.xy, v5");
        out.Line("mov oT1.xy, v5");
        break;
    case geD3D9VERTEXSHADEREFFECT_UVANIM:
        out.Line("dp4 oT0.x, v5, c[%u]", o);
        out.Line("dp4 oT0.y, v5, c[%u]", o + 1);
        break;
    case geD3D9VERTEXSHADEREFFECT_DUALUVANIM:
        out.Line("dp4 oT0.x, v6, c[%u]", o);
        out.Line("dp4 oT0.y, v6, c[%u]", o + 1);
        break;
    case geD3D9VERTEXSHADEREFFECT_NORMALMAP:
    case geD3D9VERTEXSHADEREFFECT_NORMALENVMAP:
        break;
    case geD3D9VERTEXSHADEREFFECT_CUBEMAP:
        // Rotates the reflection vector in r7 by the three rows after the camera register.
        WriteReflection(out, layout, o);
        if (layout.T == 0)
            for (GeUInt32 i = 0; i < 3; i++)
                out.Line("dp3 oT0.%c, r7, c[%u]", Lanes[i], o + 1 + i);
        else
        {
            out.Line("mov oT0.xy, v5");
            for (GeUInt32 i = 0; i < 3; i++)
                out.Line("dp3 oT1.%c, r7, c[%u]", Lanes[i], o + 1 + i);
        }
        break;
    case geD3D9VERTEXSHADEREFFECT_BUMPCUBEMAP:
        // The bump rows take o and o+1, so the camera is at o+2 and the rotation rows at o+3..o+5.
        WriteBumpOffset(out, layout);
        WriteReflection(out, layout, o + 2);
        for (GeUInt32 i = 0; i < 3; i++)
            out.Line("dp3 oT2.%c, r7, c[%u]", Lanes[i], o + 3 + i);
        break;
    default:
        for (GeUInt32 i = 0; i < layout.T; i++)
            out.Line("mov oT%u.xy, v%u", i, 5 + i);
        break;
    }
}

void WriteBumpOffset(TextWriter &out, const Layout &layout)
{
    const GeUInt32 o = layout.dispatch->offsetEffect;
    // Dots N with the two bump rows to get a 2D offset that shifts the first texture set into oT1;
    // oT0 keeps the unshifted set.
    out.Line("dp3 r9.x, %s, c[%u]", layout.N, o);
    out.Line("dp3 r9.y, %s, c[%u]", layout.N, o + 1);
    out.Line("mov oT0.xy, v5");
    out.Line("add oT1.xy, r9.xy, v5.xy");
}

// The unit vector from the vertex to the camera reflected about the normal,
// into r7.
void WriteReflection(TextWriter &out, const Layout &layout, GeUInt32 cameraRegister)
{
    out.Line("add r7.xyz, c[%u].xyz, -%s.xyz", cameraRegister, layout.P);
    out.Line("dp3 r7.w, r7, r7");
    out.Line("rsq r7.w, r7.w");
    out.Line("mul r7.xyz, r7, r7.w");
    // With V the unit vector to the camera, r7.w becomes 2(V·N), and the mad gives 2(V·N)N − V.
    out.Line("dp3 r7.w, r7, %s", layout.N);
    out.Line("add r7.w, r7.w, r7.w");
    out.Line("mad r7, r7.w, %s, -r7", layout.N);
}
} // namespace
