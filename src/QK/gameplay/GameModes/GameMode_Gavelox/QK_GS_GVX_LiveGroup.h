#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_GVX_PlayerPictoComponent;

// The live group: a pause-like overlay over a running session, opened from
// the song or from between songs. It shows the session's players on a
// paused world map and the song's banner, and lets the player resume or
// leave the session. The song goes on meanwhile on the server's clock, but
// without its video; a leave is counted by the tracking as a quit during a
// song or between songs.
class QK_GS_GVX_LiveGroup : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_LiveGroup, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_ONLINESCORE_NEWPOINTS = 8717;

    // What one frame of the main loop looks at.
    struct Frame
    {
        bool m_songPlaying = false;
        bool m_ingameActive = false;
        bool m_interludeActive = false;
        bool m_transitionOver = true;
        bool m_homeReady = true;
        bool m_backgroundReady = true;
        bool m_backgroundActive = false;
        bool m_joiningParty = false;
    };

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_LiveGroup"); }
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    EGSState_ReturnValue gss_beforeEnter();
    EGSState_ReturnValue gss_afterEnter();
    EGSState_ReturnValue gss_process();
    EGSState_ReturnValue gss_beforeLeave();
    EGSState_ReturnValue gss_afterLeave();
    EGSState_ReturnValue gss_afterLeaveCompletely();

    // The main loop's work on one frame: success once the overlay closes or
    // the player has left the session.
    EGSState_ReturnValue processFrame(const Frame& frame);
    // Whether a press closes the overlay now (the page's and the module's
    // checks already passed).
    bool acceptsInput() const { return m_initDone && !m_askToLeaveSession && !m_leavingSession; }

    int m_initDone = 0;
    int m_askToLeaveSession = 0;
    int m_leavingSession = 0;
    int m_askToCloseLiveGroup = 0;
    int m_delayClosingLiveGroup = 0;
    int m_hidingPlayerPictos = 0;
    f64 m_hidingPlayerPictosTime = 0.0;
    QK_GVX_PlayerPictoComponent* m_playerPictoComponent = nullptr;
    ActorRef m_wdg_bannerSong;
    int m_startTransition = 0;
    int m_transitionIsOver = 0;

private:
    Frame readFrame();
    void hidePictos();
    QK_TransitionToken m_transitionToken;
};

#define QK_DECLARE_GVX_LIVEGROUP_STATE(ClassName)                                  \
    class ClassName : public QK_GSState                                            \
    {                                                                              \
    public:                                                                        \
        String8 getName() const override { return String8(#ClassName); }          \
        EGSState_ReturnValue process(f32 dt) override;                             \
    };
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_beforeEnter)
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterEnter)
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_process)
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_beforeLeave)
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterLeave)
QK_DECLARE_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterLeaveCompletely)
#undef QK_DECLARE_GVX_LIVEGROUP_STATE

} // namespace QAN
