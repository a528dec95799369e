/*
 * Runs two kinds of menu: component menus, which register themselves and belong to their actors'
 * side, and system-message pages, which the manager creates and owns. Component menus pass through
 * three lists: registered, currently shown, and the depth-ordered stack of those that listen to
 * input. Each update clears the pages' answers, then either reads the pads for the page shown last
 * or, with no page shown, brings the component lists up to date and sends presses to the top menu.
 * Sounds played are counted, and that count feeds both the digest and the log.
 */
#include "engine/ui/UIMenuManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/ui/UIMenuItem.h"
#include "engine/ui/UIMessagePage.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Events/GameplayEvents.h"

namespace QAN
{

namespace
{
const StringID& commonMenuId()
{
    static const StringID s_id("commonMenu");
    return s_id;
}

bool isPopupId(StringID id)
{
    static const u32 s_popups[] = {0x55ADC20Bu, 0x45D711F9u, 0xDCE3B59Cu, 0xE3306D01u, 0x8FEC1362u};
    for (u32 popup : s_popups)
        if (id.getId() == popup)
            return true;
    return false;
}

// Without an input adapter the keyboard counts as closed.
bool keyboardOpen()
{
    const InputAdapter* input = InputAdapter::getptr();
    return input && input->VKeyboardGetCurrentState() == VK_state_open;
}

// Seconds a menu must have been open before it takes a pad action: the
// press that opened it must not answer it too.
constexpr f32 kOpenDelay = 0.4f;
} // namespace

// The digest stream was given `this` as its context, so it is removed before the manager goes
// away. Component menus are not deleted: the manager only refers to them.
UIMenuManager::~UIMenuManager()
{
    if (m_digestStream != digest::INVALID_STREAM)
        digest::removeFold(m_digestStream);
    for (UIMessagePage* menu : m_menus)
        deleteCategory(menu);
}

// ---------------------------------------------------------------- component menus

void UIMenuManager::registerUIMenu(UIMenu* menu)
{
    if (!menu || m_registeredUIComponents.find(menu) >= 0)
        return;
    m_registeredUIComponents.push_back(menu);
    // The actor of this menu supplies the sound component that playSound uses for every menu.
    // Without an actor or component the sounds are still counted, just not heard.
    if (menu->getFriendlyID() == commonMenuId())
    {
        m_commonMenuComponent = menu;
        m_commonSoundComponent = menu->GetActor() ? menu->GetActor()->GetComponent<SoundComponent>() : nullptr;
    }
    // The stream exists only in runs that have menus, so runs without any
    // keep their digest lines.
    if (m_digestStream == digest::INVALID_STREAM)
        m_digestStream = digest::addStream("menus", &UIMenuManager::foldDigest, this);
}

// Has to be called before a menu is destroyed: the lists hold raw pointers, and each of them is
// cleared of the menu here.
void UIMenuManager::unregisterUIMenu(UIMenu* menu)
{
    if (!menu)
        return;
    if (menu == m_commonMenuComponent)
    {
        m_commonMenuComponent = nullptr;
        m_commonSoundComponent = nullptr;
    }
    // Swapping order is fine in the registry, which is searched by id; the other two lists keep
    // their order.
    const s32 at = m_registeredUIComponents.find(menu);
    if (at >= 0)
        m_registeredUIComponents.removeAtUnordered(u32(at));
    for (s32 i = m_currentUIComponents.find(menu); i >= 0; i = m_currentUIComponents.find(menu))
        m_currentUIComponents.removeAt(u32(i));
    // Loops because insertUIMenu does not check whether the menu is already stacked, so it may
    // occur more than once.
    for (s32 i = m_stackedUIComponents.find(menu); i >= 0; i = m_stackedUIComponents.find(menu))
        m_stackedUIComponents.removeAt(u32(i));
}

UIMenu* UIMenuManager::getUIMenu(StringID id) const
{
    for (UIMenu* menu : m_registeredUIComponents)
        if (menu->getFriendlyID() == id)
            return menu;
    return nullptr;
}

bool UIMenuManager::isShown(const UIMenu* menu) const
{
    for (const UIMenu* shown : m_currentUIComponents)
        if (shown == menu)
            return true;
    return false;
}

UIMenu* UIMenuManager::showUIMenu(StringID id)
{
    UIMenu* menu = getUIMenu(id);
    return menu ? showUIMenu(menu) : nullptr;
}

// Can be called again for a menu already shown: the display flag is set once more, but the lists
// and the depth are left alone.
UIMenu* UIMenuManager::showUIMenu(UIMenu* menu)
{
    if (!menu)
        return nullptr;
    const bool wasShown = isShown(menu);
    menu->setIsDisplay(1);
    if (!wasShown)
    {
        // Popups are forced to depth 24. The depth is set on the menu before stacking, since later
        // insertions compare against getAbsoluteDepth of the entries.
        const int depth = isPopupId(menu->getFriendlyID()) ? 24 : menu->getAbsoluteDepth();
        if (depth != menu->getAbsoluteDepth())
            menu->setAbsoluteDepth(depth);
        // Menus that do not listen to input are listed as shown but stay out of the stack, so they
        // take no place in the input order.
        if (menu->isMenuType(MenuType_InputListener))
            insertUIMenu(depth, menu);
        m_currentUIComponents.push_back(menu);
        refreshMask();
    }
    return menu;
}

int UIMenuManager::hideUIMenu(StringID id)
{
    if (UIMenu* menu = getUIMenu(id))
        hideUIMenu(menu);
    return 0;
}

// Clears the display flag and touches no list itself; updateDisplay drops the menu later, once its
// actor no longer keeps it. The 0 returned is no sign of success: a null menu or an unknown id
// gives the same.
int UIMenuManager::hideUIMenu(UIMenu* menu)
{
    if (menu)
        menu->setIsDisplay(0);
    return 0;
}

bool UIMenuManager::isDisplayUIMenu(StringID id) const
{
    const UIMenu* menu = getUIMenu(id);
    return menu && isShown(menu);
}

bool UIMenuManager::isDisplayUIMenu(const UIMenu* menu) const
{
    return menu && isShown(menu);
}

// Places the menu directly behind `after`, whatever the depths. If `after` is not stacked, nothing
// is inserted.
void UIMenuManager::insertUIMenu(UIMenu* after, UIMenu* menu)
{
    const s32 at = m_stackedUIComponents.find(after);
    if (at < 0 || !menu)
        return;
    m_stackedUIComponents.insertAt(u32(at) + 1, menu);
}

// Keeps the stack sorted by rising depth. The scan runs from the back to the last entry no deeper
// than the new one, so equals stay in order of arrival: 5 put into 2, 5, 5, 9 stops at i = 3 and
// lands between the second 5 and the 9. With no such entry it goes to the front.
void UIMenuManager::insertUIMenu(int depth, UIMenu* menu)
{
    if (!menu)
        return;
    u32 at = 0;
    for (u32 i = m_stackedUIComponents.size(); i > 0; --i)
        if (m_stackedUIComponents[i - 1]->getAbsoluteDepth() <= depth)
        {
            at = i;
            break;
        }
    m_stackedUIComponents.insertAt(at, menu);
}

void UIMenuManager::removeUIMenu(UIMenu* menu)
{
    const s32 at = m_stackedUIComponents.find(menu);
    if (at >= 0)
        m_stackedUIComponents.removeAt(u32(at));
}

// The count, the last sound and the digest are updated even when there is no component to play it:
// logAnswer reads the first two to tell what an input did.
void UIMenuManager::playSound(StringID sound)
{
    ++m_playedSoundCount;
    m_lastPlayedSound = sound;
    if (m_digestStream != digest::INVALID_STREAM)
    {
        const u32 id = sound.getId();
        digest::feed(m_digestStream, &id, sizeof id);
    }
    if (m_commonSoundComponent)
        m_commonSoundComponent->playSound(sound, 0xFFFFFFFFu, nullptr, StringID::Invalid, 1, 0);
}

// Pauses nest. Gameplay input is switched off by the first pause and on again by the release that
// matches it: after two pauses, one release leaves the count at 1 and input off. The count is kept
// even without an input manager.
void UIMenuManager::pausePlayers(bool pause)
{
    ZInputManager* input = ZInputManager::getptr();
    if (pause)
    {
        if (m_pauseCount == 0 && input)
            input->setInputMode(ZInputManager::Cat_GamePlay, 0);
        ++m_pauseCount;
        return;
    }
    // An unbalanced release would drive the count below zero and switch
    // gameplay input the wrong way round from then on.
    if (m_pauseCount == 0)
        return;
    if (--m_pauseCount == 0 && input)
        input->setInputMode(ZInputManager::Cat_GamePlay, 1);
}

// Bit 0 of the top menu's display mask decides whether the other shown menus are masked; the top
// one itself is left unmasked. While a delay is pending nothing changes here, and update calls
// again when it runs out.
void UIMenuManager::refreshMask()
{
    if (m_delayRefreshMaskTime != 0.0)
        return;
    UIMenu* top = getTopUIMenu();
    const bool masked = top && (u32(top->getUIDisplayMask()) & 0x1u) != 0;
    for (UIMenu* menu : m_currentUIComponents)
        menu->setIsMasked(menu == top ? 0 : (masked ? 1 : 0));
}

// Drops shown menus that have no actor, or whose actor is neither enabled nor active while the
// menu no longer wants display.
void UIMenuManager::updateDisplay()
{
    for (u32 i = 0; i < m_currentUIComponents.size();)
    {
        UIMenu* menu = m_currentUIComponents[i];
        const Actor* actor = menu->GetActor();
        if (actor && (actor->isEnabled() || actor->isActive() || menu->m_wantDisplay))
        {
            ++i;
            continue;
        }
        removeUIMenu(menu);
        // The index is not advanced, because removal moves the next menu into this slot.
        m_currentUIComponents.removeAt(i);
        refreshMask();
    }
}

// Picks up listening menus that want display without having gone through showUIMenu, once their
// actor is in a scene. Being in the stack already is what stops a menu from being added again on
// the next update.
void UIMenuManager::checkUIComponentState()
{
    for (UIMenu* menu : m_registeredUIComponents)
    {
        const Actor* actor = menu->GetActor();
        if (!actor || !actor->getScene() || !menu->m_wantDisplay || !menu->isMenuType(MenuType_InputListener) ||
            m_stackedUIComponents.find(menu) >= 0)
            continue;
        // Uses the menu's own depth; the popup depth is applied in showUIMenu alone.
        insertUIMenu(menu->getAbsoluteDepth(), menu);
        if (!isShown(menu))
            m_currentUIComponents.push_back(menu);
        menu->setIsDisplay(1);
    }
}

// Handles one pad action in two steps: the top menu gets the action if it accepts this pad, then
// the menu on top afterwards gets the direction. The checks on pad and open time guard the first
// step only.
void UIMenuManager::Receive(u32 deviceId, f32 value, const StringID& action)
{
    if (keyboardOpen())
        return;
    UIMenu* top = getTopUIMenu();
    const u32 id = action.getId();
    const bool held = id == MenuAction::UpHeld || id == MenuAction::DownHeld || id == MenuAction::LeftHeld ||
                      id == MenuAction::RightHeld;
    // A menu open for exactly 0.4 seconds still refuses the action. A listen id of 0xFFFFFFFF
    // accepts any pad; another value must equal the device's.
    if (top && !top->isMenuType(MenuType_DoNotListenPad) && top->m_openDuration > kOpenDelay &&
        (top->m_listenControllerId == 0xFFFFFFFFu || top->m_listenControllerId == deviceId))
    {
        const StringID given = top->switchInputGet(action);
        // Selection and sound count are read before onInput, which may move the selection, play a
        // sound or change the top menu; logAnswer needs the state from before.
        UIItem* selected = selectedItemOf(top);
        const u32 sounds = m_playedSoundCount;
        top->onInput(int(deviceId), value, given);
        // The action as switched for this menu decides whether it was a confirm, whereas the
        // direction below uses the action as received.
        logAnswer(top, given.getId() == MenuAction::Confirm ? selected : nullptr, sounds);
    }
    // The top menu may have changed (a dropdown opened); the direction goes
    // to whichever is on top now. Up and right are positive.
    top = getTopUIMenu();
    if (!top)
        return;
    // Starts at zero, so an action that is no direction, such as a confirm, resets the menu's
    // analog direction.
    Vec2d dir(0.0f, 0.0f);
    if (id == MenuAction::DownHeld || id == MenuAction::UpHeld)
        dir.m_y = value;
    else if (id == MenuAction::LeftHeld || id == MenuAction::RightHeld)
        dir.m_x = value;
    if (held)
    {
        // Gives each held direction its sign. A pad press arrives as 1.0, so DownHeld becomes y =
        // -1 and LeftHeld x = -1, while UpHeld and RightHeld keep their 1. A negative UpHeld or
        // RightHeld is turned into a full 1.
        if (id == MenuAction::DownHeld && value > 0.0f)
            dir.m_y = -1.0f;
        else if (id == MenuAction::UpHeld && value < 0.0f)
            dir.m_y = 1.0f;
        else if (id == MenuAction::LeftHeld && value > 0.0f)
            dir.m_x = -1.0f;
        else if (id == MenuAction::RightHeld && value < 0.0f)
            dir.m_x = 1.0f;
    }
    top->m_analogDir = dir;
}

// Null for a menu of any other kind, and logAnswer then reports no validated item.
UIItem* UIMenuManager::selectedItemOf(UIMenu* menu)
{
    if (UIMenuBasic* basic = DynamicCast<UIMenuBasic>(menu))
        return basic->getSelectedItem();
    if (UIMenuScroll* list = DynamicCast<UIMenuScroll>(menu))
        return list->getSelectedItem();
    return nullptr;
}

// Logs up to two lines: the item validated, inferred from the sounds played since `soundsBefore`,
// and the new top menu if it is no longer `menu`.
void UIMenuManager::logAnswer(const UIMenu* menu, const UIItem* confirmed, u32 soundsBefore) const
{
    const auto nameOf = [](const UIComponent* c) {
        return c && c->GetActor() ? c->GetActor()->getUserFriendly().cStr() : "";
    };
    // An item the confirm reached answers with the validation or the check
    // sound (smart items, such as check items, are not kept as the menu's
    // validated item; a back item answers with the back sound).
    const u32 last = m_lastPlayedSound.getId();
    // The count has to have moved as well, since m_lastPlayedSound may still hold the confirm
    // sound of an earlier input.
    if (confirmed && m_playedSoundCount != soundsBefore && (last == MenuSound::Confirm || last == MenuSound::CheckBox))
    {
        const UITextBox* text = confirmed->GetActor() ? confirmed->GetActor()->GetComponent<UITextBox>() : nullptr;
        String8 shown = text ? text->m_textArea.getText() : String8();
        // A check item tags its line at its next update: told as it will show.
        if (const UIItemCheck* check = DynamicCast<UIItemCheck>(confirmed))
            if (check->m_hasCheckBox)
                shown = UIItemCheck::withCheckTag(shown, check->m_isChecked != 0);
        QAN_LOG_INFO("menu '%s': '%s' validated \"%s\"", nameOf(menu), nameOf(confirmed), shown.cStr());
    }
    const UIMenu* top = getTopUIMenu();
    if (top != menu)
        QAN_LOG_INFO("menu '%s' on top of %u", nameOf(top), m_stackedUIComponents.size());
}

// The whole batch goes to the top menu or is dropped whole; only the first touch's controller is
// compared with the one the menu listens to.
void UIMenuManager::Receive(vector<TouchData>& touches)
{
    UIMenu* top = getTopUIMenu();
    if (keyboardOpen() || touches.empty() || !top || top->isMenuType(MenuType_DoNotListenTouch))
        return;
    if (top->m_listenControllerId != 0xFFFFFFFFu && top->m_listenControllerId != touches[0].controllerId)
        return;
    top->onTouchInput(touches);
}

void UIMenuManager::readPads()
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input || !getTopUIMenu())
        return;
    struct PadAction
    {
        u32 button;
        u32 action;
    };
    // The order matters when several buttons go down in one frame: directions are sent before
    // Confirm and Back, so a confirm acts on the selection after the move. Receive looks up the
    // top menu anew for each of them.
    static const PadAction s_actions[] = {
        {m_joyButton_DPadU, MenuAction::UpHeld},     {m_joyButton_DPadD, MenuAction::DownHeld},
        {m_joyButton_DPadL, MenuAction::LeftHeld},   {m_joyButton_DPadR, MenuAction::RightHeld},
        {m_joyButton_A, MenuAction::Confirm},        {m_joyButton_B, MenuAction::Back},
    };
    const u32 padCount = input->getMaxPadCount();
    for (u32 pad = 0; pad < padCount; ++pad)
    {
        if (!input->isPadConnected(pad))
            continue;
        // Fresh for each pad, so no state carries over from the pad before.
        PressStatus buttons[JOY_MAX_BUT] = {};
        input->getGamePadButtons(1, pad, buttons, JOY_MAX_BUT);
        // Only the change to JustPressed is sent, so holding a button down does not repeat its
        // action.
        for (const PadAction& pa : s_actions)
            if (buttons[pa.button] == JustPressed)
                Receive(pad, 1.0f, StringID(pa.action));
    }
}

// Static, with the manager handed in as `context`. The order and number of values fed here shape
// the digest, so changing them changes the result for runs with menus. No top menu gives 0, no
// input adapter gives -1.
void UIMenuManager::foldDigest(digest::Hasher& out, void* context)
{
    const UIMenuManager* self = static_cast<const UIMenuManager*>(context);
    const UIMenu* top = self->getTopUIMenu();
    out.u32v(top ? top->getFriendlyID().getId() : 0u);
    out.u32v(self->m_stackedUIComponents.size());
    out.u32v(self->m_playedSoundCount);
    const InputAdapter* input = InputAdapter::getptr();
    out.s32v(input ? s32(input->VKeyboardGetCurrentState()) : -1);
}

// ---------------------------------------------------------------- system-message pages

UIMessagePage* UIMenuManager::registerMessagePage(const StringID& name)
{
    // A name that is already registered returns its page, so raisers can share one. An invalid
    // name yields null.
    if (UIMessagePage* existing = getMessagePage(name))
        return existing;
    if (!name.isValid())
        return nullptr;
    UIMessagePage* menu = new (MemoryId::mId_UI) UIMessagePage(name);
    if (menu)
        m_menus.push_back(menu);
    return menu;
}

UIMessagePage* UIMenuManager::getMessagePage(const StringID& name) const
{
    for (UIMessagePage* menu : m_menus)
        if (menu->getName() == name)
            return menu;
    return nullptr;
}

UIMessagePage* UIMenuManager::showMessagePage(const StringID& name)
{
    UIMessagePage* menu = getMessagePage(name);
    if (!menu)
        return nullptr;
    menu->clearAnswers();
    menu->select(0);
    // A page shown again gets its answers cleared and its selection reset, but keeps its place in
    // the list, so it does not move ahead of pages shown after it.
    if (m_shown.find(menu) < 0)
        m_shown.push_back(menu);
    return menu;
}

void UIMenuManager::hideMessagePage(const StringID& name)
{
    for (u32 i = 0; i < m_shown.size(); ++i)
    {
        if (m_shown[i]->getName() == name)
        {
            // Cleared on the way out so that the page, which stays registered, carries no old
            // answer.
            m_shown[i]->clearAnswers();
            m_shown.removeAt(i);
            return;
        }
    }
}

bool UIMenuManager::isDisplayMessagePage(const StringID& name) const
{
    for (const UIMessagePage* menu : m_shown)
        if (menu->getName() == name)
            return true;
    return false;
}

// An answer lasts from one update to the next: code waiting for it has to look in between.
void UIMenuManager::update(f32 dt)
{
    for (UIMessagePage* menu : m_shown)
        menu->clearAnswers();
    // The page shown last takes all the input. While any page is up, component menus get no pad
    // presses and their lists are not brought up to date.
    if (!m_shown.empty())
        readPageInput(*m_shown.back());
    else
    {
        checkUIComponentState();
        updateDisplay();
        readPads();
    }
    // Counts the delay down by the frame time. It is reset to exactly 0.0 before refreshMask,
    // which returns at once for any other value.
    if (m_delayRefreshMaskTime > 0.0)
    {
        m_delayRefreshMaskTime -= f64(dt);
        // A delay that runs out exactly still refreshes.
        if (m_delayRefreshMaskTime <= 0.0)
        {
            m_delayRefreshMaskTime = 0.0;
            refreshMask();
        }
    }
}

// Goes through the pads in index order, and the first A or B ends the reading, so a page gets at
// most one answer per update. On one pad A wins over B.
void UIMenuManager::readPageInput(UIMessagePage& menu)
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
        // Moves come before the A test, so pressing left or right together with A validates the
        // item moved to.
        if (buttons[m_joyButton_DPadL] == JustPressed)
            menu.moveSelection(-1);
        if (buttons[m_joyButton_DPadR] == JustPressed)
            menu.moveSelection(1);
        if (buttons[m_joyButton_A] == JustPressed)
        {
            // With no item at the selected index A validates nothing, yet it still ends the
            // reading for this update.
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
