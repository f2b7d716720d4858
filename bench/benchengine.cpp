// benchengine.cpp - the engine benchmarks' window, engine and camera.
#include "benchengine.h"

#include <cstdlib>

#include "geengine.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "world/babinwor.h"

BenchEngine::BenchEngine(const char *name, GeUInt32 arenaBytes, BOOL (*attachPlugins)(), GeReal nearClip,
                         GeReal farClip)
    : name(name)
{
    // The final argument 0 leaves an existing value of the variable alone.
    setenv("PILOTUMBO_HEADLESS", "1", 0);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    window = CreateWindowExA(0, name, name, WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, NULL, NULL, NULL, NULL);
    GeEngineOpenParams params = {window};
    // The chain stops at the first step that fails, so an engine whose Init fails is never opened.
    // When started is false, the camera, frame and rasters stay null.
    started = GeEngineInit(nullptr, 0, arenaBytes) && (!attachPlugins || attachPlugins()) && GeEngineOpen(&params) &&
              GeEngineStart();
    if (!started) return;
    camera = GeCameraCreate();
    frame = GeFrameCreate();
    raster = GeRasterCreate(kWidth, kHeight, 0, geRASTERTYPECAMERA);
    zRaster = GeRasterCreate(kWidth, kHeight, 0, geRASTERTYPEZBUFFER);
    GeCameraSetFrame(camera, frame);
    GeCameraSetRaster(camera, raster);
    GeCameraSetZRaster(camera, zRaster);
    GeCameraSetNearClipPlane(camera, nearClip);
    GeCameraSetFarClipPlane(camera, farClip);
    // A 0.5 by 0.375 view window keeps the rasters' 4:3 shape of 800 by 600.
    const GeV2d viewWindow = {0.5f, 0.375f};
    GeCameraSetViewWindow(camera, &viewWindow);
}

BenchEngine::~BenchEngine()
{
    // The camera's rasters and frame are detached before the camera is destroyed, then each is
    // destroyed on its own. The window and its class go even when the engine never started.
    if (started) {
        GeCameraSetRaster(camera, nullptr);
        GeCameraSetZRaster(camera, nullptr);
        GeCameraSetFrame(camera, nullptr);
        GeCameraDestroy(camera);
        GeFrameDestroy(frame);
        GeRasterDestroy(raster);
        GeRasterDestroy(zRaster);
        GeEngineStop();
        GeEngineClose();
        GeEngineTerm();
    }
    DestroyWindow(window);
    UnregisterClassA(name.c_str(), NULL);
}

bool BenchEngine::Begin()
{
    GeRGBA clear = {32, 48, 64, 255};
    GeCameraClear(camera, &clear, geCAMERACLEARIMAGE | geCAMERACLEARZ);
    // Returns false when the camera cannot begin its update; in that case End should not be called
    // for this frame.
    return GeCameraBeginUpdate(camera) != nullptr;
}

void BenchEngine::End()
{
    GeCameraEndUpdate(camera);
    GeRasterShowRaster(raster, window, 0);
}

GpWorld *BenchReadWorld(const std::vector<GeUInt8> &bytes)
{
    // The stream only reads, so the const bytes are cast for GeMemory's pointer. Null comes back
    // when the stream fails to open or has no world chunk.
    GeMemory memory = {(GeUInt8 *)bytes.data(), (GeUInt32)bytes.size()};
    GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
    GpWorld *read = nullptr;
    if (stream && GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL)) read = GpWorldStreamRead(stream);
    if (stream) GeStreamClose(stream, nullptr);
    return read;
}
