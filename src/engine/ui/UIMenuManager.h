#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class SoundComponent;
class UIItem;
class UIMenu;
class UIMessagePage;
struct TouchData;

// The engine's menus. Component menus (UIMenu actors) register when their
// actor has loaded; the manager keeps which of them are shown and a stack of
// the shown menus that take input, ordered by depth, whose last entry (the
// top menu) alone receives pad actions and touches. An input-listening menu
// holds gameplay input off while it is active.
//
// The system-message layer's pages (UIMessagePage) are not actors: they are
// created by name, shown, and answered by the listened controller's A (the
// selected item), B (back) and d-pad (selection).
class UIMenuManager : public TemplateSingleton<UIMenuManager>
{
public:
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
    // Sounds played since the run began, and the last one.
    u32 getPlayedSoundCount() const { return m_playedSoundCount; }
    StringID getLastPlayedSound() const { return m_lastPlayedSound; }

    // One pad action for the top menu. Ignored while the virtual keyboard is
    // open; a menu that does not listen to pads, or to this pad, or that
    // opened less than 0.4 s ago, does not get it. A held direction sets the
    // top menu's analog direction; any other action clears it.
    void Receive(u32 deviceId, f32 value, const StringID& action);
    // A touch list for the top menu (not while the keyboard is open, nor to
    // a menu that does not listen to touch or to that controller).
    void Receive(vector<TouchData>& touches);
    // Turns the listened remotes' presses into menu actions: a d-pad press
    // is the held direction, A confirms, B backs.
    void readPads();

    // ---- system-message pages
    UIMessagePage* registerMessagePage(const StringID& name);
    UIMessagePage* showMessagePage(const StringID& name);
    void hideMessagePage(const StringID& name);
    bool isDisplayMessagePage(const StringID& name) const;
    UIMessagePage* getMessagePage(const StringID& name) const;
    u32 getShownPageCount() const { return m_shown.size(); }
    UIMessagePage* getShownPage(u32 index) const { return index < m_shown.size() ? m_shown[index] : nullptr; }

    // Once a frame: last frame's page answers go and the topmost page takes
    // this frame's input; component menus are adopted, shown or dropped,
    // the remotes' presses reach the top menu, and a pending mask refresh
    // runs once its delay is over.
    void update(f32 dt);
    void update() { update(0.0f); }

    void refreshMask();
    void updateDisplay();
    void checkUIComponentState();

    // Time to wait before the mask under the menus is refreshed (a page that
    // closes while another follows keeps the mask a little longer).
    f64 m_delayRefreshMaskTime = 0.0;

private:
    // One log line for an answer the menu's input gave (the confirmed item
    // validated) and one when the input changed the top menu (a list opened
    // or closed).
    void logAnswer(const UIMenu* menu, const UIItem* confirmed, u32 soundsBefore) const;
    static UIItem* selectedItemOf(UIMenu* menu);
    void readPageInput(UIMessagePage& menu);
    bool isShown(const UIMenu* menu) const;
    static void foldDigest(digest::Hasher& out, void* context);

    vector<UIMenu*> m_stackedUIComponents;
    vector<UIMenu*> m_currentUIComponents;
    vector<UIMenu*> m_registeredUIComponents;
    UIMenu* m_commonMenuComponent = nullptr;
    SoundComponent* m_commonSoundComponent = nullptr;
    int m_pauseCount = 0;
    u32 m_playedSoundCount = 0;
    StringID m_lastPlayedSound;
    digest::StreamId m_digestStream = digest::INVALID_STREAM;

    vector<UIMessagePage*> m_menus;
    vector<UIMessagePage*> m_shown;
};

} // namespace QAN
