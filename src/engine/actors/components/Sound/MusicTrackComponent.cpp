/*
 * Publishes the track data held in a template to the conductor, keyed by the UID of the world's
 * root scene, and removes that entry when destruction starts. The key is worked out at final load
 * and kept in m_sceneUID, so the removal does not have to look up the world again.
 */
#include "engine/actors/components/Sound/MusicTrackComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(MusicTrackComponent, mId_Serialization)

void MusicTrackComponent::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void MusicTrackComponent::onFinalizeLoad()
{
    const World* world = getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    // Without a world or root scene the key is an invalid ObjectRef, and both this method and
    // onStartDestroy then leave the conductor alone.
    m_sceneUID = root ? root->getUID() : ObjectRef();
    const auto* tpl = static_cast<const MusicTrackComponent_Template*>(m_template);
    if (!tpl || !m_sceneUID.isValid())
        return;
    // The conductor gets a pointer to the template's own data; nothing is copied here.
    if (Conductor* conductor = Conductor::getptr())
        conductor->registerSceneData<MusicTrackData>(m_sceneUID, &tpl->m_trackData);
}

void MusicTrackComponent::onStartDestroy()
{
    if (!m_sceneUID.isValid())
        return;
    if (Conductor* conductor = Conductor::getptr())
        conductor->unregisterSceneData<MusicTrackData>(m_sceneUID);
}

String8 MusicTrackComponent::getListenerName() const
{
    return String8("MusicTrackComponent");
}

QAN_IMPLEMENT_SERIALIZE(MusicTrackComponent_Template)
QAN_IMPLEMENT_CREATION(MusicTrackComponent_Template, mId_Serialization)

void MusicTrackComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_trackData);
}

ActorComponent* MusicTrackComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) MusicTrackComponent();
}

} // namespace QAN
