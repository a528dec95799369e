#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

namespace QAN
{

class TRCMessage_Base;

// The step between choosing to dance and the main layer's move to the
// session: the local rank and the song-playing mark are cleared, the main
// layer is told to go to the game, and the screen ends on its first frame.
class QK_GS_GVX_WaitingScreen : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_WaitingScreen, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    QK_GS_GVX_WaitingScreen() : QK_GS_GVX_SingleGSS("GVX_WaitingScreen") {}

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_WaitingScreen"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;

    int m_isRetrievingDancerCards = 0;
    f64 m_retrievingDancerCardsTime = 0.0;
    TRCMessage_Base* m_TrcMessage = nullptr;
    int m_TrcDisplayed = 0;
};

} // namespace QAN
