// geimageresample.cpp - box-filter resampling of 32-bit images. Positions are
// 16.16 fixed point (65536 units per source pixel); each destination pixel
// is the area-weighted mean of the source pixels it covers, and a pixel of a
// larger destination falls inside one source pixel and takes its colour.
#include "geimageimpl.h"

// The rows and columns that one destination pixel covers, in 16.16.
struct ResampleSpan
{
    // 16.16 position where the destination pixel begins: its index times the step. Column 3 with a
    // step of 2.5 source pixels (163840) starts at 491520, which is source pixel 7 plus half.
    GeInt64 start;
    // Start plus step minus one, so end >> 16 is the last source pixel touched. In the example
    // that is 655359, pixel 9; a pixel ending exactly on a boundary does not reach into the next
    // one.
    GeInt64 end;   // inclusive
    // Clamp reads this index instead of any larger one that a truncated step sends past the edge.
    GeInt32 limit; // the last source row or column
};

static void ImageResampleGetAvgPixel(GeRGBAReal *colour, const GeImage *source,
                                     const ResampleSpan &columns, const ResampleSpan &rows);
static void ImageResampleGetSpan(GeRGBAReal *colour, const GeImage *source,
                                 const ResampleSpan &columns, GeInt32 row);
static void AddWeighted(GeRGBAReal *sum, const GeRGBAReal *colour, GeReal weight);
// Only an upper bound is applied; every position here is a product of nonnegative indices and
// steps.
static GeInt32 Clamp(GeInt64 index, GeInt32 limit);

// Fills every pixel of an allocated 32-bit destination from a 32-bit source. It returns NULL with
// an error for other depths, missing pixels, an empty source or a side above geIMAGEMAXSIDE.
GeImage *GeImageResample(GeImage *dstImage, const GeImage *srcImage)
{
    IMAGEMODULEASSERT();
    GEASSERT(dstImage);
    GEASSERT(srcImage);
    GEASSERT((GeImageGetDepth(srcImage) == 32) && (GeImageGetDepth(dstImage) == 32));
    if (srcImage->depth != 32 || dstImage->depth != 32 || !srcImage->cpPixels ||
        !dstImage->cpPixels || srcImage->width < 1 || srcImage->height < 1 ||
        srcImage->width > geIMAGEMAXSIDE || srcImage->height > geIMAGEMAXSIDE ||
        dstImage->width > geIMAGEMAXSIDE || dstImage->height > geIMAGEMAXSIDE)
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    // The gamma flag is copied before the empty check, so even a destination with no pixels keeps
    // it.
    dstImage->flags |= srcImage->flags & geIMAGEGAMMACORRECTED;
    // A destination with no rows or columns is returned as it is, before the steps divide by its
    // sides.
    if (dstImage->width < 1 || dstImage->height < 1)
        return dstImage;

    // Source pixels per destination pixel, in 16.16 and truncated. 100 columns to 40 gives 2.5, or
    // 163840. 40 columns to 100 gives 26214, less than one source pixel.
    GeInt64 sx = (GeInt64)((GeReal)srcImage->width / (GeReal)dstImage->width * 65536.0f);
    GeInt64 sy = (GeInt64)((GeReal)srcImage->height / (GeReal)dstImage->height * 65536.0f);
    // Only the start and end change per pixel; the limits are the source's last row and column.
    ResampleSpan rows = {0, 0, srcImage->height - 1};
    ResampleSpan columns = {0, 0, srcImage->width - 1};
    for (GeInt32 j = 0; j < dstImage->height; j++)
    {
        rows.start = j * sy;
        rows.end = rows.start + sy - 1;
        // Rows are reached through the stride, which may be wider than width times four.
        GeRGBA *out = (GeRGBA *)(dstImage->cpPixels + (size_t)j * dstImage->stride);
        for (GeInt32 i = 0; i < dstImage->width; i++)
        {
            columns.start = i * sx;
            columns.end = columns.start + sx - 1;
            GeRGBAReal colour;
            ImageResampleGetAvgPixel(&colour, srcImage, columns, rows);
            GeRGBAFromGeRGBAReal(&out[i], &colour);
        }
    }
    return dstImage;
}

// The caller owns the returned 32-bit image. A source below 32 bits is first copied into a
// temporary 32-bit image of its own size, because GeImageResample takes only depth 32.
GeImage *GeImageCreateResample(const GeImage *srcImage, GeInt32 width, GeInt32 height)
{
    IMAGEMODULEASSERT();
    GEASSERT(srcImage);
    GEASSERT(width > 0);
    GEASSERT(height > 0);
    if (!srcImage || width < 1 || height < 1)
        return NULL;
    GeImage *resampled = GeImageCreate(width, height, 32);
    if (!resampled)
        return NULL;
    if (!GeImageAllocatePixels(resampled))
    {
        GeImageDestroy(resampled);
        return NULL;
    }
    if (srcImage->depth == 32)
    {
        if (!GeImageResample(resampled, srcImage))
        {
            GeImageDestroy(resampled);
            return NULL;
        }
        return resampled;
    }

    GeImage *expanded = GeImageCreate(srcImage->width, srcImage->height, 32);
    // Each step runs only if the one before succeeded. The temporary image is destroyed whether or
    // not they all succeed.
    BOOL ok = expanded && GeImageAllocatePixels(expanded) && GeImageCopy(expanded, srcImage) &&
              GeImageResample(resampled, expanded);
    if (expanded)
        GeImageDestroy(expanded);
    if (!ok)
    {
        GeImageDestroy(resampled);
        return NULL;
    }
    return resampled;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The mean over the rows of the spans of each row, weighted by how much of
// the row the destination pixel covers.
static void ImageResampleGetAvgPixel(GeRGBAReal *colour, const GeImage *source,
                                     const ResampleSpan &columns, const ResampleSpan &rows)
{
    // The per-row weights added below sum to this: (r - start), plus one per whole row, plus (end
    // - r), which is end - start. Dividing by it at the end turns the sum into a mean.
    GeReal wy = (GeReal)(rows.end - rows.start) / 65536.0f;
    GeRGBAReal sum = {0.0f, 0.0f, 0.0f, 0.0f};
    GeRGBAReal span;
    if ((rows.start >> 16) == (rows.end >> 16))
    {
        ImageResampleGetSpan(&span, source, columns, Clamp(rows.start >> 16, rows.limit));
        AddWeighted(&sum, &span, wy);
    }
    else
    {
        // The first row boundary after start. Start 491520 (7.5) gives 524288, so row 7 gets
        // weight 0.5.
        GeInt64 r = (rows.start & ~(GeInt64)0xFFFF) + 65536;
        ImageResampleGetSpan(&span, source, columns, Clamp(rows.start >> 16, rows.limit));
        AddWeighted(&sum, &span, (GeReal)(r - rows.start) / 65536.0f);
        // Whole rows between the first and last get weight 1. On exit r is the start of end's row.
        while ((r >> 16) != (rows.end >> 16))
        {
            ImageResampleGetSpan(&span, source, columns, Clamp(r >> 16, rows.limit));
            AddWeighted(&sum, &span, 1.0f);
            r += 65536;
        }
        ImageResampleGetSpan(&span, source, columns, Clamp(rows.end >> 16, rows.limit));
        AddWeighted(&sum, &span, (GeReal)(rows.end - r) / 65536.0f);
    }
    GeRGBARealScale(colour, &sum, 1.0f / wy);
}

// The mean colour of one source row across the destination pixel's columns.
// A step rounded up past the source's last row or column reads that edge.
static void ImageResampleGetSpan(GeRGBAReal *colour, const GeImage *source,
                                 const ResampleSpan &columns, GeInt32 row)
{
    const GeRGBA *pixels = (const GeRGBA *)(source->cpPixels + (size_t)row * source->stride);
    // The column counterpart of wy; the same weights are used across one row.
    GeReal w = (GeReal)(columns.end - columns.start) / 65536.0f;
    GeRGBAReal sum = {0.0f, 0.0f, 0.0f, 0.0f};
    GeRGBAReal c;
    if ((columns.start >> 16) == (columns.end >> 16))
    {
        GeRGBARealFromGeRGBA(&c, &pixels[Clamp(columns.start >> 16, columns.limit)]);
        AddWeighted(&sum, &c, w);
    }
    else
    {
        // The first column boundary after start, as r is for rows.
        GeInt64 x = (columns.start & ~(GeInt64)0xFFFF) + 65536;
        GeRGBARealFromGeRGBA(&c, &pixels[Clamp(columns.start >> 16, columns.limit)]);
        AddWeighted(&sum, &c, (GeReal)(x - columns.start) / 65536.0f);
        while ((x >> 16) != (columns.end >> 16))
        {
            GeRGBARealFromGeRGBA(&c, &pixels[Clamp(x >> 16, columns.limit)]);
            AddWeighted(&sum, &c, 1.0f);
            x += 65536;
        }
        GeRGBARealFromGeRGBA(&c, &pixels[Clamp(columns.end >> 16, columns.limit)]);
        AddWeighted(&sum, &c, (GeReal)(columns.end - x) / 65536.0f);
    }
    GeRGBARealScale(colour, &sum, 1.0f / w);
}

// Each of the four channels gains colour times weight.
static void AddWeighted(GeRGBAReal *sum, const GeRGBAReal *colour, GeReal weight)
{
    sum->red += colour->red * weight;
    sum->green += colour->green * weight;
    sum->blue += colour->blue * weight;
    sum->alpha += colour->alpha * weight;
}

static GeInt32 Clamp(GeInt64 index, GeInt32 limit)
{
    return index > limit ? limit : (GeInt32)index;
}
