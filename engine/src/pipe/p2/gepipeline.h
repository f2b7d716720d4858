// gepipeline.h - the engine module of rendering pipelines: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GEPIPELINE_H
#define GEPIPELINE_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GePipelineGlobals
{
};

extern GeModuleInfo pipelineModule;

void *_geRenderPipelineOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geRenderPipelineClose(void *instance, GeInt32 offset, GeInt32 size);

// The pipeline attach step of engine init: nothing to register.
BOOL _gePipeAttach(void);

#endif
