#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_ChangePage;

// The layer over the floor's pages: the song banner and the shared back
// button. It turns "play the session", "play against a ghost" and "leave"
// into flow moves (ghost first, then leave, then play), tells the module
// whether the pointer is over the back button, shows and hides that button
// for the pages below, and takes the informations layer along with it.
class QK_GS_GVX_MainLayer : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_MainLayer, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    QK_GS_GVX_MainLayer() : QK_GS_GVX_SingleGSS("GVX_MainLayer") {}

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_MainLayer"); }
    bool prepare(QK_GameModule* module, QK_GM_FlowNode* node) override;
    void activate(int on) override;
    void update(f32 dt) override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    void processEvent(Event* event) override;

    QK_UIWidgetGroupMenu_ChangePage* getBackButton() const;

    int m_needToUpdateConnection = 0;
    int m_activateValue = 0;
    ActorRef m_wdg_bannerSong;
    int m_goToGhost = 0;
    int m_goToGameplay = 0;
    int m_exit = 0;
    int m_waitingQuit = 0;
    ActorRef m_backButton;
    int m_cursorIsOverBackButton = 0;
};

} // namespace QAN
