#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

class QK_GSState;
class QK_ScenesBatch;

// The base of every screen that plays a song: one batch, "MainSong" (batch
// 0), receives the song's layers; the connections "hud" and "pause" lead to
// the HUD and the pause screen; entering marks the player as dancing.
class QK_GS_Gameplay_Base : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Base, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* GAMEPLAY_BATCH = "MainSong";

    void createFlowConnections(QK_GM_FlowNode* node) override;
    void createSceneBatches() override;
    void setupStateChains() override;

    // The screen's batch 0, the one every gameplay state works on; null
    // when the screen has none.
    static QK_ScenesBatch* getGameplayBatch(const QK_GameScreen* screen);

protected:
    // The "Unprepare" chain of a screen that played a song: the song's
    // bookkeeping let go, the batch's scenes unloaded, the status moved on.
    void addSongUnprepareStates(QK_ScenesBatch* batch);
    void addSongUnprepareStates(const vector<QK_ScenesBatch*>& batches);
    // From "Enter" on, the part of the single-song chains below that follows
    // the preparation.
    void addSongPlayChains(QK_GSState* running, QK_GSState* beforeHud = nullptr, QK_GSState* afterRunning = nullptr);
    // The chains of a screen that plays one song and then goes on to "next":
    // load and prepare on "Prepare", then the HUD up, the cursors hidden,
    // `running` until the song is over, the HUD down, "next" activated and
    // the screen deactivated; leaving unprepares. `beforeHud` (first in the
    // loop) and `afterRunning` (straight after the song) are optional; the
    // screen owns every state given.
    void addSingleSongChains(QK_GSState* running, QK_GSState* beforeHud = nullptr,
                             QK_GSState* afterRunning = nullptr);
};

} // namespace QAN
