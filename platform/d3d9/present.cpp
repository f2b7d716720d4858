// present.cpp - presenting frames and keeping the last one of each window.
#include "present.h"

#include <cstring>
#include <vector>

#include "../win32/window.h"
#include "convert.h"
#include "worker_pool.h"

namespace sw {

namespace {

// Rows per piece when a frame's conversion is shared among the drawing threads.
constexpr int kPresentRows = 32;

struct Frame {
    HWND window;
    UINT width, height;
    std::vector<uint32_t> pixels;
};

// Module state: the last frame per window, and the newest of all.
std::vector<Frame> gFrames;
int gNewest = -1;
UINT gPresentCount = 0;

Frame *frameOf(HWND window)
{
    for (Frame &f : gFrames)
        if (f.window == window) return &f;
    return nullptr;
}

// NULL asks for the newest frame of any window.
Frame *findFrame(HWND window)
{
    if (!window) return gNewest >= 0 ? &gFrames[(size_t)gNewest] : nullptr;
    return frameOf(window);
}

}  // namespace

void presentSurface(const Surface &backBuffer, HWND window)
{
    Frame *frame = frameOf(window);
    if (!frame) {
        gFrames.push_back(Frame{window, 0, 0, {}});
        frame = &gFrames.back();
    }
    frame->width = backBuffer.width;
    frame->height = backBuffer.height;
    frame->pixels.resize((size_t)backBuffer.width * backBuffer.height);
    // Converted in pieces of rows that the drawing threads share; each piece
    // goes on into the window's own pixels while it is in the cache, when the
    // window takes the frame as it is.
    struct Rows {
        const Surface *from;
        uint32_t *to;
        uint8_t *screen;
        int screenPitch;
    } rows = {&backBuffer, frame->pixels.data(), nullptr, 0};
    uint32_t *screen = nullptr;
    bool direct = window && Win32WindowBeginFrame(window, (int)backBuffer.width, (int)backBuffer.height, &screen,
                                                  &rows.screenPitch);
    if (direct) rows.screen = reinterpret_cast<uint8_t *>(screen);
    runRows(int(backBuffer.height), kPresentRows, [](const void *context, int begin, int end) {
        const Rows &r = *static_cast<const Rows *>(context);
        const Surface &b = *r.from;
        uint32_t *to = r.to + (size_t)begin * b.width;
        imageToArgb(b.format, b.bits + (size_t)begin * b.pitch, b.pitch, b.width, UINT(end - begin), to, nullptr,
                    false);
        if (!r.screen) return;
        for (int y = begin; y < end; ++y, to += b.width)
            std::memcpy(r.screen + (size_t)y * (size_t)r.screenPitch, to, (size_t)b.width * 4);
    }, &rows);
    gNewest = (int)(frame - gFrames.data());
    ++gPresentCount;
    if (direct)
        Win32WindowEndFrame(window);
    else if (window)
        Win32WindowPresent(window, frame->pixels.data(), (int)frame->width, (int)frame->height,
                           (int)frame->width * 4);
}

bool copyLastFrame(HWND window, Surface &destination)
{
    Frame *frame = findFrame(window);
    if (!frame || frame->width != destination.width || frame->height != destination.height) return false;
    return imageFromArgb(destination.format, frame->pixels.data(), frame->width, frame->height, destination.bits,
                         destination.pitch);
}

bool windowClientSize(HWND window, UINT *width, UINT *height)
{
    int w = 0, h = 0;
    if (!window || !Win32WindowGetClientSize(window, &w, &h)) return false;
    *width = (UINT)(w > 0 ? w : 0);
    *height = (UINT)(h > 0 ? h : 0);
    return true;
}

UINT presentCount() { return gPresentCount; }

bool readLastFrame(HWND window, UINT *width, UINT *height, DWORD *pixels, UINT maxPixels)
{
    Frame *frame = findFrame(window);
    if (!frame) return false;
    if (width) *width = frame->width;
    if (height) *height = frame->height;
    if (pixels) {
        size_t n = frame->pixels.size() < maxPixels ? frame->pixels.size() : maxPixels;
        for (size_t i = 0; i < n; ++i) pixels[i] = frame->pixels[i];
    }
    return true;
}

void resetPresentedFrames()
{
    gFrames.clear();
    gNewest = -1;
    gPresentCount = 0;
}

}  // namespace sw
