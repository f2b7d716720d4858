// bawidelight.h - the wide lights of a world (see gpLIGHTMOSTTIES): a wide
// light is tied to at most gpWIDELIGHTMOSTNODES nodes of the sector tree,
// subtrees that together hold every sector its box reaches and as few others
// as that many nodes allow; the world keeps the nodes that hold a tie in a
// hash by node. A sector looks at the nodes on its path from the root, an
// atomic at the nodes its box reaches, so that a draw looks at the wide
// lights near it, not at all of them.
//
//   _gpWideLightTie(world, light, &box);      // at the light's sync
//   _gpWorldForAllWideLights(world, sector, callback, data);
//   _gpWideLightUntie(world, tie);            // each of its ties
#ifndef BAWIDELIGHT_H
#define BAWIDELIGHT_H

#include "world/baworobj.h"

// A node of the sector tree that holds wide lights' ties.
struct GpWideLightNode
{
    GeLinkList ties;       // GpLightTie sector links (ties with no sector)
    GpSector *sector;      // the node: a plane sector or a world sector
    GpWideLightNode *next; // in its hash bucket
};

// Ties the light to the nodes that hold the sectors its box reaches. FALSE
// when memory ran out: the light keeps the ties made so far.
BOOL _gpWideLightTie(GpWorld *world, GpLight *light, const GeBBox *box);
// Takes back one of a wide light's ties, and its node when it held no other.
void _gpWideLightUntie(GpWorld *world, GpLightTie *tie);
// The light's position ± its radius on each axis; FALSE (no box) for a light
// without a frame.
BOOL _gpLightGetBox(GpLight *light, GeBBox *box);

#endif
