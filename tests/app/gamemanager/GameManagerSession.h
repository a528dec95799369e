/*
 * Runs a real game manager in a test against a scripted recording of remote input. The constructor
 * parses the script, writes it to a temporary file and starts the remote layer on that file before
 * it builds the adapters, the module manager and the game manager. Each frame sets the clock,
 * polls the input and then updates the game, so a test moves time forward itself and reads the
 * outcome through the game or its player list. The destructor takes the objects down in reverse
 * and removes the file.
 */
#pragma once

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QAN
{

// The game manager over the console's adapters, its remotes replayed from a
// remote script, one frame of 1/60 s at a time.
class GameManagerSession
{
public:
    explicit GameManagerSession(const std::string& script)
    {
        remote::Recording recording;
        std::string error;
        EXPECT_TRUE(remote::parseRemoteScript(script, recording, error)) << error;
        // One file per test: the suites' cases run side by side.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_path = testing::TempDir() + "game_manager_session_" + (test ? test->name() : "") + ".qkrr";
        EXPECT_TRUE(remote::saveRecordingFile(m_path.c_str(), recording, error)) << error;
        remote::Config config;
        config.source = remote::Source_File;
        config.replayPath = m_path;
        EXPECT_TRUE(remote::init(config, &error)) << error;
        // The adapter gets its time through this callback from m_ticks, so the clock stands still
        // until frames moves it.
        m_system = std::make_unique<SystemAdapter_WII>([](void* c) { return *static_cast<s64*>(c); }, &m_ticks);
        m_input = std::make_unique<InputAdapter_WII>();
        m_input->initialize();
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->eventsRegistration();
    }
    ~GameManagerSession()
    {
        m_game.reset();
        QK_GameModulesManager::destroy();
        m_input.reset();
        m_system.reset();
        remote::shutdown();
        std::remove(m_path.c_str());
        sysconfig::resetToDefaults();
    }

    void frames(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
        {
            // The time is computed from the frame number instead of being summed, so rounding does
            // not build up. The first frame runs at kBase, and frame number 60 at kBase plus
            // exactly one second of ticks.
            m_ticks = kBase + s64(f64(m_frame++) / 60.0 * f64(os::TIMER_CLOCK));
            m_input->updateAllInputState();
            m_game->update(1.0f / 60.0f);
        }
    }
    QK_GameManager& game() { return *m_game; }
    // The manager's players in record order, as (id, state).
    std::vector<std::pair<s32, s32>> players() const
    {
        std::vector<std::pair<s32, s32>> out;
        for (u32 i = 0; i < m_game->getPlayerCount(); ++i)
            out.emplace_back(m_game->getPlayerByIndex(i).m_playerId, m_game->getPlayerByIndex(i).m_state);
        return out;
    }
    // Writes the current module directly, without a switch by the module manager, so a test can
    // put the game into a song or a menu between two frames.
    static void setModule(EGameModule module) { QK_GameModulesManager::getptr()->m_currentGameModule = module; }

private:
    static constexpr s64 kBase = s64(os::TIMER_CLOCK) * 1000;
    std::string m_path;
    s64 m_ticks = kBase;
    u32 m_frame = 0;
    std::unique_ptr<SystemAdapter_WII> m_system;
    std::unique_ptr<InputAdapter_WII> m_input;
    std::unique_ptr<QK_GameManager> m_game;
};

} // namespace QAN
