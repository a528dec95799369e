#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/AdaptersInterfaces/Interface_InputListener.h"

namespace QAN
{

class CommandArgs;

// Debug toggles: a pause of the game with single steps, a time-step
// multiplier and player invincibility. It listens to input (keys drive the
// toggles on platforms that have a keyboard).
class CheatManager : public TemplateSingleton<CheatManager>, public Interface_InputListener
{
public:
    CheatManager() = default;
    ~CheatManager() override = default;

    void init(const CommandArgs& args);
    void update(f32 dt);

    // Paused with no single step pending.
    bool getPause() const { return m_pause != 0 && m_pauseStep == 0; }
    void setPause(bool pause) { m_pause = pause ? 1 : 0; }
    // Asks for one frame to run while paused.
    void requestPauseStep() { m_pauseStep = 1; }
    void resetPauseStep() { m_pauseStep = 0; }
    f32 getTimeStepMult() const { return m_timeStepMult; }
    // Only finite, non-negative multipliers are taken.
    void setTimeStepMult(f32 mult);

    int m_pause = 0;
    int m_pauseStep = 0;
    int m_playerInvincible = 0;

private:
    f32 m_timeStepMult = 1.0f;
};

} // namespace QAN
