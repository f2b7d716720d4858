// cenginesystem.cpp - engine start-up and shut-down in their fixed orders.
// Init stops at the first failing step; Destroy takes down exactly what Init
// brought up, so a failed start still shuts down cleanly.
#include "app/cenginesystem.h"

#include "app/cengineplugins.h"
#include "app/csystem.h"
#include "common/ge/texturereport.h"
#include "geengine.h"
#include "geimage.h"
#include "tool/anim/gtanim.h"
#include "tool/bmp/gtbmp.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "tool/png/gtpng.h"
#include "world/baworldplugin.h"

namespace
{
// Engine start-up settings and the CEngineSystem that applies them: Init runs COM, engine init,
// plugins, open, mode choice, start, image formats, texture reporting and the file system in that
// order, recording in m_eStage how far it got, and Destroy walks the stages back down from there.
// Some failed steps undo their own stage before returning, while others leave it for Destroy. The
// default plugin mask 0x7F sets bits 0x02 through 0x40, so every plugin but random numbers is
// attached.
const GeUInt32 kDefaultPluginMask = 0x7F;
// 2u << 20 is 2,097,152 bytes, passed to the engine as its arena size.
const GeUInt32 kArenaSize = 2u << 20;
const GeUInt32 kDefaultImageFormatMask = IMAGE_FORMAT_BMP | IMAGE_FORMAT_PNG;
const GeInt32 kScreenWidth = 800;
const GeInt32 kScreenHeight = 600;
const GeInt32 kMaxOpenFiles = 20;

const GeMemoryFunctions *memoryFunctions = NULL;
} // namespace

void CEngineSystem::SetMemoryFunctions(const GeMemoryFunctions *functions)
{
    memoryFunctions = functions;
}

CEngineSystem::CEngineSystem()
    : m_uPluginMask(kDefaultPluginMask), m_uArenaSize(kArenaSize), m_uImageFormatMask(kDefaultImageFormatMask),
      m_iWidth(0), m_iHeight(0), m_pFileSystem(nullptr), m_eStage(STAGE_NONE)
{
}

bool CEngineSystem::Init()
{
    if (FAILED(CoInitialize(NULL)))
    {
        return false;
    }
    m_eStage = STAGE_COM;
    if (!GeEngineInit(memoryFunctions, 0, m_uArenaSize))
    {
        return false;
    }
    m_eStage = STAGE_INITIALISED;
    if (FAILED(AttachPlugins((GeInt32)m_uPluginMask)))
    {
        return false;
    }
    GtAnimInitialize();

    CSystem *system = CSingleton<CSystem>::GetInstance();
    GeEngineOpenParams openParams = {system ? (void *)system->GetWindow() : NULL};
    // A failed open is rolled back here, terminating the engine and dropping to STAGE_COM, so
    // Destroy only releases COM.
    if (!GeEngineOpen(&openParams))
    {
        GeEngineTerm();
        m_eStage = STAGE_COM;
        return false;
    }
    m_eStage = STAGE_OPENED;
    // These failures leave the stage at STAGE_OPENED, so the engine stays open until Destroy
    // closes and terminates it.
    if (FAILED(SelectSubSystem()) || FAILED(SelectVideoMode(0)))
    {
        return false;
    }
    if (!GeEngineStart())
    {
        GeEngineClose();
        GeEngineTerm();
        m_eStage = STAGE_COM;
        return false;
    }
    m_eStage = STAGE_STARTED;
    if (FAILED(RegisterImageFormats((GeInt32)m_uImageFormatMask)))
    {
        return false;
    }
    // Installed only after GeEngineStart, since the texture report needs a started engine.
    TextureReportInstall();
    if (system)
    {
        system->ResizeWindow(kScreenHeight, kScreenWidth);
    }
    GtFSManagerOpen(-1);
    // The Windows file system is registered and made the default so that later file reads go
    // through it; Destroy unregisters it.
    m_pFileSystem = GtWinFSystemInit(kMaxOpenFiles, "", "unc");
    GtFSManagerRegister(m_pFileSystem);
    GtFSManagerSetDefaultFileSystem(m_pFileSystem);
    return true;
}

bool CEngineSystem::Destroy()
{
    // The file-system manager itself stays open.
    if (m_pFileSystem)
    {
        GtFSManagerUnregister(m_pFileSystem);
        m_pFileSystem = nullptr;
    }
    // Each stage falls through to the next lower one; a failing engine call returns false with
    // m_eStage still at that stage, so another Destroy call resumes from it.
    if (m_eStage == STAGE_STARTED)
    {
        if (!GeEngineStop())
        {
            return false;
        }
        m_eStage = STAGE_OPENED;
    }
    if (m_eStage == STAGE_OPENED)
    {
        if (!GeEngineClose())
        {
            return false;
        }
        m_eStage = STAGE_INITIALISED;
    }
    if (m_eStage == STAGE_INITIALISED)
    {
        if (!GeEngineTerm())
        {
            return false;
        }
        m_eStage = STAGE_COM;
    }
    if (m_eStage == STAGE_COM)
    {
        CoUninitialize();
        m_eStage = STAGE_NONE;
    }
    return true;
}

void CEngineSystem::SetImagePath(const char *path)
{
    GeImageSetPath(path);
}

HRESULT CEngineSystem::AttachPlugins(GeInt32 mask)
{
    // The world layer is attached whatever the mask holds; plugins then attach in table order, and
    // the first failure stops the rest.
    if (!GpWorldPluginAttach())
    {
        return E_FAIL;
    }
    for (int i = 0; i < kEnginePluginAttachCount; ++i)
    {
        const EnginePluginAttach &plugin = kEnginePluginAttaches[i];
        if ((mask & (GeInt32)plugin.maskBit) && !plugin.attach())
        {
            return E_FAIL;
        }
    }
    // 0 is S_OK.
    return 0;
}

HRESULT CEngineSystem::SelectSubSystem()
{
    GeInt32 current = GeEngineGetCurrentSubSystem();
    GeInt32 count = GeEngineGetNumSubSystems();
    for (GeInt32 i = 0; i < count; ++i)
    {
        GeSubSystemInfo info;
        GeEngineGetSubSystemInfo(&info, i);
    }
    // The current sub-system is set again rather than a new one chosen.
    return GeEngineSetSubSystem(current) ? 0 : E_FAIL;
}

HRESULT CEngineSystem::SelectVideoMode(GeInt32)
{
    GeInt32 current = GeEngineGetCurrentVideoMode();
    GeInt32 count = GeEngineGetNumVideoModes();
    GeVideoMode mode;
    for (GeInt32 i = 0; i < count; ++i)
    {
        // Any mode that cannot be read fails the whole selection.
        if (!GeEngineGetVideoModeInfo(&mode, i))
        {
            return E_FAIL;
        }
    }
    GeEngineGetVideoModeInfo(&mode, current);
    // The engine keeps its current (windowed) mode; the game always draws
    // 800 x 600.
    m_iWidth = kScreenWidth;
    m_iHeight = kScreenHeight;
    return GeEngineSetVideoMode(current) ? 0 : E_FAIL;
}

HRESULT CEngineSystem::RegisterImageFormats(GeInt32 mask)
{
    // PNG is registered before BMP whatever order the mask bits have; with mask 0 nothing is
    // registered and the call succeeds.
    if ((mask & IMAGE_FORMAT_PNG) && !GeImageRegisterImageFormat("png", GtPNGImageRead, NULL))
    {
        return E_FAIL;
    }
    if ((mask & IMAGE_FORMAT_BMP) && !GeImageRegisterImageFormat("bmp", GtBMPImageRead, NULL))
    {
        return E_FAIL;
    }
    return 0;
}
