#include "QK/gameplay/Managers/QK_GameManager.h"

#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/zinput/ZInputManager.h"

namespace QAN
{

QK_GameManager::QK_GameManager()
{
    // One remote device per pad slot, once for the program's life.
    ZInputManager* actions = ZInputManager::getptr();
    InputAdapter* input = InputAdapter::getptr();
    if (actions && input && actions->getDevices().empty())
        actions->addWiimote_device(input->getMaxPadCount());
    QK_PlayerTrackingManager::create();
}

QK_GameManager::~QK_GameManager()
{
    QK_PlayerTrackingManager::destroy();
}

void QK_GameManager::update(f32 dt)
{
    updatePadConnections();
    GameManager::update(dt);
    if (Conductor* conductor = Conductor::getptr())
        conductor->update();
}

} // namespace QAN

namespace QAN
{

void QK_GameManager::updatePauseMode()
{
    updatePauseModeImpl(1);
}

void QK_GameManager::updatePadConnections()
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
        return;
    const u32 pads = input->getMaxPadCount();
    for (u32 pad = 0; pad < pads && pad < getMaxLocalPlayers(); ++pad)
    {
        const Player* player = getPlayer(pad);
        if (player && input->isPadConnected(pad) && player->m_controllerId != pad)
            changePlayerConnection(1, pad, pad, 0);
    }
}

} // namespace QAN
