#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"

namespace QAN
{

// The demonstration's score: the song's music, video, video consumer and
// tapes from its first beat to its last, and nothing else, so no move is
// rated and no end-of-song transition is started by the score. Then, as
// for any song, waits until the conductor has the score ready.
class QK_GSS_AttractMode_Prepare : public QK_GSS_Gameplay_Prepare_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_AttractModePrepare"); }
    EGSState_ReturnValue init() override;

    // The reduced score's block for the scene's track; its id, 0 when the
    // conductor is missing.
    static u32 buildScore(ObjectRef scene, const MusicTrackData& track);
};

} // namespace QAN
