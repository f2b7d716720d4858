// ccameramanager.cpp - the camera's creation (near 1, far 3000, with a Z
// buffer), its update per step and its destruction.
#include "render/ccameramanager.h"

namespace
{
const GeReal kNearClip = 1.0f;
const GeReal kFarClip = 3000.0f;
} // namespace

CCameraManager::CCameraManager() : m_pCamera(nullptr), m_iUnused{}
{
}

CCameraManager::~CCameraManager()
{
    delete m_pCamera;
}

bool CCameraManager::Init(int width, int height)
{
    m_pCamera = new CGECamera();
    if (FAILED(m_pCamera->create(width, height, 1, kNearClip, kFarClip)))
    {
        return false;
    }
    m_pCamera->update();
    return true;
}

void CCameraManager::Update()
{
    if (m_pCamera)
    {
        m_pCamera->update();
    }
}

void CCameraManager::Destroy()
{
    if (m_pCamera)
    {
        m_pCamera->destroy();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
}
