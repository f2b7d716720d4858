// ptankgen.cpp - turning a tank's active particles into camera-facing quads:
// the instance functions chosen once from the tank's fields (a setup, one
// writer each for corner positions, texture coordinates, colours and
// normals, an ending), and the generic callbacks that keep the quads in an
// ordinary geometry of four vertices and two triangles per particle. The
// position writers are specialised per centre, size and rotation so that
// their loops test no flags.
#include <cmath>
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "gecamera.h"
#include "plugin/ptank/ptankimpl.h"
#include "world/bageomet.h"

// Corners of hidden particles, out of any view.
#define PTANKKILLED -666.0f

static GeV3d Scaled(const GeV3d &v, GeReal s)
{
    return {v.x * s, v.y * s, v.z * s};
}

static GeV3d Sum(const GeV3d &a, const GeV3d &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Writes one value and advances the cursor by its stride, so successive calls fill consecutive
// vertices. memcpy allows destinations that are not aligned.
static void PutV3d(GpPTankLockStruct *dst, const GeV3d &v)
{
    memcpy(dst->data, &v, sizeof(GeV3d));
    dst->data += dst->stride;
}

// Packs alpha, red, green and blue from the high byte down. For example, red 255, green 0, blue 0,
// alpha 255 gives 0xFFFF0000.
static GeUInt32 PackColor(const GeRGBA &c)
{
    return (GeUInt32)c.alpha << 24 | (GeUInt32)c.red << 16 | (GeUInt32)c.green << 8 | c.blue;
}

static void PutWord(GpPTankLockStruct *dst, GeUInt32 word)
{
    memcpy(dst->data, &word, 4);
    dst->data += dst->stride;
}

static void PutV2d(GpPTankLockStruct *dst, GeReal u, GeReal v)
{
    const GeV2d uv = {u, v};
    memcpy(dst->data, &uv, sizeof(GeV2d));
    dst->data += dst->stride;
}

// The four corners of one quad around p with half axes r and u.
static void PutQuad(GpPTankLockStruct *dst, const GeV3d &p, const GeV3d &r, const GeV3d &u)
{
    // Writes the corners in the order p-r-u, p+r-u, p+r+u, p-r+u, which the triangles (0,1,2) and
    // (0,2,3) from _gpPTankGenCreate cover. For example, p at the origin with r=(1,0,0) and
    // u=(0,1,0) gives (-1,-1), (1,-1), (1,1), (-1,1).
    PutV3d(dst, {p.x - r.x - u.x, p.y - r.y - u.y, p.z - r.z - u.z});
    PutV3d(dst, {p.x + r.x - u.x, p.y + r.y - u.y, p.z + r.z - u.z});
    PutV3d(dst, {p.x + r.x + u.x, p.y + r.y + u.y, p.z + r.z + u.z});
    PutV3d(dst, {p.x - r.x + u.x, p.y - r.y + u.y, p.z - r.z + u.z});
}

// Camera-facing quads: CENTRE offsets by the constant centre, SIZE takes
// each particle's size, ROTATE each particle's rotation.
template <bool CENTRE, bool SIZE, bool ROTATE>
static void InsPos(GpPTankLockStruct *dst, const GeV3d *right, const GeV3d *up, GeInt32 pCount,
                   GpPTankPublicData *data)
{
    // Entries for absent fields may be null; only those enabled by the template arguments are
    // read.
    const GpPTankLockStruct &positions = data->field[gpPTANKFIELDPOSITION];
    const GpPTankLockStruct &sizes = data->field[gpPTANKFIELDSIZE];
    const GpPTankLockStruct &angles = data->field[gpPTANKFIELD2DROTATE];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeV3d p;
        memcpy(&p, positions.data + (size_t)i * positions.stride, sizeof(p));
        GeV3d r = *right, u = *up;
        if (ROTATE)
        {
            GeReal a;
            memcpy(&a, angles.data + (size_t)i * angles.stride, sizeof(a));
            // Rotates the axis pair within its own plane: r = right*cos - up*sin and u = right*sin
            // + up*cos. For example, a = pi/2 gives r = -up and u = right.
            const GeReal c = std::cos(a), s = std::sin(a);
            r = Sum(Scaled(*right, c), Scaled(*up, -s));
            u = Sum(Scaled(*right, s), Scaled(*up, c));
        }
        GeV2d size = data->cSize;
        if (SIZE)
            memcpy(&size, sizes.data + (size_t)i * sizes.stride, sizeof(size));
        // The centre offset is measured along the rotated, unscaled axes. For example, cCenter
        // (0.5, 0) moves the quad half a right-axis length along r.
        if (CENTRE)
            p = Sum(p, Sum(Scaled(r, data->cCenter.x), Scaled(u, data->cCenter.y)));
        // The half axes are the axes scaled by half the size, so a size of (2, 1) with unit axes
        // spans 2 units along r and 1 along u.
        PutQuad(dst, p, Scaled(r, size.x * 0.5f), Scaled(u, size.y * 0.5f));
    }
}

// The eight instantiations cover every combination of constant centre, per-particle size and
// per-particle rotation. _gpPTankGENInstanceSelectCB picks one from its quads table.
void gpPTankGENInsPosNCCSNR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<false, false, false>(d, r, u, n, p); }
void gpPTankGENInsPosCCCSNR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<true, false, false>(d, r, u, n, p); }
void gpPTankGENInsPosNCCSPR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<false, false, true>(d, r, u, n, p); }
void gpPTankGENInsPosCCCSPR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<true, false, true>(d, r, u, n, p); }
void gpPTankGENInsPosNCPSNR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<false, true, false>(d, r, u, n, p); }
void gpPTankGENInsPosCCPSNR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<true, true, false>(d, r, u, n, p); }
void gpPTankGENInsPosNCPSPR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<false, true, true>(d, r, u, n, p); }
void gpPTankGENInsPosCCPSPR(GpPTankLockStruct *d, const GeV3d *r, const GeV3d *u, GeInt32 n, GpPTankPublicData *p) { InsPos<true, true, true>(d, r, u, n, p); }

// Quads oriented and sized by each particle's matrix.
template <bool CENTRE>
static void InsPosMatrix(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &matrices = data->field[gpPTANKFIELDMATRIX];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeMatrix m;
        memcpy(&m, matrices.data + (size_t)i * matrices.stride, sizeof(m));
        // pos is the particle centre. right and up carry both orientation and full size, so their
        // lengths set the quad's width and height.
        GeV3d p = m.pos;
        if (CENTRE)
            p = Sum(p, Sum(Scaled(m.right, data->cCenter.x), Scaled(m.up, data->cCenter.y)));
        const GeV3d half = Scaled(Sum(m.right, m.up), 0.5f);
        const GeV3d diff = Scaled(Sum(m.right, Scaled(m.up, -1.0f)), 0.5f);
        // The corners follow the half axes as +r-u, -r-u, -r+u, +r+u. For example, right (2,0,0)
        // and up (0,2,0) at the origin give (1,-1), (-1,-1), (-1,1), (1,1).
        PutV3d(dst, Sum(p, diff));
        PutV3d(dst, Sum(p, Scaled(half, -1.0f)));
        PutV3d(dst, Sum(p, Scaled(diff, -1.0f)));
        PutV3d(dst, Sum(p, half));
    }
}

// The matrix writers ignore the billboard axes that setup computed.
void gpPTankGENInsPosNCPM(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosMatrix<false>(d, n, p); }
void gpPTankGENInsPosCCPM(GpPTankLockStruct *d, const GeV3d *, const GeV3d *, GeInt32 n, GpPTankPublicData *p) { InsPosMatrix<true>(d, n, p); }

// Two pairs (ua, va), (ub, vb) give the corners (ua, vb), (ub, vb), (ub, va), (ua, va).
static void PutUV2(GpPTankLockStruct *dst, const GeV2d *pairs)
{
    // For example, the pairs (0,0) and (1,1) give (0,1), (1,1), (1,0), (0,0).
    PutV2d(dst, pairs[0].x, pairs[1].y);
    PutV2d(dst, pairs[1].x, pairs[1].y);
    PutV2d(dst, pairs[1].x, pairs[0].y);
    PutV2d(dst, pairs[0].x, pairs[0].y);
}

static void PutUV4(GpPTankLockStruct *dst, const GeV2d *pairs)
{
    // The four pairs are copied as given, one per corner in corner order.
    for (int c = 0; c < 4; c++)
        PutV2d(dst, pairs[c].x, pairs[c].y);
}

void gpPTankGENInsUV2(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &uv = data->field[gpPTANKFIELDVTX2TEXCOORDS];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeV2d pairs[2];
        memcpy(pairs, uv.data + (size_t)i * uv.stride, sizeof(pairs));
        PutUV2(dst, pairs);
    }
}

void gpPTankGENInsUV4(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &uv = data->field[gpPTANKFIELDVTX4TEXCOORDS];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeV2d pairs[4];
        memcpy(pairs, uv.data + (size_t)i * uv.stride, sizeof(pairs));
        PutUV4(dst, pairs);
    }
}

// Reads only cUV[0] and cUV[1] of the constant coordinates.
void gpPTankGENInsUV2C(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    for (GeInt32 i = 0; i < pCount; i++)
        PutUV2(dst, data->cUV);
}

void gpPTankGENInsUV4C(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    for (GeInt32 i = 0; i < pCount; i++)
        PutUV4(dst, data->cUV);
}

// One colour per particle, repeated on all four corners.
void gpPTankGENInsColorPP(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &colors = data->field[gpPTANKFIELDCOLOR];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeRGBA c;
        memcpy(&c, colors.data + (size_t)i * colors.stride, sizeof(c));
        const GeUInt32 word = PackColor(c);
        for (int corner = 0; corner < 4; corner++)
            PutWord(dst, word);
    }
}

// Four colours per particle, one for each corner in corner order.
void gpPTankGENInsColorPV(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &colors = data->field[gpPTANKFIELDVTXCOLOR];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeRGBA c[4];
        memcpy(c, colors.data + (size_t)i * colors.stride, sizeof(c));
        for (int corner = 0; corner < 4; corner++)
            PutWord(dst, PackColor(c[corner]));
    }
}

void gpPTankGENInsColorPVC(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    for (GeInt32 i = 0; i < pCount; i++)
        for (int corner = 0; corner < 4; corner++)
            PutWord(dst, PackColor(data->cVtxColor[corner]));
}

// Every corner gets the same word, so all pCount * 4 are written in one run. This writer is also
// the fallback when the tank has no colour field.
void gpPTankGENInsColorPPC(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GeUInt32 word = PackColor(data->cColor);
    for (GeInt32 i = 0; i < pCount * 4; i++)
        PutWord(dst, word);
}

void gpPTankGENInsNormals(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data)
{
    const GpPTankLockStruct &normals = data->field[gpPTANKFIELDNORMAL];
    for (GeInt32 i = 0; i < pCount; i++)
    {
        GeV3d n;
        memcpy(&n, normals.data + (size_t)i * normals.stride, sizeof(n));
        for (int corner = 0; corner < 4; corner++)
            PutV3d(dst, n);
    }
}

// Runs the callbacks chosen by _gpPTankGENInstanceSelectCB in a fixed order. Setup locks the
// geometry and fills the axes and destination cursors, each writer fills its stream, and the
// ending unlocks. A writer runs only when setup gave it a destination, so streams that were not
// locked are skipped. The result is always TRUE.
BOOL _gpPTankGENInstance(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 actPCount,
                         GeUInt32 instFlags)
{
    GpPTankData *tank = _gpPTankGetData(atomic);
    GpPTankInstanceState state;
    // Zeroing leaves every destination null unless setup fills it, including when setup returns
    // early after a failed lock.
    memset(&state, 0, sizeof(state));
    if (tank->insSetupCB)
        tank->insSetupCB(&state, atomic, data, actPCount, instFlags);
    if (tank->insPosCB && state.dstPositions.data)
        tank->insPosCB(&state.dstPositions, &state.right, &state.up, actPCount, data);
    if (tank->insUVCB && state.dstTexCoords.data)
        tank->insUVCB(&state.dstTexCoords, actPCount, data);
    if (tank->insColorsCB && state.dstColors.data)
        tank->insColorsCB(&state.dstColors, actPCount, data);
    if (tank->insNormalsCB && state.dstNormals.data)
        tank->insNormalsCB(&state.dstNormals, actPCount, data);
    if (tank->insEndingCB)
        tank->insEndingCB(&state, atomic, data, actPCount, instFlags);
    return TRUE;
}

// Chooses the writers from the data flags. _gpPTankGenCreate calls it once at creation, after the
// geometry exists.
void _gpPTankGENInstanceSelectCB(GpAtomic *atomic)
{
    GpPTankData *tank = _gpPTankGetData(atomic);
    const GeUInt32 flags = tank->publicData.format.dataFlags;
    const bool centre = (flags & gpPTANKDFLAGCNSCENTER) != 0;
    // Indexed as [constant centre][per-particle size][per-particle rotation].
    static const GpPTankInsPosCallBack quads[2][2][2] = {
        {{gpPTankGENInsPosNCCSNR, gpPTankGENInsPosNCCSPR}, {gpPTankGENInsPosNCPSNR, gpPTankGENInsPosNCPSPR}},
        {{gpPTankGENInsPosCCCSNR, gpPTankGENInsPosCCCSPR}, {gpPTankGENInsPosCCPSNR, gpPTankGENInsPosCCPSPR}}};
    // A per-particle matrix comes first. A constant matrix gives fixed axes with constant size and
    // no per-particle rotation. Otherwise the size and rotation fields decide; for example,
    // CNSCENTER|POSITION|SIZE selects quads[1][1][0].
    if (flags & gpPTANKDFLAGMATRIX)
        tank->insPosCB = centre ? gpPTankGENInsPosCCPM : gpPTankGENInsPosNCPM;
    else if (flags & gpPTANKDFLAGCNSMATRIX)
        tank->insPosCB = quads[centre][0][0];
    else
        tank->insPosCB = quads[centre][(flags & gpPTANKDFLAGSIZE) != 0][(flags & gpPTANKDFLAG2DROTATE) != 0];

    // Texture coordinates are chosen in this order: per-particle pairs, per-particle quads,
    // constant pairs, constant quads. With none of these there is no writer.
    if (flags & gpPTANKDFLAGVTX2TEXCOORDS)
        tank->insUVCB = gpPTankGENInsUV2;
    else if (flags & gpPTANKDFLAGVTX4TEXCOORDS)
        tank->insUVCB = gpPTankGENInsUV4;
    else if (flags & gpPTANKDFLAGCNSVTX2TEXCOORDS)
        tank->insUVCB = gpPTankGENInsUV2C;
    else if (flags & gpPTANKDFLAGCNSVTX4TEXCOORDS)
        tank->insUVCB = gpPTankGENInsUV4C;
    else
        tank->insUVCB = NULL;

    // Colours always have a writer; without a colour flag, the constant cColor is written.
    if (flags & gpPTANKDFLAGCOLOR)
        tank->insColorsCB = gpPTankGENInsColorPP;
    else if (flags & gpPTANKDFLAGVTXCOLOR)
        tank->insColorsCB = gpPTankGENInsColorPV;
    else if (flags & gpPTANKDFLAGCNSVTXCOLOR)
        tank->insColorsCB = gpPTankGENInsColorPVC;
    else
        tank->insColorsCB = gpPTankGENInsColorPPC;

    tank->insNormalsCB = (flags & gpPTANKDFLAGNORMAL) ? gpPTankGENInsNormals : NULL;
    tank->insSetupCB = gpPTankGENInsSetup;
    tank->insEndingCB = gpPTankGENInsEnding;
}

// With a constant matrix, its right and up are used as they are. Otherwise the axes come from the
// current camera frame, with right negated, and are rotated by cRotate when the tank was created
// with the constant-rotation flag. With no camera it reports and leaves both outputs as they were.
void _gpPTankGENBillboardAxes(const GpPTankPublicData *data, GeV3d *right, GeV3d *up)
{
    if (data->format.dataFlags & gpPTANKDFLAGCNSMATRIX)
    {
        *right = data->cMatrix.right;
        *up = data->cMatrix.up;
        return;
    }
    GeCamera *camera = GeCameraGetCurrentCamera();
    GECHECK(camera, );
    const GeMatrix *ltm = GeFrameGetLTM(GeCameraGetFrame(camera));
    if (data->format.dataFlags & gpPTANKDFLAGCNS2DROTATE)
    {
        // With cRotate 0 this gives right = -ltm.right and up = ltm.up, the same as the unrotated
        // case below.
        const GeReal c = std::cos(data->cRotate), s = std::sin(data->cRotate);
        *right = Sum(Scaled(ltm->right, -c), Scaled(ltm->up, -s));
        *up = Sum(Scaled(ltm->right, -s), Scaled(ltm->up, c));
        return;
    }
    *right = Scaled(ltm->right, -1.0f);
    *up = ltm->up;
}

// Hides quads past the active count when that count changed, then sets the axes. It decides from
// instFlags which optional streams to rewrite, and locks positions plus those streams the geometry
// actually has; positions are rewritten every time. If the lock fails, every destination stays
// null.
void gpPTankGENInsSetup(GpPTankInstanceState *state, GpAtomic *atomic, GpPTankPublicData *data,
                        GeInt32 /*actPCount*/, GeUInt32 instFlags)
{
    GpPTankData *tank = _gpPTankGetData(atomic);
    if (instFlags & gpPTANKIFLAGACTNUMCHG)
        _gpPTankGENKill(atomic, tank->actPCount, tank->maxPCount);
    _gpPTankGENBillboardAxes(data, &state->right, &state->up);
    state->positions = TRUE;
    // These tests mix data bits, which reach instFlags through write locks, with instancing bits
    // from the constant setters. Creation sets every bit, so every stream is written on the first
    // render.
    state->colors = (instFlags & (gpPTANKDFLAGCOLOR | gpPTANKIFLAGCNSCOLOR | gpPTANKDFLAGVTXCOLOR |
                                  gpPTANKIFLAGCNSVTXCOLOR)) != 0;
    state->texCoords = (instFlags & (gpPTANKDFLAGVTX2TEXCOORDS | gpPTANKDFLAGVTX4TEXCOORDS |
                                     gpPTANKIFLAGCNSVTX2TEXCOORDS | gpPTANKIFLAGCNSVTX4TEXCOORDS)) != 0;
    state->normals = (instFlags & gpPTANKDFLAGNORMAL) != 0;

    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GeUInt32 lock = gpGEOMETRYLOCKPOSITIONS;
    if (state->colors && GpGeometryGetPreLightColors(geometry))
        lock |= gpGEOMETRYLOCKPRELITCOLOURS;
    if (state->texCoords && GpGeometryGetNumTexCoordSets(geometry) > 0)
        lock |= gpGEOMETRYLOCKUVSET1;
    if (state->normals && (GpGeometryGetFlags(geometry) & gpGEOMETRYVERTEXNORMALS))
        lock |= gpGEOMETRYLOCKVERTEXNORMALS;
    if (!GpGeometryLock(geometry, lock))
        return;
    GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
    // The destination strides are the geometry's own element sizes, so its arrays are packed.
    state->dstPositions = {(GeUInt8 *)GpMorphTargetGetVertices(target), (GeInt32)sizeof(GeV3d)};
    if (lock & gpGEOMETRYLOCKPRELITCOLOURS)
        state->dstColors = {(GeUInt8 *)GpGeometryGetPreLightColors(geometry), (GeInt32)sizeof(GeRGBA)};
    if (lock & gpGEOMETRYLOCKUVSET1)
        state->dstTexCoords = {(GeUInt8 *)GpGeometryGetVertexTexCoords(geometry, 1),
                               (GeInt32)sizeof(GpTexCoords)};
    if (lock & gpGEOMETRYLOCKVERTEXNORMALS)
        state->dstNormals = {(GeUInt8 *)GpMorphTargetGetVertexNormals(target), (GeInt32)sizeof(GeV3d)};
}

void gpPTankGENInsEnding(GpPTankInstanceState * /*state*/, GpAtomic *atomic,
                         GpPTankPublicData * /*data*/, GeInt32 /*actPCount*/, GeUInt32 /*instFlags*/)
{
    GpGeometryUnlock(GpAtomicGetGeometry(atomic));
}

// Moves the vertices of quads actPCount to maxPCount-1 to PTANKKILLED. For example, 3 active out
// of 5 sets vertices 12 to 19.
void _gpPTankGENKill(GpAtomic *atomic, GeInt32 actPCount, GeInt32 maxPCount)
{
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    if (!GpGeometryLock(geometry, gpGEOMETRYLOCKPOSITIONS))
        return;
    GeV3d *vertices = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, 0));
    for (GeInt32 i = actPCount * 4; i < maxPCount * 4; i++)
        vertices[i] = {PTANKKILLED, PTANKKILLED, PTANKKILLED};
    GpGeometryUnlock(geometry);
}

// Builds the geometry the generic writers fill: four vertices and two triangles per particle,
// texture coordinates, prelit colours when any colour flag is set, and one material in list slot
// 0. It then gives the geometry to the atomic and releases its own references.
BOOL _gpPTankGenCreate(GpAtomic *atomic, GpPTankPublicData * /*data*/, GeInt32 maxPCount,
                       GeUInt32 dataFlags, GeUInt32 /*platFlags*/)
{
    // Positions and textured; with normals also lit and tinted, else prelit.
    GeUInt32 flags = (dataFlags & gpPTANKDFLAGNORMAL) ? 0x76u : 0x0Eu;
    if (dataFlags & (gpPTANKDFLAGCOLOR | gpPTANKDFLAGVTXCOLOR | gpPTANKDFLAGCNSVTXCOLOR))
        flags |= gpGEOMETRYPRELITCOLOURS;
    // Four vertices per particle must stay addressable by 16-bit indices.
    GECHECK(maxPCount <= 0x10000 / 4, FALSE);
    GpGeometry *geometry = GpGeometryCreate(maxPCount * 4, maxPCount * 2, flags | 0x10000);
    GpMaterial *material = GpMaterialCreate();
    // The list's reference is taken here, where its failure can be seen:
    // every triangle below then finds the material in slot 0.
    if (!geometry || !material || _gpMaterialListAppendMaterial(&geometry->matList, material) < 0)
    {
        if (geometry)
            GpGeometryDestroy(geometry);
        if (material)
            GpMaterialDestroy(material);
        return FALSE;
    }
    const GpSurfaceProperties props = {0.3f, 1.0f, 1.0f};
    GpMaterialSetSurfaceProperties(material, &props);
    GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
    GeV3d *vertices = GpMorphTargetGetVertices(target);
    GeV3d *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(geometry, 1);
    GeRGBA *colours = GpGeometryGetPreLightColors(geometry);
    GpTriangle *triangles = GpGeometryGetTriangles(geometry);
    static const GpTexCoords corners[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (GeInt32 i = 0; i < maxPCount; i++)
    {
        for (GeInt32 c = 0; c < 4; c++)
        {
            // Every quad starts collapsed at the origin, with corner texture coordinates, opaque
            // black prelight colour and a fixed normal; instancing overwrites whatever the tank
            // supplies.
            vertices[4 * i + c] = {0.0f, 0.0f, 0.0f};
            if (uv)
                uv[4 * i + c] = corners[c];
            if (colours)
                colours[4 * i + c] = {0, 0, 0, 255};
            if (normals)
                normals[4 * i + c] = {1.0f, 0.0f, 0.0f};
        }
        // Wound as the Direct3D 9 quads are, which face the camera under the
        // driver's default culling (the reverse order would be culled).
        const GeUInt16 base = (GeUInt16)(4 * i);
        // Quad i uses vertices 4i to 4i+3; for example, i = 2 gives the triangles (8,9,10) and
        // (8,10,11).
        GpGeometryTriangleSetVertexIndices(geometry, &triangles[2 * i], base, base + 1, base + 2);
        GpGeometryTriangleSetVertexIndices(geometry, &triangles[2 * i + 1], base, base + 2, base + 3);
        GpGeometryTriangleSetMaterial(geometry, &triangles[2 * i], material);
        GpGeometryTriangleSetMaterial(geometry, &triangles[2 * i + 1], material);
    }
    GeSphere sphere;
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    // The centre comes from the collapsed vertices; the radius is then fixed at 1.
    sphere.radius = 1.0f;
    GpMorphTargetSetBoundingSphere(target, &sphere);
    // A tank whose meshes cannot be built is not made.
    const BOOL unlocked = GpGeometryUnlock(geometry) != NULL;
    if (unlocked)
        GpAtomicSetGeometry(atomic, geometry, 0);
    // The creator's references to the geometry and material are released whether or not the atomic
    // took the geometry.
    GpGeometryDestroy(geometry);
    GpMaterialDestroy(material);
    if (!unlocked)
        return FALSE;
    // The writers are chosen only after the geometry is in place.
    _gpPTankGENInstanceSelectCB(atomic);
    return TRUE;
}

// Without vertex alpha, it returns TRUE and the tank draws with the current blend states. With
// vertex alpha, it swaps in the tank's blend modes, draws through the saved callback itself,
// restores the previous states and returns FALSE, so gpPTankAtomicRenderCB does not draw a second
// time.
BOOL _gpPTankGENRenderCallBack(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 /*actPCount*/)
{
    if (!data->vertexAlphaBlend)
        return TRUE;
    void *src = NULL, *dst = NULL;
    GeRenderStateGet(geRENDERSTATEDESTBLEND, &dst);
    GeRenderStateGet(geRENDERSTATESRCBLEND, &src);
    GeRenderStateSet(geRENDERSTATESRCBLEND, (void *)(GeUIntPtr)data->srcBlend);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, (void *)(GeUIntPtr)data->dstBlend);
    _gpPTankGetData(atomic)->renderCallBack(atomic);
    GeRenderStateSet(geRENDERSTATESRCBLEND, src);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, dst);
    return FALSE;
}
