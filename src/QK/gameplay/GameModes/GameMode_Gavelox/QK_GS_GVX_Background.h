#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/ActorRef.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class QK_UIWidgetGroup;
class SoundComponent;
class TapeCase_Component;
class UITextBox;

enum GVX_BackgroundStates : u32
{
    GVX_BackgroundState_None = 0,
    GVX_BackgroundState_Default = 1,
    GVX_BackgroundState_WorldMap = 2,
    GVX_BackgroundState_Interlude = 3,
    GVX_BackgroundState_Interlude_PartyRecap = 4,
    GVX_BackgroundState_Friend = 5,
    GVX_BackgroundState_Max = 6,
};

// The club behind every page of the online dance floor: it moves the world
// map and the camera between the floor's views as the other screens
// announce them, plays the club's ambiance and beat (their happy-hour forms
// during the happy hour), muffles the sound outside the club until the
// song video starts, and runs the news ticker of world figures.
class QK_GS_GVX_Background : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Background, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    // The crowd actor's name and the crowd sound's name share this id.
    static constexpr u32 CrowdId = 0xE3683B08u;

    QK_GS_GVX_Background();

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_Background"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    EGSState_ReturnValue gss_beforeLeave(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    void processEvent(Event* event) override;

    void CheckState(int force);
    void UpdateState(GVX_BackgroundStates state, int force);
    void UpdateVantor(f32 dt);
    void SetNewVantor();
    void UpdateCrowdSound();
    void setOutOfClubEffect(int on);

    // The view the announced flags call for.
    GVX_BackgroundStates chooseState() const;
    // The world-map widget's label leaving the shown map for the club view.
    const char* exitLabel(int force) const;
    // The ticker's messages in the order they are collected, before the
    // shuffle; the tags they use go into `tags`.
    void collectVantorMessages(vector<String8>& messages, map<String8, String8>& tags);
    // The ticker's text: the messages shuffled, 32 spaces between them.
    static String8 composeVantor(vector<String8>& messages);

    int m_outOfClubIsSet = 0;
    int m_needToPlaycrowdSound = 0;
    SoundComponent* m_crowdSoundComponent = nullptr;
    SoundHandle m_crowdSoundComponentHandle;
    ActorRef m_tapeCamera;
    ActorRef m_tapeSequence;
    ActorRef m_textBoxVantor;
    GVX_BackgroundStates m_currentState = GVX_BackgroundState_None;
    int m_worldMapDisplayed = 0;
    int m_isInWorldMap = 0;
    int m_isInInterlude = 0;
    int m_isInPartyRecap = 0;
    int m_isInFriend = 0;
    int m_exitWorldMap = 0;
    int m_isCamActived = 0;
    int m_camAlreadyReset = 0;
    int m_vantor_StarsCollectedWhileAway = 0;
    int m_wasInHappyHour = 0;
    u32 m_playingHappyhoursOnbeat = ~0u;
    ActorRef m_WorldMapWidget;

    static vector<LocalisationId> m_tipsList;
    static vector<LocalisationId> m_tipsList_Specific;

    // Labels played, in order (tests and the verbose log read them).
    String8 m_lastWidgetLabel;
    String8 m_lastCameraLabel;
    String8 m_lastSequenceLabel;

private:
    void resetForEnter();
    TapeCase_Component* tape(const ActorRef& ref) const;
    void playSequence(const char* label);
    void playWidget(const char* label);
    void playCamera(const char* label);
    UITextBox* vantorBox() const;
};

} // namespace QAN
