/*
 * Loads the two shared text tables through their aliases, answers name lookups from them and gives
 * both back on destruction. Until init has run, or when a table did not load, lookups in that
 * table answer null.
 */
#include "engine/actors/managers/UITextManager.h"

#include "engine/actors/managers/AliasedTemplate.h"

#include "engine/display/FontEffectList_Template.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

UITextManager::~UITextManager()
{
    if (m_events)
        m_events->unregisterEvent(ListenedEventCRC, this);
    releaseAliased(m_configPath);
    releaseAliased(m_fontEffectsPath);
    m_template = nullptr;
    m_fontEffects = nullptr;
    m_variables.clear();
}

void UITextManager::registerEvents(EventBroadcaster* events)
{
    // A second call is ignored, so the single unregister in the destructor matches the single
    // registration made here.
    if (m_events || !events)
        return;
    m_events = events;
    m_events->registerEvent(ListenedEventCRC, this);
}

void UITextManager::init()
{
    if (m_initialised)
        return;
    // Set before the requests, so a table that fails to load is not requested again by a later
    // call.
    m_initialised = 1;
    if (const UITextManager_Template* icons = requestAliased<UITextManager_Template>("uitextconfig", m_configPath))
        m_template = icons;
    if (const FontEffectList_Template* list = requestAliased<FontEffectList_Template>("fonteffectpreset", m_fontEffectsPath))
        m_fontEffects = list;
}

const UITextManager_Template::ActorIcon* UITextManager::getActorIcon(StringID name) const
{
    return m_template ? m_template->getActorIcon(name) : nullptr;
}

const FontEffect_Template* UITextManager::getFontEffect(StringID name) const
{
    return m_fontEffects ? m_fontEffects->get(name) : nullptr;
}

} // namespace QAN
