#pragma once

// What the HUD benchmarks build their widgets on: the game's configuration,
// event manager, module manager (in the given module) and game manager with
// four players in game, and actors made by hand that carry the widgets.
// Derived fixtures create their own managers after it and clear the actors
// (clearActors) before destroying them.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

#include "common/BenchWorld.h"

#include <memory>
#include <vector>

namespace qkbench
{

class HudBenchPlayers
{
public:
    explicit HudBenchPlayers(QAN::EGameModule module)
    {
        using namespace QAN;
        m_savedConfig = Singletons::get()->m_Config;
        m_savedEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_Config = &m_config;
        Singletons::get()->m_EventManager = &m_engineEvents;
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->m_currentGameModule = module;
        m_game = std::make_unique<QK_GameManager>();
        for (u32 id = 0; id < 4; ++id)
        {
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
            m_game->getPlayerById(QK_PlayerId(id))->m_state = QK_Player::PLAYER_INGAME;
        }
    }
    ~HudBenchPlayers()
    {
        clearActors();
        m_game.reset();
        QAN::QK_GameModulesManager::destroy();
        QAN::Singletons::get()->m_Config = m_savedConfig;
        QAN::Singletons::get()->m_EventManager = m_savedEvents;
    }
    HudBenchPlayers(const HudBenchPlayers&) = delete;
    HudBenchPlayers& operator=(const HudBenchPlayers&) = delete;

protected:
    QAN::Actor* newActor()
    {
        m_actors.push_back(std::make_unique<QAN::Actor>());
        m_actors.back()->registerInIdServer();
        return m_actors.back().get();
    }
    template <typename T>
    T* add(QAN::Actor* actor)
    {
        auto* component = new (QAN::MemoryId::mId_GameplayTemplate) T();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return component;
    }
    // The widgets go with their actors.
    void clearActors()
    {
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
    }

    BenchWorld m_world{4096};
    QAN::XMLConfig m_config;
    QAN::EventManager m_engineEvents;
    QAN::XMLConfig* m_savedConfig = nullptr;
    QAN::EventManager* m_savedEvents = nullptr;
    std::unique_ptr<QAN::QK_GameManager> m_game;
    std::vector<std::unique_ptr<QAN::Actor>> m_actors;
};

} // namespace qkbench
