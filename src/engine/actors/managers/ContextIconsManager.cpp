#include "engine/actors/managers/ContextIconsManager.h"

#include "engine/actors/Actor.h"
#include "engine/actors/managers/AliasedTemplate.h"
#include "engine/actors/managers/ContextIconsManager_Template.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

ContextIconsManager::~ContextIconsManager()
{
    releaseAliased(m_configPath);
    m_template = nullptr;
}

void ContextIconsManager::init()
{
    if (m_template)
        return;
    m_template = requestAliased<ContextIconsManager_Template>("contexticons", m_configPath);
}

void ContextIconsManager::useTemplate(const ContextIconsManager_Template* t)
{
    releaseAliased(m_configPath);
    m_template = t;
}

bool ContextIconsManager::isVisible() const
{
    const UIMenuManager* menus = UIMenuManager::getptr();
    return GameManager::s_instance && GameManager::s_instance->areMenusLoaded() && m_template && menus &&
           menus->isDisplayUIMenu(m_template->m_menuId);
}

void ContextIconsManager::update()
{
    if (isVisible())
        setupMenu();
}

const String8& ContextIconsManager::getIconStr(u32 padType, EContextIconType type) const
{
    if (!m_template)
        return String8::emptyString;
    const u32 pad = padType >= 9 ? 0u : padType;
    const u32 kind = (type < ContextIconType_Select || type >= ContextIconType_Count) ? 0u : u32(type);
    // A short table answers empty rather than reading past its lists.
    if (pad >= m_template->m_buttonNames.size())
        return String8::emptyString;
    const vector<String8>& names = m_template->m_buttonNames[pad].m_names;
    return kind < names.size() ? names[kind] : String8::emptyString;
}

void ContextIconsManager::setupMenu()
{
    const UIMenuManager* menus = UIMenuManager::getptr();
    const UIMenu* bar = menus && m_template ? menus->getUIMenu(m_template->m_menuId) : nullptr;
    if (!bar)
        return;
    static const char* const s_names[8] = {"icon_left",     "text_left",     "icon_right",     "text_right",
                                           "icon_top_left", "text_top_left", "icon_top_right", "text_top_right"};
    UIComponent* elements[8] = {};
    for (u32 i = 0; i < 8; ++i)
    {
        elements[i] = bar->getChildComponent(StringID(s_names[i]));
        // A bar without all its elements is left as it is.
        if (!elements[i])
            return;
    }
    ++m_setupCount;
    setupIcon(m_left, elements[0], elements[1]);
    setupIcon(m_right, elements[2], elements[3]);
    setupIcon(m_topLeft, elements[4], elements[5]);
    setupIcon(m_topRight, elements[6], elements[7]);
}

void ContextIconsManager::setupIcon(EContextIcon icon, UIComponent* iconElement, UIComponent* textElement)
{
    for (UIComponent* element : {iconElement, textElement})
    {
        if (!element)
            continue;
        if (Actor* actor = element->GetActor())
        {
            if (icon == ContextIcon_Invalid)
                actor->disable();
            else
                actor->enable();
        }
        element->setAbsoluteDepth(m_useRuntimeDepthRank ? m_runtimeDepthRank : 0);
    }
}

void ContextIconsManager::setIcons(EContextIcon left, EContextIcon right, EContextIcon topLeft, EContextIcon topRight)
{
    m_left = left;
    m_right = right;
    m_topLeft = topLeft;
    m_topRight = topRight;
}

void ContextIconsManager::setRuntimeDepthRank(bool use, int rank)
{
    m_useRuntimeDepthRank = use;
    m_runtimeDepthRank = rank;
}

} // namespace QAN
