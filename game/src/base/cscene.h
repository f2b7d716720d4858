// cscene.h - a screen of the game: it receives the input of the update
// steps, is initialised once, updated at the fixed step, asked to queue its
// drawing every rendered frame and released when the next scene takes over.
#ifndef GAME_SRC_CSCENE_H
#define GAME_SRC_CSCENE_H

#include "platform/wintypes.h"

enum SceneId
{
    SCENE_NONE = 0,
    SCENE_TITLE = 1,
    SCENE_MATCH = 2,
    SCENE_ROOM = 3,
    SCENE_CREDIT = 4,
    SCENE_LOADING = 5,
    SCENE_SCORE = 6,
    SCENE_OPENING = 7,
    SCENE_LOGO = 8
};

// States of OnKey.
enum
{
    KEY_PRESSED = 1,
    KEY_RELEASED = 2
};

class CInputReceiver
{
public:
    virtual ~CInputReceiver() = default;
    // state KEY_PRESSED or KEY_RELEASED; key a DirectInput key code 0..255.
    virtual void OnKey(int state, int key) = 0;
    // Motion and wheel since the last poll; the four button bytes, byte 0
    // the left button, each 0x80 while held.
    virtual void OnMouse(int dx, int dy, int dz, DWORD buttons) = 0;
};

class CScene : public CInputReceiver
{
public:
    CScene() : m_iId(SCENE_NONE), m_iReserved(0) {}
    ~CScene() override = default;

    void OnKey(int state, int key) override;
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override;
    virtual bool Init() = 0;
    virtual void Release() = 0;
    virtual void Update() = 0;
    // Queues the scene's render objects; draws nothing itself.
    virtual void Render() = 0;

    void SetId(int id) { m_iId = id; }
    int GetId() const { return m_iId; }

private:
    int m_iId;
    int m_iReserved;
};

// Scene creation by id: the screens register their creators; an id without
// one creates nothing.
typedef CScene *(*SceneCreator)();
// Returns the creator the id had before (NULL for none); NULL removes it.
SceneCreator RegisterSceneCreator(int id, SceneCreator creator);
// A new scene of the id, or NULL when no creator is registered.
CScene *CreateScene(int id);

#endif
