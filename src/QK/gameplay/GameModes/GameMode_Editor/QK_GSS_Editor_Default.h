#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

// Runs the loaded map as its configuration asks: a song map plays on the
// gameplay score with the HUD, a UI map shows the first player's cursor,
// other maps name their score, HUD and cursors. Ends when the music has
// played out; without a score it never ends.
class QK_GSS_Editor_Default : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_Default"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;

    int m_musicIsStarted = 0;
    // MusicScoreType_Count: no score.
    MusicScoreType m_musicScore = MusicScoreType_Count;
    int m_blockId = 0;

private:
    void buildScore();
};

} // namespace QAN
