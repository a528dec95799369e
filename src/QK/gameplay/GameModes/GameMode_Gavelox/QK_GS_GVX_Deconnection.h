#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "engine/trc/TRCMessage_Base.h"

#include <atomic>

namespace QAN
{

// The watch over the player's stay on the floor: it waits for a sign of
// trouble (the connection lost, an error recorded by the module, the player
// asking to leave, a disc error, or 59 minutes without a controller
// touched), chooses what the player is told, and leaves the mode through
// its "quit" connection, announcing how with QK_GameModuleEvent_GVX_QuitGVX.
class QK_GS_GVX_Deconnection : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Deconnection, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    enum EDecoState : u32
    {
        Initial = 0,
        WaitingForConnection = 1,
        CheckingConnection = 2,
        IsShowingTRCMessages = 3,
        ReadyToQuitGVX = 4,
        ReadyToReload = 5,
        WaitingForReconnection = 6,
    };
    static constexpr f32 IDLE_LIMIT = 3540.0f;
    // A connection error must last this long to count.
    static constexpr f32 CONNECTION_ERROR_WAIT = 2.0f;
    // A module error while still connected gets this much grace.
    static constexpr f32 MODULE_ERROR_GRACE = 1.0f;

    QK_GS_GVX_Deconnection();

    void setupStateChains() override;
    EGSState_ReturnValue gss_processInit();
    EGSState_ReturnValue gss_process(f32 dt);
    // The idle timer: true once nobody has touched a controller for the limit.
    bool maxTimeElapsed(f32 dt);
    void onTRCMessageClosed(TRCMessage_Base::TrcCallbackEventType result);

    // Set from the disc-error callback, read on the main thread.
    static std::atomic<int> m_DiscErrorOccured;
    static void DiscErrorCB();

    EDecoState m_decoState = Initial;
    f32 m_connectionChangeWaitingTime = 0.0f;
    f32 m_currWaitingTime = 0.0f;
};

// Puts up the message that explains a disconnection; the message when it
// reports back on closing, else null.
TRCMessage_Base* autoAddDisconnectionMessage(QK_GameModule_Gameplay_GVX::ErrorSource source);
void onTRCCloseCallback(const StringID& item, TRCMessage_Base* message, void* userData);

class QK_GSS_GVX_Deconnection_process : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_Deconnection_process"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
