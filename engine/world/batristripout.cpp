// batristripout.cpp - the output walk of the strip-graph method: each strip
// of the graph is written from one of its ends, strips joined where they
// meet cheaply, with repeated indices that keep every triangle's winding
// unless the method's data says to ignore it.
#include "world/batrigraph.h"

// The winding the next triangle must have on its polygon: 0 ignore, 1 the
// polygon's own vertex order, 2 the reverse.
#define FLIP(w) (3 - (w))

// The index array being written, bounded by the room the method made.
struct OutputWriter
{
    GeUInt16 *indices;
    GeUInt32 count;
    GeUInt32 capacity;
};

// Where the walk stands in the current strip.
struct StripCursor
{
    GpTriStripPolygon *polygon1;
    GpTriStripPolygon *polygon2;
    GpTriStripPolygon *polygon3;
    GeUInt16 index1;
    GeUInt16 index2;
    GeUInt16 index3;
};

static void Append(OutputWriter *out, GeUInt16 index);
static GeUInt16 Last(const OutputWriter *out, GeUInt32 back);
static void Detach(GpTriStripPolygon *polygon);
static BOOL HasVertex(const GpTriStripPolygon *polygon, GeUInt16 vertex);
static GeUInt16 VertexNotAmong(const GpTriStripPolygon *polygon, GeUInt16 a, GeUInt16 b,
                               GeUInt16 c);
static StripCursor CursorAt(GpTriStripPolygon *start);
static BOOL FreshStart(GpTriStripMesh *graph, OutputWriter *out, GeUInt32 *w, StripCursor *s);
static void WalkStrip(OutputWriter *out, GeUInt32 *w, StripCursor *s);
static BOOL JoinNext(GpTriStripMesh *graph, OutputWriter *out, GeUInt32 *w, StripCursor *s);

void _gpTriStripMeshCreateOutput(GpTriStripMesh *graph, GpMesh *mesh, const GpTriStripData *data)
{
    GECHECK(graph && mesh && data, );
    // The method gives each run six indices per polygon.
    OutputWriter out = {mesh->indices, 0, 6 * graph->numPolygons};
    GeUInt32 w = data->ignoreWinding ? 0 : 1;
    StripCursor s;
    BOOL started = FreshStart(graph, &out, &w, &s);
    while (started)
    {
        Append(&out, s.index1);
        Append(&out, s.index2);
        Append(&out, s.index3);
        WalkStrip(&out, &w, &s);
        Detach(s.polygon1);
        if (!JoinNext(graph, &out, &w, &s))
            started = FreshStart(graph, &out, &w, &s);
    }
    GEASSERT(out.count);
    mesh->numIndices = out.count;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void Append(OutputWriter *out, GeUInt16 index)
{
    GECHECK(out->count < out->capacity, );
    out->indices[out->count++] = index;
}

// The index written back places from the end (0: the last).
static GeUInt16 Last(const OutputWriter *out, GeUInt32 back)
{
    return out->indices[out->count - 1 - back];
}

static void Detach(GpTriStripPolygon *polygon)
{
    if (polygon && _gpTriStripPolygonIsEnd(polygon))
    {
        GeLLLinkRemove(&polygon->inEndLink);
        polygon->inEndLink.next = polygon->inEndLink.prev = NULL;
    }
}

static BOOL HasVertex(const GpTriStripPolygon *polygon, GeUInt16 vertex)
{
    return polygon->vertIndex[0] == vertex || polygon->vertIndex[1] == vertex ||
           polygon->vertIndex[2] == vertex;
}

static GeUInt16 VertexNotAmong(const GpTriStripPolygon *polygon, GeUInt16 a, GeUInt16 b,
                               GeUInt16 c)
{
    GeUInt16 vertex;
    _gpTriStripPolygonStripIndex(polygon, a, b, c, &vertex);
    return vertex;
}

static StripCursor CursorAt(GpTriStripPolygon *start)
{
    StripCursor s;
    _gpTriStripGetStrip(start, &s.polygon1, &s.polygon2, &s.polygon3, &s.index1, &s.index2,
                        &s.index3);
    return s;
}

static GpTriStripPolygon *EndListPolygon(GeLink *link)
{
    return GELLLINKGETDATA(link, GpTriStripPolygon, inEndLink);
}

// Starts a strip from polygonEndList: with winding, the first strip whose
// start has the wanted winding, else the first with a repeated index.
// FALSE when every strip has been written.
static BOOL FreshStart(GpTriStripMesh *graph, OutputWriter *out, GeUInt32 *w, StripCursor *s)
{
    GeLinkList *list = &graph->polygonEndList;
    if (GeLinkListEmpty(list))
        return FALSE;
    GeLink *end = GeLinkListGetTerminator(list);
    if (*w)
    {
        for (GeLink *link = GeLinkListGetFirstLLLink(list); link != end; link = link->next)
        {
            *s = CursorAt(EndListPolygon(link));
            if (_gpTriStripPolygonWindingCorrect(s->polygon1, s->index1, s->index2, *w))
            {
                *w = FLIP(*w);
                if (out->count)
                {
                    Append(out, Last(out, 0));
                    Append(out, s->index1);
                }
                return TRUE;
            }
        }
    }
    *s = CursorAt(EndListPolygon(GeLinkListGetFirstLLLink(list)));
    if (out->count)
    {
        Append(out, Last(out, 0));
        Append(out, s->index1);
    }
    if (*w)
        Append(out, s->index1);
    return TRUE;
}

// Writes the rest of the strip after its first triangle; the cursor ends
// with polygon1 at the strip's last polygon (detached).
static void WalkStrip(OutputWriter *out, GeUInt32 *w, StripCursor *s)
{
    GpTriStripPolygon *start = s->polygon1;
    while (s->polygon2)
    {
        s->polygon1 = s->polygon2;
        s->polygon2 = s->polygon3;
        s->polygon3 = s->polygon2 ? GpTriStripPolygonFollowStrip(s->polygon2, s->polygon1)
                                  : NULL;
        Detach(s->polygon1);
        GeUInt16 x = Last(out, 2), y = Last(out, 1), z = Last(out, 0);
        GpTriStripPolygon *p1 = s->polygon1;
        GeUInt16 c = VertexNotAmong(p1, x, y, z);
        if (HasVertex(p1, y))
        {
            // On edge y, z: the plain continuation, unless the winding is wrong.
            if (*w == 0)
                Append(out, c);
            else if (_gpTriStripPolygonWindingCorrect(p1, y, z, *w))
            {
                *w = FLIP(*w);
                Append(out, c);
            }
            else
            {
                Append(out, y);
                Append(out, y);
                Append(out, z);
                Append(out, c);
            }
        }
        else if (!s->polygon2 || HasVertex(s->polygon2, z))
        {
            // On edge x, z: swap so that the strip ends x, z.
            if (*w && !_gpTriStripPolygonWindingCorrect(p1, x, z, FLIP(*w)))
            {
                *w = FLIP(*w);
                Append(out, z);
                Append(out, z);
                Append(out, x);
                Append(out, z);
            }
            else
            {
                out->indices[out->count - 1] = x;
                Append(out, z);
            }
            Append(out, c);
        }
        else
        {
            GeUInt16 second = (!s->polygon3 || HasVertex(s->polygon3, c)) ? x : c;
            GeUInt16 third = second == x ? c : x;
            Append(out, z);
            if (*w)
            {
                if (_gpTriStripPolygonWindingCorrect(p1, z, second, *w))
                    *w = FLIP(*w);
                else
                    Append(out, z);
            }
            Append(out, second);
            Append(out, third);
        }
    }
    // The strip's start leaves the list once the strip is written.
    s->polygon1 = start;
}

// Takes the next strip from polygonEndList that joins the written ones
// cheaply, writing the indices that join it; FALSE when none does.
static BOOL JoinNext(GpTriStripMesh *graph, OutputWriter *out, GeUInt32 *w, StripCursor *s)
{
    GeLinkList *list = &graph->polygonEndList;
    GeLink *end = GeLinkListGetTerminator(list);
    GeUInt16 y = Last(out, 1), z = Last(out, 0);
    for (int test = 0; test < 4; test++)
    {
        if (*w == 0 && (test == 1 || test == 3))
            continue;
        for (GeLink *link = GeLinkListGetFirstLLLink(list); link != end; link = link->next)
        {
            StripCursor c = CursorAt(EndListPolygon(link));
            switch (test)
            {
            case 0:
                if (c.index1 == z &&
                    (*w == 0 || _gpTriStripPolygonWindingCorrect(c.polygon1, c.index1,
                                                                 c.index2, *w)))
                {
                    if (*w)
                        *w = FLIP(*w);
                    *s = c;
                    return TRUE;
                }
                break;
            case 1:
                if (c.index1 == z)
                {
                    Append(out, c.index1);
                    *s = c;
                    return TRUE;
                }
                break;
            case 2:
                if ((c.index1 == y || c.index2 == z) &&
                    (*w == 0 || _gpTriStripPolygonWindingCorrect(c.polygon1, c.index1,
                                                                 c.index2, FLIP(*w))))
                {
                    Append(out, c.index1 == y ? c.index1 : c.index2);
                    *s = c;
                    return TRUE;
                }
                break;
            default:
                if (c.index1 == y || c.index2 == z)
                {
                    GeUInt16 repeated = c.index1 == y ? c.index1 : c.index2;
                    Append(out, repeated);
                    *w = FLIP(*w);
                    Append(out, repeated);
                    *s = c;
                    return TRUE;
                }
                break;
            }
        }
    }
    return FALSE;
}
