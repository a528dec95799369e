#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_GameModule_Gameplay_GVX;
class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_CoverSongVoteGVX;
class QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked;
class QK_UIWidgetGroupMenu_PartyRecap;
class UITextBox;

// The informations layer, shown and hidden with the main layer. On entering
// it tells the player what happened meanwhile: the party recap when a stay
// has just ended, else the community gauge filling towards the next
// unlocked song (with the song's cover when one was unlocked), else nothing.
// It leaves by the module's way back home; on leaving it asks the save and
// clears the party statistics.
class QK_GS_GVX_Informations : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Informations, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    enum eNeedToUpdateConnection : u32
    {
        eNeedToUpdateConnection_None = 0,
        eNeedToUpdateConnection_GoAndExit = 1,
        eNeedToUpdateConnection_GoAndWait = 2,
        eNeedToUpdateConnection_Wait = 3,
        eNeedToUpdateConnection_Exit = 4,
    };
    enum JaugeCommunautaireStates : u32
    {
        JaugeCommunautaireState_None = 0,
        JaugeCommunautaireState_Update = 1,
        JaugeCommunautaireState_Win = 2,
        JaugeCommunautaireState_Win_Playing = 3,
        JaugeCommunautaireState_Unpacking = 4,
        JaugeCommunautaireState_Max = 5,
    };
    enum MessageUnlockState : u32
    {
        MessageUnlockStates_Lock = 0,
        MessageUnlockStates_Unlock = 1,
        MessageUnlockStates_Update = 2,
        MessageUnlockStates_Hide = 3,
        MessageUnlockStates_None = 4,
        MessageUnlockStates_count = 5,
    };

    static constexpr u32 LOCID_GVX_PRESSATOSKIP = 6972;
    static constexpr u32 LOCID_GVX_STARSTONEWSONG = 8707;
    static constexpr u32 LOCID_GVX_NONEXTUNLOCK = 9619;
    static constexpr f64 RECAP_POPUP_DURATION = 10.0;
    static constexpr f32 MESSAGE_UNLOCK_DURATION = 4.0f;
    static constexpr f32 AVATAR_POPUP_DURATION = 6.0f;
    // The release of the pointing button.
    static constexpr u32 DROP_ACTION_ID = 0x00D8E1FEu;

    // What entering decides from, read from the playlist and the module.
    struct EnterFacts
    {
        f32 m_toNext = 0.0f;
        f32 m_stars = 0.0f;
        f32 m_lastStars = 0.0f;
        int m_newUnlock = 0;
        int m_bigGain = 0;
        u64 m_unlockedSongId = 0;
    };
    // A song newly unlocked, or a gain of strictly more than 5 % of the
    // stars to the next level.
    static EnterFacts makeFacts(f32 toNext, f32 stars, f32 lastStars, u64 unlockedSongId, u64 lastUnlockedSongId);

    QK_GS_GVX_Informations();
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_InformationsScreen"); }
    void createFlowConnections(QK_GM_FlowNode* node) override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    // A main loop stopped without its end still leaves as its end would.
    EGSState_ReturnValue gss_cancel() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    virtual void ShowAvatarUnlockedPopup(u64 avatarId);

    // The decisions and widget work of entering once the page's widgets are
    // known; `now` is the console clock's time.
    void enter(const EnterFacts& facts, QK_GameModule_Gameplay_GVX* module, f64 now);
    // One frame of the main loop; true once the screen is done.
    bool processFrame(f32 dt, f64 now);
    void displayJaugeCommunautaire(f32 dt);
    void displayUnlockMessage(f32 dt);
    void exitInformations();
    // The gauge's fill, 0 without a scale.
    f32 jaugeRatio() const;

    String8 m_connectionName;
    eNeedToUpdateConnection m_needToUpdateConnection = eNeedToUpdateConnection_None;
    int m_needToDisplayRecapPopup = 0;
    int m_wasPacked = 0;
    int m_needToDisplayJauge = 0;
    f32 m_currentStarsNb = 0.0f;
    f32 m_currentStarsNbToReach = 0.0f;
    f32 m_currentStarsNbToUnlock = 0.0f;
    f32 m_displayedStarsNb = -1.0f;
    JaugeCommunautaireStates m_currentJaugeCommunautaireState = JaugeCommunautaireState_None;
    f32 m_messageUnlockTime = 0.0f;
    MessageUnlockState m_messageUnlockState = MessageUnlockStates_None;
    ActorRef m_jaugeCommunautaire;
    ActorRef m_messageUnlock;
    ActorRef m_partyRecapWidget;
    ActorRef m_wdg_avatarUnlocked;
    ActorRef m_pressAtoContinue;
    f64 m_popupDisplayTimer = 0.0;
    Vec2d m_messageUnlockSavedPos = Vec2d(0.0f, 0.0f);
    // Between the main loop's start and its end.
    int m_inMainLoop = 0;

private:
    QK_UIWidgetGroupMenu* jauge() const;
    QK_UIWidgetGroupMenu_CoverSongVoteGVX* message() const;
    QK_UIWidgetGroupMenu_PartyRecap* partyRecap() const;
    UITextBox* pressAtoContinue() const;
    // The cover-only label when the song has no expanded presentation.
    String8 messageLabel(const char* label) const;
    void setJaugeRatio() const;
    void findWidgets();
    void showSkipPrompt() const;
    // Done with the gauge: finish now when the connection is already on.
    void endByJauge();
};

} // namespace QAN
