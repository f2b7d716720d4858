// crenderqueue.cpp - queueing, the exchange sort by layer and the draw with
// depth test and fog switched off from the first interface object on.
#include "render/crenderqueue.h"

#include <cstdio>
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "gecamera.h"
#include "render/baserender.h"
#include "render/ccameramanager.h"

namespace
{
// Init sets these on the camera, replacing the 1 and 3000 clip planes that CCameraManager created
// it with by 0.1 and 4500.
const GeReal kFogDistance = 100.0f;
const GeReal kNearClip = 0.1f;
const GeReal kFarClip = 4500.0f;
// Sent to the device as the float's bit pattern, copied by memcpy in Init, not as the integer 40.
const GeReal kFogDensity = 40.0f;
const GeUInt32 kFogColour = 0x64FFFFFF; // white, alpha 100
const GeUInt32 kFogLinear = 1;

void SetState(GeRenderState state, GeUInt32 value)
{
    GeRenderStateSet(state, (void *)(uintptr_t)value);
}
} // namespace

CRenderQueue::CRenderQueue() : m_iCount(0), m_pObjects{}, m_bOverflowReported(false)
{
}

bool CRenderQueue::Init()
{
    // Nulls every slot, not only the counted ones, so any objects queued before Init are
    // forgotten.
    Destroy();
    m_iCount = 0;
    CCameraManager *manager = CSingleton<CCameraManager>::GetInstance();
    GeCamera *camera = manager && manager->GetCamera() ? manager->GetCamera()->getCamera() : nullptr;
    if (camera)
    {
        GeCameraSetFogDistance(camera, kFogDistance);
        GeCameraSetNearClipPlane(camera, kNearClip);
        GeCameraSetFarClipPlane(camera, kFarClip);
    }
    // No camera is current yet: the engine reports it, and the states
    // still reach the device.
    SetState(geRENDERSTATEFOGTYPE, kFogLinear);
    GeUInt32 density;
    memcpy(&density, &kFogDensity, sizeof density);
    SetState(geRENDERSTATEFOGDENSITY, density);
    SetState(geRENDERSTATEFOGCOLOR, kFogColour);
    return true;
}

// Stores the pointer without owning it; objects past MAX_OBJECTS are dropped, with one message for
// the queue's whole life, since nothing resets the flag, not even Clear.
void CRenderQueue::Add(CBaseRender *object)
{
    if (m_iCount >= MAX_OBJECTS)
    {
        if (!m_bOverflowReported)
        {
            fprintf(stderr, "PiloTumbo: the render queue is full (%d objects); more are not drawn\n",
                    (int)MAX_OBJECTS);
            m_bOverflowReported = true;
        }
        return;
    }
    m_pObjects[m_iCount++] = object;
}

void CRenderQueue::Draw(double frameTime)
{
    Sort();
    bool interfaceStarted = false;
    for (GeInt32 i = 0; i < m_iCount; ++i)
    {
        // The sort puts every layer from INTERFACE_LAYER up last, so depth test and fog go off
        // once; the depth test is turned back on after the loop, fog is not.
        if (!interfaceStarted && GetLayer(m_pObjects[i]) >= INTERFACE_LAYER)
        {
            interfaceStarted = true;
            SetState(geRENDERSTATEZTESTENABLE, 0);
            SetState(geRENDERSTATEFOGENABLE, 0);
        }
        m_pObjects[i]->Draw(frameTime);
    }
    SetState(geRENDERSTATEZTESTENABLE, 1);
}

// Only forgets the pointers; the objects are not deleted.
void CRenderQueue::Clear()
{
    for (GeInt32 i = 0; i < m_iCount; ++i)
    {
        m_pObjects[i] = nullptr;
    }
    m_iCount = 0;
}

void CRenderQueue::Destroy()
{
    for (CBaseRender *&object : m_pObjects)
    {
        object = nullptr;
    }
}

GeInt32 CRenderQueue::GetLayer(const CBaseRender *object)
{
    return object->GetLayer();
}

// An exchange sort that can reorder one layer's objects: layers [2a, 2b, 1] become [1, 2b, 2a],
// because 2a is swapped with the 1.
void CRenderQueue::Sort()
{
    for (GeInt32 i = 0; i < m_iCount; ++i)
    {
        for (GeInt32 j = i + 1; j < m_iCount; ++j)
        {
            if (GetLayer(m_pObjects[i]) > GetLayer(m_pObjects[j]))
            {
                CBaseRender *swap = m_pObjects[i];
                m_pObjects[i] = m_pObjects[j];
                m_pObjects[j] = swap;
            }
        }
    }
}
