// vertexshaderpipe.h - atomic and world-sector pipelines of one node that
// draws through the vertex-shader body, with the fixed-function node's
// default instance callback and the vertex-shader default callbacks (the
// engine itself installs none).
#ifndef TESTS_SUPPORT_VERTEXSHADERPIPE_H
#define TESTS_SUPPORT_VERTEXSHADERPIPE_H

#include "pipe/p2/gepipeline.h"

// A new pipeline (the caller destroys it), or NULL.
GxPipeline *CreateVertexShaderAtomicPipeline(void);
GxPipeline *CreateVertexShaderSectorPipeline(void);

#endif
