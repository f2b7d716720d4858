// csystem.cpp - the application's start-up in its fixed order, the message
// loop, the frame pass (fixed 60 Hz update steps, drawing only once the
// steps have caught up), scene changes and shut-down in its fixed order.
#include "app/csystem.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/cenginesystem.h"
#include "app/cframelimiter.h"
#include "app/cinputmanager.h"
#include "audio/cmusicmanager.h"
#include "audio/csoundmanager.h"
#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "effects/ceffect.h"
#include "gecamera.h"
#include "hud/cmousecursor.h"
#include "match/cplayermanager.h"
#include "net/cnetclient.h"
#include "render/ccameramanager.h"
#include "render/cclumpcache.h"
#include "render/crenderqueue.h"
#include "render/ctexturecache.h"
#include "render/cworld.h"

namespace
{
const char kImagePath[] = "./Image/Textures/";
const float kUpdateStep = 1.0f / 60.0f; // the delayed events' clock moves by it
const GeInt32 kClearImageAndZ = 3;

void ReportStartFailure(const char *what)
{
    fprintf(stderr, "PiloTumbo: start-up failed: %s\n", what);
}

bool IsFolder(const char *name)
{
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// The game reads from each of the three folders: without one it would run
// on with a blank screen, no board or no sound, and many lines about files.
bool FindGameData()
{
    std::vector<const char *> missing;
    for (const char *folder : {"Data", "Image", "Sound"})
    {
        if (!IsFolder(folder))
        {
            missing.push_back(folder);
        }
    }
    if (missing.empty())
    {
        return true;
    }
    // "Image", "Data or Sound", "Data, Image or Sound".
    std::string names = missing[0];
    for (size_t i = 1; i < missing.size(); ++i)
    {
        names += (i + 1 == missing.size() ? " or " : ", ") + std::string(missing[i]);
    }
    char here[1024] = "?";
    if (GetCurrentDirectoryA(sizeof here, here) >= sizeof here)
    {
        snprintf(here, sizeof here, "the working folder");
    }
    char what[1300];
    snprintf(what, sizeof what,
             "no game data in %s (no %s folder); ./run.sh makes it and starts the game in build-release/play", here,
             names.c_str());
    ReportStartFailure(what);
    return false;
}

CSystem::CSystem()
    : m_hWnd(NULL), m_hInstance(NULL), m_pEngineSystem(nullptr), m_pRenderQueue(nullptr), m_pInputManager(nullptr),
      m_pCameraManager(nullptr), m_pMusicManager(nullptr), m_pSoundManager(nullptr), m_pCurrentScene(nullptr),
      m_pMouseCursor(nullptr), m_pEffectManager(nullptr), m_pPlayerManager(nullptr), m_pWorld(nullptr),
      m_pLightManager(nullptr), m_pTextureCache(nullptr), m_pClumpCache(nullptr), m_pFrameLimiter(nullptr),
      m_pNetClient(nullptr), m_pGameInfo(nullptr), m_bFullScreen(false)
{
}

bool CSystem::Init()
{
    RegisterWindow();
    CEventDispatcher::Init();
    CFrameTimer::Init();
    AskFullScreen();
    // Asked to end while the question waited: no game window is shown.
    if (QuitWaiting())
    {
        return false;
    }
    CreateMainWindow();
    if (m_hWnd == NULL)
    {
        ReportStartFailure("the game window could not be created");
        return false;
    }
    Register(EVENT_SCENE_CHANGE, this);

    m_pGameInfo = new CGameInfo();
    m_pEngineSystem = new CEngineSystem();
    if (!m_pEngineSystem->Init())
    {
        ReportStartFailure("the 3D engine could not be started");
        return false;
    }
    m_pEngineSystem->SetImagePath(kImagePath);
    // Without input devices the game runs on without input.
    m_pInputManager = new CInputManager();
    m_pInputManager->Init();
    m_pMouseCursor = new CMouseCursor();
    m_pMouseCursor->Init();
    // Without music or sound the game runs on silent.
    m_pMusicManager = new CMusicManager();
    m_pMusicManager->Init();
    m_pSoundManager = new CSoundManager();
    m_pSoundManager->Init(m_hWnd, DSSCL_PRIORITY);
    m_pTextureCache = new CTextureCache();
    m_pTextureCache->Init();
    m_pClumpCache = new CClumpCache();
    m_pClumpCache->Init();
    m_pWorld = new CWorld();
    m_pWorld->Init();
    m_pLightManager = new CLightManager();
    m_pLightManager->Init();
    m_pCameraManager = new CCameraManager();
    if (!m_pCameraManager->Init(m_pEngineSystem->GetWidth(), m_pEngineSystem->GetHeight()))
    {
        ReportStartFailure("the camera could not be created");
        return false;
    }
    m_pEffectManager = new CEffectManager();
    m_pEffectManager->Init();
    m_pPlayerManager = new CPlayerManager();
    m_pPlayerManager->Init();
    m_pRenderQueue = new CRenderQueue();
    m_pRenderQueue->Init();
    m_pFrameLimiter = new CFrameLimiter();
    // Its threads run from now on, whether or not network play is chosen.
    m_pNetClient = new CNetClient();
    m_pNetClient->Init();
    ChangeScene(SCENE_LOGO);
    return true;
}

bool CSystem::QuitWaiting() const
{
    MSG msg = {};
    return PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

void CSystem::Run()
{
    MSG msg = {};
    PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE);
    while (msg.message != WM_QUIT)
    {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
        {
            GetMessageA(&msg, NULL, 0, 0);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        else
        {
            Frame();
        }
    }
}

void CSystem::Frame()
{
    double seconds = Tick();
    if (!(seconds > 0.0 && seconds < 1.0))
    {
        return;
    }
    if (m_pFrameLimiter->Step((float)seconds))
    {
        UpdateStep();
    }
    if (m_pFrameLimiter->IsStepPending())
    {
        return;
    }
    DrawFrame(seconds);
}

void CSystem::ChangeScene(int sceneId)
{
    ReleaseScene();
    m_pCurrentScene = CreateScene(sceneId);
    if (m_pCurrentScene == nullptr)
    {
        return;
    }
    m_pCurrentScene->Init();
    m_pCurrentScene->SetId(sceneId);
    if (m_pInputManager)
    {
        m_pInputManager->SetReceiver(m_pCurrentScene);
    }
}

void CSystem::OnEvent(CEvent *event)
{
    if (event->GetType() == EVENT_SCENE_CHANGE)
    {
        ChangeScene(static_cast<CSceneChangeEvent *>(event)->GetSceneId());
    }
}

void CSystem::Shutdown()
{
    ReleaseScene();
    if (m_pNetClient)
    {
        m_pNetClient->Shutdown();
        delete m_pNetClient;
        m_pNetClient = nullptr;
    }
    delete m_pFrameLimiter;
    m_pFrameLimiter = nullptr;
    if (m_pRenderQueue)
    {
        m_pRenderQueue->Destroy();
        delete m_pRenderQueue;
        m_pRenderQueue = nullptr;
    }
    if (m_pPlayerManager)
    {
        m_pPlayerManager->Destroy();
        delete m_pPlayerManager;
        m_pPlayerManager = nullptr;
    }
    if (m_pEffectManager)
    {
        m_pEffectManager->DestroyAll();
        delete m_pEffectManager;
        m_pEffectManager = nullptr;
    }
    if (m_pCameraManager)
    {
        m_pCameraManager->Destroy();
        delete m_pCameraManager;
        m_pCameraManager = nullptr;
    }
    if (m_pLightManager)
    {
        m_pLightManager->Destroy();
        delete m_pLightManager;
        m_pLightManager = nullptr;
    }
    if (m_pClumpCache)
    {
        m_pClumpCache->DestroyAll();
        delete m_pClumpCache;
        m_pClumpCache = nullptr;
    }
    if (m_pTextureCache)
    {
        m_pTextureCache->DestroyAll();
        delete m_pTextureCache;
        m_pTextureCache = nullptr;
    }
    if (m_pWorld)
    {
        m_pWorld->Destroy();
        delete m_pWorld;
        m_pWorld = nullptr;
    }
    if (m_pMusicManager)
    {
        m_pMusicManager->Destroy();
        delete m_pMusicManager;
        m_pMusicManager = nullptr;
    }
    delete m_pSoundManager;
    m_pSoundManager = nullptr;
    if (m_pMouseCursor)
    {
        m_pMouseCursor->Destroy();
        delete m_pMouseCursor;
        m_pMouseCursor = nullptr;
    }
    if (m_pInputManager)
    {
        m_pInputManager->Destroy();
        delete m_pInputManager;
        m_pInputManager = nullptr;
    }
    if (m_pEngineSystem)
    {
        m_pEngineSystem->Destroy();
        delete m_pEngineSystem;
        m_pEngineSystem = nullptr;
    }
    delete m_pGameInfo;
    m_pGameInfo = nullptr;
    CEventDispatcher::Destroy();
    OnExit();
}

// Dispatch (scene changes happen here), input, cursor, camera, the scene.
void CSystem::UpdateStep()
{
    AdvanceClock(kUpdateStep);
    Dispatch();
    if (m_pInputManager)
    {
        m_pInputManager->Poll();
    }
    if (m_pMouseCursor)
    {
        m_pMouseCursor->Update(m_hWnd);
    }
    m_pCameraManager->Update();
    m_pEffectManager->Update();
    if (m_pCurrentScene)
    {
        m_pCurrentScene->Update();
    }
    m_pPlayerManager->Update();
}

// The scene, the level (in the match) and the effects queue their objects,
// then the camera is cleared to black, drawn into with the pass's seconds
// and shown in the window (shown even when it could not be begun). The
// queue is emptied either way, so that a failed begin does not draw the
// objects twice later.
void CSystem::DrawFrame(double frameTime)
{
    if (m_pCurrentScene)
    {
        m_pCurrentScene->Render();
        if (m_pCurrentScene->GetId() == SCENE_MATCH)
        {
            m_pWorld->Render();
        }
    }
    m_pEffectManager->Render();
    m_pPlayerManager->Render();
    GeCamera *camera = m_pCameraManager->GetCamera()->getCamera();
    GeRGBA black = {0, 0, 0, 255};
    GeCameraClear(camera, &black, kClearImageAndZ);
    if (GeCameraBeginUpdate(camera))
    {
        m_pRenderQueue->Draw(frameTime);
        m_pRenderQueue->Clear();
        GeCameraEndUpdate(camera);
    }
    else
    {
        m_pRenderQueue->Clear();
    }
    GeCameraShowRaster(camera, m_hWnd, 0);
}

void CSystem::ReleaseScene()
{
    if (m_pInputManager)
    {
        m_pInputManager->SetReceiver(nullptr);
    }
    if (m_pCurrentScene == nullptr)
    {
        return;
    }
    m_pCurrentScene->Release();
    delete m_pCurrentScene;
    m_pCurrentScene = nullptr;
}
