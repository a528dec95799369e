/*
 * Shows the live camera texture on a material quad and registers as a user of the camera adapter
 * while active. Activation registers and remembers the adapter; deactivation or destruction
 * unregisters from that same one. Each Update puts the adapter's current texture in the diffuse
 * slot, and unloading the resources sets that slot back to an invalid id.
 */
#include "engine/actors/components/CameraGraphicComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/CamAdapter.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

namespace
{
CamAdapter* cameraAdapter()
{
    Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_CamAdapter : nullptr;
}
} // namespace

QAN_IMPLEMENT_CREATION(CameraGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CameraGraphicComponent)

CameraGraphicComponent::~CameraGraphicComponent()
{
    // Destroyed while active: the camera must not stay counted as in use.
    if (m_cameraUser && m_cameraUser == cameraAdapter())
        m_cameraUser->unregisterAsCameraUser(this);
}

void CameraGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent);
}

void CameraGraphicComponent::Update(f32 dt)
{
    MaterialGraphicComponent::Update(dt);
    if (const CamAdapter* camera = cameraAdapter())
        if (GFX_MATERIAL* material = getMaterial())
            material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, camera->getCameraTexture());
}

void CameraGraphicComponent::onBecomeActive()
{
    MaterialGraphicComponent::onBecomeActive();
    CamAdapter* camera = cameraAdapter();
    // A second activation with no deactivation in between finds m_cameraUser set and does not
    // register twice.
    if (!camera || m_cameraUser)
        return;
    camera->registerAsCameraUser(this);
    m_cameraUser = camera;
}

void CameraGraphicComponent::onBecomeInactive()
{
    MaterialGraphicComponent::onBecomeInactive();
    // The remembered pointer is compared before it is followed: if the service has changed, the
    // old adapter may no longer exist. It is cleared in both cases.
    if (m_cameraUser && m_cameraUser == cameraAdapter())
        m_cameraUser->unregisterAsCameraUser(this);
    m_cameraUser = nullptr;
}

void CameraGraphicComponent::onUnloadResources()
{
    MaterialGraphicComponent::onUnloadResources();
    if (GFX_MATERIAL* material = getMaterial())
        material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID::Invalid);
}

QAN_IMPLEMENT_SERIALIZE(CameraGraphicComponent_Template)
QAN_IMPLEMENT_CREATION(CameraGraphicComponent_Template, mId_Serialization)

void CameraGraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent_Template);
}

ActorComponent* CameraGraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) CameraGraphicComponent();
}

} // namespace QAN
