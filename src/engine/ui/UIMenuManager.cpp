#include "engine/ui/UIMenuManager.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/ui/UIMenuItem.h"
#include "engine/ui/UIMenu.h"

namespace QAN
{

UIMenuManager::~UIMenuManager()
{
    for (UIMenu* menu : m_menus)
        deleteCategory(menu);
}

UIMenu* UIMenuManager::registerUIMenu(const StringID& name)
{
    if (UIMenu* existing = getUIMenu(name))
        return existing;
    if (!name.isValid())
        return nullptr;
    UIMenu* menu = new (MemoryId::mId_UI) UIMenu(name);
    if (menu)
        m_menus.push_back(menu);
    return menu;
}

UIMenu* UIMenuManager::getUIMenu(const StringID& name) const
{
    for (UIMenu* menu : m_menus)
        if (menu->getName() == name)
            return menu;
    return nullptr;
}

UIMenu* UIMenuManager::showUIMenu(const StringID& name)
{
    UIMenu* menu = getUIMenu(name);
    if (!menu)
        return nullptr;
    menu->clearAnswers();
    menu->select(0);
    if (m_shown.find(menu) < 0)
        m_shown.push_back(menu);
    return menu;
}

void UIMenuManager::hideUIMenu(const StringID& name)
{
    for (u32 i = 0; i < m_shown.size(); ++i)
    {
        if (m_shown[i]->getName() == name)
        {
            m_shown[i]->clearAnswers();
            m_shown.removeAt(i);
            return;
        }
    }
}

bool UIMenuManager::isDisplayUIMenu(const StringID& name) const
{
    for (const UIMenu* menu : m_shown)
        if (menu->getName() == name)
            return true;
    return false;
}

void UIMenuManager::update()
{
    for (UIMenu* menu : m_shown)
        menu->clearAnswers();
    if (!m_shown.empty())
        readInput(*m_shown.back());
}

void UIMenuManager::readInput(UIMenu& menu)
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
        return;
    const u32 padCount = input->getMaxPadCount();
    for (u32 pad = 0; pad < padCount; ++pad)
    {
        if (menu.m_listenControllerId != 0xFFFFFFFFu && menu.m_listenControllerId != pad)
            continue;
        PressStatus buttons[JOY_MAX_BUT] = {};
        input->getGamePadButtons(1, pad, buttons, JOY_MAX_BUT);
        if (buttons[m_joyButton_DPadL] == JustPressed)
            menu.moveSelection(-1);
        if (buttons[m_joyButton_DPadR] == JustPressed)
            menu.moveSelection(1);
        if (buttons[m_joyButton_A] == JustPressed)
        {
            if (const UIMenuItem* item = menu.getItem(menu.getSelectedIndex()))
                menu.validate(item->getFriendlyID());
            return;
        }
        if (buttons[m_joyButton_B] == JustPressed)
        {
            menu.back();
            return;
        }
    }
}

} // namespace QAN
