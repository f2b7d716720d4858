// canvas.cpp - polygons, blitting and the PNG output of the canvas.
#include "assetgen/canvas.h"

#include "geimage.h"
#include "tool/png/gtpng.h"

// The distance to the nearest edge, each edge measured as a zero-width capsule; an even-odd
// crossing count gives the sign, so points inside come out negative.
float Polygon::operator()(float x, float y) const
{
    size_t n = xy.size() / 2;
    float best = 1e30f;
    bool inside = false;
    // j starts at the last vertex, so the first pass measures the closing edge from the last point
    // back to the first.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        float ax = xy[2 * j], ay = xy[2 * j + 1], bx = xy[2 * i], by = xy[2 * i + 1];
        float d = Capsule{ax, ay, bx, by, 0.0f}(x, y);
        best = std::min(best, d);
        // A ray from the point towards +x crosses this edge when the edge spans y (one end above,
        // one not) and the crossing lies right of x; the span test also keeps ay - by from being
        // zero.
        if ((by > y) != (ay > y) && x < (ax - bx) * (y - by) / (ay - by) + bx)
            inside = !inside;
    }
    return inside ? -best : best;
}

Polygon Star(float cx, float cy, int points, float outer, float inner, float turn)
{
    Polygon star;
    for (int i = 0; i < 2 * points; i++)
    {
        // Vertices alternate between outer and inner, pi/points radians apart; a turn of 0 puts
        // the first outer point straight up (-y); e.g. 5 points give 10 vertices 36 degrees apart.
        float angle = turn + (float)i * 3.14159265f / (float)points;
        float r = (i % 2) ? inner : outer;
        star.xy.push_back(cx + r * std::sin(angle));
        star.xy.push_back(cy - r * std::cos(angle));
    }
    return star;
}

void Canvas::Blit(const Canvas &source, int x, int y)
{
    for (int sy = 0; sy < source.Height(); sy++)
        for (int sx = 0; sx < source.Width(); sx++)
        {
            int dx = x + sx, dy = y + sy;
            // Source pixels that fall off this canvas are skipped, so a source may hang over any
            // edge.
            if (dx < 0 || dy < 0 || dx >= w || dy >= h)
                continue;
            Over(&At(dx, dy), source.At(sx, sy), 1.0f);
        }
}

bool WriteCanvasPng(const Canvas &canvas, const std::string &file)
{
    GeImage *image = GeImageCreate(canvas.Width(), canvas.Height(), 32);
    if (!image)
        return false;
    if (!GeImageAllocatePixels(image))
    {
        GeImageDestroy(image);
        return false;
    }
    GeUInt8 *pixels = GeImageGetPixels(image);
    GeInt32 stride = GeImageGetStride(image);
    for (int y = 0; y < canvas.Height(); y++)
    {
        GeUInt8 *row = pixels + (size_t)y * (size_t)stride;
        for (int x = 0; x < canvas.Width(); x++)
        {
            const Colour &c = canvas.At(x, y);
            // Fully transparent pixels keep no colour, so equal pictures give equal bytes.
            bool clear = c.a < 0.5f / 255.0f;
            row[4 * x + 0] = clear ? 0 : (GeUInt8)std::lround(Clamp01(c.r) * 255.0f);
            row[4 * x + 1] = clear ? 0 : (GeUInt8)std::lround(Clamp01(c.g) * 255.0f);
            row[4 * x + 2] = clear ? 0 : (GeUInt8)std::lround(Clamp01(c.b) * 255.0f);
            row[4 * x + 3] = (GeUInt8)std::lround(Clamp01(c.a) * 255.0f);
        }
    }
    // The writer's result is a pointer, non-null on success; the image is destroyed either way.
    bool ok = GtPNGImageWrite(image, file.c_str()) != NULL;
    GeImageDestroy(image);
    return ok;
}
