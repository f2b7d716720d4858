// enginesession.h - a headless engine for the generator: a hidden window, the
// Direct3D 9 driver on the software device, the world layer, the animation
// and skin plugins, and PNG pictures; what the engine's writers need, and
// what the contact sheet draws with.
#ifndef TOOLS_ASSETGEN_ENGINESESSION_H
#define TOOLS_ASSETGEN_ENGINESESSION_H

#include "platform/win32.h"

struct GtFileSystem;

class EngineSession
{
public:
    // Starts the engine on a window of the size; Started() tells.
    EngineSession(int width, int height);
    ~EngineSession();
    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;

    bool Started() const { return started; }

private:
    HWND window = NULL;
    GtFileSystem *fileSystem = NULL;
    bool initialised = false;
    bool opened = false;
    bool running = false;
    bool started = false;
};

#endif
