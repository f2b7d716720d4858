// gecameraimpl.h - what the camera module's files share. Not for use outside
// the camera module.
#ifndef GECAMERAIMPL_H
#define GECAMERAIMPL_H

#include "gecamera.h"

// Recomputes zScale and zShift from the clip planes, the projection and the
// device's near and far screen Z.
void _geCameraUpdateZShiftScale(GeCamera *camera);

#endif
