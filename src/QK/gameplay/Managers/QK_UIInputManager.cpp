/*
 * Turns menu actions from input devices into actions of the player holding each device, and keeps
 * a connection flag and a smoothed pointer per player. After create(), init() registers the
 * listener and centres the pointers. From then on Receive() finds the player and goes through
 * sendInput() to the module manager, while update() refreshes the connection flags. The pointer
 * moves only when getCursorPosition() is called. Slots are indexed by player id, not by the game
 * manager's player index.
 */
#include "QK/gameplay/Managers/QK_UIInputManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/zinput/ZInputManager.h"

namespace QAN
{

QK_UIInputManager* QK_UIInputManager::s_instance = nullptr;

namespace QK_UIInputManagerImpl
{

// Without a graphics adapter the size is zero, which puts the centre and every pointer target at
// (0, 0).
Vec2d screenSize()
{
    const GFXAdapter* gfx = GFXAdapter::getptr();
    return gfx ? Vec2d(f32(gfx->getScreenWidth()), f32(gfx->getScreenHeight())) : Vec2d(0.0f, 0.0f);
}

bool validSlot(QK_PlayerId player)
{
    return player >= PLAYER_0 && player < PLAYER_ID_COUNT;
}

} // namespace QK_UIInputManagerImpl

void QK_UIInputManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UIInputManager();
}

void QK_UIInputManager::destroy()
{
    QK_UIInputManager* manager = s_instance;
    // Cleared before the deletion, so getptr() already answers null while the destructor runs.
    s_instance = nullptr;
    deleteCategory(manager);
}

QK_UIInputManager::~QK_UIInputManager()
{
    // Only an instance that init() registered has a listener to remove, and the input manager may
    // already be gone.
    if (m_listening)
        if (ZInputManager* input = ZInputManager::getptr())
            input->RemoveListener(this);
    if (s_instance == this)
        s_instance = nullptr;
}

void QK_UIInputManager::init()
{
    // m_listening keeps a second init() from registering twice. If the input manager is not there
    // yet, the slots are still reset and a later init() can register.
    if (ZInputManager* input = ZInputManager::getptr(); input && !m_listening)
    {
        input->AddListener(this, ZInputManager::Cat_Menu);
        m_listening = true;
    }
    const Vec2d screen = QK_UIInputManagerImpl::screenSize();
    const Vec2d centre(screen.m_x * 0.5f, screen.m_y * 0.5f);
    for (UIDeviceStatus& slot : m_UIPlayers)
    {
        slot = UIDeviceStatus();
        slot.m_lastPosition = centre;
        for (Vec3d& position : slot.m_positionsList)
            position = Vec3d(0.0f, 0.0f, 0.0f);
    }
}

void QK_UIInputManager::update(f32 /*dt*/)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    for (u32 index = 0; index < game->getPlayerCount(); ++index)
        checkDeviceConnection(index);
}

void QK_UIInputManager::checkDeviceConnection(u32 playerIndex)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game || playerIndex >= game->getPlayerCount())
        return;
    const QK_Player& player = game->getPlayerByIndex(playerIndex);
    const u64 device = player.getDeviceId(QK_Player::DEVICE_MAIN);
    const InputAdapter* input = InputAdapter::getptr();
    // A player without a device leaves here, so his slot keeps its previous connection flag.
    if (device == QK_Player::NO_DEVICE || !input || !QK_UIInputManagerImpl::validSlot(player.m_playerId))
        return;
    const int connected = input->isPadConnected(u32(device)) ? 1 : 0;
    UIDeviceStatus& slot = m_UIPlayers[player.m_playerId];
    if (slot.m_connected != connected)
        slot.m_connected = connected;
}

void QK_UIInputManager::Receive(u32 device, f32 /*value*/, const StringID& action)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    const QK_PlayerId player = game->getPlayerId(u64(device));
    if (player != PLAYER_NONE)
        sendInput(player, action, Pad_Invalid);
}

void QK_UIInputManager::sendInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->dispatchInput(player, action, padType);
}

// Each call takes one smoothing step with no time involved, so the pointer's speed depends on how
// often this is called.
Vec2d QK_UIInputManager::getCursorPosition(QK_PlayerId player)
{
    if (!QK_UIInputManagerImpl::validSlot(player))
        return Vec2d(0.0f, 0.0f);
    UIDeviceStatus& slot = m_UIPlayers[player];
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* record = game ? game->getPlayerById(player) : nullptr;
    InputAdapter* input = InputAdapter::getptr();
    if (record && input && record->m_state != QK_Player::PLAYER_DISCONNECTED &&
        record->getDeviceId(QK_Player::DEVICE_MAIN) != QK_Player::NO_DEVICE)
    {
        Vec3d pointer(0.0f, 0.0f, 0.0f);
        input->getPointer(u32(record->getDeviceId(QK_Player::DEVICE_MAIN)), pointer);
        const Vec2d screen = QK_UIInputManagerImpl::screenSize();
        // A pointer of 0 maps to the middle and -1 or 1 to the edges: on a 1920 pixel width, 0.5
        // gives 960 + 480 = 1440.
        const Vec2d target(screen.m_x * 0.5f + 0.5f * pointer.m_x * screen.m_x,
                           screen.m_y * 0.5f + 0.5f * pointer.m_y * screen.m_y);
        // From 960 toward 1440 the first call gives 1080 and the second 1170.
        slot.m_lastPosition.m_x += 0.25f * (target.m_x - slot.m_lastPosition.m_x);
        slot.m_lastPosition.m_y += 0.25f * (target.m_y - slot.m_lastPosition.m_y);
    }
    return slot.m_lastPosition;
}

void QK_UIInputManager::clearCursorPosition(QK_PlayerId player)
{
    // Only the history count is dropped; the smoothed position stays, so the pointer does not
    // jump.
    if (QK_UIInputManagerImpl::validSlot(player))
        m_UIPlayers[player].m_nbPos = 0;
}

const UIDeviceStatus* QK_UIInputManager::getDeviceStatus(QK_PlayerId player) const
{
    return QK_UIInputManagerImpl::validSlot(player) ? &m_UIPlayers[player] : nullptr;
}

void QK_UIInputManager::changeInputPriority(EInputPriority priority)
{
    // Stored even when there is no module manager to show or hide the cursor.
    m_inputPriority = priority;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->enableCursor(PLAYER_0, priority == EInputPriority_DPad ? 0 : 1);
}

} // namespace QAN
