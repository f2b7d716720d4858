// gphanimupdate.cpp - turning a hierarchy's pose into matrices: each node's
// local matrix times its parent node's matrix, parents kept on a fixed stack
// driven by the push and pop flags; on request the local matrices become the
// frames' modelling matrices and the world matrices the frames' LTMs.
#include "plugin/hanim/gphanim.h"

// What one update works with.
struct HAnimUpdate
{
    GpHAnimHierarchy *hierarchy;
    GtAnimInterpolator *interpolator;
    GeInt32 flags;
    GeMatrix root; // the skeleton's top in the world
};

static void HAnimRootMatrix(GeFrame *topFrame, GeMatrix *root);
static void HAnimLocalMatrix(const HAnimUpdate *update, GeInt32 node, GeMatrix *local);
static void HAnimWriteFrame(const HAnimUpdate *update, GeFrame *frame, const GeMatrix *local,
                            const GeMatrix *world);
static BOOL HAnimUpdateFramesOnly(HAnimUpdate *update);

GeUInt32 _gpHAnimUpdateCount = 0;

BOOL GpHAnimHierarchyUpdateMatrices(GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy && hierarchy->currentAnim, FALSE);
    // Matrices computed before this call are stale from here on.
    _gpHAnimUpdateCount++;
    HAnimUpdate update = {hierarchy, hierarchy->currentAnim, hierarchy->flags, {}};
    const GeInt32 flags = update.flags;
    GeMatrixSetIdentity(&update.root);
    if (flags & gpHANIMHIERARCHYNOMATRIXARRAY)
        return HAnimUpdateFramesOnly(&update);
    GECHECK(hierarchy->pMatrixArray, FALSE);

    const BOOL localSpace = (flags & gpHANIMHIERARCHYLOCALSPACEMATRICES) != 0;
    const BOOL writeLTMs = (flags & gpHANIMHIERARCHYWRITEFRAMELTMS) != 0;
    GeMatrix identity;
    GeMatrixSetIdentity(&identity);
    const GeMatrix *parent;
    if ((flags & gpHANIMHIERARCHYSUBHIERARCHY) && hierarchy->rootParentOffset != -1)
    {
        // The parent node's matrix as the parent hierarchy's update left it.
        GpHAnimHierarchy *main = hierarchy->parentHierarchy;
        parent = &main->pMatrixArray[hierarchy->rootParentOffset];
        if (writeLTMs && localSpace)
            HAnimRootMatrix(main->parentFrame, &update.root);
    }
    else if (localSpace)
    {
        parent = &identity;
        if (writeLTMs)
            HAnimRootMatrix(hierarchy->parentFrame, &update.root);
    }
    else
    {
        HAnimRootMatrix(hierarchy->parentFrame, &update.root);
        parent = &update.root;
    }
    if (writeLTMs && hierarchy->parentFrame)
        _geFrameUpdateObjectsOnly(hierarchy->parentFrame);

    const GeMatrix *stack[HANIMMATRIXSTACKHEIGHT];
    GeInt32 depth = 1; // stack[0], the bottom, is never pushed to
    GeMatrix *matrices = hierarchy->pMatrixArray;
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        if (depth == 0)
        {
            GEMESSAGE("Invalid hierarchy node flags.");
            return FALSE;
        }
        GeMatrix local;
        HAnimLocalMatrix(&update, i, &local);
        GeMatrixMultiply(&matrices[i], &local, parent);
        const GpHAnimNodeInfo *node = &hierarchy->pNodeInfo[i];
        if (node->pFrame)
        {
            if (localSpace && writeLTMs)
            {
                GeMatrix world;
                GeMatrixMultiply(&world, &matrices[i], &update.root);
                HAnimWriteFrame(&update, node->pFrame, &local, &world);
            }
            else
                HAnimWriteFrame(&update, node->pFrame, &local, &matrices[i]);
        }
        switch (node->flags & (gpHANIMNODEPUSH | gpHANIMNODEPOP))
        {
        case 0:
            parent = &matrices[i];
            break;
        case gpHANIMNODEPUSH:
            GECHECK(depth < HANIMMATRIXSTACKHEIGHT, FALSE);
            stack[depth++] = parent;
            parent = &matrices[i];
            break;
        case gpHANIMNODEPOP:
            depth--;
            parent = depth > 0 ? stack[depth] : NULL;
            break;
        default: // a leaf with later siblings: they share its parent
            break;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The world matrix above the skeleton: the LTM of topFrame's parent, or the
// product of the modelling matrices up to the top while that is stale.
static void HAnimRootMatrix(GeFrame *topFrame, GeMatrix *root)
{
    GeFrame *parent = topFrame ? GeFrameGetParent(topFrame) : NULL;
    if (!parent)
    {
        GeMatrixSetIdentity(root);
        return;
    }
    if (!GeFrameDirty(parent))
    {
        GeMatrixCopy(root, GeFrameGetLTM(parent));
        return;
    }
    GeMatrixCopy(root, GeFrameGetMatrix(parent));
    for (GeFrame *ancestor = GeFrameGetParent(parent); ancestor;
         ancestor = GeFrameGetParent(ancestor))
    {
        GeMatrix product;
        GeMatrixMultiply(&product, root, GeFrameGetMatrix(ancestor));
        GeMatrixCopy(root, &product);
    }
}

// The node's interpolated keyframe as a matrix; standard keyframes without
// the callback.
static void HAnimLocalMatrix(const HAnimUpdate *update, GeInt32 node, GeMatrix *local)
{
    GtAnimInterpolator *interpolator = update->interpolator;
    void *frame = _gtAnimInterpFrame(interpolator, node);
    if (interpolator->keyFrameApplyCB == GpHAnimKeyFrameApply)
    {
        const GpHAnimInterpFrame *standard = (const GpHAnimInterpFrame *)frame;
        GtQuatUnitConvertToMatrix(&standard->q, local);
        local->pos = standard->t;
    }
    else
        interpolator->keyFrameApplyCB(local, frame);
}

static void HAnimWriteFrame(const HAnimUpdate *update, GeFrame *frame, const GeMatrix *local,
                            const GeMatrix *world)
{
    if (update->flags & gpHANIMHIERARCHYWRITEFRAMEMATRICES)
    {
        GeMatrixCopy(GeFrameGetMatrix(frame), local);
        if (!(update->flags & gpHANIMHIERARCHYWRITEFRAMELTMS))
            GeFrameUpdateObjects(frame);
    }
    if (update->flags & gpHANIMHIERARCHYWRITEFRAMELTMS)
        _geFrameSetLTM(frame, world);
}

// The update of a hierarchy without a matrix array: the same walk on
// matrices held here, writing frames only.
static BOOL HAnimUpdateFramesOnly(HAnimUpdate *update)
{
    GpHAnimHierarchy *hierarchy = update->hierarchy;
    GECHECK(!(update->flags & gpHANIMHIERARCHYLOCALSPACEMATRICES), FALSE);
    GECHECK(hierarchy->parentFrame, FALSE);
    HAnimRootMatrix(hierarchy->parentFrame, &update->root);
    if (update->flags & gpHANIMHIERARCHYWRITEFRAMELTMS)
        _geFrameUpdateObjectsOnly(hierarchy->parentFrame);

    GeMatrix stack[HANIMMATRIXSTACKHEIGHT];
    GeInt32 depth = 1;
    GeMatrix parent = update->root;
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        if (depth == 0)
        {
            GEMESSAGE("Invalid hierarchy node flags.");
            return FALSE;
        }
        GeMatrix local, world;
        HAnimLocalMatrix(update, i, &local);
        GeMatrixMultiply(&world, &local, &parent);
        const GpHAnimNodeInfo *node = &hierarchy->pNodeInfo[i];
        if (node->pFrame)
            HAnimWriteFrame(update, node->pFrame, &local, &world);
        switch (node->flags & (gpHANIMNODEPUSH | gpHANIMNODEPOP))
        {
        case 0:
            parent = world;
            break;
        case gpHANIMNODEPUSH:
            GECHECK(depth < HANIMMATRIXSTACKHEIGHT, FALSE);
            stack[depth++] = parent;
            parent = world;
            break;
        case gpHANIMNODEPOP:
            depth--;
            if (depth > 0)
                parent = stack[depth];
            break;
        default:
            break;
        }
    }
    return TRUE;
}
