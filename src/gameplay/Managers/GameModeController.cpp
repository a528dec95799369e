/*
 * Holds one mode's parameters for the current game screen and a waiting list of players who asked
 * to enter the mode. Registered parameters are cloned, offered to initParameters and, once
 * accepted, tied to their screen before the game manager spawns the mode's actors. A player may
 * enter when an actor exists for that mode and screen.
 */
#include "gameplay/Managers/GameModeController.h"

#include "core/memory/Memory.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/Managers/BinaryClone.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameModeParameters.h"
#include "gameplay/Player.h"

#include <new>

namespace QAN
{

GameModeController::~GameModeController()
{
    // The parameters are deleted directly, as a virtual onParametersDestroyed call from here could
    // no longer reach a derived class.
    if (m_parameters)
        deleteCategory(m_parameters);
}

void GameModeController::registerGameModeParameters(const GameModeParameters* params, const StringID& gameScreen)
{
    if (!params || !gameScreen.isValid())
        return;
    // With a copy held for screen A, registering for B destroys it and goes on to clone;
    // registering for A again stops at the next test.
    if (m_parameters && m_parametersGameScreen != gameScreen)
        destroyParameters();
    if (m_parameters)
        return;
    auto* copy = static_cast<GameModeParameters*>(params->CreateNewObject());
    if (!copy)
        return;
    if (!BinaryClone<IRTTIObject>(const_cast<GameModeParameters*>(params), copy))
    {
        deleteCategory(copy);
        return;
    }
    m_parameters = copy;
    // initParameters runs with m_parameters already set but the screen not yet recorded; a refusal
    // undoes the copy.
    if (initParameters())
    {
        m_parametersGameScreen = gameScreen;
        if (GameManager::s_instance)
            GameManager::s_instance->spawnGameModePlayersActors(m_gameMode, gameScreen);
    }
    else
    {
        destroyParameters();
    }
}

int GameModeController::isPlayerCanChangeToCurMode(Player* player) const
{
    const GameManager* game = GameManager::s_instance;
    if (!player || !game)
        return 0;
    const ActorRef actor(player->getActorForMode(m_gameMode, game->getCurrentGameScreenID(), 1));
    return actor.getActor() ? 1 : 0;
}

int GameModeController::requestPlayerModeChange(Player* player, int registerIfNot)
{
    if (isPlayerCanChangeToCurMode(player))
        return 1;
    // Returns 0 whether or not the player is queued; a player already waiting isn't added twice.
    if (registerIfNot)
    {
        for (Player* waiting : m_PlayerModeChangeRequests)
            if (waiting == player)
                return 0;
        m_PlayerModeChangeRequests.push_back(player);
    }
    return 0;
}

void GameModeController::removePlayerModeChangeRequest(Player* player)
{
    for (u32 i = 0; i < m_PlayerModeChangeRequests.size(); ++i)
    {
        if (m_PlayerModeChangeRequests[i] == player)
        {
            m_PlayerModeChangeRequests.removeAtUnordered(i);
            return;
        }
    }
}

void GameModeController::destroyParameters()
{
    // The notice comes before the deletion, so an override can still read m_parameters.
    onParametersDestroyed();
    if (m_parameters)
        deleteCategory(m_parameters);
    m_parameters = nullptr;
    m_parametersGameScreen = StringID();
}

} // namespace QAN
