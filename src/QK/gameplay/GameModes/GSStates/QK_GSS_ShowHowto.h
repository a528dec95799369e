#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"

namespace QAN
{

// Asks for the how-to popup of a kind of play (the current gameplay
// module's for SongGameMode_Max) and, when one was due, waits ten frames.
class QK_GSS_ShowHowto : public QK_GSState
{
public:
    explicit QK_GSS_ShowHowto(SongGameMode mode) : m_songGameMode(mode) {}
    String8 getName() const override { return String8("QK_GSS_ShowHowto"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    int m_howToWaitFrameCount = -1;
    SongGameMode m_songGameMode;
};

} // namespace QAN
