#include "core/system/ThreadLocalStorage.h"

#include "core/Log.h"

#include <atomic>
#include <cstring>

namespace QAN
{

// Constant-initialised: usable by the very first static initialiser whatever
// the order in which files are initialised.
constinit Thread_LocalStorageManager Thread_LocalStorageManager::m_Instance;
constinit Thread_LocalStorageManager* Thread_LocalStorageManager::mp_Instance = nullptr;

namespace
{
// Table of a host thread that the engine did not start (see pu32_GetCurrentTable).
thread_local u32 t_fallbackTable[Thread_LocalStorageManager::SLOT_COUNT] = {};
} // namespace

void Thread_LocalStorageManager::CreateSingleton()
{
    if (mp_Instance)
        return;
    mp_Instance = &m_Instance;
    m_Instance.CreateLocalStorageManager();
}

void Thread_LocalStorageManager::DestroySingleton() { mp_Instance = nullptr; }

void Thread_LocalStorageManager::CreateLocalStorageManager()
{
    std::memset(mab_IndexUsed, 0, sizeof(mab_IndexUsed));
    std::memset(mau32_DefaultTable, 0, sizeof(mau32_DefaultTable));
    os::setThreadSpecific(TABLE_SPECIFIC_INDEX, mau32_DefaultTable);
    os::initMutex(LSMutex);
}

s32 Thread_LocalStorageManager::takeSlot()
{
    s32 found = -1;
    os::lockMutex(LSMutex);
    for (u32 i = 0; i < SLOT_COUNT; ++i)
    {
        if (!mab_IndexUsed[i])
        {
            mab_IndexUsed[i] = true;
            found = static_cast<s32>(i);
            break;
        }
    }
    os::unlockMutex(LSMutex);
    return found;
}

void Thread_LocalStorageManager::releaseSlot(s32 index)
{
    if (index < 0 || index >= static_cast<s32>(SLOT_COUNT))
        return;
    os::lockMutex(LSMutex);
    mab_IndexUsed[index] = false;
    os::unlockMutex(LSMutex);
}

u32* Thread_LocalStorageManager::pu32_GetCurrentTable()
{
    u32* table = static_cast<u32*>(os::getThreadSpecific(TABLE_SPECIFIC_INDEX));
    return table ? table : t_fallbackTable;
}

bool Thread_LocalStorageManager::bIsDefaultTableThread()
{
    return os::getThreadSpecific(TABLE_SPECIFIC_INDEX) == m_Instance.mau32_DefaultTable;
}

ThreadLocalStorage::ThreadLocalStorage()
    : mi_Index(-1)
{
    take();
}

ThreadLocalStorage::~ThreadLocalStorage() { release(); }

bool ThreadLocalStorage::take()
{
    if (mi_Index >= 0)
        return true;
    // A slot taken by a static initialiser that runs before start-up.
    Thread_LocalStorageManager::CreateSingleton();
    mi_Index = Thread_LocalStorageManager::mp_Instance->takeSlot();
    if (mi_Index < 0)
    {
        QAN_LOG_ERROR("thread-local storage: all %u slots are taken", Thread_LocalStorageManager::SLOT_COUNT);
        return false;
    }
    setValue(0);
    return true;
}

// A thread let go after its stop timed out may still read the slot index
// while the program's static objects release theirs at exit: the index is
// read and cleared as one atomic word so that thread sees a slot or none.
static s32 loadIndex(const s32& index)
{
    return std::atomic_ref<s32>(const_cast<s32&>(index)).load(std::memory_order_acquire);
}

void ThreadLocalStorage::release()
{
    const s32 index = loadIndex(mi_Index);
    if (index < 0)
        return;
    std::atomic_ref<s32>(mi_Index).store(-1, std::memory_order_release);
    // After DestroySingleton (end of the program) there is nothing to give back to.
    if (Thread_LocalStorageManager::mp_Instance)
        Thread_LocalStorageManager::mp_Instance->releaseSlot(index);
}

u32 ThreadLocalStorage::getValue() const
{
    const s32 index = loadIndex(mi_Index);
    if (index < 0)
        return 0;
    return Thread_LocalStorageManager::pu32_GetCurrentTable()[index];
}

void ThreadLocalStorage::setValue(u32 value)
{
    const s32 index = loadIndex(mi_Index);
    if (index < 0)
        return;
    Thread_LocalStorageManager::pu32_GetCurrentTable()[index] = value;
}

} // namespace QAN
