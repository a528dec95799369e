#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The battle's result page: the score recap on the battle's own page.
class QK_GS_Recap_Battle : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Recap_Battle, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
    String8 getRelatedPageFriendlyName() const override { return String8("ui_bat_recappage"); }
};

} // namespace QAN
