/*
 * Keeps a record per player slot in m_cursorsInfo (cursor kind, enabled flag, view mask) and turns
 * changes to it into calls on the cursor helper components of the same actor. Update waits for the
 * helpers, requests the arrow for each slot and broadcasts one event. While a slot has no kind,
 * activeHelper yields null and enabling, text and animation calls do nothing. updateCursors then
 * carries pointer positions from the input manager to the active helper and the module manager.
 */
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorHelper.h"
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UICursorHandler, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UICursorHandler_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UICursorHandler)
QAN_IMPLEMENT_SERIALIZE(QK_UICursorHandler_Template)

ActorComponent* QK_UICursorHandler_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UICursorHandler();
}

namespace QK_UICursorHandlerImpl
{

// The player of that id with a remote, or null.
const QK_Player* playerWithDevice(QK_PlayerId id)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(id) : nullptr;
    return player && player->getDeviceId(QK_Player::DEVICE_MAIN) != QK_Player::NO_DEVICE ? player : nullptr;
}

} // namespace QK_UICursorHandlerImpl

void QK_UICursorHandler::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerCursorHandler(GetActor());
}

void QK_UICursorHandler::onStartDestroy()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterCursorHandler(GetActor());
}

QK_UICursorHelper* QK_UICursorHandler::getCursorHelper(QK_CursorType type) const
{
    const Actor* actor = GetActor();
    if (!actor)
        return nullptr;
    if (type == eCursorType_Arrow)
        return actor->GetComponent<QK_UIArrowCursorHelper>();
    if (type == eCursorType_Hand)
        return actor->GetComponent<QK_UIHandCursorHelper>();
    return nullptr;
}

QK_UICursorHelper* QK_UICursorHandler::activeHelper(u32 player) const
{
    // A player id of -1 arrives as 4294967295 and fails the range check. A slot still at
    // eCursorType_Invalid, as before its first setCursorType, has no helper.
    if (player >= PLAYER_ID_COUNT || m_cursorsInfo[player].m_activeCursor >= eCursorType_Invalid)
        return nullptr;
    return getCursorHelper(m_cursorsInfo[player].m_activeCursor);
}

int QK_UICursorHandler::checkCursorsReady() const
{
    for (u32 type = eCursorType_First; type < eCursorType_Count; ++type)
        if (const QK_UICursorHelper* helper = getCursorHelper(QK_CursorType(type)); helper && !helper->areCursorsReady())
            return 0;
    return 1;
}

void QK_UICursorHandler::Update(f32 /*dt*/)
{
    if (m_cursorsReady || !checkCursorsReady())
        return;
    for (u32 player = 0; player < PLAYER_ID_COUNT; ++player)
        setCursorType(player, eCursorType_Arrow);
    // Set after the types and before the broadcast, so a receiver of the event already finds
    // areCursorsReady true.
    m_cursorsReady = 1;
    QAN_LOG_INFO("cursor handler: the cursors of %u player slots are ready", u32(PLAYER_ID_COUNT));
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_UIEventBase ready(QK_UIEventBase::s_CursorsReady, ObjectRef());
        modules->broadcastEvent(&ready);
    }
}

void QK_UICursorHandler::updateCursors()
{
    QK_UIInputManager* uiInput = QK_UIInputManager::getptr();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    for (u32 player = 0; player < PLAYER_ID_COUNT; ++player)
    {
        // Replaced only for an enabled slot whose player has a device. Otherwise just the pages
        // get this value, and the helper keeps the last position it was given.
        Vec3d position = QK_CursorConstants::s_UICursorFaraway;
        QK_UICursorHelper* helper = activeHelper(player);
        if (m_cursorsInfo[player].m_enabled && uiInput && QK_UICursorHandlerImpl::playerWithDevice(QK_PlayerId(player)))
        {
            const Vec2d screen = uiInput->getCursorPosition(QK_PlayerId(player));
            position = Vec3d(screen.m_x, screen.m_y, 100.0f);
            if (helper)
                helper->setCursorPos(player, position);
        }
        // Pages learn the far-away position of hidden cursors too.
        if (modules)
            modules->dispatchCursorPosition(player, position);
    }
}

void QK_UICursorHandler::enableCursor(QK_PlayerId player, int enable)
{
    QK_UICursorHelper* helper = activeHelper(u32(player));
    // A non-null helper also proves that the slot is in range for the index below. A request made
    // before the helper is ready is dropped, not remembered, so the caller has to repeat it.
    if (!helper || !helper->areCursorsReady())
        return;
    QK_CursorInfo& info = m_cursorsInfo[player];
    if (!enable)
    {
        // Hiding asks nothing of the player or the pad, so a cursor can still be switched off
        // after its remote is gone.
        info.m_enabled = 0;
        helper->setCursorMask(u32(player), View::MASKID_NONE);
        return;
    }
    const QK_Player* record = QK_UICursorHandlerImpl::playerWithDevice(player);
    InputAdapter* input = InputAdapter::getptr();
    if (!record || record->m_state == QK_Player::PLAYER_DISCONNECTED || !input)
        return;
    const u64 device = record->getDeviceId(QK_Player::DEVICE_MAIN);
    // Compared at the full 64 bits before the cast: 4294967296 cut to 32 bits would become 0 and
    // pass for the first pad.
    if (device >= input->getMaxPadCount() || !input->isPadConnected(u32(device)))
        return;
    info.m_enabled = enable;
    helper->setCursorMask(u32(player), View::MaskIds(info.m_viewMask));
}

void QK_UICursorHandler::setCursorView(QK_PlayerId player, u32 viewMask)
{
    if (player < PLAYER_0 || player >= PLAYER_ID_COUNT)
        return;
    QK_CursorInfo& info = m_cursorsInfo[player];
    // Stored for a hidden slot too; enableCursor and setCursorType pass it on when they show the
    // cursor.
    info.m_viewMask = viewMask;
    if (QK_UICursorHelper* helper = info.m_enabled ? activeHelper(u32(player)) : nullptr)
        helper->setCursorMask(u32(player), View::MaskIds(viewMask));
}

void QK_UICursorHandler::setCursorType(unsigned long player, QK_CursorType type)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    QK_UICursorHelper* helper = getCursorHelper(type);
    if (!helper)
    {
        // The test for the arrow ends the recursion: a hand without a helper tries the arrow once,
        // and an arrow without one leaves the slot's type as it was.
        if (type != eCursorType_Arrow)
            setCursorType(player, eCursorType_Arrow);
        return;
    }
    QK_CursorInfo& info = m_cursorsInfo[player];
    if (info.m_enabled)
    {
        // Hide first, then show: when the old and new helper are the same, the reverse order would
        // leave the cursor hidden. activeHelper must still see the old type here, so
        // m_activeCursor changes last.
        if (QK_UICursorHelper* old = activeHelper(u32(player)))
            old->setCursorMask(u32(player), View::MASKID_NONE);
        helper->setCursorMask(u32(player), View::MaskIds(info.m_viewMask));
    }
    // A hidden slot changes type as well, and enableCursor later shows the new one. The position
    // is not handed over; the next updateCursors supplies it.
    info.m_activeCursor = type;
}

void QK_UICursorHandler::setCursorText(unsigned long player, String8& text)
{
    if (QK_UICursorHelper* helper = activeHelper(u32(player)))
        helper->setCursorText(u32(player), text);
}

void QK_UICursorHandler::playCursorAnimation(unsigned long player, String8 label)
{
    if (QK_UICursorHelper* helper = activeHelper(u32(player)))
        helper->playCursorAnimation(u32(player), label);
}

int QK_UICursorHandler::cursorIsEnabled(QK_PlayerId player) const
{
    // This is the value enableCursor was given, so compare it with zero, not with 1.
    return u32(player) < PLAYER_ID_COUNT ? m_cursorsInfo[player].m_enabled : 0;
}

const QK_UICursorHandler::QK_CursorInfo* QK_UICursorHandler::getCursorInfo(QK_PlayerId player) const
{
    return u32(player) < PLAYER_ID_COUNT ? &m_cursorsInfo[player] : nullptr;
}

} // namespace QAN
