#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/Interface_InputListener.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/zinput/IInputListener.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class SoundComponent;
class UIItem;
class UIMenu;
class UIMessagePage;
class Path;
class World;
struct TouchData;

// The engine's menus. Component menus (UIMenu actors) register when their
// actor has loaded; the manager keeps which of them are shown and a stack of
// the shown menus that take input, ordered by depth, whose last entry (the
// top menu) alone receives pad actions and touches. An input-listening menu
// holds gameplay input off while it is active. The common menu, when one is
// registered, is kept shown and frames the top menu: the background effect,
// the back or exit button and the online indicator.
//
// Pad actions come from the menu category of the input action maps: held
// directions repeat (at once, then after 0.5, 0.4, 0.3, 0.2 and every 0.1 s)
// through one device state per pad; other actions go straight to the top
// menu.
//
// The system-message layer's pages (UIMessagePage) are not actors: they are
// created by name, shown, and answered by the listened controller's A (the
// selected item), B (back) and d-pad (selection); while one is shown the
// component menus get no input.
class UIMenuManager : public TemplateSingleton<UIMenuManager>, public IInputListener, public Interface_InputListener
{
public:
    // Menu actions the manager knows by their ids.
    static constexpr u32 s_MenuUp = 0x1DE0AB2Au;
    static constexpr u32 s_MenuDown = 0x4C54366Eu;
    static constexpr u32 s_MenuLeft = 0xADE9FE20u;
    static constexpr u32 s_MenuRight = 0x1FB79B80u;
    static constexpr u32 s_MenuUpHeld = 0xF8ABBB8Fu;
    static constexpr u32 s_MenuDownHeld = 0xDC213091u;
    static constexpr u32 s_MenuLeftHeld = 0x2C95584Du;
    static constexpr u32 s_MenuRightHeld = 0xCC0662EEu;
    static constexpr u32 s_MenuConfirm = 0x40A15156u;
    static constexpr u32 s_MenuBack = 0x93ACE78Cu;
    static constexpr u32 s_MenuStart = 0x035CC0DBu;
    // Friendly ids of the common menu and its children, and of the effect's input.
    static constexpr u32 s_commonMenu = 0xFB57B655u;
    static constexpr u32 s_commonMenuEffect = 0x3BB81D88u;
    static constexpr u32 s_commonBack = 0x4677DEA7u;
    static constexpr u32 s_commonExit = 0x69DF03E4u;
    static constexpr u32 s_commonIndicator = 0xC616206Cu;
    static constexpr u32 s_effectFactor = 0x1F0E6E32u;
    // Shown popups are put above everything.
    static constexpr int s_popupDepth = 24;

    // The repeat timer of one action of one pad.
    struct InputState
    {
        static constexpr f32 g_inputDelayBase = 0.5f;
        static constexpr f32 g_inputResetTime = -10.0f;

        f32 m_stateDuration = g_inputResetTime;
        f32 m_inputDelay = g_inputDelayBase;
        f32 m_usedDuration = 0.0f;
        bool m_currentUsed = false;
        bool m_oldUsed = false;
    };

    // The input state of one pad.
    class DeviceState
    {
    public:
        DeviceState();
        ~DeviceState();
        DeviceState(const DeviceState&) = delete;
        DeviceState& operator=(const DeviceState&) = delete;

        void registerAction(StringID action);
        void receive(f32 value, const StringID& action);
        void update(f32 dt, UIMenu* top);
        void testRebound(InputState* state, StringID& action, StringID& out);
        void reset();
        const InputState* getState(StringID action) const;

        u32 m_deviceId = 0;
        // The manager whose top menu the repeats go to (null: straight to the menu).
        UIMenuManager* m_owner = nullptr;
        // Ordered by the unsigned id: the rebound rule depends on that order.
        map<StringID, InputState*> m_inputState;
        f32 m_currentAxis = 0.0f;
        f32 m_lastAxis = 0.0f;
        bool m_isConnected = false;
    };

    UIMenuManager() = default;
    ~UIMenuManager() override;
    UIMenuManager(const UIMenuManager&) = delete;
    UIMenuManager& operator=(const UIMenuManager&) = delete;

    // ---- component menus
    void registerUIMenu(UIMenu* menu);
    void unregisterUIMenu(UIMenu* menu);
    // Shows the registered menu of that friendly id; null when none is.
    UIMenu* showUIMenu(StringID id);
    UIMenu* showUIMenu(UIMenu* menu);
    int hideUIMenu(StringID id);
    int hideUIMenu(UIMenu* menu);
    bool isDisplayUIMenu(StringID id) const;
    bool isDisplayUIMenu(const UIMenu* menu) const;
    UIMenu* getUIMenu(StringID id) const;
    UIMenu* getTopUIMenu() const { return m_stackedUIComponents.empty() ? nullptr : m_stackedUIComponents.back(); }
    // Puts `menu` on the stack right above `after`; nothing when `after` is not on it.
    void insertUIMenu(UIMenu* after, UIMenu* menu);
    // Puts `menu` above every stacked menu not deeper than `depth`.
    void insertUIMenu(int depth, UIMenu* menu);
    void removeUIMenu(UIMenu* menu);
    // Plays a menu sound through the common menu's sound component, when
    // there is one; every call is counted for the run's digest and tests.
    void playSound(StringID sound);
    // Gameplay input is off while at least one pause is held; a release
    // without a matching hold is ignored.
    void pausePlayers(bool pause);
    int getPauseCount() const { return m_pauseCount; }
    u32 getStackCount() const { return m_stackedUIComponents.size(); }
    UIMenu* getStackedMenu(u32 index) const
    {
        return index < m_stackedUIComponents.size() ? m_stackedUIComponents[index] : nullptr;
    }
    UIMenu* getCommonMenu() const { return m_commonMenuComponent; }
    f32 getCommonAfxCursor() const { return m_commonAfxCursor; }
    // Sounds played since the run began, and the last one.
    u32 getPlayedSoundCount() const { return m_playedSoundCount; }
    StringID getLastPlayedSound() const { return m_lastPlayedSound; }
    const DeviceState* getDeviceState(u32 pad) const
    {
        return pad < m_deviceStates.size() ? m_deviceStates[pad] : nullptr;
    }

    static bool isNavigationAction(const StringID& action);
    // One pad action of the menu category (see the class comment).
    void Receive(u32 deviceId, f32 value, const StringID& action) override;
    // A touch list for the top menu; a touch ending on the common menu's back
    // or exit button is a back action first.
    void Receive(vector<TouchData>& touches);

    // ---- the UI world
    // The engine's own menus (the system-message boxes) are spawned into a
    // world of their own, made at boot without data and known as a menu
    // world, so it is active exactly while one of its menus is shown.
    World* createUIWorld();
    World* getUIWorld() const;
    // The registered menu of that id; when there is none, the scene is
    // spawned (synchronously) into the UI world first and its root menu of
    // that id answered. Null without a UI world, or when the scene holds no
    // such menu (then the spawned scene is deleted again).
    UIMenu* spawnUIMenu(StringID id, const Path& scene);

    // ---- system-message pages
    UIMessagePage* registerMessagePage(const StringID& name);
    UIMessagePage* showMessagePage(const StringID& name);
    void hideMessagePage(const StringID& name);
    bool isDisplayMessagePage(const StringID& name) const;
    UIMessagePage* getMessagePage(const StringID& name) const;
    u32 getShownPageCount() const { return m_shown.size(); }
    UIMessagePage* getShownPage(u32 index) const { return index < m_shown.size() ? m_shown[index] : nullptr; }

    // Once a frame: last frame's page answers go and the topmost page takes
    // this frame's input; component menus are adopted, shown or dropped, the
    // common menu follows the top menu, held directions repeat into it, and a
    // pending mask refresh runs once its delay is over.
    void update(f32 dt);
    void update() { update(0.0f); }

    void refreshMask();
    void updateDisplay();
    void checkUIComponentState();
    void updateCommon(f32 dt);
    void updateDevices(f32 dt);

    // Time to wait before the mask under the menus is refreshed (a page that
    // closes while another follows keeps the mask a little longer).
    f64 m_delayRefreshMaskTime = 0.0;
    // Listened players; kept for the menus that read it.
    u32 m_listenPlayerInputMask = 0xFFFFFFFFu;

private:
    void registerListeners();
    // Makes the menu the common menu when it is one (its id, in a menu world)
    // and there is none yet.
    bool adoptCommonMenu(UIMenu* menu);
    // Hands one action to the top menu, counts it in the digest and logs what it answered.
    void deliver(UIMenu* top, u32 deviceId, f32 value, StringID action);
    // One log line for an answer the menu's input gave (the confirmed item
    // validated) and one when the input changed the top menu (a list opened
    // or closed).
    void logAnswer(const UIMenu* menu, const UIItem* confirmed, u32 soundsBefore) const;
    static UIItem* selectedItemOf(UIMenu* menu);
    void readPageInput(UIMessagePage& menu);
    bool isShown(const UIMenu* menu) const;
    bool inputBlocked() const;
    bool worldHasOtherShownMenu(const World* world, const UIMenu* except) const;
    void loadMenu(UIMenu* menu);
    void unloadMenu(UIMenu* menu);
    static void foldDigest(digest::Hasher& out, void* context);

    vector<UIMenu*> m_stackedUIComponents;
    vector<UIMenu*> m_currentUIComponents;
    vector<UIMenu*> m_registeredUIComponents;
    vector<DeviceState*> m_deviceStates;
    UIMenu* m_commonMenuComponent = nullptr;
    SoundComponent* m_commonSoundComponent = nullptr;
    f32 m_commonAfxCursor = 0.0f;
    int m_pauseCount = 0;
    bool m_listenerRegistered = false;
    bool m_inputAdapterListener = false;
    bool m_resRegistered = false;
    ResourceContainer m_resContainer;
    u32 m_playedSoundCount = 0;
    StringID m_lastPlayedSound;
    digest::StreamId m_digestStream = digest::INVALID_STREAM;

    vector<UIMessagePage*> m_menus;
    vector<UIMessagePage*> m_shown;
    // Held by reference: the world manager deletes every world at shutdown.
    u32 m_uiWorld = 0;
};

} // namespace QAN
