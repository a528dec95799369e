#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

namespace QAN
{

class Event;
class QK_GameScreen;
class QK_ScenesBatch;
class StringID;

// What a state answers to its chain.
enum EGSState_ReturnValue : s32
{
    EGSState_ReturnNA = 0,
    EGSState_ReturnRunning = 1,
    EGSState_ReturnSuccess = 2,
    EGSState_ReturnFailure = 3,
};

enum GSStateStatus : s32
{
    GSStateStatus_Stopped = 0,
    GSStateStatus_Running = 1,
};

// One small step of a game screen's work (loading scenes, entering a page,
// waiting on a connection, moving the screen on). Its chain inits it when it
// becomes current, processes it every frame until it succeeds, then
// terminates it; a stopped chain cancels it.
class QK_GSState
{
public:
    QK_GSState() = default;
    QK_GSState(const QK_GSState&) = delete;
    QK_GSState& operator=(const QK_GSState&) = delete;
    virtual ~QK_GSState() = default;

    // The class's own name, for reading flows.
    virtual String8 getName() const { return String8("QK_GSState"); }
    virtual EGSState_ReturnValue init() { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue process(f32 /*dt*/) { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue cancel();
    virtual EGSState_ReturnValue terminate() { return EGSState_ReturnSuccess; }
    // Run before the state is deleted: a running state is cancelled.
    virtual EGSState_ReturnValue destroy();
    // Whether a connected pad below `padLimit` has just pressed one of its
    // 32 buttons (skippable waits).
    static bool anyPadJustPressed(u32 padLimit);
    virtual void onLoadDone(QK_ScenesBatch* /*batch*/) {}
    virtual void onPauseSwitch(int /*paused*/) {}
    virtual void processEvent(Event* /*event*/) {}
    virtual void receiveInput(const QK_PlayerId& /*player*/, PadType /*padType*/, f32 /*value*/,
                              const StringID& /*action*/)
    {
    }

    QK_GameScreen* m_gameScreen = nullptr;
    GSStateStatus m_status = GSStateStatus_Stopped;
    // A result a derived state may force (from input, say) and answer from
    // its own process; the chain never reads it.
    EGSState_ReturnValue m_inputReturnValue = EGSState_ReturnNA;
};

} // namespace QAN
