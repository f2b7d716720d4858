// modelreshape.h - model and level files that no writer makes, for the
// tests and benchmarks of what readers do with them: a model the engine
// wrote (one geometry, one atomic, one material) reshaped so that its one
// material fills many slots of its material list, its one atomic is
// repeated, or its frame list is a long chain; a level's material list
// reshaped the same way. The chunks around the one replaced keep lengths
// that agree with what they hold.
//
//   std::vector<GeUInt8> model = ...;  // written by GpClumpStreamWrite
//   std::vector<GeUInt8> chain = ReshapeModel(model, MODELFRAMECHAIN, 950000);
#ifndef TESTS_SUPPORT_MODELRESHAPE_H
#define TESTS_SUPPORT_MODELRESHAPE_H

#include <vector>

#include "geengine.h"

enum ModelShape
{
    // The first material list (a geometry's, or a level's) naming its first
    // material in count slots.
    MODELMATERIALSLOTS,
    // The first atomic repeated count times, the clump's count with it.
    MODELSHAREDATOMICS,
    // The frame list a chain of count identity frames, each the child of the
    // one before.
    MODELFRAMECHAIN
};

// The reshaped model; empty when the model lacks the chunk to reshape.
std::vector<GeUInt8> ReshapeModel(const std::vector<GeUInt8> &model, ModelShape shape, GeUInt32 count);

#endif
