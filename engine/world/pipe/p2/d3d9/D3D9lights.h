// D3D9lights.h - Direct3D 9 hardware lights for the fixed-function world
// pipelines: every engine light carries a Direct3D light index (handed out
// when it is first enabled) and three attenuation parameters; an object's
// lighting step sets the records of the lights it needs, and its end enables
// exactly those and disables the previous object's others. Ambient lights
// are summed into the driver's ambient colour instead.
//
//   _geD3D9LightDirectionalEnable(sun);
//   _geD3D9LightLocalEnable(lamp);
//   _geD3D9LightsEnable(TRUE, 1);          // end of the atomic's step
#ifndef D3D9LIGHTS_H
#define D3D9LIGHTS_H

#include "plcore/getypes.h"

struct GpLight;

BOOL _gpD3D9LightPluginAttach(void);
void *_gpD3D9LightConstructor(void *light, GeInt32 offset, GeInt32 size);
void *_gpD3D9LightDestructor(void *light, GeInt32 offset, GeInt32 size);
void *_gpD3D9LightCopy(void *destination, const void *source, GeInt32 offset, GeInt32 size);

// D3DLIGHT9 Attenuation0, and the linear and quadratic terms before they are
// divided by the radius and its square.
GpLight *GpD3D9LightSetAttenuationParams(GpLight *light, GeReal constant, GeReal linear, GeReal quadratic);
const GpLight *GpD3D9LightGetAttenuationParams(const GpLight *light, GeReal *constant, GeReal *linear,
                                               GeReal *quadratic);
// The light's Direct3D index, -1 until it is first enabled.
GeInt32 _gpD3D9LightGetIndex(const GpLight *light);

BOOL _geD3D9LightsOpen(void);
void _geD3D9LightsClose(void);

// The current world's global lights whose flags share a bit with the mask.
BOOL _geD3D9LightsGlobalEnable(GeUInt32 lightFlags);
// Adds a light's red, green and blue to the driver's ambient colour.
void _geD3D9LightAddAmbient(const GpLight *light);
BOOL _geD3D9LightDirectionalEnable(GpLight *light);
// FALSE for a light of radius 0 or a kind that is neither point nor spot.
BOOL _geD3D9LightLocalEnable(GpLight *light);
// Ends an object's lighting step; type 1 for an atomic, anything else for a
// world sector.
void _geD3D9LightsEnable(BOOL enable, GeUInt32 type);

// The atomic node's default lighting callback.
void _geD3D9AtomicDefaultLightingCallback(void *object);

#endif
