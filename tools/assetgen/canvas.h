// canvas.h - pictures drawn in code: a canvas of straight (not premultiplied)
// RGBA in floats, shapes given as signed distance functions (negative inside)
// and painted with one pixel of anti-aliasing, colours given per pixel, the
// result written as a 32-bit PNG through the engine's writer.
//
//   Canvas canvas(64, 64);
//   canvas.Paint(Box{0, 0, 64, 64}, Circle(32, 32, 20), Solid(kFruitRed));
//   WriteCanvasPng(canvas, "Fruit/Normal.png");
#ifndef TOOLS_ASSETGEN_CANVAS_H
#define TOOLS_ASSETGEN_CANVAS_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct Colour
{
    float r, g, b, a;
};

inline Colour Rgb(int r, int g, int b, float a = 1.0f)
{
    return Colour{(float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f, a};
}
inline Colour Mix(const Colour &x, const Colour &y, float t)
{
    return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Colour Shade(const Colour &c, float factor)
{
    return Colour{std::min(1.0f, c.r * factor), std::min(1.0f, c.g * factor), std::min(1.0f, c.b * factor), c.a};
}
inline float Len(float x, float y)
{
    return std::sqrt(x * x + y * y);
}
inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Pixel rectangle [x0, x1) x [y0, y1), clipped to the canvas when painted.
struct Box
{
    int x0, y0, x1, y1;
};

class Canvas
{
public:
    Canvas(int width, int height) : w(width), h(height), pixels((size_t)width * height, Colour{0, 0, 0, 0}) {}

    int Width() const { return w; }
    int Height() const { return h; }
    Colour &At(int x, int y) { return pixels[(size_t)y * w + x]; }
    const Colour &At(int x, int y) const { return pixels[(size_t)y * w + x]; }

    // Composites colour(x, y) over the canvas where distance(x, y) < 0.5,
    // at pixel centres (x + 0.5, y + 0.5), within the box.
    template <class Distance, class Colouring> void Paint(Box box, Distance distance, Colouring colour)
    {
        int x0 = std::max(0, box.x0), y0 = std::max(0, box.y0);
        int x1 = std::min(w, box.x1), y1 = std::min(h, box.y1);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
            {
                float px = (float)x + 0.5f, py = (float)y + 0.5f;
                float cover = Clamp01(0.5f - distance(px, py));
                if (cover <= 0.0f)
                    continue;
                Colour c = colour(px, py);
                Over(&At(x, y), c, cover);
            }
    }
    // The same over the whole canvas.
    template <class Distance, class Colouring> void Paint(Distance distance, Colouring colour)
    {
        Paint(Box{0, 0, w, h}, distance, colour);
    }

    // Composites another canvas with its top-left corner at (x, y).
    void Blit(const Canvas &source, int x, int y);

    static void Over(Colour *dst, const Colour &src, float cover)
    {
        float a = src.a * cover;
        float outA = a + dst->a * (1.0f - a);
        if (outA <= 0.0f)
        {
            *dst = Colour{0, 0, 0, 0};
            return;
        }
        float k = dst->a * (1.0f - a);
        dst->r = (src.r * a + dst->r * k) / outA;
        dst->g = (src.g * a + dst->g * k) / outA;
        dst->b = (src.b * a + dst->b * k) / outA;
        dst->a = outA;
    }

private:
    int w, h;
    std::vector<Colour> pixels;
};

// Signed distances.
struct Circle
{
    float cx, cy, radius;
    float operator()(float x, float y) const { return Len(x - cx, y - cy) - radius; }
};
struct Ellipse
{
    float cx, cy, rx, ry;
    // A close approximation scaled to pixels along the smaller radius.
    float operator()(float x, float y) const
    {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        float k = Len(dx, dy);
        return (k - 1.0f) * std::min(rx, ry);
    }
};
struct RoundBox
{
    float cx, cy, hx, hy, radius;
    float operator()(float x, float y) const
    {
        float qx = std::fabs(x - cx) - hx + radius, qy = std::fabs(y - cy) - hy + radius;
        return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    }
};
struct Ring
{
    float cx, cy, radius, half;
    float operator()(float x, float y) const { return std::fabs(Len(x - cx, y - cy) - radius) - half; }
};
// A segment with round ends, of half thickness half.
struct Capsule
{
    float ax, ay, bx, by, half;
    float operator()(float x, float y) const
    {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float len = dx * dx + dy * dy;
        float t = len > 0.0f ? Clamp01((px * dx + py * dy) / len) : 0.0f;
        return Len(px - dx * t, py - dy * t) - half;
    }
};
// A convex or concave polygon (even-odd inside test).
struct Polygon
{
    std::vector<float> xy; // x0, y0, x1, y1, ...
    float operator()(float x, float y) const;
};
// A star of n points between two radii, turned by an angle (radians).
Polygon Star(float cx, float cy, int points, float outer, float inner, float turn);

struct Solid
{
    Colour c;
    Colour operator()(float, float) const { return c; }
};
// From top to bottom between two rows.
struct Vertical
{
    Colour top, bottom;
    float y0, y1;
    Colour operator()(float, float y) const { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); }
};
// Lit from the upper left, as every picture is: lighter towards the light.
struct Lit
{
    Colour base;
    float cx, cy, radius;
    Colour operator()(float x, float y) const
    {
        float d = ((x - cx) * -0.6f + (y - cy) * -0.8f) / radius; // -1 .. 1 towards the light
        float f = 0.85f + 0.35f * std::max(-1.0f, std::min(1.0f, d));
        return Shade(base, f);
    }
};
// A soft disc: alpha falls from the centre to the rim.
struct SoftDisc
{
    Colour c;
    float cx, cy, radius;
    Colour operator()(float x, float y) const
    {
        float t = Clamp01(Len(x - cx, y - cy) / radius);
        Colour out = c;
        out.a *= (1.0f - t * t) * (1.0f - t * t);
        return out;
    }
};

inline auto Everywhere()
{
    return [](float, float) { return -1.0f; };
}

// The canvas as a 32-bit PNG through the engine's writer (the engine must be
// started); false on failure.
bool WriteCanvasPng(const Canvas &canvas, const std::string &file);

#endif
