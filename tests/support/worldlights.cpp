// worldlights.cpp - see worldlights.h.
#include "worldlights.h"

#include "world/baworld.h"
#include "world/baworobj.h"

void DestroyLightAndFrame(GpLight *light)
{
    // The frame is fetched before the light is destroyed, since afterwards it can no longer be
    // asked; a light may have no frame.
    GeFrame *frame = GpLightGetFrame(light);
    if (GpWorld *world = GpLightGetWorld(light))
        GpWorldRemoveLight(world, light);
    GpLightDestroy(light);
    if (frame)
        GeFrameDestroy(frame);
}
