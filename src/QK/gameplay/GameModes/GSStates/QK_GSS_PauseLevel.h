#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

// Pauses or resumes the game at a level.
class QK_GSS_PauseLevel : public QK_GSState
{
public:
    QK_GSS_PauseLevel(int pause, GamePauseLevel level) : m_pause(pause), m_pauseLevel(level) {}
    String8 getName() const override { return String8("QK_GSS_PauseLevel"); }
    EGSState_ReturnValue process(f32 dt) override;

    int m_pause;
    GamePauseLevel m_pauseLevel;
};

} // namespace QAN
