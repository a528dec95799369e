/*
 * Requests the font-effect list once and holds it until destruction. The stored path doubles as
 * the record of that request: it stays non-empty only while there is a list to release. Lookups
 * give null as long as their table is absent.
 */
#include "engine/ui/UITextManager.h"

#include "engine/display/FontEffectList_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

UITextManager::~UITextManager()
{
    if (!m_fontEffectsPath.isEmpty())
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_fontEffectsPath);
    m_fontEffects = nullptr;
}

void UITextManager::init()
{
    // Set before the checks, so isInitialised() tells that init() has run, not that a list was
    // loaded.
    m_initialised = 1;
    const AliasManager* aliases = AliasManager::getptr();
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!aliases || !database)
        return;
    m_fontEffectsPath = aliases->getPath("fonteffectpreset");
    if (m_fontEffectsPath.isEmpty())
        return;
    if (const FontEffectList_Template* list = database->requestTemplate<FontEffectList_Template>(m_fontEffectsPath))
        m_fontEffects = list;
    else
        // Nothing was counted for this path: nothing to release later.
        m_fontEffectsPath.clear();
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
