#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

namespace QAN
{

class Interface_InputListener;
class Vec3d;

struct VKeyboardOpenParams
{
    VKeyboardStyle m_style = VK_style_full;
    s32 m_password = 0;
    u32 m_textMaxSize = 0xFFFFFFFFu;
    String8 m_textDialog;
    String8 m_textDefault;
};

// The engine's entry point to game-pad input, asked by pad index, and the
// shared state of every platform: keyboard/mouse listeners and their event
// queue, key table, per-pad connection and type, virtual-keyboard state.
// Platform operations are virtual with harmless defaults.
class InputAdapter : public TemplateSingleton<InputAdapter>
{
public:
    static constexpr u32 KEY_COUNT = 320;

    struct ListenerEntry
    {
        Interface_InputListener* m_listener;
        u32 m_priority;
    };

    // `buttonMode`: ExtensionOnly when the console's system messages are on.
    explicit InputAdapter(ButtonMode buttonMode = MixedMode);
    ~InputAdapter() override;

    virtual u32 getGamePadCount() { return 0; }
    virtual u32 getMaxPadCount() { return 0; }
    virtual void getGamePadPos(u32 environment, u32 pad, f32* axes, u32 count);
    virtual void getGamePadButtons(u32 environment, u32 pad, PressStatus* out, u32 count);
    virtual void getGamePadButtonClasses(u32 pad, u8* out, u32 count);
    virtual bool isPadConnected(u32 pad) const;
    virtual void setIsPadEnable(u32, bool) {}
    virtual bool getIsPadEnable(u32) { return true; }
    // Sizes the per-pad tables for getMaxPadCount() pads, then initInternal().
    virtual void initialize();
    virtual void startRumble(u32, f64, f32, f32) {}
    virtual void stopRumble(u32) {}
    virtual void pauseAllRumble(bool) {}
    // Newest acceleration of the pad in g; `acc` stays as it was without one.
    virtual void getPadAcc(u32, Vec3d&) {}
    // Where the pad points: x and y from -1 to 1 across the screen; `out`
    // stays as it was for a pad without a pointer.
    virtual void getPointer(u32, Vec3d&) {}
    virtual bool isHeadphonePlugged() { return false; }
    // One playing sound more or less on the speaker of each remote whose bit
    // (0..3) is set; platforms without remote speakers ignore them.
    virtual void addPlayingSoundInstance(u32) {}
    virtual void removePlayingSoundInstance(u32) {}
    virtual void initInternal() {}
    virtual void termInternal() {}
    virtual void VKeyboardOpen(const VKeyboardOpenParams& params);
    virtual void VKeyboardClose(bool canceled);
    virtual void VKeyboardSetText(const String8& text);
    virtual bool VKeyboardIsAvailable() { return true; }
    virtual void update(f32) {}

    // Listeners run in ascending priority; equal priorities in order of addition.
    void addListener(Interface_InputListener* listener, u32 priority);
    void removeListener(Interface_InputListener* listener);
    u32 getListenerCount() const { return m_listeners.size(); }
    // Queues a keyboard or mouse event for the next dispatch (platforms with a
    // keyboard or mouse feed their events through here).
    void queueEvent(const EditorEvent& event);
    u32 getQueuedEventCount() const { return m_eventPool.size(); }
    // Delivers the events queued before the call; events queued by listeners
    // meanwhile wait for the next dispatch.
    void dispatchEventsToListeners();

    // 1 while the key is down; 0 for a key outside the table.
    s32 isKeyPressed(u32 key) const;
    // Pad_Other for a pad the tables do not hold.
    PadType getPadType(u32 pad) const;
    void setPadType(u32 pad, PadType type);
    void setPadConnected(u32 pad, bool connected);
    ButtonMode getButtonMode() const { return m_buttonMode; }

    // The text cut to the open keyboard's maximum.
    String8& VKeyboardGetText();
    VKeyboardState VKeyboardGetCurrentState() const { return m_VKeyboardState; }

protected:
    SafeArray<ListenerEntry> m_listeners;
    s32 m_lastWheelValue = 0;
    s32 m_lastMouseX = 0;
    s32 m_lastMouseY = 0;
    s32 m_keys[KEY_COUNT] = {};
    f32 m_keysReleaseTime[KEY_COUNT] = {};
    s32 m_leftMBIsPressed = 0;
    s32 m_rightMBIsPressed = 0;
    s32 m_middleMBIsPressed = 0;
    SafeArray<EditorEvent> m_eventPool;
    u8 m_buttonClasses[JOY_MAX_BUT] = {};
    u32 m_environmentInput = 3;
    ButtonMode m_buttonMode = MixedMode;
    vector<s32> m_PadConnected;
    vector<PadType> m_PadType;
    VKeyboardState m_VKeyboardState = VK_state_closed;
    String8 m_VKeyboardText;
    u32 m_VKeyboardMaxChar = 0xFFFFFFFFu;

private:
    void deliver(const EditorEvent& event);
};

} // namespace QAN
