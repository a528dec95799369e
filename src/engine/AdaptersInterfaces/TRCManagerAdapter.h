#pragma once

#include "core/Types.h"

namespace QAN
{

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
class TRCManagerAdapter
{
public:
    TRCManagerAdapter() = default;
    virtual ~TRCManagerAdapter() = default;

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

    bool isInitialised() const { return m_initialised != 0; }
    bool isFirstFrameDone() const { return m_firstFrameDone != 0; }

private:
    int m_initialised = 0;
    int m_firstFrameDone = 0;
    u32 m_messageCount = 0;
    u32 m_lastMessageContext = 0;
};

} // namespace QAN
