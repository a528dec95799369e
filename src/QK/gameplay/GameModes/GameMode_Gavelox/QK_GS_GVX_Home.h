#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

// The floor's hub: dance now in the running session, open the world map
// of players or the friends, or leave. Requests come by the page's buttons
// and by input and are acted on only while the playlist is connected;
// leaving wins over dancing and is handed to the main layer.
class QK_GS_GVX_Home : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Home, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    // The release of the pointing button, also held by buttonDrop.
    static const StringID buttonDrop;

    QK_GS_GVX_Home() : QK_GS_GVX_SingleGSS("GVX_Home") {}

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_Home"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    EGSState_ReturnValue gss_beforeLeave(f32) override { return gss_processTerminate(); }
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    int m_askToDance = 0;
    int m_askToGoToFriendsPage = 0;
    int m_askToGoToCrewsPage = 0;
    int m_askToLeaveGameMode = 0;
    int m_joiningSession = 0;
    int m_goingToFriendsPage = 0;
    int m_goingToCrewsPage = 0;
    int m_leavingGameMode = 0;
    int m_waitForMainLayer = 0;
    u32 m_counter = 0;
    f64 m_counterTime = 0.0;
    ActorRef m_button_home;
    ActorRef m_wdg_happyHour;
    ActorRef m_friends_Btn;
    ActorRef m_worldMap_Btn;

private:
    void clearRequests();
    void setHappyHourExit(int play);
};

} // namespace QAN
