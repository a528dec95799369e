/*
 * Finds the sound name for a menu action with two linear searches: the page id picks a config in
 * the template, then action and selection together pick an entry in that config. The component
 * reads the tables from its template at each lookup and holds no copy of them. The sound component
 * found at load is kept beside them, and the lookups do not depend on it.
 */
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIMenuActionSound)

void UIMenuActionSound::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_action);
    QAN_SERIALIZE_MEMBER(m_selection);
    QAN_SERIALIZE_MEMBER(m_sound);
}

QAN_IMPLEMENT_SERIALIZE(UIMenuPageSoundConfig)

void UIMenuPageSoundConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_menuPageId);
    QAN_SERIALIZE_CONTAINER(m_actionSoundList);
}

const UIMenuActionSound* UIMenuPageSoundConfig::findActionSound(const StringID& action,
                                                                const StringID& selection) const
{
    // Both ids must match, with no fallback on the action alone: a list holding (A, X) and (A, Y)
    // gives null for (A, Z). The result points into the list, so it is good only until the list
    // changes.
    for (const UIMenuActionSound& entry : m_actionSoundList)
        if (entry.m_action == action && entry.m_selection == selection)
            return &entry;
    return nullptr;
}

QAN_IMPLEMENT_SERIALIZE(UIMenuSoundComponent)
QAN_IMPLEMENT_CREATION(UIMenuSoundComponent, mId_Serialization)

void UIMenuSoundComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void UIMenuSoundComponent::onActorLoaded(HotReloadType)
{
    m_soundComponent = m_actor ? m_actor->GetComponent<SoundComponent>() : nullptr;
}

const UIMenuPageSoundConfig* UIMenuSoundComponent::findPageConfig(const StringID& page) const
{
    const auto* tpl = static_cast<const UIMenuSoundComponent_Template*>(getTemplate());
    if (!tpl)
        return nullptr;
    // When two configs share a page id the later one is never searched, even if the first lacks
    // the wanted action.
    for (const UIMenuPageSoundConfig& config : tpl->m_pageConfigList)
        if (config.m_menuPageId == page)
            return &config;
    return nullptr;
}

StringID UIMenuSoundComponent::getActionSound(const StringID& page, const StringID& action,
                                              const StringID& selection) const
{
    const UIMenuPageSoundConfig* config = findPageConfig(page);
    const UIMenuActionSound* entry = config ? config->findActionSound(action, selection) : nullptr;
    // A missing template, page or entry all end in the same default StringID.
    return entry ? entry->m_sound : StringID();
}

QAN_IMPLEMENT_SERIALIZE(UIMenuSoundComponent_Template)
QAN_IMPLEMENT_CREATION(UIMenuSoundComponent_Template, mId_Serialization)

void UIMenuSoundComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_pageConfigList);
}

ActorComponent* UIMenuSoundComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIMenuSoundComponent();
}

} // namespace QAN
