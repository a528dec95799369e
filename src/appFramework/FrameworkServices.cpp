#include "appFramework/FrameworkServices.h"

#include "adapters/MicAdapter_WII/MicAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/GameInterface.h"
#include "initfactory/InitFactory.h"

namespace QAN
{

namespace
{
// Which slots this class filled, by the object it put there: a slot that was
// refilled by someone else since is left to them.
struct Owned
{
    const void* object = nullptr;
};

// Slots the locator cannot release itself: their classes live above it, or
// (the system adapter) a caller may hand in an object it keeps owning, or
// the locator's teardown leaves them alone (the microphone adapter).
enum OwnedSlot : u32
{
    Slot_CheatManager,
    Slot_GameInterface,
    Slot_SystemAdapter,
    Slot_MicAdapter,
    Slot_Count
};

Owned s_owned[Slot_Count];

template <typename T, typename SlotT>
void fill(SlotT*& slot, OwnedSlot which, MemoryId::QAN_ALLOCATOR_IDS category = MemoryId::mId_Singleton)
{
    if (slot)
        return;
    T* object = new (category) T();
    if (!object)
    {
        QAN_LOG_ERROR("Start-up: no memory for a service (slot %u)", u32(which));
        return;
    }
    slot = object;
    s_owned[which].object = slot;
}

// Deletes the slot's object when this class made it.
template <typename SlotT>
void release(SlotT*& slot, OwnedSlot which)
{
    if (slot && s_owned[which].object == slot)
    {
        deleteCategory(slot);
        slot = nullptr;
    }
    s_owned[which].object = nullptr;
}

// Any of these may have been taken over by the framework or the game before.
void noteTaken(const void* object, OwnedSlot which)
{
    s_owned[which].object = object;
}
} // namespace

void FrameworkServices::createEngineServices(Singletons& s)
{
    // The locator starts with no cheat manager; the game's is handed in here.
    fill<CheatManager>(s.m_CheatManager, Slot_CheatManager);
}

void FrameworkServices::registerAdapterCreators()
{
    struct Creator
    {
        const char* name;
        InitFactory::CreatorFunction create;
    };
    static const Creator s_creators[] = {
        {"SystemAdapter_WII", [] { fill<SystemAdapter_WII>(Singletons::get()->m_SystemAdapter, Slot_SystemAdapter); }},
        {"MicAdapter_WII",
         [] { fill<MicAdapter_WII>(Singletons::get()->m_MicAdapter, Slot_MicAdapter, MemoryId::mId_Microphone); }},
    };
    for (const Creator& creator : s_creators)
        InitFactory::registerFunctionExternal(String8(creator.name), creator.create);
}

void FrameworkServices::releaseOwned(Singletons& s)
{
    // Objects the framework made and handed to the locator through its
    // setters are this class's to release as well.
    if (s.m_GameInterface && !s_owned[Slot_GameInterface].object)
        noteTaken(s.m_GameInterface, Slot_GameInterface);

    // Runs just before the locator's teardown, in its order; every other
    // slot is the locator's to release.
    release(s.m_CheatManager, Slot_CheatManager);
    release(s.m_GameInterface, Slot_GameInterface);
    release(s.m_SystemAdapter, Slot_SystemAdapter);
    release(s.m_MicAdapter, Slot_MicAdapter);
}

u32 FrameworkServices::getOwnedCount()
{
    u32 count = 0;
    for (const Owned& owned : s_owned)
        count += owned.object ? 1u : 0u;
    return count;
}

} // namespace QAN
