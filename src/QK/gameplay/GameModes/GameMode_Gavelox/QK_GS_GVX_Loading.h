#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "core/strings/String8.h"
#include "engine/trc/TRCTypes.h"

#include <vector>

namespace QAN
{

class QK_Dancercard;
class TRCMessage_Base;

// The floor's first screen: it waits for the client to log in and bring
// the first playlist, makes sure the first player has a dancer card, has
// the card's name checked, hands the name to the playlist and enters the
// flow, into the running song when enough of it is left, else into the
// transition to the next. Every wait has a 30 s budget; a failure is left
// to the disconnection screen, which tells the player.
class QK_GS_GVX_Loading : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Loading, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    using Step = QK_GameModule_Gameplay_GVX::ELoadingStep;
    using ErrorSource = QK_GameModule_Gameplay_GVX::ErrorSource;
    static constexpr f64 CONNECTION_TIMEOUT = 30.0;
    // Less of the song than this left: the player enters by the transition.
    static constexpr f64 SONG_END_MARGIN = 5.0;
    static constexpr u32 DEFAULT_COUNTRY_ID = 9627;

    QK_GS_GVX_Loading() : QK_GS_GVX_SingleGSS("GVX_Loading") {}
    ~QK_GS_GVX_Loading() override;

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_Loading"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;

    void loadingQuit(const char* connection);
    void loadingError(const char* message, ErrorSource source);
    // True when the step machine must stop for this frame.
    bool checkConnectionTimeout(bool useConnected, ErrorSource source);
    bool checkOnlineDataWithTimeout();
    void startTRCMessage(ErrorContext context);
    void stopTRCMessage();
    Trc_Answer updateTRCMessage();
    // The first player's card, or null.
    static QK_Dancercard* getDancerCard();
    // The avatar a new card gets: a random unlocked one of the game's own,
    // else the game's first.
    static u64 pickDefaultAvatar();

    f64 m_connectionTime = 0.0;
    int m_connectionError = 0;
    f64 m_connectionErrorTime = 0.0;
    String8 m_connectionErrorMsg;
    Step m_LoadingStep = QK_GameModule_Gameplay_GVX::StartLogIn;
    TRCMessage_Base* m_TrcMessage = nullptr;
    Trc_Answer m_TrcAnswer = Answer_None;
    std::vector<String8> m_profanityWords;
    std::vector<int> m_profanityResults;
    int m_usePlaceholderDancerCardName = 0;

private:
    // One pass of the steps; false when the machine waits for a later frame.
    bool runStep(EGSState_ReturnValue& result);
    bool createDefaultCard();
    bool activateFlow();
};

} // namespace QAN
