/*
 * Holds what menus have in common: their type, their registration with the menu manager and the
 * pausing of players. Loading registers a root menu and activation may pause the players;
 * m_registered and m_pausing remember which of these calls were made, so that the matching release
 * follows in the destruction hook, on deactivation or in the destructor, and not twice. The
 * manager is looked up at each use and may be null.
 */
#include "gameplay/Components/UI/UIMenu.h"

#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/UIMenuManager.h"

#include <cstdio>

namespace QAN
{

namespace
{
UIMenuManager* menuManager()
{
    return UIMenuManager::getptr();
}

// The types cooked data may name.
bool isOfferedMenuType(u32 type)
{
    // Whole values are compared, not bits: 0x3 is refused although 0x1 and 0x2 are both offered.
    // The two do-not-listen bits are not in the list either, since getMenuType adds them at run
    // time.
    static const u32 s_offered[] = {0x0, 0x2, 0x1, 0x101, 0x0A, 0x2A, 0x1A, 0x0E, 0x2E, 0x1E, 0x06};
    for (u32 offered : s_offered)
        if (type == offered)
            return true;
    return false;
}
} // namespace

UIMenu::UIMenu()
{
    addUIState(UI_STATE_Menu);
}

UIMenu::~UIMenu()
{
    // A menu destroyed without its destruction hook must not stay known.
    if (m_registered)
        if (UIMenuManager* menus = menuManager())
            menus->unregisterUIMenu(this);
    if (m_pausing)
        if (UIMenuManager* menus = menuManager())
            menus->pausePlayers(false);
}

void UIMenu::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent);
    QAN_SERIALIZE_MEMBER(m_loadResources);
    QAN_SERIALIZE_MEMBER(m_menuType);
    if (serializer->isReading() && !serializer->hasError() && !isOfferedMenuType(m_menuType))
    {
        char reason[64];
        // The longest message is 31 characters plus 8 hex digits, which fits the 64 bytes with its
        // terminator.
        std::snprintf(reason, sizeof reason, "menu data refused: menu type 0x%X", m_menuType);
        serializer->rejectValue(reason);
        m_menuType = MenuType_InputListener;
    }
}

u32 UIMenu::getMenuType() const
{
    // Bits are only added to a copy, so the stored type stays as loaded. A 0x0A menu shown only on
    // the remote reports 0x4A, and one shown only on the main screen reports 0x8A.
    u32 type = m_menuType;
    const u32 mask = u32(getUIDisplayMask());
    if ((mask & UI_DisplayMask_Main) == 0)
        type |= MenuType_DoNotListenPad;
    if ((mask & UI_DisplayMask_Remote) == 0)
        type |= MenuType_DoNotListenTouch;
    return type;
}

Vec2d UIMenu::getInputDirection(StringID action)
{
    switch (action.getId())
    {
    case MenuAction::UpHeld:
        return Vec2d(0.0f, -1.0f);
    case MenuAction::DownHeld:
        return Vec2d(0.0f, 1.0f);
    case MenuAction::RightHeld:
        return Vec2d(1.0f, 0.0f);
    case MenuAction::LeftHeld:
        return Vec2d(-1.0f, 0.0f);
    default:
        // A zero vector tells the caller that the action is not a held direction.
        return Vec2d(0.0f, 0.0f);
    }
}

StringID UIMenu::switchInputGet(StringID action) const
{
    // One lookup only: a replacement is not looked up again, and an action without an entry comes
    // back unchanged.
    const auto it = m_switchedInput.find(action);
    return it != m_switchedInput.end() ? it->second : action;
}

void UIMenu::setIsMasked(int masked)
{
    // The request is dropped in both directions, so unmasking is ignored as well.
    if (m_menuType & MenuType_CanNotBeMasked)
        return;
    UIComponent::setIsMasked(masked);
}

bool UIMenu::pausesPlayers() const
{
    // Both tests go through the virtual getMenuType, so an input listener that is off the main
    // screen does not pause the players.
    return isMenuType(MenuType_InputListener) && !isMenuType(MenuType_DoNotListenPad);
}

void UIMenu::playSound(u32 sound) const
{
    if (UIMenuManager* menus = menuManager())
        menus->playSound(StringID(sound));
}

void UIMenu::onFinalizeLoad()
{
    UIComponent::onFinalizeLoad();
    // Only a menu without a parent registers, and the flag keeps a repeated finalisation from
    // registering it twice.
    if (m_actor && !m_actor->getParent().isValid() && !m_registered)
        if (UIMenuManager* menus = menuManager())
        {
            menus->registerUIMenu(this);
            m_registered = true;
        }
}

void UIMenu::onStartDestroy()
{
    if (m_registered)
        if (UIMenuManager* menus = menuManager())
            menus->unregisterUIMenu(this);
    m_registered = false;
}

void UIMenu::onBecomeActive()
{
    UIComponent::onBecomeActive();
    m_openDuration = 0.0f;
    // m_pausing is raised only once the manager has been told, so a menu that found no manager has
    // nothing to give back later.
    if (pausesPlayers() && !m_pausing)
        if (UIMenuManager* menus = menuManager())
        {
            menus->pausePlayers(true);
            m_pausing = true;
        }
}

void UIMenu::onBecomeInactive()
{
    // What this menu paused it gives back, even if its type changed since.
    if (m_pausing)
        if (UIMenuManager* menus = menuManager())
            menus->pausePlayers(false);
    m_pausing = false;
    m_openDuration = -1.0f;
    UIComponent::onBecomeInactive();
}

void UIMenu::Update(f32 dt)
{
    UIComponent::Update(dt);
    m_openDuration += dt;
}

} // namespace QAN
