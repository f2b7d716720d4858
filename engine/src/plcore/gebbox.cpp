// gebbox.cpp - axis-aligned bounding boxes.
#include "plcore/gebbox.h"

#include "plcore/gedebug.h"

static void BoxAddPoint(GeBBox *boundBox, const GeV3d *vertex);

GeBBox *GeBBoxCalculate(GeBBox *boundBox, const GeV3d *verts, GeInt32 numVerts)
{
    GECHECK(boundBox, NULL);
    GECHECK(verts, NULL);
    // The assertion flags an empty list in debug builds. The check after it makes other builds
    // return the box untouched instead of reading verts[0].
    GEASSERT(numVerts > 0);
    if (numVerts < 1)
    {
        return boundBox;
    }
    // Seeding both corners with the first point gives inf <= sup from the start, so the loop only
    // ever grows the box.
    boundBox->inf = verts[0];
    boundBox->sup = verts[0];
    for (GeInt32 i = 1; i < numVerts; i++)
    {
        BoxAddPoint(boundBox, &verts[i]);
    }
    return boundBox;
}

GeBBox *GeBBoxInitialize(GeBBox *boundBox, const GeV3d *vertex)
{
    GECHECK(boundBox, NULL);
    GECHECK(vertex, NULL);
    // A single point makes a valid box with zero extent on every axis.
    boundBox->inf = *vertex;
    boundBox->sup = *vertex;
    return boundBox;
}

GeBBox *GeBBoxAddPoint(GeBBox *boundBox, const GeV3d *vertex)
{
    GECHECK(boundBox, NULL);
    GECHECK(vertex, NULL);
    BoxAddPoint(boundBox, vertex);
    return boundBox;
}

BOOL GeBBoxContainsPoint(const GeBBox *boundBox, const GeV3d *vertex)
{
    GECHECK(boundBox, FALSE);
    GECHECK(vertex, FALSE);
    // The bounds are inclusive: a point on a face, an edge or a corner counts as inside.
    if (vertex->x < boundBox->inf.x || vertex->y < boundBox->inf.y ||
        vertex->z < boundBox->inf.z)
    {
        return FALSE;
    }
    if (vertex->x > boundBox->sup.x || vertex->y > boundBox->sup.y ||
        vertex->z > boundBox->sup.z)
    {
        return FALSE;
    }
    return TRUE;
}

// Strict comparisons, so a NaN coordinate never changes the box.
static void BoxAddPoint(GeBBox *boundBox, const GeV3d *vertex)
{
    if (boundBox->inf.x > vertex->x) boundBox->inf.x = vertex->x;
    if (boundBox->inf.y > vertex->y) boundBox->inf.y = vertex->y;
    if (boundBox->inf.z > vertex->z) boundBox->inf.z = vertex->z;
    if (boundBox->sup.x < vertex->x) boundBox->sup.x = vertex->x;
    if (boundBox->sup.y < vertex->y) boundBox->sup.y = vertex->y;
    if (boundBox->sup.z < vertex->z) boundBox->sup.z = vertex->z;
}
