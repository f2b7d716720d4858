// gphanimplay.cpp - playing a hierarchy: each operation hands the
// hierarchies' interpolators to the animation toolkit. Callbacks set here
// receive the interpolator, not the hierarchy.
#include "plugin/hanim/gphanim.h"

// The check needs both a hierarchy and its interpolator. A failed check returns the function's
// fallback (FALSE, NULL or nothing) without calling the toolkit.
#define HIERARCHYHASINTERPOLATOR(hierarchy) ((hierarchy) && (hierarchy)->currentAnim)

// The result is the interpolator's own; the node matrices change only at the next matrix update.
BOOL GpHAnimHierarchySetCurrentAnim(GpHAnimHierarchy *hierarchy, GtAnimAnimation *animation)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), FALSE);
    return GtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, animation);
}

GtAnimAnimation *GpHAnimHierarchyGetCurrentAnim(const GpHAnimHierarchy *hierarchy)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), NULL);
    return GtAnimInterpolatorGetCurrentAnim(hierarchy->currentAnim);
}

// The time is passed unchanged; for a sub-hierarchy this moves only its sub-interpolator.
BOOL GpHAnimHierarchySetCurrentAnimTime(GpHAnimHierarchy *hierarchy, GeReal time)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), FALSE);
    return GtAnimInterpolatorSetCurrentTime(hierarchy->currentAnim, time);
}

BOOL GpHAnimHierarchyAddAnimTime(GpHAnimHierarchy *hierarchy, GeReal time)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), FALSE);
    return GtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, time);
}

BOOL GpHAnimHierarchySubAnimTime(GpHAnimHierarchy *hierarchy, GeReal time)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), FALSE);
    return GtAnimInterpolatorSubAnimTime(hierarchy->currentAnim, time);
}

// typeID picks key-frame callbacks registered with the toolkit, such as the standard scheme
// HAnimOpen registers.
BOOL GpHAnimHierarchySetKeyFrameCallBacks(GpHAnimHierarchy *hierarchy, GeInt32 typeID)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), FALSE);
    return GtAnimInterpolatorSetKeyFrameCallBacks(hierarchy->currentAnim, typeID);
}

void GpHAnimHierarchySetAnimCallBack(GpHAnimHierarchy *hierarchy, GtAnimCallBack callBack,
                                     GeReal time, void *data)
{
    // The empty fallback argument makes the check return nothing from this void function.
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), );
    GtAnimInterpolatorSetAnimCallBack(hierarchy->currentAnim, callBack, time, data);
}

void GpHAnimHierarchySetAnimLoopCallBack(GpHAnimHierarchy *hierarchy, GtAnimCallBack callBack,
                                         void *data)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(hierarchy), );
    GtAnimInterpolatorSetAnimLoopCallBack(hierarchy->currentAnim, callBack, data);
}

// All three interpolators must exist; matching node counts and the range of alpha are left to the
// toolkit.
BOOL GpHAnimHierarchyBlend(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy1,
                           GpHAnimHierarchy *inHierarchy2, GeReal alpha)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(outHierarchy) && HIERARCHYHASINTERPOLATOR(inHierarchy1) &&
                HIERARCHYHASINTERPOLATOR(inHierarchy2),
            FALSE);
    return GtAnimInterpolatorBlend(outHierarchy->currentAnim, inHierarchy1->currentAnim,
                                   inHierarchy2->currentAnim, alpha);
}

BOOL GpHAnimHierarchyAddTogether(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy1,
                                 GpHAnimHierarchy *inHierarchy2)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(outHierarchy) && HIERARCHYHASINTERPOLATOR(inHierarchy1) &&
                HIERARCHYHASINTERPOLATOR(inHierarchy2),
            FALSE);
    return GtAnimInterpolatorAddTogether(outHierarchy->currentAnim, inHierarchy1->currentAnim,
                                         inHierarchy2->currentAnim);
}

// Meant for hierarchies whose interpolators came from GpHAnimHierarchyCreateSubHierarchy; only
// interpolator presence is checked here.
BOOL GpHAnimHierarchyBlendSubHierarchy(GpHAnimHierarchy *outHierarchy,
                                       GpHAnimHierarchy *inHierarchy1,
                                       GpHAnimHierarchy *inHierarchy2, GeReal alpha)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(outHierarchy) && HIERARCHYHASINTERPOLATOR(inHierarchy1) &&
                HIERARCHYHASINTERPOLATOR(inHierarchy2),
            FALSE);
    return GtAnimInterpolatorBlendSubInterpolator(outHierarchy->currentAnim,
                                                  inHierarchy1->currentAnim,
                                                  inHierarchy2->currentAnim, alpha);
}

// Combines a full hierarchy's interpolator with a sub-hierarchy's into the output; the toolkit
// decides which nodes the sub part covers.
BOOL GpHAnimHierarchyAddSubHierarchy(GpHAnimHierarchy *outHierarchy,
                                     GpHAnimHierarchy *mainHierarchy,
                                     GpHAnimHierarchy *subHierarchy)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(outHierarchy) && HIERARCHYHASINTERPOLATOR(mainHierarchy) &&
                HIERARCHYHASINTERPOLATOR(subHierarchy),
            FALSE);
    return GtAnimInterpolatorAddSubInterpolator(outHierarchy->currentAnim,
                                                mainHierarchy->currentAnim,
                                                subHierarchy->currentAnim);
}

// Only interpolator state is copied; node tables, frame links and matrix arrays stay as they were.
BOOL GpHAnimHierarchyCopy(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy)
{
    GECHECK(HIERARCHYHASINTERPOLATOR(outHierarchy) && HIERARCHYHASINTERPOLATOR(inHierarchy), FALSE);
    return GtAnimInterpolatorCopy(outHierarchy->currentAnim, inHierarchy->currentAnim);
}
