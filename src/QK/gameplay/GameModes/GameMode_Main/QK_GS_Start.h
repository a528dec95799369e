#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The title screen, the main menu's first node: loads its page, waits until
// the game may start (databases, menu pictures and covers ready, save read),
// finishes the boot steps, asks for the start page's music and shows the
// start page until it is left through "next".
class QK_GS_Start : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Start, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    void processEvent(Event* event) override;
    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PageStart"); }

    // Set by the UI event "CursorsReady".
    int m_cursorsReady = 0;
    int m_goingToAttract = 0;
};

} // namespace QAN
