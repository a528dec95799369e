#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// The dance's HUD: the scenes every mode may show (pictograms, lyrics, gold
// moves, scores, pause icon, autodance) loaded once as the layers of
// "HUD_Common", and the mode's own scenes as those of "HUD_Specific",
// rebuilt at every prepare. Activation shows exactly the layers the current
// gameplay module and the player's options ask for. The module manager owns
// the one instance every gameplay module shares.
class QK_GS_HUD : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_HUD, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* COMMON_BATCH = "HUD_Common";
    static constexpr const char* SPECIFIC_BATCH = "HUD_Specific";

    void createSceneBatches() override;
    void setupStateChains() override;
};

} // namespace QAN
