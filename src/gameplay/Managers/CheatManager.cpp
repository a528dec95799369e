/*
 * Turns input and calls from elsewhere into state that others read, or into requests to the game
 * manager. init sets the cheat flag and sizes the per-player states, update joins the cheat
 * category once the input manager exists, and the destructor leaves it.
 */
#include "gameplay/Managers/CheatManager.h"

#include "core/common/CommandArgs.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Managers/GameManager.h"

#include <cmath>

namespace QAN
{

CheatManager::~CheatManager()
{
    if (m_listenerRegistered)
        if (ZInputManager* input = Singletons::get()->m_ZInputManager)
            input->RemoveListener(this);
}

void CheatManager::init(const CommandArgs&)
{
    const XMLConfig* config = Singletons::get()->m_Config;
    m_isActive = config && config->m_startWithCheatsOn ? 1 : 0;
    // Without a game manager the count is 0 and the list stays empty.
    const u32 players = GameManager::s_instance ? GameManager::s_instance->getMaxLocalPlayers() : 0;
    m_canListenActions.clear();
    m_canListenActions.resize(players);
    for (ActionListener& listener : m_canListenActions)
        listener = ActionListener();
}

void CheatManager::update(f32)
{
    // Joining happens once; while there is no input manager, each update tries again.
    if (m_listenerRegistered)
        return;
    ZInputManager* input = Singletons::get()->m_ZInputManager;
    if (!input)
        return;
    input->AddListener(this, ZInputManager::Cat_Cheat);
    m_listenerRegistered = 1;
}

bool CheatManager::onKey(s32 key, PressStatus status)
{
    const InputAdapter* input = InputAdapter::getptr();
    // The reset key acts only on its press, with both other keys already held down.
    if (key == KeyResetTrajectories && status == Pressed && input && input->isKeyPressed(KeyHeldFirst) &&
        input->isKeyPressed(KeyHeldSecond))
        m_resetCharacterDebugTrajectories = 2;
    return true;
}

void CheatManager::teleportToCheckpoint(u32 target)
{
    GameManager* game = GameManager::s_instance;
    if (!game)
        return;
    switch (target)
    {
    case 1:
        game->requestTeleportToNextCheckpoint(1);
        break;
    case 2:
        game->requestTeleportToNextCheckpoint(0);
        break;
    case 3:
        game->requestTeleportToCurWorldFirstCheckpoint(0);
        break;
    case 4:
        game->resetToLastCheckpoint(0);
        break;
    default:
        break;
    }
}

void CheatManager::setTimeStepMult(f32 mult)
{
    // Zero is accepted. A negative, infinite or NaN value leaves the previous multiplier in place.
    if (std::isfinite(mult) && mult >= 0.0f)
        m_timeStepMult = mult;
}

} // namespace QAN
