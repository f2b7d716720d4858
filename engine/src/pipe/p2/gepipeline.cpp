// gepipeline.cpp - the engine module of rendering pipelines.
#include "pipe/p2/gepipeline.h"

GeModuleInfo pipelineModule;

void *_geRenderPipelineOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    pipelineModule.globalsOffset = offset;
    pipelineModule.numInstances++;
    return instance;
}

void *_geRenderPipelineClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    pipelineModule.numInstances--;
    return instance;
}

BOOL _gePipeAttach(void)
{
    return TRUE;
}
