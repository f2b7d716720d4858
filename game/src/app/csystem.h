// csystem.h - the application: the game window, the event dispatcher, the
// frame timer, the fixed-step frame limiter, the managers and the current
// scene; start-up, the message loop with its frame pass, scene changes and
// shut-down. Everything runs on the one game thread.
#ifndef GAME_SRC_CSYSTEM_H
#define GAME_SRC_CSYSTEM_H

#include "app/cframetimer.h"
#include "base/ceventdispatcher.h"
#include "common/csingleton.h"
#include "platform/win32.h"

class CEngineSystem;
class CInputManager;
class CCameraManager;
class CScene;
class CMouseCursor;
class CTextureCache;
class CClumpCache;
class CFrameLimiter;
class CMusicManager;
class CSoundManager;
class CRenderQueue;
class CEffectManager;
class CWorld;
class CLightManager;
class CNetClient;
class CPlayerManager;
class CGameInfo;

class CAppBase
{
public:
    virtual ~CAppBase() = default;
};

class CSystem : public CAppBase,
                public CEventDispatcher,
                public CEventHandler,
                public CFrameTimer,
                public CSingleton<CSystem>
{
public:
    CSystem();
    ~CSystem() override = default;

    // False when the window, the engine or the camera could not be made, or
    // when the program was asked to end during the full-screen question
    // (QuitWaiting); the caller then shuts down what exists.
    bool Init();
    // A quit message waits for the loop: the program was asked to end.
    bool QuitWaiting() const;
    void Run();
    // One idle pass: timer, at most one update step, drawing.
    void Frame();
    void ChangeScene(int sceneId);
    void OnEvent(CEvent *event) override;
    void Shutdown();

    HWND GetWindow() const { return m_hWnd; }
    bool IsFullScreen() const { return m_bFullScreen; }
    void SetFullScreen(bool fullScreen) { m_bFullScreen = fullScreen; }
    bool RegisterWindow();
    bool CreateMainWindow();
    void ResizeWindow(int height, int width);
    void OnExit() {}

    CScene *GetCurrentScene() const { return m_pCurrentScene; }
    CFrameLimiter *GetFrameLimiter() const { return m_pFrameLimiter; }

private:
    // The full-screen question (Ok: full screen, Cancel or Esc: windowed).
    void AskFullScreen();
    void UpdateStep();
    void DrawFrame(double frameTime);
    void ReleaseScene();

    HWND m_hWnd;
    HINSTANCE m_hInstance;
    CEngineSystem *m_pEngineSystem;
    CRenderQueue *m_pRenderQueue;
    CInputManager *m_pInputManager;
    CCameraManager *m_pCameraManager;
    CMusicManager *m_pMusicManager;
    CSoundManager *m_pSoundManager;
    CScene *m_pCurrentScene;
    CMouseCursor *m_pMouseCursor;
    CEffectManager *m_pEffectManager;
    CPlayerManager *m_pPlayerManager;
    CWorld *m_pWorld;
    CLightManager *m_pLightManager;
    CTextureCache *m_pTextureCache;
    CClumpCache *m_pClumpCache;
    CFrameLimiter *m_pFrameLimiter;
    CNetClient *m_pNetClient;
    CGameInfo *m_pGameInfo;
    bool m_bFullScreen;
};

// The game reads everything below the working folder. Without any of its
// data folders there (a start from another folder), this says so in one line,
// with where the game looked and how it is started, and is false: the
// program then ends instead of showing a black window and a line for every
// picture, model and sound that cannot be read.
bool FindGameData();

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FullScreenDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
