// crenderqueue.h - the objects to draw this frame, drawn in ascending order
// of their layer: the level and models first, flat quads and pictures in
// the world next, the interface (layer 5 and up) last without depth test.
// Also sets the camera's clip planes and the fog parameters at start-up.
#ifndef GAME_SRC_CRENDERQUEUE_H
#define GAME_SRC_CRENDERQUEUE_H

#include "common/csingleton.h"
#include "plcore/getypes.h"

class CBaseRender;

class CRenderQueue : public CSingleton<CRenderQueue>
{
public:
    enum
    {
        MAX_OBJECTS = 1000,
        INTERFACE_LAYER = 5
    };

    CRenderQueue();
    ~CRenderQueue() override = default;

    // Empties the queue, sets the camera's fog distance and clip planes and
    // the fog render states. Returns true.
    bool Init();
    // Queues the object (not owned). Past the 1000th the object is dropped
    // and the first drop is reported.
    void Add(CBaseRender *object);
    // Sorts by layer and draws each object with the frame's seconds; runs
    // inside the camera's begin and end.
    void Draw(double frameTime);
    void Clear();
    void Destroy();
    static GeInt32 GetLayer(const CBaseRender *object);
    GeInt32 GetCount() const { return m_iCount; }
    CBaseRender *GetAt(GeInt32 index) const { return m_pObjects[index]; }

private:
    // An exchange sort, as the game has always ordered equal layers.
    void Sort();

    GeInt32 m_iCount;
    CBaseRender *m_pObjects[MAX_OBJECTS];
    bool m_bOverflowReported;
};

#endif
