// enginesession.cpp - engine start-up and shut-down in the game's order.
#include "assetgen/enginesession.h"

#include <cstdio>
#include <cstdlib>

#include "geengine.h"
#include "geimage.h"
#include "plcore/gedebug.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/skin2/gpskin.h"
#include "tool/anim/gtanim.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "tool/png/gtpng.h"
#include "world/baworldplugin.h"

namespace
{
const char *const kWindowClass = "AssetGen";
const GeUInt32 kArenaSize = 2u << 20;
const GeInt32 kMaxOpenFiles = 20;

// The engine's errors go to the error stream, so that a file that cannot be
// made says why; its messages and traces are left out.
void ReportToStderr(GeDebugMessageType type, const GeChar *message)
{
    if (type == geDEBUGMESSAGETYPEERROR || type == geDEBUGMESSAGETYPEASSERT)
        fprintf(stderr, "assetgen: %s\n", message);
}

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

EngineSession::EngineSession(int width, int height)
{
    // The generator never shows a window or plays a sound.
    setenv("PILOTUMBO_HEADLESS", "1", 0);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = SessionWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExA(&windowClass);
    window = CreateWindowExA(0, kWindowClass, "assetgen", WS_OVERLAPPEDWINDOW, 0, 0, width, height, NULL, NULL,
                             GetModuleHandleA(NULL), NULL);
    if (!window)
        return;
    GeDebugSetHandler(ReportToStderr);
    initialised = GeEngineInit(NULL, 0, kArenaSize) != FALSE;
    if (!initialised || !GpWorldPluginAttach() || !GpHAnimPluginAttach() || !GpSkinPluginAttach())
        return;
    GtAnimInitialize();
    GeEngineOpenParams params = {window};
    opened = GeEngineOpen(&params) != FALSE;
    if (!opened)
        return;
    running = GeEngineStart() != FALSE;
    if (!running || !GeImageRegisterImageFormat("png", GtPNGImageRead, NULL))
        return;
    // Engine file streams go through the file-system manager, as in the game.
    GtFSManagerOpen(-1);
    fileSystem = GtWinFSystemInit(kMaxOpenFiles, "", "unc");
    started = fileSystem && GtFSManagerRegister(fileSystem);
    if (started)
        GtFSManagerSetDefaultFileSystem(fileSystem);
}

EngineSession::~EngineSession()
{
    if (fileSystem)
        GtFSManagerUnregister(fileSystem);
    if (running)
        GeEngineStop();
    if (opened)
        GeEngineClose();
    if (initialised)
        GeEngineTerm();
    if (running)
        GtFSManagerClose();
    if (window)
        DestroyWindow(window);
}
