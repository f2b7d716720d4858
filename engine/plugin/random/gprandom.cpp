// gprandom.cpp - the random-number plugin: its engine module (state made at
// start, freed at stop), seeding and drawing.
#include "plugin/random/gprandom.h"

#define gpRANDOMENGINEHINT (geMEMHINTENGINE | gpRANDOMPLUGINID)
// Words between the one being summed into and the one added to it.
#define RANDOMLAG 3
// Draws discarded after seeding: ten rounds of the state.
#define RANDOMWARMUPDRAWS (10 * gpRANDOMSTATEWORDS)

// Module state.
static GeModuleInfo randomModule;

#define GPRANDOMGLOBAL(var) (GEMODULEGLOBALS(GpRandomGlobals, randomModule)->var)

static void *RandomOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *RandomClose(void *instance, GeInt32 offset, GeInt32 size);

BOOL GpRandomPluginAttach(void)
{
    return GeEngineRegisterPlugin((GeInt32)sizeof(GpRandomGlobals), gpRANDOMPLUGINID,
                                  RandomOpen, RandomClose) >= 0
               ? TRUE
               : FALSE;
}

void GpRandomSeed(GeUInt32 seed)
{
    GeUInt32 *state = GPRANDOMGLOBAL(state);
    state[0] = seed;
    for (GeInt32 i = 1; i < gpRANDOMSTATEWORDS; i++)
        state[i] = state[i - 1] * 1103515245u + 12345u;
    GPRANDOMGLOBAL(front) = state + RANDOMLAG;
    GPRANDOMGLOBAL(rear) = state;
    for (GeInt32 i = 0; i < RANDOMWARMUPDRAWS; i++)
        GpRandom();
}

GeUInt32 GpRandom(void)
{
    GpRandomGlobals *globals = GEMODULEGLOBALS(GpRandomGlobals, randomModule);
    *globals->front += *globals->rear;
    // The lowest bit is the least random one.
    GeUInt32 result = *globals->front >> 1;
    if (++globals->front == globals->end)
    {
        globals->front = globals->state;
        ++globals->rear;
    }
    else if (++globals->rear == globals->end)
    {
        globals->rear = globals->state;
    }
    return result;
}

static void *RandomOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    randomModule.globalsOffset = offset;
    GeUInt32 *state = (GeUInt32 *)GeMalloc(sizeof(GeUInt32) * gpRANDOMSTATEWORDS,
                                           gpRANDOMENGINEHINT);
    if (!state)
        return NULL;
    GPRANDOMGLOBAL(state) = state;
    GPRANDOMGLOBAL(end) = state + gpRANDOMSTATEWORDS;
    GpRandomSeed(gpRANDOMDEFAULTSEED);
    randomModule.numInstances++;
    return instance;
}

static void *RandomClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GPRANDOMGLOBAL(state))
    {
        GeFree(GPRANDOMGLOBAL(state));
        GPRANDOMGLOBAL(state) = NULL;
    }
    randomModule.numInstances--;
    return instance;
}
