// gerenderstate.cpp - the engine render states, forwarded unchanged to the
// driver block of the open device (see gerenderstate.h).
#include "driver/common/gerenderstate.h"

#include "geengine.h"

BOOL GeRenderStateSet(GeRenderState state, void *value)
{
    GEASSERT(GESRCGLOBAL(curCamera));
    // A driver without render states declines them.
    if (GESRCGLOBAL(dOpenDevice).fpRenderStateSet == NULL)
    {
        return FALSE;
    }
    return GESRCGLOBAL(dOpenDevice).fpRenderStateSet(state, value);
}

BOOL GeRenderStateGet(GeRenderState state, void *value)
{
    if (GESRCGLOBAL(dOpenDevice).fpRenderStateGet == NULL)
    {
        return FALSE;
    }
    return GESRCGLOBAL(dOpenDevice).fpRenderStateGet(state, value);
}
