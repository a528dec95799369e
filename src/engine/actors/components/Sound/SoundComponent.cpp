#include "engine/actors/components/Sound/SoundComponent.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/ui/FeedbackFXManager.h"
#include "gameplay/Components/Common/FXControllerComponent.h"
#include "gameplay/AI/Utils/AIUtils.h"

namespace QAN
{

namespace SoundComponentImpl
{

// Objects read into a load-in-place block share it and are freed with it.
template <typename T>
void releaseOwned(vector<T*>& list, bool inPlace)
{
    for (T* object : list)
    {
        if (!object)
            continue;
        if (inPlace)
            object->~T();
        else
            deleteCategory(object);
    }
    list.clear();
}

} // namespace SoundComponentImpl

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_SERIALIZE(SoundComponent)
QAN_IMPLEMENT_CREATION(SoundComponent, mId_Serialization)

SoundComponent::SoundComponent() : m_random(s_randomSeed) {}

SoundComponent::~SoundComponent()
{
    SoundComponentImpl::releaseOwned(m_soundListTemplate, false);
    SoundComponentImpl::releaseOwned(m_soundList, false);
}

void SoundComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_CONTAINER(m_soundListTemplate);
}

void SoundComponent::onSceneActive()
{
    AIUtils::setAlwaysActive(m_actor, 1);
}

void SoundComponent::onSceneInactive()
{
    AIUtils::setAlwaysActive(m_actor, 0);
}

void SoundComponent::onActorLoaded(HotReloadType)
{
    const auto* tpl = static_cast<const SoundComponent_Template*>(getTemplate());
    if (!tpl)
        return;
    m_soundNames.clear();
    for (const SoundDescriptor_Template* descriptor : tpl->m_soundList)
        if (descriptor && m_soundNames.find(descriptor->m_name) < 0)
            m_soundNames.push_back(descriptor->m_name);
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(SoundComponent_Template)
QAN_IMPLEMENT_CREATION(SoundComponent_Template, mId_Serialization)

SoundComponent_Template::~SoundComponent_Template()
{
    const bool inPlace = isLoadedInPlace();
    SoundComponentImpl::releaseOwned(m_musicList, inPlace);
    SoundComponentImpl::releaseOwned(m_busMixList, inPlace);
    SoundComponentImpl::releaseOwned(m_soundList, inPlace);
}

void SoundComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_soundList);
    QAN_SERIALIZE_MEMBER(m_defaultSound);
    QAN_SERIALIZE_CONTAINER(m_inputList);
    // An unknown event class fails the whole read: events carry no length to
    // skip them by.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_musicList, EventBroadcaster::getPublishedEventsFactory());
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_busMixList, EventBroadcaster::getPublishedEventsFactory());
}

void SoundComponent_Template::setLoadedInPlace()
{
    ActorComponent_Template::setLoadedInPlace();
    for (SoundDescriptor_Template* descriptor : m_soundList)
        if (descriptor)
            descriptor->setLoadedInPlace();
}

ActorComponent* SoundComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) SoundComponent();
}

void SoundComponent_Template::addDescriptorResources(const SoundDescriptor_Template& descriptor, bool copyPrefetch)
{
    const u32 key = descriptor.m_name.getId();
    if (m_resources.find(key) >= 0)
        return; // the first descriptor of a name owns its list
    vector<ResourceID>& list = m_resources.setNewValue(key, vector<ResourceID>());
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    if (!container)
        return;
    const ResourceType type = descriptor.m_isStream ? ResourceType_SoundStreamed : ResourceType_Sound;
    for (const Path& path : descriptor.m_files)
    {
        const ResourceID id = container->addResourceFromURI(type, URI(path));
        if (!id.isValid())
            continue;
        Resource* resource = id.getResource();
        if (copyPrefetch && descriptor.m_isStream && resource->getType() == ResourceType_SoundStreamed)
            static_cast<StreamedSoundResource*>(resource)->m_isPrefetched = descriptor.m_isPrefetched != 0;
        list.push_back(id);
    }
}

bool SoundComponent_Template::onTemplateLoaded(int)
{
    for (SoundDescriptor_Template* descriptor : m_soundList)
    {
        if (!descriptor)
            continue;
        descriptor->onTemplateLoaded();
        addDescriptorResources(*descriptor, true);
    }
    // The feedback sounds of the actor's effect controller load with it; the
    // descriptors themselves stay the feedback manager's, as does the choice
    // of prefetching.
    const FeedbackFXManager* feedback = FeedbackFXManager::getptr();
    if (!feedback || !m_actorTemplate)
        return true;
    for (const ActorComponent_Template* component : m_actorTemplate->getComponents())
    {
        const auto* fx = DynamicCast<FXControllerComponent_Template>(component);
        if (!fx)
            continue;
        vector<const SoundDescriptor_Template*> extras;
        feedback->getAdditionnalSoundDescriptors(fx->m_feedbackTags, extras);
        for (const SoundDescriptor_Template* extra : extras)
            addDescriptorResources(*extra, false);
        break;
    }
    return true;
}

void SoundComponent_Template::onTemplateDelete(int)
{
    for (SoundDescriptor_Template* descriptor : m_soundList)
        if (descriptor)
            descriptor->onTemplateDelete();
    if (ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr)
        for (u32 i = 0; i < m_resources.size(); ++i)
            for (const ResourceID& id : m_resources.getAt(i))
                container->removeResource(id);
    m_resources.clear();
}

u32 SoundComponent_Template::getResourceCount() const
{
    u32 count = 0;
    for (u32 i = 0; i < m_resources.size(); ++i)
        count += m_resources.getAt(i).size();
    return count;
}

ResourceID SoundComponent_Template::getResourceIdAt(u32 index) const
{
    for (u32 i = 0; i < m_resources.size(); ++i)
    {
        const vector<ResourceID>& list = m_resources.getAt(i);
        if (index < list.size())
            return list[index];
        index -= list.size();
    }
    return ResourceID::Invalid;
}

void SoundComponent::getSoundNames(vector<StringID>& out) const
{
    for (const StringID& name : m_soundNames)
        out.push_back(name);
}

SoundHandle SoundComponent::playSound(const StringID& name, u32, const SoundDescriptor_Template*, const StringID&,
                                      int, u32 device)
{
    if (device == 0 || m_soundNames.find(name) < 0)
        return InvalidSoundHandle;
    PlayingSound sound;
    sound.m_handle = SoundHandle::getNextAvailableHandle();
    sound.m_name = name;
    sound.m_device = device;
    m_playing.push_back(sound);
    return sound.m_handle;
}

void SoundComponent::stopSound(SoundHandle& handle, int)
{
    for (u32 i = 0; i < m_playing.size(); ++i)
        if (m_playing[i].m_handle == handle)
        {
            m_playing.removeAt(i);
            break;
        }
    handle = InvalidSoundHandle;
}

void SoundComponent::setSoundPos(SoundHandle handle, const Vec3d& pos)
{
    for (PlayingSound& sound : m_playing)
        if (sound.m_handle == handle)
            sound.m_pos = pos;
}

const SoundComponent::PlayingSound* SoundComponent::findPlaying(SoundHandle handle) const
{
    for (const PlayingSound& sound : m_playing)
        if (sound.m_handle == handle)
            return &sound;
    return nullptr;
}


} // namespace QAN
