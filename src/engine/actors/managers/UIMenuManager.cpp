/*
 * Runs the game's menus: it tracks which are registered, which are shown and in what stacking
 * order they receive input, and it keeps a separate list of system-message pages. The update
 * method drives it once per frame. While a page is shown, the last one shown reads the pads;
 * otherwise the shown list, the common menu and the pad repeats are brought up to date in that
 * order. Between updates the Receive methods deliver presses and touches to the top menu at once,
 * but directions are just marked in a DeviceState, whose next update turns them into paced
 * repeats.
 */
#include "engine/actors/managers/UIMenuManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/singleton/Singletons.h"
#include "engine/ui/UIMenuItem.h"
#include "engine/ui/UIMessagePage.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/GameManager.h"

#include <cmath>
#include <cstring>

namespace QAN
{

namespace
{
// Menus with one of these ids are moved to s_popupDepth by showUIMenu before they are stacked;
// other menus keep their own depth.
bool isPopupId(StringID id)
{
    static const u32 s_popups[] = {0x55ADC20Bu, 0x45D711F9u, 0xDCE3B59Cu, 0xE3306D01u, 0x8FEC1362u};
    for (u32 popup : s_popups)
        if (id.getId() == popup)
            return true;
    return false;
}

// Without an input adapter the keyboard counts as closed, so it blocks no input.
bool keyboardOpen()
{
    const InputAdapter* input = InputAdapter::getptr();
    return input && input->VKeyboardGetCurrentState() == VK_state_open;
}

// The value 0xFFFFFFFF in m_listenControllerId means any controller; any other value admits that
// one device alone.
bool listensTo(const UIMenu* menu, u32 controller)
{
    return menu->m_listenControllerId == 0xFFFFFFFFu || menu->m_listenControllerId == controller;
}

// A null world or an absent game manager gives false, and updateDisplay then leaves the world's
// activity alone.
bool isMenuWorld(const World* world)
{
    return world && GameManager::s_instance && GameManager::s_instance->isMenu(world);
}

void broadcast(Event* event)
{
    if (EventManager* events = Singletons::get()->m_EventManager)
        events->broadcastEvent(event);
}

// Seconds a menu must have been open before it takes a pad action: the
// press that opened it must not answer it too.
constexpr f32 kOpenDelay = 0.4f;
// The background effect's fade, in seconds.
constexpr f32 kAfxFade = 0.3f;
// Repeat step and shortest repeat delay, in seconds.
constexpr f32 kRepeatStep = 0.1f;
// A repeat timer at or below this has run out and stops counting.
constexpr f32 kTimerFloor = -1.0f;
// Touched children the back button test ignores: hidden, model items, locked
// by default or online.
constexpr u32 kTouchExcluded = 0x2A1u;

// Pressed actions map to pressed ones and held to held. InvalidId means the action has no
// opposite, so testRebound lets it through.
u32 oppositeOf(u32 action)
{
    switch (action)
    {
    case UIMenuManager::s_MenuUp: return UIMenuManager::s_MenuDown;
    case UIMenuManager::s_MenuDown: return UIMenuManager::s_MenuUp;
    case UIMenuManager::s_MenuLeft: return UIMenuManager::s_MenuRight;
    case UIMenuManager::s_MenuRight: return UIMenuManager::s_MenuLeft;
    case UIMenuManager::s_MenuUpHeld: return UIMenuManager::s_MenuDownHeld;
    case UIMenuManager::s_MenuDownHeld: return UIMenuManager::s_MenuUpHeld;
    case UIMenuManager::s_MenuLeftHeld: return UIMenuManager::s_MenuRightHeld;
    case UIMenuManager::s_MenuRightHeld: return UIMenuManager::s_MenuLeftHeld;
    default: return StringID::InvalidId;
    }
}
} // namespace

// ---------------------------------------------------------------- device states

UIMenuManager::DeviceState::DeviceState()
{
    // These actions alone get a repeat record. The plain directions have none, so receive drops
    // them and the held forms are what drives navigation.
    for (u32 action : {s_MenuDownHeld, s_MenuUpHeld, s_MenuLeftHeld, s_MenuRightHeld, s_MenuConfirm, s_MenuBack,
                       s_MenuStart})
        registerAction(StringID(action));
}

UIMenuManager::DeviceState::~DeviceState()
{
    // The records were allocated by registerAction and belong to this object.
    for (auto& entry : m_inputState)
        if (entry.second)
            deleteCategory(entry.second);
}

void UIMenuManager::DeviceState::registerAction(StringID action)
{
    // A second registration keeps the existing record; replacing it would leak the old one and
    // lose its timers.
    if (m_inputState.find(action) != m_inputState.end())
        return;
    InputState* state = new (MemoryId::mId_UI) InputState();
    if (state)
        m_inputState[action] = state;
}

const UIMenuManager::InputState* UIMenuManager::DeviceState::getState(StringID action) const
{
    const auto it = m_inputState.find(action);
    return it != m_inputState.end() ? it->second : nullptr;
}

// Marks the action as used for this frame without telling any menu; update decides later whether
// the mark becomes a delivery.
void UIMenuManager::DeviceState::receive(f32 value, const StringID& action)
{
    const auto it = m_inputState.find(action);
    if (it == m_inputState.end() || !it->second)
        return;
    // The axis value is shared by the whole pad, so the last action received before update
    // supplies the value for whichever records fire.
    m_currentAxis = value;
    it->second->m_currentUsed = value != 0.0f;
}

void UIMenuManager::DeviceState::reset()
{
    // Called when a pad disconnects, so that a direction held at that moment does not count as
    // still held, with a shortened delay, once the pad returns.
    m_isConnected = false;
    for (auto& entry : m_inputState)
        if (InputState* state = entry.second)
        {
            state->m_usedDuration = 0.0f;
            state->m_currentUsed = false;
            state->m_inputDelay = InputState::g_inputDelayBase;
            state->m_oldUsed = false;
            state->m_stateDuration = InputState::g_inputResetTime;
        }
}

// Filters the kick of a stick that springs past its centre: an action comes out invalid while its
// opposite is still marked as used in m_oldUsed. If right was held and left arrives straight
// after, left is dropped. An opposite without a record cannot suppress anything.
void UIMenuManager::DeviceState::testRebound(InputState*, StringID& action, StringID& out)
{
    out = action;
    const u32 opposite = oppositeOf(action.getId());
    if (opposite == StringID::InvalidId)
        return;
    const auto it = m_inputState.find(StringID(opposite));
    if (it != m_inputState.end() && it->second && it->second->m_oldUsed)
        out = StringID::Invalid;
}

// Turns the marks left by receive into deliveries to the top menu. A record fires when it is
// marked and its timer has run below zero, after which the timer is reloaded, so a held direction
// repeats at a limited rate.
void UIMenuManager::DeviceState::update(f32 dt, UIMenu* top)
{
    UIMenuManager* owner = m_owner;
    for (auto& entry : m_inputState)
    {
        InputState* state = entry.second;
        if (!state)
            continue;
        // The flag belongs to the pad, not to the record, so there is no point in looking at the
        // remaining records.
        if (!m_isConnected)
            break;
        if (state->m_currentUsed && state->m_stateDuration < 0.0f)
        {
            // The timer is reloaded before the filters below, so a press they hold back still
            // waits out its delay before it is tried again.
            state->m_stateDuration = state->m_inputDelay;
            // Each repeat comes sooner than the one before, down to one step. Starting from a
            // delay of 0.35 the waits are 0.35, 0.25, 0.15, 0.1 and then 0.1 for as long as the
            // hold lasts.
            state->m_inputDelay = std::fmax(state->m_inputDelay - kRepeatStep, kRepeatStep);
            StringID action = entry.first;
            StringID out;
            testRebound(state, action, out);
            // A hold that began before the menu opened never repeats into it.
            if (top && out.isValid() && state->m_usedDuration < top->m_openDuration && listensTo(top, m_deviceId) &&
                !top->isMenuType(MenuType_DoNotListenPad))
            {
                // Going through the owner also feeds the digest and logs the menu's answer; a
                // state without an owner calls the menu directly.
                if (owner)
                    owner->deliver(top, m_deviceId, m_currentAxis, top->switchInputGet(out));
                else
                    top->onInput(int(m_deviceId), m_currentAxis, top->switchInputGet(out));
            }
        }
        // The countdown stops once it has passed the floor: from -0.99 a frame of 0.02 gives
        // -1.01, and there it stays until a reload. An idle timer thus remains ready to fire
        // without drifting ever lower.
        if (state->m_stateDuration > kTimerFloor)
            state->m_stateDuration -= dt;
        // Every direction let go since the last frame: the next press fires at once.
        if (m_lastAxis != 0.0f && m_currentAxis == 0.0f)
        {
            state->m_inputDelay = InputState::g_inputDelayBase;
            state->m_stateDuration = InputState::g_inputResetTime;
        }
        // Counts how long the action has been used without a gap. The test above compares it with
        // the menu's open time: a hold of 2.0 seconds is not delivered to a menu open for 0.5.
        state->m_usedDuration = state->m_currentUsed ? state->m_usedDuration + dt : 0.0f;
        state->m_oldUsed = state->m_currentUsed;
        // The mark lasts one frame. A hold continues only if receive sets it again before the next
        // update; otherwise the duration falls back to zero.
        state->m_currentUsed = false;
    }
    // The axis pair rolls over after the loop, because every record compares the same last and
    // current values to detect the release.
    m_lastAxis = m_currentAxis;
    m_currentAxis = 0.0f;
}

// ---------------------------------------------------------------- component menus

UIMenuManager::~UIMenuManager()
{
    // Listeners go first: Receive reads the device states that are freed just below, so no input
    // may arrive after this point.
    if (m_listenerRegistered)
    {
        if (ZInputManager* zinput = ZInputManager::getptr())
            zinput->RemoveListener(this);
        // The flag records whether the adapter was given this listener, since registerListeners
        // adds it only if an adapter exists.
        if (InputAdapter* input = InputAdapter::getptr(); input && m_inputAdapterListener)
            input->removeListener(this);
        m_listenerRegistered = false;
    }
    for (DeviceState* state : m_deviceStates)
        if (state)
            deleteCategory(state);
    m_deviceStates.clear();
    if (m_resRegistered)
    {
        // Resources are unloaded while the children are still attached; the container is then
        // emptied and taken off the resource manager, which holds its address.
        m_resContainer.unloadResources();
        m_resContainer.clear();
        if (ResourceManager* resources = Singletons::get()->m_ResourceManager)
            resources->unregisterResourceContainer(&m_resContainer);
        m_resRegistered = false;
    }
    // The stream was added with this object as its context, so it must go before the object does,
    // or foldDigest would read freed memory.
    if (m_digestStream != digest::INVALID_STREAM)
        digest::removeFold(m_digestStream);
    // Message pages are owned and deleted here. The component menus in the other lists are merely
    // referenced.
    for (UIMessagePage* menu : m_menus)
        deleteCategory(menu);
}

void UIMenuManager::registerUIMenu(UIMenu* menu)
{
    // Null and repeated registrations are ignored, so a menu appears once in the list.
    if (!menu || m_registeredUIComponents.find(menu) >= 0)
        return;
    m_registeredUIComponents.push_back(menu);
    adoptCommonMenu(menu);
    loadMenu(menu);
    // The stream exists only in runs that have menus, so runs without any
    // keep their digest lines.
    if (m_digestStream == digest::INVALID_STREAM)
        m_digestStream = digest::addStream("menus", &UIMenuManager::foldDigest, this);
}

// Accepts a menu only while no common menu is set, and only with the common id in a menu world.
// The first match is kept until it is unregistered, after which another may take its place.
bool UIMenuManager::adoptCommonMenu(UIMenu* menu)
{
    if (m_commonMenuComponent || menu->getFriendlyID().getId() != s_commonMenu || !isMenuWorld(menu->getWorld()))
        return false;
    m_commonMenuComponent = menu;
    // The sound component may be missing; playSound then still counts and records the sound but
    // plays nothing.
    m_commonSoundComponent = menu->GetActor() ? menu->GetActor()->GetComponent<SoundComponent>() : nullptr;
    QAN_LOG_INFO("menu manager: common menu '%s'%s", menu->GetActor() ? menu->GetActor()->getUserFriendly().cStr() : "",
                 m_commonSoundComponent ? " with its sounds" : "");
    return true;
}

// Must run while the menu is still alive: it removes the pointer from every list here and then
// asks the menu for its world in unloadMenu.
void UIMenuManager::unregisterUIMenu(UIMenu* menu)
{
    if (!menu)
        return;
    if (menu == m_commonMenuComponent)
    {
        m_commonMenuComponent = nullptr;
        m_commonSoundComponent = nullptr;
    }
    const s32 at = m_registeredUIComponents.find(menu);
    if (at >= 0)
        m_registeredUIComponents.removeAtUnordered(u32(at));
    // The search repeats until nothing is found, so a menu listed twice leaves no stale pointer.
    // These two lists use the ordered removal, since the order of the stack decides which menu
    // gets the input.
    for (s32 i = m_currentUIComponents.find(menu); i >= 0; i = m_currentUIComponents.find(menu))
        m_currentUIComponents.removeAt(u32(i));
    for (s32 i = m_stackedUIComponents.find(menu); i >= 0; i = m_stackedUIComponents.find(menu))
        m_stackedUIComponents.removeAt(u32(i));
    unloadMenu(menu);
}

// Attaches the resources of everything in the menu's root scene to one shared container. That
// container is registered on the first call, even if this particular menu asks for no loading.
void UIMenuManager::loadMenu(UIMenu* menu)
{
    ResourceManager* resources = Singletons::get()->m_ResourceManager;
    if (!resources)
        return;
    if (!m_resRegistered)
    {
        resources->registerResourceContainer(&m_resContainer, "MenuManager");
        m_resContainer.loadResources();
        m_resRegistered = true;
    }
    const World* world = menu->getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    if (!menu->m_loadResources || !root)
        return;
    vector<Actor*> actors;
    vector<Frise*> friezes;
    root->getContainedPickables(actors, friezes, 1);
    // Menus in the same world reach the same actors, so the child test keeps a container from
    // being added twice.
    for (Actor* actor : actors)
        if (actor && !m_resContainer.hasChild(&actor->getResourceContainer()))
            m_resContainer.addChild(&actor->getResourceContainer());
    for (Frise* frieze : friezes)
        if (frieze && !m_resContainer.hasChild(&static_cast<Pickable*>(frieze)->getResourceContainer()))
            m_resContainer.addChild(&static_cast<Pickable*>(frieze)->getResourceContainer());
}

// The counterpart of loadMenu. It has nothing to undo if the shared container was never
// registered, and cannot find the scene's objects if the menu has no world or root scene.
void UIMenuManager::unloadMenu(UIMenu* menu)
{
    const World* world = menu->getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    if (!m_resRegistered || !root)
        return;
    vector<Actor*> actors;
    vector<Frise*> friezes;
    root->getContainedPickables(actors, friezes, 1);
    for (Actor* actor : actors)
        if (actor && m_resContainer.hasChild(&actor->getResourceContainer()))
            m_resContainer.removeChild(&actor->getResourceContainer());
    for (Frise* frieze : friezes)
        if (frieze && m_resContainer.hasChild(&static_cast<Pickable*>(frieze)->getResourceContainer()))
            m_resContainer.removeChild(&static_cast<Pickable*>(frieze)->getResourceContainer());
}

// Looks among the registered menus, shown or not, and returns the first with this id, or null.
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

// May be called repeatedly: the display flag is set each time, but listing, stacking and masking
// happen only when the menu was not yet shown. updateCommon relies on this and calls it every
// frame.
UIMenu* UIMenuManager::showUIMenu(UIMenu* menu)
{
    if (!menu)
        return nullptr;
    const bool wasShown = isShown(menu);
    menu->setIsDisplay(1);
    if (!wasShown)
    {
        // The depth is settled before the insertion, so that the stack compares later menus with
        // the depth this one really has.
        const int depth = isPopupId(menu->getFriendlyID()) ? s_popupDepth : menu->getAbsoluteDepth();
        if (depth != menu->getAbsoluteDepth())
            menu->setAbsoluteDepth(depth);
        // Menus that do not listen for input are shown without entering the stack, so they cannot
        // take the input from the menu below.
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

// Only lowers the display flag. The menu stays in the shown list, and isDisplayUIMenu keeps
// reporting it, until updateDisplay finds its actor neither enabled, active nor wanted.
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

// Places the menu directly after another one, whatever their depths. Nothing happens if that other
// menu is not stacked.
void UIMenuManager::insertUIMenu(UIMenu* after, UIMenu* menu)
{
    const s32 at = m_stackedUIComponents.find(after);
    if (at < 0 || !menu)
        return;
    m_stackedUIComponents.insertAt(u32(at) + 1, menu);
}

// Keeps the stack sorted by depth, with a newcomer after its equals. Depth 5 into 1, 5, 5, 9 stops
// at the second 5 and inserts at index 3, giving 1, 5, 5, 5, 9. If every entry is deeper, or the
// stack is empty, the menu goes to index 0.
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

void UIMenuManager::playSound(StringID sound)
{
    // The count and the last sound are updated even when nothing can be heard, because logAnswer
    // uses them to tell how a menu reacted.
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

// Pauses nest, and gameplay input switches only at the outer ends. After pause, pause, release,
// release it goes off at the first call and comes back on at the fourth.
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

void UIMenuManager::refreshMask()
{
    // While a delay is running the refresh is skipped, and update performs it when the delay ends.
    if (m_delayRefreshMaskTime != 0.0)
        return;
    UIMenu* top = getTopUIMenu();
    const bool masked = top && (u32(top->getUIDisplayMask()) & u32(UI_DisplayMask_Main)) != 0;
    // The top menu is never masked; the others follow its display mask. With no top menu
    // everything is unmasked, and the event below says so.
    for (UIMenu* menu : m_currentUIComponents)
        menu->setIsMasked(menu == top ? 0 : (masked ? 1 : 0));
    EventUiMask event;
    event.m_isMasked = masked ? 1 : 0;
    broadcast(&event);
}

// The exception is needed because updateDisplay asks while the departing menu is still in the
// shown list; without it that menu would keep its own world active.
bool UIMenuManager::worldHasOtherShownMenu(const World* world, const UIMenu* except) const
{
    for (const UIMenu* menu : m_currentUIComponents)
        if (menu != except && menu->getWorld() == world)
            return true;
    return false;
}

void UIMenuManager::updateDisplay()
{
    // The index advances only past menus that stay, since a removal moves the next menu into the
    // current slot.
    for (u32 i = 0; i < m_currentUIComponents.size();)
    {
        UIMenu* menu = m_currentUIComponents[i];
        const Actor* actor = menu->GetActor();
        World* world = menu->getWorld();
        // A world whose scene is still loading in the background is neither activated nor
        // deactivated here.
        const bool menuWorld = world && !world->isSceneAsyncLoadRunning() && isMenuWorld(world);
        if (actor && (actor->isEnabled() || actor->isActive() || menu->m_wantDisplay))
        {
            if (menuWorld)
            {
                // A world is woken with updates off, and they are allowed once it is physically
                // ready. Both can happen in the same pass if it is ready already.
                if (!world->isActive())
                {
                    world->setActive(1);
                    world->setAllowUpdate(0);
                }
                if (!world->getAllowUpdate() && world->isPhysicalReady())
                    world->setAllowUpdate(1);
            }
            ++i;
            continue;
        }
        // The menu leaves the stack before refreshMask runs, so the mask is worked out from the
        // new top menu.
        removeUIMenu(menu);
        if (menuWorld && world->isActive() && !worldHasOtherShownMenu(world, menu))
            world->setActive(0);
        m_currentUIComponents.removeAt(i);
        refreshMask();
    }
}

// Picks up input menus that want to be displayed without having gone through showUIMenu, once
// their world is active. Being in the stack is the sign that a menu has been dealt with already.
void UIMenuManager::checkUIComponentState()
{
    for (UIMenu* menu : m_registeredUIComponents)
    {
        const World* world = menu->getWorld();
        if (!world || !world->isActive() || !menu->m_wantDisplay || !menu->isMenuType(MenuType_InputListener) ||
            m_stackedUIComponents.find(menu) >= 0)
            continue;
        insertUIMenu(menu->getAbsoluteDepth(), menu);
        m_currentUIComponents.push_back(menu);
        menu->setIsDisplay(1);
    }
}

void UIMenuManager::updateCommon(f32 dt)
{
    UIMenu* common = m_commonMenuComponent;
    if (!common)
        return;
    showUIMenu(common);
    // Read after the common menu has been shown, since that call can itself change the stack.
    UIMenu* top = getTopUIMenu();
    const u32 topType = top ? top->getMenuType() : 0u;

    if (UIComponent* effect = common->getChildComponent(StringID(s_commonMenuEffect)))
    {
        GFXAdapter* gfx = GFXAdapter::getptr();
        if (gfx && effect->GetActor())
        {
            // The screen centre: a 2D effect lives in screen space already,
            // a 3D one takes the centre brought into the world.
            const Vec3d screen(f32(gfx->getScreenWidth()) * 0.5f, f32(gfx->getScreenHeight()) * 0.5f, 0.0f);
            Vec3d world = screen;
            if (!effect->GetActor()->getIs2D())
                gfx->compute2DTo3D(screen, world);
            effect->setAbsolutePosition(Vec2d(world.getX(), world.getY()), 0);
        }
        const bool grow = top && (topType & MenuType_WithAfx) != 0 && top->getIsDisplay();
        // The cursor moves by the frame's share of the fade and is clamped to 0..1. With a frame
        // of 0.03 seconds the step is 0.1, so a full fade takes about ten frames; closing the menu
        // halfway runs it back from where it stands.
        m_commonAfxCursor += (grow ? dt : -dt) / kAfxFade;
        m_commonAfxCursor = m_commonAfxCursor < 0.0f ? 0.0f : (m_commonAfxCursor > 1.0f ? 1.0f : m_commonAfxCursor);
        const bool paused = GameManager::s_instance && GameManager::s_instance->m_isInPause;
        if (m_commonAfxCursor > 0.0f)
        {
            EventSetFloatInput input;
            input.m_inputName = StringID(s_effectFactor);
            // A quarter sine wave makes the effect rise quickly and settle gently: a cursor of 0.5
            // gives about 0.71, and 1 gives 1.
            input.m_inputValue = std::sin(m_commonAfxCursor * 1.5707964f);
            if (Actor* actor = effect->GetActor())
                actor->broadcastEvent(&input);
            effect->setIsDisplay(1);
            // The main draw pass is frozen only while the effect is visible and the game is
            // paused. The branch below lifts the freeze once the fade has reached zero, or the
            // picture would stay still after the menu closed.
            if (gfx && View::m_mainView)
                gfx->freezeMainDrawPass(*View::m_mainView, paused ? 1 : 0);
        }
        else
        {
            effect->setIsDisplay(0);
            if (gfx && View::m_mainView)
                gfx->freezeMainDrawPass(*View::m_mainView, 0);
        }
    }

    UIComponent* back = common->getChildComponent(StringID(s_commonBack));
    UIComponent* exit = common->getChildComponent(StringID(s_commonExit));
    if (back && exit)
    {
        const bool exitChosen = top && (topType & MenuType_BackIsExit) != 0;
        UIComponent* chosen = exitChosen ? exit : back;
        UIComponent* other = exitChosen ? back : exit;
        const World* topWorld = top ? top->getWorld() : nullptr;
        // The buttons follow the top menu only while it is displayed and its world, if it has one,
        // may update. In any other case both are hidden and unlocked, so no lock is carried over
        // to the next menu.
        if (top && (!topWorld || topWorld->getAllowUpdate()) && top->getIsDisplay())
        {
            chosen->m_transitionMode = UI_TRANSITION_LeftToRight;
            chosen->m_useTransition = 1;
            const bool show = (topType & MenuType_WithBack) != 0 && (topType & MenuType_HideBack) == 0;
            if (show)
                other->setIsDisplay(0);
            chosen->setIsDisplay(show ? 1 : 0);
            // The button takes over the top menu's lock and, below, its display mask, so it is
            // dimmed and masked together with the menu it serves.
            if (UIItem* item = DynamicCast<UIItem>(chosen))
                item->setIsLocked(top->getIsLocked() ? 1 : 0, UI_STATE_LockedByDefault);
            chosen->setUIDisplayMaskDefault(top->getUIDisplayMask(), 1);
        }
        else
        {
            for (UIComponent* button : {back, exit})
            {
                button->setIsDisplay(0);
                if (UIItem* item = DynamicCast<UIItem>(button))
                    item->setIsLocked(0, UI_STATE_LockedByDefault);
            }
        }
    }

    if (UIComponent* indicator = common->getChildComponent(StringID(s_commonIndicator)))
    {
        // Either state bit on the top menu is enough to show the indicator.
        if (top && (top->m_UIState & (UI_STATE_LockedByOnline | UI_STATE_OnlineWaiting)) != 0)
        {
            indicator->setUIDisplayMaskDefault(top->getUIDisplayMask(), 1);
            indicator->setIsDisplay(1);
        }
        else
            indicator->setIsDisplay(0);
    }
}

// Actions listed here are paced by the device records; all others are delivered by Receive as soon
// as they arrive.
bool UIMenuManager::isNavigationAction(const StringID& action)
{
    switch (action.getId())
    {
    case s_MenuUp:
    case s_MenuDown:
    case s_MenuLeft:
    case s_MenuRight:
    case s_MenuUpHeld:
    case s_MenuDownHeld:
    case s_MenuLeftHeld:
    case s_MenuRightHeld: return true;
    default: return false;
    }
}

bool UIMenuManager::inputBlocked() const
{
    // A shown system message takes the pads itself; above the menus' pause
    // level (a system error's) nothing reaches a menu.
    if (keyboardOpen() || !m_shown.empty())
        return true;
    // The comparison is strict, so the menus' own pause level still lets input through. Without a
    // game manager no level blocks it.
    return GameManager::s_instance && GameManager::s_instance->getCurrentPauseLevel() > GamePauseLevel_MENU;
}

void UIMenuManager::Receive(u32 deviceId, f32 value, const StringID& action)
{
    if (inputBlocked())
        return;
    // A device beyond the known pads, or one that updateDevices has not yet seen connected, is
    // ignored.
    DeviceState* state = deviceId < m_deviceStates.size() ? m_deviceStates[deviceId] : nullptr;
    if (!state || !state->m_isConnected)
        return;
    UIMenu* top = getTopUIMenu();
    const u32 id = action.getId();
    // Directions are only marked for the next update. Anything else goes out now, provided the top
    // menu has been open longer than kOpenDelay: a confirm 0.3 seconds after opening is dropped.
    if (isNavigationAction(action))
        state->receive(value, action);
    else if (top && !top->isMenuType(MenuType_DoNotListenPad) && top->m_openDuration > kOpenDelay &&
             listensTo(top, deviceId))
        deliver(top, deviceId, value, top->switchInputGet(action));
    // The top menu may have changed (a dropdown opened); the direction goes
    // to whichever is on top now. Up and right are positive.
    top = getTopUIMenu();
    if (!top)
        return;
    Vec2d dir(0.0f, 0.0f);
    if (id == s_MenuDownHeld || id == s_MenuUpHeld)
        dir.m_y = value;
    else if (id == s_MenuLeftHeld || id == s_MenuRightHeld)
        dir.m_x = value;
    // Corrects values whose sign disagrees with the action. Down with 0.8 becomes y = -1 and up
    // with -0.8 becomes y = 1, while up with 0.8 keeps 0.8.
    if (id == s_MenuDownHeld && value > 0.0f)
        dir.m_y = -1.0f;
    else if (id == s_MenuUpHeld && value < 0.0f)
        dir.m_y = 1.0f;
    else if (id == s_MenuLeftHeld && value > 0.0f)
        dir.m_x = -1.0f;
    else if (id == s_MenuRightHeld && value < 0.0f)
        dir.m_x = 1.0f;
    // Written for every action that gets this far, so one that is not a held direction sets the
    // menu's direction back to zero.
    top->m_analogDir = dir;
}

void UIMenuManager::deliver(UIMenu* top, u32 deviceId, f32 value, StringID action)
{
    if (m_digestStream != digest::INVALID_STREAM)
    {
        u32 words[3] = {deviceId, action.getId(), 0};
        // Copying the bits rather than converting the number lets the digest notice even the
        // smallest difference in the value.
        std::memcpy(&words[2], &value, sizeof value);
        digest::feed(m_digestStream, words, sizeof words);
    }
    // The selection and the sound count are taken before onInput, because the menu may move its
    // selection, play sounds or open another menu while it answers.
    UIItem* selected = selectedItemOf(top);
    const u32 sounds = m_playedSoundCount;
    top->onInput(int(deviceId), value, action);
    logAnswer(top, action.getId() == s_MenuConfirm ? selected : nullptr, sounds);
}

// Menus of any other kind give null, and logAnswer then reports no validated item.
UIItem* UIMenuManager::selectedItemOf(UIMenu* menu)
{
    if (UIMenuBasic* basic = DynamicCast<UIMenuBasic>(menu))
        return basic->getSelectedItem();
    if (UIMenuScroll* list = DynamicCast<UIMenuScroll>(menu))
        return list->getSelectedItem();
    return nullptr;
}

void UIMenuManager::logAnswer(const UIMenu* menu, const UIItem* confirmed, u32 soundsBefore) const
{
    const auto nameOf = [](const UIComponent* c) {
        return c && c->GetActor() ? c->GetActor()->getUserFriendly().cStr() : "";
    };
    // An item the confirm reached answers with the validation or the check
    // sound (smart items, such as check items, are not kept as the menu's
    // validated item; a back item answers with the back sound).
    const u32 last = m_lastPlayedSound.getId();
    // The changed count proves that a sound was played during this input; without it, a confirm
    // sound left from an earlier press could pass for an answer.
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
    // Read after the menu has answered, so a difference means that this input opened or closed a
    // menu.
    const UIMenu* top = getTopUIMenu();
    if (top != menu)
        QAN_LOG_INFO("menu '%s' on top of %u", nameOf(top), m_stackedUIComponents.size());
}

void UIMenuManager::Receive(vector<TouchData>& touches)
{
    UIMenu* top = getTopUIMenu();
    if (inputBlocked() || touches.empty() || !top || top->isMenuType(MenuType_DoNotListenTouch))
        return;
    const TouchData& first = touches[0];
    if (!listensTo(top, first.controllerId))
        return;
    // Touches arrive in main-view coordinates on this host.
    if (m_commonMenuComponent && first.state == TouchData::End)
    {
        // Lifting a finger over the common back or exit button is delivered as the back action, so
        // touch takes the same path as the pad. The touches still go on to the top menu
        // afterwards.
        const UIComponent* touched =
            m_commonMenuComponent->getChildComponentFromPosition(first.coordinates, UI_STATE_Item, kTouchExcluded);
        const u32 id = touched ? touched->getFriendlyID().getId() : 0u;
        if (id == s_commonBack || id == s_commonExit)
            deliver(top, first.controllerId, 0.0f, top->switchInputGet(StringID(s_MenuBack)));
    }
    top->onTouchInput(touches);
}

// Called from update as soon as an input adapter exists; m_listenerRegistered keeps it from
// running again and tells the destructor that there is something to undo.
void UIMenuManager::registerListeners()
{
    InputAdapter* input = InputAdapter::getptr();
    if (ZInputManager* zinput = ZInputManager::getptr())
        zinput->AddListener(this, ZInputManager::Cat_Menu);
    if (input)
    {
        input->addListener(this, 0);
        m_inputAdapterListener = true;
    }
    m_listenerRegistered = true;
    const u32 pads = input ? input->getMaxPadCount() : 0u;
    // One state per pad, with the pad number as the index, which is how Receive finds it from a
    // device id.
    m_deviceStates.resize(pads);
    for (u32 pad = 0; pad < pads; ++pad)
    {
        m_deviceStates[pad] = new (MemoryId::mId_UI) DeviceState();
        if (m_deviceStates[pad])
        {
            m_deviceStates[pad]->m_deviceId = pad;
            m_deviceStates[pad]->m_owner = this;
        }
    }
}

void UIMenuManager::updateDevices(f32 dt)
{
    UIMenu* top = getTopUIMenu();
    InputAdapter* input = InputAdapter::getptr();
    // Without a menu on top the timers stand still.
    if (!top || !input)
        return;
    for (u32 pad = 0; pad < m_deviceStates.size(); ++pad)
    {
        DeviceState* state = m_deviceStates[pad];
        if (!state)
            continue;
        const bool connected = input->isPadConnected(pad);
        // Reset on the change from connected to disconnected, so it must be tested before the flag
        // takes its new value.
        if (state->m_isConnected && !connected)
            state->reset();
        state->m_isConnected = connected;
        if (connected)
            state->update(dt, top);
    }
}

// Folds the same values in the same order every time, with zeros when no menu is on top and -1
// when there is no adapter. Adding or reordering values changes the digest for runs that otherwise
// behave alike.
void UIMenuManager::foldDigest(digest::Hasher& out, void* context)
{
    const UIMenuManager* self = static_cast<const UIMenuManager*>(context);
    const UIMenu* top = self->getTopUIMenu();
    out.u32v(top ? top->getFriendlyID().getId() : 0u);
    s32 firstIndex = 0;
    f32 position = 0.0f;
    if (top)
        top->getScrollState(firstIndex, position);
    out.s32v(firstIndex);
    out.f32v(position);
    out.u32v(self->m_stackedUIComponents.size());
    out.s32v(self->m_pauseCount);
    out.u32v(self->m_playedSoundCount);
    const InputAdapter* input = InputAdapter::getptr();
    out.s32v(input ? s32(input->VKeyboardGetCurrentState()) : -1);
}

// ---------------------------------------------------------------- the UI world

World* UIMenuManager::createUIWorld()
{
    // Calling this again while the world lives returns the same world.
    if (World* existing = getUIWorld())
        return existing;
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return nullptr;
    LoadWorldInfo info;
    info.m_bNodata = true;
    World* world = worlds->createAndLoadWorld(info);
    if (!world)
        return nullptr;
    // The reference value is kept instead of the pointer, so getUIWorld looks the world up anew
    // and does not hold on to a deleted one.
    m_uiWorld = world->getRef().getValue();
    // A menu world: shown menus activate it, the last one hidden deactivates it.
    if (GameManager::s_instance)
        GameManager::s_instance->addMenuWorld(world);
    return world;
}

World* UIMenuManager::getUIWorld() const
{
    if (!m_uiWorld)
        return nullptr;
    BaseObject* object = ObjectRef(m_uiWorld).getObject();
    // The class is checked before the cast, so a reference that resolves to nothing or to another
    // kind of object yields null.
    return object && object->IsClassCRC(World::GetClassCRCStatic()) ? static_cast<World*>(object) : nullptr;
}

// Returns the registered menu with this id, or spawns the given scene in the UI world to obtain
// it. The world is not created here, so createUIWorld has to come first; without it the result is
// null.
UIMenu* UIMenuManager::spawnUIMenu(StringID id, const Path& scene)
{
    if (UIMenu* menu = getUIMenu(id))
        return menu;
    World* world = getUIWorld();
    WorldManager* worlds = WorldManager::getptr();
    Scene* root = world ? world->getRootScene() : nullptr;
    if (!root || !worlds || scene.isEmpty())
        return nullptr;
    SpawnActorInfo info;
    info.m_scenePath = scene;
    info.m_sceneRef = root->getRef();
    // The spawn must finish within the call, because the lookup right after it expects the scene's
    // menu to be registered.
    info.m_async = false;
    SubSceneActor* holder = worlds->spawnSubsceneActor(info);
    if (!holder)
    {
        QAN_LOG_ERROR("menu manager: the menu scene '%s' could not be spawned", scene.toString8().cStr());
        return nullptr;
    }
    UIMenu* menu = getUIMenu(id);
    if (!menu)
    {
        QAN_LOG_ERROR("menu manager: the menu scene '%s' holds no menu of the asked id", scene.toString8().cStr());
        // A scene without the wanted menu is removed again; otherwise each failed attempt would
        // leave another copy in the UI world.
        worlds->deletePickable(holder);
    }
    return menu;
}

// ---------------------------------------------------------------- system-message pages

UIMessagePage* UIMenuManager::registerMessagePage(const StringID& name)
{
    // A name stands for one page: asking again returns the existing page, and an invalid name
    // gives null. Pages live until the manager is destroyed, whether shown or hidden.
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
    // Showing starts afresh, with no answers and the first item selected, even if the page is up
    // already. In that case it also keeps its place in the list and does not move to the front.
    menu->clearAnswers();
    menu->select(0);
    if (m_shown.find(menu) < 0)
        m_shown.push_back(menu);
    return menu;
}

// Takes the page off the shown list but leaves it registered, so it can be shown again. An unknown
// or hidden name changes nothing.
void UIMenuManager::hideMessagePage(const StringID& name)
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

bool UIMenuManager::isDisplayMessagePage(const StringID& name) const
{
    for (const UIMessagePage* menu : m_shown)
        if (menu->getName() == name)
            return true;
    return false;
}

void UIMenuManager::update(f32 dt)
{
    // An answer lasts from one update to the next: old ones are cleared before the pads are read,
    // so whoever waits for an answer has to look once per frame.
    for (UIMessagePage* menu : m_shown)
        menu->clearAnswers();
    if (!m_listenerRegistered && InputAdapter::getptr())
        registerListeners();
    // Only the page shown last reads the pads. While any page is up, the component menus, their
    // worlds and their repeat timers are not updated.
    if (!m_shown.empty())
        readPageInput(*m_shown.back());
    else if (InputAdapter::getptr() && !m_deviceStates.empty())
    {
        // A scene loaded in the background finalises its actors before it
        // joins its world: the common menu is recognised once it has.
        for (u32 i = 0; !m_commonMenuComponent && i < m_registeredUIComponents.size(); ++i)
            adoptCommonMenu(m_registeredUIComponents[i]);
        // The order matters: wanted menus join first, departed ones leave next, and only then do
        // the common menu and the pads work with the resulting top menu.
        checkUIComponentState();
        updateDisplay();
        updateCommon(dt);
        updateDevices(dt);
    }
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

// Reads the buttons directly instead of through the listeners, since inputBlocked shuts those off
// while a page is shown. Just the frame in which a button goes down counts, so holding one does
// not repeat.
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
        if (buttons[m_joyButton_DPadL] == JustPressed)
            menu.moveSelection(-1);
        if (buttons[m_joyButton_DPadR] == JustPressed)
            menu.moveSelection(1);
        if (buttons[m_joyButton_A] == JustPressed)
        {
            // The item can be null, in which case the press validates nothing.
            if (const UIMenuItem* item = menu.getItem(menu.getSelectedIndex()))
                menu.validate(item->getFriendlyID());
            // The first confirm or back ends the reading, so a second pad cannot add another
            // answer in the same frame.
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
