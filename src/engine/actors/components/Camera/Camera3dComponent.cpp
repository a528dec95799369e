#include "engine/actors/components/Camera/Camera3dComponent.h"

#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/events/EngineEvents.h"

#include <new>

namespace QAN
{

Camera3dComponent::~Camera3dComponent() = default;
QAN_IMPLEMENT_SERIALIZE(Camera3dComponent)
QAN_IMPLEMENT_CREATION(Camera3dComponent, mId_GameplayTemplate)

void Camera3dComponent::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    u32 viewMode = m_viewMode;
    QAN_SERIALIZE_MEMBER(viewMode);
    m_viewMode = ViewMode(viewMode);
    QAN_SERIALIZE_MEMBER(m_fadeInSmooth);
    QAN_SERIALIZE_MEMBER(m_fadeOutSmooth);
    QAN_SERIALIZE_MEMBER(m_deltaFogZ);
}

void Camera3dComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (!m_actor)
        return;
    m_meshComponent = m_actor->GetComponent<Mesh3DComponent>();
    m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
}

void Camera3dComponent::onResourceReady()
{
    const auto* t = DynamicCast<Camera3dComponent_Template>(m_template);
    const Skeleton3D* skeleton = m_meshComponent ? m_meshComponent->getSkeleton() : nullptr;
    if (t && skeleton)
        m_boneIndex = u32(skeleton->getBoneIndexByName(t->m_camBone));
}

void Camera3dComponent::onFinalizeLoad()
{
    if (m_viewMode & ViewMode_Main)
    {
        m_mainCameraManager = CameraControllerManager::getManagerFromId(1);
        if (m_mainCameraManager)
            m_mainCameraManager->registerCameraController(this);
    }
    if (m_viewMode & ViewMode_Remote)
    {
        m_remoteCameraManager = CameraControllerManager::getManagerFromId(2);
        if (m_remoteCameraManager)
            m_remoteCameraManager->registerCameraController(this);
    }
}

void Camera3dComponent::onStartDestroy()
{
    // Hands the main role back before leaving.
    if (m_isActive)
        setAsMainCamera(0);
    for (CameraControllerManager** manager : {&m_mainCameraManager, &m_remoteCameraManager})
    {
        if (*manager)
            (*manager)->unregisterCameraController(this);
        *manager = nullptr;
    }
}

void Camera3dComponent::onEvent(Event* event)
{
    // Each trigger toggles, whatever it carries.
    if (DynamicCast<EventTrigger>(event))
        setAsMainCamera(!m_isActive);
}

void Camera3dComponent::setAsMainCamera(int on)
{
    m_isActive = on;
    for (CameraControllerManager* manager : {m_mainCameraManager, m_remoteCameraManager})
    {
        if (!manager)
            continue;
        if (on)
            manager->setMainCameraController(this, m_fadeInSmooth);
        else
            manager->removeMainCameraController(this, m_fadeOutSmooth);
    }
    if (on)
        m_prevCamPos = m_camPos;
}

void Camera3dComponent::Update(f32 /*dt*/)
{
    SIMDSoftware::simd::Matrix44 bone;
    if (m_meshComponent && m_meshComponent->getBoneGlobalMatrix(m_boneIndex, bone))
    {
        m_camPos = Vec3d(bone.T().m_x, bone.T().m_y, bone.T().m_z);
        m_camLookAtDir = Vec3d(bone.I().m_x, bone.I().m_y, bone.I().m_z);
        m_camUpDir = Vec3d(bone.J().m_x, bone.J().m_y, bone.J().m_z);
    }
    if ((m_camPos - m_prevCamPos).sqrnorm() > CutDistanceSqr)
        CameraControllerManager::preApplyCameraPos(3, m_camPos);
    m_prevCamPos = m_camPos;
}

void Camera3dComponent::getCameraData(CameraData& data) const
{
    data.m_pos = m_camPos;
    data.m_lookAtDir = m_camLookAtDir;
    data.m_upDir = m_camUpDir;
    data.m_deltaFogZ = m_deltaFogZ;
}

Camera3dComponent_Template::~Camera3dComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(Camera3dComponent_Template)
QAN_IMPLEMENT_CREATION(Camera3dComponent_Template, mId_Serialization)

void Camera3dComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_camBone);
}

ActorComponent* Camera3dComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) Camera3dComponent();
}

} // namespace QAN
