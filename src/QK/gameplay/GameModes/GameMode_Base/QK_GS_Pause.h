#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The pause menu of a song: raises the game's pause level, plays the pause
// music, shows "UI_PagePause" and waits for the player's choice. It leaves
// either back to the song ("ToGame") or out of it through "next" ("Leave");
// exactly one of the two leave chains starts at any time. The module manager
// owns the one instance every gameplay module shares.
class QK_GS_Pause : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Pause, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* PAUSE_BATCH = "Pause";

    QK_GS_Pause();

    String8 getRelatedPageFriendlyName() const override { return String8("UI_PagePause"); }
    void createSceneBatches() override;
    void setupStateChains() override;
};

} // namespace QAN
