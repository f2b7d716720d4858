// texture_bench.cpp - reading a texture from a PNG file: GeTextureRead of an
// 800 x 600 RGBA picture on the Direct3D 9 driver and the software device
// (find the file, decode it, choose the raster, convert and upload), against
// libpng's simplified API decoding the same file to RGBA in the same run.
// Then texture dictionaries read from files, with the heap each read one
// holds, beside the PNG texture: one 2048 x 2048 mipmapped texture with all
// its levels, and 8 and 16 of them whose levels hold nothing (1.4 and 2.8 KB).
// Each texture read allocates its image and the device's storage afresh while
// libpng decodes into one buffer, so with the C library's default heap the
// page faults of freshly mapped memory weigh on the engine's side; a heap that
// keeps freed memory, as a running game's does, shows the work itself: run
// PILOTUMBO_HEADLESS=1 bench/texture_bench with GLIBC_TUNABLES set to
//
//   glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "heapinuse.h"
#include "driver/d3d9/d3d9device.h"
#include "gedriver.h"
#include "geengine.h"
#include "geimage.h"
#include "getexture.h"
#include "getexturestream.h"
#include "platform/win32.h"
#include "plcore/gechunk.h"
#include "support/texdictbuilder.h"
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

void WriteFileBytes(const std::string &path, const std::vector<GeUInt8> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
        abort();
}

// A dictionary of one 2048 x 2048 mipmapped A8R8G8B8 texture, every level
// written, by the engine's writer.
std::vector<GeUInt8> FullDictionaryBytes()
{
    GeTexDictionary *dict = GeTexDictionaryCreate();
    GeRaster *raster =
        GeRasterCreate(2048, 2048, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP);
    GeTexture *texture = raster ? GeTextureCreate(raster) : nullptr;
    if (!dict || !texture)
        abort();
    GeTextureSetName(texture, "full");
    GeTexDictionaryAddTexture(dict, texture);
    GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, nullptr);
    if (!GeTexDictionaryStreamWrite(dict, stream))
        abort();
    GeMemory memory = {nullptr, 0};
    GeStreamClose(stream, &memory);
    std::vector<GeUInt8> bytes(memory.start, memory.start + memory.length);
    GeFree(memory.start);
    GeTexDictionaryDestroy(dict);
    return bytes;
}

// Reads the dictionary file: args are the textures and whether their levels
// are written (1) or hold nothing (0).
void BM_TexDictionaryFile(benchmark::State &state)
{
    const int textures = (int)state.range(0);
    const std::string path = folder + "/dictionary.txd";
    const std::vector<GeUInt8> bytes = state.range(1) ? FullDictionaryBytes() : EmptyLevelDictionary(textures, 2048);
    WriteFileBytes(path, bytes);
    size_t held = 0;
    bool read = false;
    for (auto _ : state)
    {
        const size_t before = HeapInUse();
        GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, path.c_str());
        if (!stream || !GeStreamFindChunk(stream, geID_TEXDICTIONARY, nullptr, nullptr))
            abort();
        GeTexDictionary *dict = GeTexDictionaryStreamRead(stream);
        GeStreamClose(stream, nullptr);
        held = HeapInUse() - before;
        read = dict != nullptr;
        if (dict)
            GeTexDictionaryDestroy(dict);
        GeError pending;
        GeErrorGet(&pending);
    }
    state.counters["file_KB"] = (double)bytes.size() / 1024;
    state.counters["held_MB"] = (double)held / (1 << 20);
    state.counters["read"] = read ? 1 : 0;
    remove(path.c_str());
}
BENCHMARK(BM_TexDictionaryFile)->Args({1, 1})->Args({8, 0})->Args({16, 0})->Unit(benchmark::kMillisecond);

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
