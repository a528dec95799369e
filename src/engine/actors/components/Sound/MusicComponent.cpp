/*
 * Builds a music descriptor from the template's part set, tree and inputs, and registers it with
 * the SoundManager under the tree's metronome type. The component keeps no pointer to it and finds
 * it again by that type. A data reload drops the old descriptor in onActorLoaded, onFinalizeLoad
 * builds or reuses one, and onResourceLoaded then creates its marker map.
 */
#include "engine/actors/components/Sound/MusicComponent.h"

#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "gameplay/AI/Utils/AIUtils.h"

namespace QAN
{

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_SERIALIZE(MusicComponent)
QAN_IMPLEMENT_CREATION(MusicComponent, mId_Serialization)

const MusicComponent_Template* MusicComponent::getMusicTemplate() const
{
    return static_cast<const MusicComponent_Template*>(m_template);
}

// The descriptor found may have been built by another component whose tree has the same metronome
// type.
MusicDescriptor* MusicComponent::findDescriptor() const
{
    const MusicComponent_Template* tpl = getMusicTemplate();
    SoundManager* sound = SoundManager::getptr();
    return tpl && sound ? sound->getMusicDescriptor(tpl->m_musicTree.m_metronomeType) : nullptr;
}

// Unregistering comes first so that the manager no longer hands out a descriptor that is being
// destroyed; destroy() must run before the memory is released.
void MusicComponent::dropDescriptor(MusicDescriptor* descriptor)
{
    if (SoundManager* sound = SoundManager::getptr())
        sound->unregisterMusicDescriptor(descriptor);
    descriptor->destroy();
    deleteCategory(descriptor);
}

void MusicComponent::onSceneActive()
{
    AIUtils::setAlwaysActive(m_actor, 1);
}

void MusicComponent::onSceneInactive()
{
    AIUtils::setAlwaysActive(m_actor, 0);
}

void MusicComponent::onActorLoaded(HotReloadType hotReload)
{
    if (hotReload != HotReloadType_DataChanged)
        return;
    if (MusicDescriptor* descriptor = findDescriptor())
        dropDescriptor(descriptor);
}

void MusicComponent::onFinalizeLoad()
{
    const MusicComponent_Template* tpl = getMusicTemplate();
    SoundManager* sound = SoundManager::getptr();
    if (!tpl || !sound)
        return;
    MusicDescriptor* descriptor = findDescriptor();
    // Trees are compared by address, not content: actors of one template share a descriptor, while
    // another template with the same metronome type replaces it.
    if (descriptor && descriptor->m_musicTreeTemplate != &tpl->m_musicTree)
    {
        dropDescriptor(descriptor);
        descriptor = nullptr;
    }
    if (descriptor)
        return; // built from this same tree: the first one's stays
    descriptor = new (MemoryId::mId_AudioEngine) MusicDescriptor();
    if (!descriptor)
        return;
    // Marks that the marker map is still owed; onResourceLoaded creates it and clears the flag.
    m_initializeMusicDescriptor = 1;
    const Actor_Template* actorTemplate = m_actor ? m_actor->getTemplate() : nullptr;
    if (!actorTemplate)
        actorTemplate = tpl->getActorTemplate();
    vector<Input> inputs;
    buildInputList(tpl->m_inputList, inputs);
    descriptor->init(tpl->m_musicPartSet, inputs, tpl->m_musicTree.m_metronomeType,
                     actorTemplate ? actorTemplate->getResourceContainer() : nullptr);
    // The templates are held before registration, so the manager does not receive a descriptor
    // that lacks them.
    descriptor->holdTemplates(tpl, &tpl->m_musicTree, actorTemplate);
    sound->registerMusicDescriptor(descriptor);
    // A metronome type the music manager has no slot for (or no music
    // manager at all) leaves the descriptor with nobody to free it.
    if (sound->getMusicDescriptor(tpl->m_musicTree.m_metronomeType) != descriptor)
    {
        // Clearing the flag keeps onResourceLoaded from creating a marker map on a different
        // descriptor found under this type.
        m_initializeMusicDescriptor = 0;
        descriptor->destroy();
        deleteCategory(descriptor);
    }
}

void MusicComponent::onResourceLoaded()
{
    if (m_initializeMusicDescriptor != 1)
        return;
    // When no descriptor is found the flag stays set, so a later call tries again.
    if (MusicDescriptor* descriptor = findDescriptor())
    {
        descriptor->createMarkerMap();
        m_initializeMusicDescriptor = 0;
    }
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_SERIALIZE(MusicComponent_Template)
QAN_IMPLEMENT_CREATION(MusicComponent_Template, mId_Serialization)

void MusicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_musicPartSet);
    QAN_SERIALIZE_OBJECT(m_musicTree);
    QAN_SERIALIZE_CONTAINER(m_inputList);
}

void MusicComponent_Template::setLoadedInPlace()
{
    ActorComponent_Template::setLoadedInPlace();
    m_musicTree.setLoadedInPlace();
}

ActorComponent* MusicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) MusicComponent();
}

bool MusicComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool base = ActorComponent_Template::onTemplateLoaded(hotReload);
    const Path path = m_actorTemplate ? m_actorTemplate->getFile() : Path();
    // The tree stands first in the test so that it is loaded even when the base has failed;
    // swapping the operands would skip it.
    return m_musicTree.onTemplateLoaded(path) && base;
}

void MusicComponent_Template::onTemplateDelete(int hotReload)
{
    // The tree is released before the base, the reverse of the loading order.
    m_musicTree.onTemplateDelete();
    ActorComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
