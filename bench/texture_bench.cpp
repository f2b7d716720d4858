// texture_bench.cpp - reading a texture from a PNG file: GeTextureRead of an
// 800 x 600 RGBA picture on the Direct3D 9 driver and the software device
// (find the file, decode it, choose the raster, convert and upload), against
// libpng's simplified API decoding the same file to RGBA in the same run.
// Each texture read allocates its image and the device's storage afresh while
// libpng decodes into one buffer, so with the C library's default heap the
// page faults of freshly mapped memory weigh on the engine's side; a heap that
// keeps freed memory, as a running game's does, shows the work itself: run
// PILOTUMBO_HEADLESS=1 bench/texture_bench with GLIBC_TUNABLES set to
//
//   glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/d3d9/d3d9device.h"
#include "gedriver.h"
#include "geengine.h"
#include "geimage.h"
#include "getexture.h"
#include "platform/win32.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "tool/png/gtpng.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kWidth = 800, kHeight = 600;
std::string folder;

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A picture with smooth colours, some noise and translucent alpha, written
// with the engine's PNG writer.
void WritePicture(const std::string &path)
{
    GeImage *image = GeImageCreate(kWidth, kHeight, 32);
    GeImageAllocatePixels(image);
    unsigned seed = 12345;
    for (int y = 0; y < kHeight; y++)
    {
        GeRGBA *row = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        for (int x = 0; x < kWidth; x++)
        {
            seed = seed * 1103515245u + 12345u;
            row[x] = GeRGBA{(GeUInt8)(x * 255 / kWidth), (GeUInt8)(y * 255 / kHeight),
                            (GeUInt8)((x + y + (seed >> 28)) & 0xFF), (GeUInt8)(64 + (x & 127))};
        }
    }
    GtPNGImageWrite(image, path.c_str());
    GeImageDestroy(image);
}

// The engine as the game starts it, on a window of its own, with the image
// path on a temporary folder holding the picture.
bool StartEngine()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "TextureBench";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "TextureBench", "texture bench", WS_OVERLAPPEDWINDOW, 0, 0,
                                  kWidth, kHeight, NULL, NULL, GetModuleHandleA(NULL), NULL);
    _geDriverInstall(&geD3D9DriverEntry);
    GeEngineOpenParams params = {window};
    if (!window || !GeEngineInit(nullptr, 0, 2u << 20) || !GeEngineOpen(&params) ||
        !GeEngineStart() || !GtFSManagerOpen(-1))
        return false;
    GtFileSystem *fs = GtWinFSystemInit(20, "", "unc");
    if (!fs || !GtFSManagerRegister(fs))
        return false;
    GtFSManagerSetDefaultFileSystem(fs);
    char pattern[] = "/tmp/gelvane-texture-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    folder = pattern;
    GeImageSetPath((folder + "/").c_str());
    GeImageRegisterImageFormat("png", GtPNGImageRead, nullptr);
    WritePicture(folder + "/picture.png");
    return true;
}

void BM_LibpngSimplifiedRead(benchmark::State &state)
{
    const std::string path = folder + "/picture.png";
    std::vector<png_byte> pixels((size_t)kWidth * kHeight * 4);
    for (auto _ : state)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            state.SkipWithError("begin read failed");
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("finish read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond);

void BM_GeTextureRead(benchmark::State &state)
{
    for (auto _ : state)
    {
        GeTexture *texture = GeTextureRead("picture", nullptr);
        if (!texture)
        {
            state.SkipWithError("texture read failed");
            break;
        }
        // The last reference goes: the next read reads the file again.
        GeTextureDestroy(texture);
    }
}
BENCHMARK(BM_GeTextureRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("PILOTUMBO_HEADLESS", "1", 0);
    if (!StartEngine())
    {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GtFSManagerClose();
    GeEngineStop();
    GeEngineClose();
    GeEngineTerm();
    std::filesystem::remove_all(folder);
    return 0;
}
