#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyMasterRemote.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_GS_Page;
class QK_GS_PartyMaster_Remote;
class QK_GameModuleEvent_PartyMaster_BeginChoice;
class QK_GameModuleEvent_PartyMaster_PreparePreview;
class QK_GameModuleEvent_PartyMaster_SetChoice;

// The party master's side of each block: the coming alternatives' previews
// are announced (up to four), the choice window opens with them on the
// four panels (or, with fewer, the get-ready page shows instead), the
// master picks one or lets the window close, the picked panel leaves with
// its send animation, and the block's end clears the pick. The pick, or -1
// at a window's end without one, goes to the gameplay state.
class QK_GSS_PartyMaster_Remote : public QK_GSState
{
public:
    using EAnimationState = QK_UIWidgetGroupMenu_PartyMasterRemote::EAnimationState;
    static constexpr u32 SLOTS = 4;

    String8 getName() const override { return String8("QK_GSS_Gameplay_PartyMaster_Remote"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    void reset();
    void preparePreviewCB(const QK_GameModuleEvent_PartyMaster_PreparePreview* event);
    void beginChoiceCB(const QK_GameModuleEvent_PartyMaster_BeginChoice* event);
    void inputChoiceCB(const QK_GameModuleEvent_PartyMaster_SetChoice* event);
    void sendAnimCB();
    void endChoiceCB();
    void getReady(bool show);
    void addVideoPreviewBlock(u32 slot, s32 absoluteBeat, s32 duration);
    void addSendAnimEventBlock(s32 start, s32 duration);

    void playAnim(u32 position, EAnimationState state);
    void playAllAnim(EAnimationState state);
    void activateInput(u32 position, bool on);
    void activateAllInputs(bool on);
    void setText(u32 position, const String8& text);
    void setSongSwitch(u32 position, int isSongSwitch);

    String8 m_titles[SLOTS];
    int m_isSongSwitch[SLOTS] = {};
    int m_playerChoice = -1;
    int m_isInChoice = 0;
    u32 m_isNextPrepared = 0;
    int m_getReadyDisplay = 1;
    int m_isRunning = 1;
    QK_GS_Page* m_page = nullptr;
    QK_GS_PartyMaster_Remote* m_gameScreenRemote = nullptr;
    int m_isLastChoice = 0;
    // The master's cursor shown for a window's picks.
    int m_pointerShown = 0;

private:
    QK_UIWidgetGroupMenu_PartyMasterRemote* widgetAt(u32 position) const;
};

} // namespace QAN
