/*
 * Holds the single tracking broadcaster and sends its events through the engine's event manager
 * instead of its own listeners.
 */
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"

#include "core/memory/Memory.h"
#include "engine/singleton/Singletons.h"
#include "engine/tracking/PlayerTrackingEvent.h"

namespace QAN
{

QK_PlayerTrackingManager* QK_PlayerTrackingManager::s_instance = nullptr;

QK_PlayerTrackingManager::QK_PlayerTrackingManager() : EventBroadcaster(String8("QK_PlayerTrackingManager")) {}

QK_PlayerTrackingManager::~QK_PlayerTrackingManager()
{
    // Only the registered instance clears the pointer, so destroying a separately built one leaves
    // it alone.
    if (s_instance == this)
        s_instance = nullptr;
}

void QK_PlayerTrackingManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Gameplay) QK_PlayerTrackingManager();
}

void QK_PlayerTrackingManager::destroy()
{
    QK_PlayerTrackingManager* instance = s_instance;
    // Cleared before the delete, so getptr already returns null while the destructor runs.
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_PlayerTrackingManager::broadcast(PlayerTrackingEvent* event)
{
    if (EventManager* events = Singletons::get()->m_EventManager)
        events->broadcastEvent(event);
}

} // namespace QAN
