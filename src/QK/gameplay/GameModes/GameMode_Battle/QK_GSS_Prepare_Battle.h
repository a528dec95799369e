#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"
#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

class QK_GS_Gameplay_Battle;

// Loads a battle: draws and announces the first coach, loads both coaches'
// audio and transition maps and the first round, puts the first round on
// the gameplay score, then waits for the batches, the stage's actors, the
// menu assets and the conductor. A battle song names its two coaches' songs
// as its first two related songs; without them, or when the catalogue lacks
// one, the battle cannot be played and the state fails (the module goes
// back to the main menu).
class QK_GSS_Prepare_Battle : public QK_GSS_Gameplay_Prepare_Base
{
public:
    QK_GSS_Prepare_Battle() { reset(); }
    String8 getName() const override { return String8("QK_GSS_Prepare_Battle"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    EGSState_ReturnValue cancel() override;
    void reset();

    Path m_battleFlowMapPath;
    Path m_coach1_AudioMapPath;
    Path m_coach2_AudioMapPath;
    Path m_coach1_TransitionMapPath;
    Path m_coach2_TransitionMapPath;
    Path m_coach1_GraphMapPath;
    Path m_coach2_GraphMapPath;
    vector<Path> m_firstRoundMapPath;
    QK_GS_Gameplay_Battle* m_gameScreenBattle = nullptr;
    int bricksAddedToConductor = 0;
    int m_isDataReady = 0;
    // The song's related songs were missing: the battle cannot start.
    int m_dataError = 0;
};

// Lets the battle's menu assets go before the batches unload.
class QK_GSS_Unprepare_Battle : public QK_GSS_Gameplay_Unprepare_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_Unprepare_Battle"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue terminate() override { return EGSState_ReturnSuccess; }
};

} // namespace QAN
