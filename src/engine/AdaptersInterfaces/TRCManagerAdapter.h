#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

class String8;
class TRCMessage_Base;

// How the program is asked to end. The first exit recorded wins.
enum ExitValue : u32
{
    Exit_None = 0,
    Exit_Shutdown = 1,
    Exit_Restart = 2,
    Exit_BackToMenu = 3,
    Exit_BackToDataManagement = 4,
};

// The system-message (console requirement) adapter: the messages the console
// requires (disc, saves, controllers, network) and the exit request.
class TRCManagerAdapter : public TemplateSingleton<TRCManagerAdapter>
{
public:
    // Told when a box closes with notification, after the box's own callback.
    using CloseListener = void (*)(const StringID& item, TRCMessage_Base* box, void* parameter);

    TRCManagerAdapter() = default;
    ~TRCManagerAdapter() override = default;

    virtual void init() { m_initialised = 1; }
    virtual void update(f32) {}
    virtual void onFirstTRCFrame() { m_firstFrameDone = 1; }
    virtual bool isAFatalErrorRunning() const { return false; }
    virtual ExitValue getExitValue() const { return Exit_None; }
    bool isExitRequested() const { return getExitValue() != Exit_None; }
    // A message box is on screen (rumble stops meanwhile). No box is shown
    // by this adapter, so never.
    virtual bool isDisplayingError() const { return false; }
    // Raises the system message of an error context. Without message boxes
    // the adapter logs it and keeps count, so the raise is visible.
    void addMessage(u32 errorContext);
    u32 getMessageCount() const { return m_messageCount; }
    u32 getLastMessageContext() const { return m_lastMessageContext; }
    // Last words before the program ends (nothing by default).
    virtual void term() {}
    virtual void fastTerm() {}

    // What the message boxes ask of the pages that show them. This adapter
    // shows no page: nothing is validated or backed out of, buttons have no
    // item, and building fields does nothing; the game's adapter answers.
    virtual StringID getValidateItemId(const TRCMessage_Base* box) const;
    virtual StringID getBackItemId(const TRCMessage_Base* box) const;
    virtual StringID getButtonIDFromButtonType(ButtonType type) const;
    // True when the box's page is already on screen.
    virtual bool isDisplayingMessage(const TRCMessage_Base* box) const;
    // The main player's controller (the first pad when no game says otherwise).
    virtual u32 getMainIndexPlayerControllerId() const { return 0; }
    virtual void buildMessageField(const StringID& baseName, const String8& text, u32 unused);
    virtual void buildTitleField(const StringID& baseName, const String8& text, u32 unused);
    virtual void buildButtonField(const StringID& baseName, const String8& caption, ButtonType type);

    // Close listeners, called in registration order. A pair registered twice
    // is called twice; removal takes the first match.
    void addListener(CloseListener listener, void* parameter);
    void removeListener(CloseListener listener, void* parameter);
    // Calls every close listener registered when the call starts.
    void notifyCloseListeners(const StringID& item, TRCMessage_Base* box);
    u32 getListenerCount() const { return m_closeListeners.size(); }

    bool isInitialised() const { return m_initialised != 0; }
    bool isFirstFrameDone() const { return m_firstFrameDone != 0; }

private:
    struct ListenerEntry
    {
        CloseListener m_listener;
        void* m_parameter;
    };

    vector<ListenerEntry> m_closeListeners;
    int m_initialised = 0;
    int m_firstFrameDone = 0;
    u32 m_messageCount = 0;
    u32 m_lastMessageContext = 0;
};

} // namespace QAN
