// cevent.h - events posted to the application's dispatcher and the
// interface of their handlers. Scene change (type 1) is the only type.
#ifndef GAME_SRC_CEVENT_H
#define GAME_SRC_CEVENT_H

enum
{
    EVENT_SCENE_CHANGE = 1
};

class CEvent
{
public:
    CEvent() : m_iType(0), m_fTime(0.0f) {}
    virtual ~CEvent() = default;

    void SetType(int type) { m_iType = type; }
    int GetType() const { return m_iType; }
    // The due time of a delayed event, in seconds of the dispatcher's clock.
    void SetTime(float time) { m_fTime = time; }
    float GetTime() const { return m_fTime; }

private:
    int m_iType;
    float m_fTime;
};

class CSceneChangeEvent : public CEvent
{
public:
    CSceneChangeEvent() : m_iSceneId(0) { SetType(EVENT_SCENE_CHANGE); }

    void SetSceneId(int sceneId) { m_iSceneId = sceneId; }
    int GetSceneId() const { return m_iSceneId; }

private:
    int m_iSceneId;
};

class CEventHandler
{
public:
    virtual ~CEventHandler() = default;
    // The handler does not own the event.
    virtual void OnEvent(CEvent *event) = 0;
};

#endif
