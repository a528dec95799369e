#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The page shown between a battle's rounds. The screen is up for the whole
// battle; its page shows and hides on the transition events, and the screen
// leaves once the battle ends.
class QK_GS_Transition_Battle : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Transition_Battle, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
    String8 getRelatedPageFriendlyName() const override { return String8("ui_menu_page_battle_transition"); }
};

// Nothing to prepare: the page's scene loaded at init.
class QK_GSS_Prepare_Transition_Battle : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Prepare_Transition_Battle"); }
    EGSState_ReturnValue init() override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue terminate() override { return EGSState_ReturnSuccess; }
};

// Runs until the battle ends.
class QK_GSS_TransitionBattle : public QK_GSState
{
public:
    String8 getName() const override { return String8("qk_gss_gameplay_transition_battle"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32) override;
    void processEvent(Event* event) override;

    int m_battleIsOver = 0;
};

} // namespace QAN
