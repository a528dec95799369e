#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Asks, once per entry of its screen, for a silent connection to the online
// services and a refresh of the unlockable content. It never waits for the
// connection and reports nothing back: the chain goes on in the same frame.
class QK_GSS_OnlineLogIn : public QK_GSState
{
public:
    QK_GSS_OnlineLogIn(int waitForConnection, int setConnectionOnScreen, int shouldTriggerPopup)
        : m_waitForConnection(waitForConnection), m_setConnectionOnScreen(setConnectionOnScreen),
          m_shouldTriggerPopup(shouldTriggerPopup)
    {
    }
    String8 getName() const override { return String8("QK_GS_OnlineLogIn"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    // The silent connection, then the unlockables' refresh.
    void connect();
    // Hands the connection name to the owning page screen, if any.
    void setConnection(const char* name);

    // Kept for the screens that place the state; this state decides nothing by them.
    int m_waitForConnection;
    int m_logInRequested = 0;
    int m_setConnectionOnScreen;
    int m_shouldTriggerPopup;
};

} // namespace QAN
