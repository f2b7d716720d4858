// cenginesystem.h - brings the 3D engine up on the game window (COM, engine
// init, the game's plugins, the animation toolkit, open, sub-system and
// video mode, start, image readers, window size, file system) and takes it
// down again; holds the screen size the camera uses.
#ifndef GAME_SRC_CENGINESYSTEM_H
#define GAME_SRC_CENGINESYSTEM_H

#include "common/csingleton.h"
#include "plcore/getypes.h"
#include "platform/wintypes.h"

struct GeMemoryFunctions;
struct GtFileSystem;

// Plugin mask bits: which engine plugins to attach besides the world layer.
enum
{
    PLUGIN_HANIM = 0x02,
    PLUGIN_COLLISION = 0x04,
    PLUGIN_USERDATA = 0x08,
    PLUGIN_SKIN = 0x10,
    PLUGIN_MATFX = 0x20,
    PLUGIN_PTANK = 0x40,
    PLUGIN_RANDOM = 0x80
};

// Image-format mask bits.
enum
{
    IMAGE_FORMAT_BMP = 0x1,
    IMAGE_FORMAT_PNG = 0x2
};

class CEngineSystem : public CSingleton<CEngineSystem>
{
public:
    CEngineSystem();
    ~CEngineSystem() override = default;

    bool Init();
    bool Destroy();
    void SetImagePath(const char *path);
    GeInt32 GetWidth() const { return m_iWidth; }
    GeInt32 GetHeight() const { return m_iHeight; }

    HRESULT AttachPlugins(GeInt32 mask);
    HRESULT SelectSubSystem();
    HRESULT SelectVideoMode(GeInt32 unused);
    HRESULT RegisterImageFormats(GeInt32 mask);

    // The memory functions the next Init gives the engine, which copies
    // them; NULL (the default) for the engine's own.
    static void SetMemoryFunctions(const GeMemoryFunctions *functions);

    // Masks a test may change before Init.
    void SetPluginMask(GeUInt32 mask) { m_uPluginMask = mask; }
    void SetImageFormatMask(GeUInt32 mask) { m_uImageFormatMask = mask; }
    GtFileSystem *GetFileSystem() const { return m_pFileSystem; }

private:
    // How far Init brought the engine, so that Destroy undoes exactly that.
    enum Stage
    {
        STAGE_NONE,
        STAGE_COM,
        STAGE_INITIALISED,
        STAGE_OPENED,
        STAGE_STARTED
    };

    GeUInt32 m_uPluginMask;
    GeUInt32 m_uArenaSize;
    GeUInt32 m_uImageFormatMask;
    GeInt32 m_iWidth;
    GeInt32 m_iHeight;
    GtFileSystem *m_pFileSystem;
    Stage m_eStage;
};

#endif
