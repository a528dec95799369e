#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/AdaptersInterfaces/Interface_InputListener.h"
#include "engine/zinput/IInputListener.h"

namespace QAN
{

class CommandArgs;

// Debug controls between the input and the main loop: a pause of the game
// with single steps, a time-step multiplier, invincibility, checkpoint
// teleports and per-player action states. The main loop reads the pause and
// the multiplier every frame. It listens to keys (the input adapter adds it)
// and to the cheat category of actions, which it registers for on its first
// update.
class CheatManager : public TemplateSingleton<CheatManager>, public Interface_InputListener, public IInputListener
{
public:
    // Keys of the input adapter's table: the trajectory reset combination.
    static constexpr s32 KeyResetTrajectories = 68;
    static constexpr u32 KeyHeldFirst = 289;
    static constexpr u32 KeyHeldSecond = 287;

    struct ActionListener
    {
        int m_actif = 0;
        u32 m_frameCounter = 0;
    };

    CheatManager() = default;
    // Leaves the action category when it joined it.
    ~CheatManager() override;

    // Cheats on as the configuration says; one zeroed action state per
    // local player.
    void init(const CommandArgs& args);
    // The first call joins the cheat category of actions.
    void update(f32 dt);

    bool onKey(s32 key, PressStatus status) override;
    // No cheat action is handled.
    void Receive(u32, f32, const StringID&) override {}

    // 1: next checkpoint, 2: previous, 3: the current world's first, 4: back
    // to the last checkpoint; other values do nothing.
    virtual void teleportToCheckpoint(u32 target);

    // Paused with no single step pending.
    bool getPause() const { return m_pause != 0 && m_pauseStep == 0; }
    void setPause(bool pause) { m_pause = pause ? 1 : 0; }
    // Asks for one frame to run while paused.
    void requestPauseStep() { m_pauseStep = 1; }
    void resetPauseStep() { m_pauseStep = 0; }
    f32 getTimeStepMult() const { return m_timeStepMult; }
    // Only finite, non-negative multipliers are taken.
    void setTimeStepMult(f32 mult);

    f32 m_timeStepMult = 1.0f;
    int m_pause = 0;
    int m_pauseStep = 0;
    int m_debugCharacters = 0;
    int m_isActive = 0;
    u32 m_currentCheckpointIndex = 0;
    int m_enableInvincibleEnemies = 0;
    u32 m_resetCharacterDebugTrajectories = 0;
    int m_playerInvincible = 0;
    vector<ActionListener> m_canListenActions;
    int m_listenerRegistered = 0;
    int m_swapPlayerIndex0and1 = 0;
    int m_blockJoinPlayers = 0;
    u32 m_debugMusicReader = 0;
    int m_musicReaderRealMode = 1;
};

} // namespace QAN
