/*
 * Watches the connection to the dance floor and takes the player out when it is lost, when he asks
 * to quit, when a disc error is raised or when the pads stay idle too long. gss_process is a state
 * machine going from Initial through WaitingForConnection and CheckingConnection to
 * ReadyToQuitGVX, where it waits for loading to end and activates the way out. The process state
 * at the end of the code forwards its init and process calls to the screen, which holds the state
 * and the timers.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Deconnection.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "online/WiiNetworkManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Deconnection, mId_GameplayMisc)

std::atomic<int> QK_GS_GVX_Deconnection::m_DiscErrorOccured{0};

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;
constexpr u32 GVX_DECO_PADS_WATCHED = 4;

// Gives null when there is no TRC manager, as does the system variant below, so callers must allow
// for having no message.
TRCMessage_Base* gvxDecoAddGameplay(ErrorContext context)
{
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    return trc ? trc->addGameplayMessage(context, 0) : nullptr;
}

TRCMessage_Base* gvxDecoAddSystem(ErrorContext context)
{
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    return trc ? trc->addMessage(context) : nullptr;
}
} // namespace

// The callback is a static function and carries no screen pointer, which is why the disc error
// flag is static too.
QK_GS_GVX_Deconnection::QK_GS_GVX_Deconnection()
{
    TRCManagerAdapter_WII::m_DiscErrorcallback = &QK_GS_GVX_Deconnection::DiscErrorCB;
}

// Only raises the flag; gss_process shows the message and quits later, in CheckingConnection. The
// flag is atomic, so setting it from another thread is well defined.
void QK_GS_GVX_Deconnection::DiscErrorCB() { m_DiscErrorOccured = 1; }

void QK_GS_GVX_Deconnection::setupStateChains()
{
    setupGvxPlainChains(*this, new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Deconnection_process());
}

// Advances the idle timer as well as testing it, so it must be called once per frame; a second
// call would count dt twice. A press on a watched pad starts the count again from 0.
bool QK_GS_GVX_Deconnection::maxTimeElapsed(f32 dt)
{
    if (QK_GSState::anyPadJustPressed(GVX_DECO_PADS_WATCHED))
        m_currWaitingTime = 0.0f;
    else
        m_currWaitingTime += dt;
    return m_currWaitingTime >= IDLE_LIMIT;
}

EGSState_ReturnValue QK_GS_GVX_Deconnection::gss_processInit()
{
    m_connectionChangeWaitingTime = 0.0f;
    m_currWaitingTime = 0.0f;
    // A check in progress starts over, but a quit already decided in ReadyToQuitGVX is kept.
    if (m_decoState == CheckingConnection)
        m_decoState = Initial;
    return EGSState_ReturnSuccess;
}

// Looks for the cause in order: the playlist's connection error, then that of GaveloxWiiManager,
// then the module's own error source. Only system messages are returned, for the caller to attach
// its close callback; the gameplay message gives null and so gets none.
TRCMessage_Base* autoAddDisconnectionMessage(QK_GameModule_Gameplay_GVX::ErrorSource source)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (playlist && !playlist->isConnected() && playlist->hasConnectionError())
    {
        const WiiNetworkManager* network = WiiNetworkManager::Instance();
        // The system error is used only when the network has stopped with a user error code of at
        // least 1. The code is stored before the message is added, so that it is already in place
        // when the message is created.
        if (network && !network->IsRunning() && network->GetLastUserErrorCode() >= 1)
        {
            if (TRCManagerAdapter* trc = TRCManagerAdapter::getptr())
                trc->m_u32_customParam = u32(network->GetLastUserErrorCode());
            return gvxDecoAddSystem(Net_SystemError);
        }
        return gvxDecoAddSystem(Net_WoxServerConnectionError);
    }
    if (GaveloxWiiManager::GetInstance().HasConnectionError())
        return gvxDecoAddSystem(Net_WoxServerConnectionError);
    switch (source)
    {
    case GVX::FirstParty:
    case GVX::LogicBug: gvxDecoAddGameplay(ErrorContext(Gam_GVX_YouHaveBeenDisconnected)); return nullptr;
    case GVX::WoxServer: return gvxDecoAddSystem(Net_WoxServerConnectionError);
    default: return nullptr;
    }
}

// userData is the screen that gss_process passed as this, so that screen must still exist when the
// message closes.
void onTRCCloseCallback(const StringID&, TRCMessage_Base* message, void* userData)
{
    if (auto* screen = static_cast<QK_GS_GVX_Deconnection*>(userData); screen && message)
        screen->onTRCMessageClosed(message->m_msgResult);
}

// Follows the system message with a gameplay one for the restored and disconnected results; other
// results add nothing.
void QK_GS_GVX_Deconnection::onTRCMessageClosed(TRCMessage_Base::TrcCallbackEventType result)
{
    if (result == TRCMessage_Base::TrcCbRestored)
        gvxDecoAddGameplay(ErrorContext(Gam_GVX_Reconnection));
    else if (result == TRCMessage_Base::TrcCbDisconnected)
        gvxDecoAddGameplay(ErrorContext(Gam_GVX_YouHaveBeenDisconnected));
}

EGSState_ReturnValue QK_GS_GVX_Deconnection::gss_process(f32 dt)
{
    // Called ahead of the switch so that idle time runs in every state.
    const bool idle = maxTimeElapsed(dt);
    const char* quit = "quit";
    // The default way out is prepared early, so it can already be ready when ReadyToQuitGVX needs
    // it.
    if (isConnectionReadyForPrepare(quit))
        prepareConnection(quit);
    GVX* module = GVX::getRunning();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const bool connected = playlist && playlist->isConnected();
    const GVX::ErrorSource error = module ? module->m_currentError : GVX::NoError;
    const bool wantQuit = module && module->m_wantQuit;
    switch (m_decoState)
    {
    case Initial:
        m_connectionChangeWaitingTime = 0.0f;
        m_decoState = WaitingForConnection;
        // Drops a disc error raised before this watch began, so that it cannot end the new one.
        m_DiscErrorOccured = 0;
        break;
    case WaitingForConnection:
        // A connection, a module error, a quit request or idle pads end the wait at once, while a
        // playlist error must first outlast CONNECTION_ERROR_WAIT.
        if (connected ||
            (playlist && playlist->hasConnectionError() && m_connectionChangeWaitingTime > CONNECTION_ERROR_WAIT) ||
            error != GVX::NoError || wantQuit || idle)
        {
            m_decoState = CheckingConnection;
            m_connectionChangeWaitingTime = 0.0f;
        }
        m_connectionChangeWaitingTime += dt;
        break;
    case CheckingConnection:
        // A quit request is tested first, so a player who is leaving anyway gets no disconnection
        // message.
        if (wantQuit)
            m_decoState = ReadyToQuitGVX;
        else if (m_DiscErrorOccured)
        {
            m_DiscErrorOccured = 0;
            gvxDecoAddGameplay(ErrorContext(Gam_GVX_YouHaveBeenDisconnected));
            m_decoState = ReadyToQuitGVX;
        }
        else if (connected && error == GVX::NoError)
        {
            // With a good connection and no error the machine rests in this state, and only idle
            // pads make it quit.
            if (idle)
            {
                gvxDecoAddGameplay(ErrorContext(Gam_GVX_YouHaveBeenDisconnected));
                m_decoState = ReadyToQuitGVX;
            }
        }
        else if (connected && m_connectionChangeWaitingTime < MODULE_ERROR_GRACE)
            m_connectionChangeWaitingTime += dt;
        else
        {
            // Reached when the connection is gone, or when a module error remains once the grace
            // time is used up.
            QAN_LOG_INFO("GVX: leaving the floor (error %u, %s)", u32(error), connected ? "connected" : "disconnected");
            if (TRCMessage_Base* message = autoAddDisconnectionMessage(error))
                message->setOnCloseCallback(&onTRCCloseCallback, this);
            // Quitting goes ahead without waiting for the message to be closed.
            m_decoState = ReadyToQuitGVX;
        }
        break;
    case ReadyToQuitGVX:
    {
        if (!module)
            break;
        // Repeated each frame while a load is still running, since the quit cannot go on until
        // m_loadingInProgress clears.
        module->setWantBailOut(true);
        if (module->m_loadingInProgress)
            break;
        // From here quit may point into the module's own string, which must stay unchanged until
        // activateConnection has used it.
        if (module->m_wantQuit && !module->m_quitConnection.isEmpty())
            quit = module->m_quitConnection.cStr();
        // The way out the module asked for may not be prepared yet; it is then prepared here and
        // tried again on the next frame.
        if (!isConnectionReady(quit, 0))
        {
            if (isConnectionReadyForPrepare(quit))
                prepareConnection(quit);
            break;
        }
        // Resets the machine before leaving, so that the next use of the screen starts a new
        // watch.
        m_decoState = Initial;
        m_currWaitingTime = 0.0f;
        GaveloxWiiManager::GetInstance().CleanQueue();
        // An aborted load takes precedence over a quit request when both are set.
        const eQuitGVX_From from = module->m_loadingAborted ? eQuitGVX_From_Load
                                   : module->m_wantQuit     ? eQuitGVX_From_Home
                                                            : eQuitGVX_From_Deco;
        QAN_LOG_INFO("GVX: quitting the floor by \"%s\" (from %u)", quit, u32(from));
        QK_GameModuleEvent_GVX_QuitGVX event(from);
        QK_GameModulesManager::broadcastToModules(event);
        activateConnection(quit, 1, nullptr);
        return EGSState_ReturnSuccess;
    }
    default: break;
    }
    return EGSState_ReturnRunning;
}

namespace
{
// Gives null for a missing screen or one of another class; init and process then report success,
// which ends the state instead of leaving it running.
QK_GS_GVX_Deconnection* gvxDecoScreen(QK_GameScreen* screen)
{
    return screen ? DynamicCast<QK_GS_GVX_Deconnection>(screen) : nullptr;
}
} // namespace

EGSState_ReturnValue QK_GSS_GVX_Deconnection_process::init()
{
    QK_GS_GVX_Deconnection* screen = gvxDecoScreen(m_gameScreen);
    return screen ? screen->gss_processInit() : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_Deconnection_process::process(f32 dt)
{
    QK_GS_GVX_Deconnection* screen = gvxDecoScreen(m_gameScreen);
    return screen ? screen->gss_process(dt) : EGSState_ReturnSuccess;
}

} // namespace QAN
