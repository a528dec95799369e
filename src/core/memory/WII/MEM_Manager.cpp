#include "core/memory/WII/MEM_Manager.h"

#include "core/Log.h"
#include "core/memory/HostAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace QAN
{

// Constant-initialised so that the start-up object (the first static
// initialiser of the program) finds it ready whatever the file order.
constinit MEM_Manager MEM_Manager::ms_Instance;
constinit std::atomic<MEM_Manager*> MEM_Manager::ms_pInstance{nullptr};
constinit bool MEM_Manager_bInitHasBeenDone = false;

namespace
{
constexpr u32 MIN_ARENA_SIZE = 64 * 1024;
constexpr u32 ARENA_ALIGNMENT = 32;
constexpr size_t SMALL_REQUEST = 128;

// Arena sizes given by s_SetArenaSizes (0: not given).
constinit u32 s_arenaSizeSetting[MEM_Manager::HEAP_NB] = {};

// Flag stack of a thread that has no entry of its own: a host thread the
// engine did not start, or an engine thread that found all entries taken.
// On the console such threads shared entry 0 with the main thread; on a
// multi-core host that would be a data race, so each gets a private stack.
thread_local MEM_FlagStack t_privateFlagStack;

u32 clampArenaSize(u64 size)
{
    return static_cast<u32>(std::clamp<u64>(size, MIN_ARENA_SIZE, MEM_Heap::MAX_HEAP_SIZE));
}

// Bytes from the environment: decimal or 0x hex, optional K or M suffix.
u32 arenaSizeFromEnvironment(const char* name, u32 fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    u64 value = std::strtoull(text, &end, 0);
    if (end && (*end == 'K' || *end == 'k'))
    {
        value *= 1024;
        ++end;
    }
    else if (end && (*end == 'M' || *end == 'm'))
    {
        value *= 1024 * 1024;
        ++end;
    }
    if (end == text || *end != '\0' || value == 0)
    {
        QAN_LOG_WARNING("%s='%s' is not a size in bytes; using %u", name, text, fallback);
        return fallback;
    }
    return clampArenaSize(value);
}

// Category rule of a categorised allocation when the thread pushed no flag.
u32 categoryFlag(MemoryId::QAN_ALLOCATOR_IDS category)
{
    switch (category)
    {
    case MemoryId::mId_SafeArray:
    case MemoryId::mId_Singleton:
    case MemoryId::mId_Particle:
    case MemoryId::mId_VertexBuffer:
    case MemoryId::mId_SafeArrayCache:
    case MemoryId::mId_VexoCodecVpx: return MEM_FLAG_MEM1;
    default: return MEM_FLAG_MEM2;
    }
}

class ScopedHeapLock
{
public:
    explicit ScopedHeapLock(os::Mutex& mutex)
        : m_mutex(mutex)
    {
        os::lockMutex(m_mutex);
    }
    ~ScopedHeapLock() { os::unlockMutex(m_mutex); }
    ScopedHeapLock(const ScopedHeapLock&) = delete;
    ScopedHeapLock& operator=(const ScopedHeapLock&) = delete;

private:
    os::Mutex& m_mutex;
};
} // namespace

// ---------------------------------------------------------------- program instance

void MEM_Manager::s_Create()
{
    ms_pInstance.store(&ms_Instance, std::memory_order_release);
    if (MEM_Manager_bInitHasBeenDone)
        return;
    MEM_Manager_bInitHasBeenDone = ms_Instance.Create();
}

void MEM_Manager::s_Destroy()
{
    ms_Instance.Destroy();
    MEM_Manager_bInitHasBeenDone = false;
    ms_pInstance.store(nullptr, std::memory_order_release);
}

void MEM_Manager::s_SetArenaSizes(u32 mem1Size, u32 mem2Size)
{
    s_arenaSizeSetting[0] = mem1Size ? clampArenaSize(mem1Size) : 0;
    s_arenaSizeSetting[1] = mem2Size ? clampArenaSize(mem2Size) : 0;
}

u32 MEM_Manager::s_GetArenaSize(u32 heap)
{
    if (heap >= HEAP_NB)
        return 0;
    if (s_arenaSizeSetting[heap])
        return s_arenaSizeSetting[heap];
    return heap == 0 ? arenaSizeFromEnvironment("QK_MEM1_SIZE", DEFAULT_MEM1_SIZE)
                     : arenaSizeFromEnvironment("QK_MEM2_SIZE", DEFAULT_MEM2_SIZE);
}

void MEM_Manager::RegisterThread()
{
    if (MEM_Manager* manager = ms_pInstance.load(std::memory_order_acquire))
        manager->RegisterCurrentThread();
}

void MEM_Manager::UnregisterThread()
{
    if (MEM_Manager* manager = ms_pInstance.load(std::memory_order_acquire))
        manager->UnregisterCurrentThread();
}

// ---------------------------------------------------------------- life

MEM_Manager::~MEM_Manager()
{
    // The program's instance is torn down by the start-up object's destructor
    // (s_Destroy), which runs after every other static destructor: objects
    // destroyed before it may still give blocks back.
    if (this != &ms_Instance)
        Destroy();
}

bool MEM_Manager::Create()
{
    if (m_bCreated)
        return true;
    void* arenas[HEAP_NB] = {};
    size_t sizes[HEAP_NB] = {};
    for (u32 h = 0; h < HEAP_NB; ++h)
    {
        sizes[h] = s_GetArenaSize(h);
        // Reserved, not committed: pages cost nothing until the heap touches them.
        void* arena = mmap(nullptr, sizes[h], PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (arena == MAP_FAILED)
        {
            QAN_LOG_ERROR("MEM_Manager: cannot map the %s arena of %zu bytes", h == 0 ? "MEM1" : "MEM2", sizes[h]);
            for (u32 i = 0; i < h; ++i)
                munmap(arenas[i], sizes[i]);
            return false;
        }
        arenas[h] = arena;
    }
    if (!CreateOnMemory(arenas[0], sizes[0], arenas[1], sizes[1]))
    {
        for (u32 h = 0; h < HEAP_NB; ++h)
            munmap(arenas[h], sizes[h]);
        return false;
    }
    for (u32 h = 0; h < HEAP_NB; ++h)
    {
        m_apMappedArena[h] = arenas[h];
        m_auMappedSize[h] = sizes[h];
    }
    return true;
}

bool MEM_Manager::CreateOnMemory(void* mem1, size_t mem1Size, void* mem2, size_t mem2Size)
{
    if (m_bCreated)
    {
        QAN_LOG_ERROR("MEM_Manager: created twice");
        return false;
    }
    void* memory[HEAP_NB] = {mem1, mem2};
    size_t sizes[HEAP_NB] = {mem1Size, mem2Size};
    for (u32 h = 0; h < HEAP_NB; ++h)
    {
        // Arenas are 32-byte aligned at both ends, as the console hands them
        // out; pools then give aligned elements for aligned requests.
        const uPtr begin = reinterpret_cast<uPtr>(memory[h]);
        const uPtr alignedBegin = (begin + ARENA_ALIGNMENT - 1) & ~static_cast<uPtr>(ARENA_ALIGNMENT - 1);
        const uPtr end = (begin + sizes[h]) & ~static_cast<uPtr>(ARENA_ALIGNMENT - 1);
        const size_t size = (memory[h] && end > alignedBegin) ? end - alignedBegin : 0;
        if (!m_Heaps[h].Create(size, reinterpret_cast<void*>(alignedBegin)))
        {
            for (u32 i = 0; i < h; ++i)
                m_Heaps[i].Destroy();
            return false;
        }
    }
    os::initMutex(m_MemCriticalSection);
    for (MEM_FlagStack& stack : m_aFlags)
    {
        stack.Reset();
        stack.m_bIsUsed.store(0, std::memory_order_relaxed);
    }
    // The calling thread (the main thread for the program's instance) stays
    // on flag stack 0.
    m_LS.take();
    m_bCreated = true;
    return true;
}

void MEM_Manager::Destroy()
{
    if (!m_bCreated)
        return;
    {
        ScopedHeapLock lock(m_MemCriticalSection);
        for (MEM_Heap& heap : m_Heaps)
            heap.Destroy();
        m_bCreated = false;
    }
    os::destroyMutex(m_MemCriticalSection);
    for (u32 h = 0; h < HEAP_NB; ++h)
    {
        if (m_apMappedArena[h])
            munmap(m_apMappedArena[h], m_auMappedSize[h]);
        m_apMappedArena[h] = nullptr;
        m_auMappedSize[h] = 0;
    }
    m_LS.release();
}

// ---------------------------------------------------------------- threads

MEM_FlagStack* MEM_Manager::pGetFlagStack()
{
    const u32 entry = m_LS.getValue();
    if (entry > 0 && entry < FLAG_STACK_NB)
        return &m_aFlags[entry];
    if (Thread_LocalStorageManager::bIsDefaultTableThread())
        return &m_aFlags[0];
    return &t_privateFlagStack;
}

void MEM_Manager::RegisterCurrentThread()
{
    if (m_LS.mi_Index < 0)
        return; // no slot to keep the entry in: the thread uses a private stack
    const u32 current = m_LS.getValue();
    if (current > 0 && current < FLAG_STACK_NB)
        return; // already registered
    for (u32 i = 1; i < FLAG_STACK_NB; ++i)
    {
        bbool expected = 0;
        if (m_aFlags[i].m_bIsUsed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        {
            m_aFlags[i].Reset();
            m_LS.setValue(i);
            break;
        }
    }
    // The console also programs the paired-single quantisation registers
    // here (for its vector loads of 8- and 16-bit data); the host has no such
    // registers, so there is nothing to do.
}

void MEM_Manager::UnregisterCurrentThread()
{
    const u32 entry = m_LS.getValue();
    if (entry == 0 || entry >= FLAG_STACK_NB)
        return;
    m_LS.setValue(0);
    m_aFlags[entry].m_bIsUsed.store(0, std::memory_order_release);
}

u32 MEM_Manager::uComputeFlags(MemoryId::QAN_ALLOCATOR_IDS category)
{
    if (category == MemoryId::mId_WiiNetwork)
        return MEM_FLAG_MEM2;
    if (const u32 pushed = uGetCurrentFlag())
        return pushed;
    return categoryFlag(category);
}

// ---------------------------------------------------------------- allocation

s32 MEM_Manager::uGetHeapFromAddress(const void* pointer) const
{
    for (u32 h = 0; h < HEAP_NB; ++h)
        if (m_Heaps[h].bContains(pointer))
            return static_cast<s32>(h);
    return -1;
}

void* MEM_Manager::AllocOnHeap(u32 heap, size_t size, size_t alignment)
{
    return m_Heaps[heap].p_AllocAlign(size, alignment);
}

bool MEM_Manager::bIsUsableAlignment(size_t alignment)
{
    // Checked once here rather than by each heap tried.
    if (alignment <= 4 || (std::has_single_bit(alignment) && alignment < MEM_Heap::MAX_ALLOC_SIZE))
        return true;
    QAN_LOG_ERROR("MEM_Manager: alignment %zu is not a power of two below 128 MiB", alignment);
    return false;
}

void* MEM_Manager::p_AllocAlignExt(size_t size, size_t alignment, u32 flags)
{
    if (size == 0 || !m_bCreated || !bIsUsableAlignment(alignment))
        return nullptr;
    ScopedHeapLock lock(m_MemCriticalSection);
    u32 first;
    if (flags & MEM_FLAG_MEM1)
        first = 0;
    else if (flags & MEM_FLAG_MEM2)
        first = 1;
    else
        first = size > SMALL_REQUEST ? 1 : 0;
    void* block = AllocOnHeap(first, size, alignment);
    if (!block && !(flags & MEM_FLAG_NO_FALLBACK))
        block = AllocOnHeap(1 - first, size, alignment);
    return block;
}

void MEM_Manager::Free(void* pointer)
{
    if (!pointer)
        return;
    if (!m_bCreated)
    {
        QAN_LOG_ERROR("MEM_Manager: free of %p without heaps; refused", pointer);
        return;
    }
    s32 heap = -1;
    {
        ScopedHeapLock lock(m_MemCriticalSection);
        heap = uGetHeapFromAddress(pointer);
        if (heap >= 0)
            m_Heaps[heap].Free(pointer);
    }
    if (heap < 0)
        QAN_LOG_ERROR("MEM_Manager: free of %p, which neither heap holds; refused", pointer);
}

void MEM_Manager::ReallocCopy(void* oldPointer, void* newPointer, u32 oldHeap, u32 newHeap)
{
    std::memcpy(newPointer, oldPointer,
                std::min(m_Heaps[oldHeap].uGetUserSizeFromUserAddress(oldPointer),
                         m_Heaps[newHeap].uGetUserSizeFromUserAddress(newPointer)));
}

void* MEM_Manager::p_ReallocAlign(void* pointer, size_t size, size_t alignment)
{
    if (!pointer)
        return p_AllocAlignExt(size, alignment, uGetCurrentFlag());
    if (size == 0)
    {
        Free(pointer);
        return nullptr;
    }
    if (!m_bCreated)
    {
        QAN_LOG_ERROR("MEM_Manager: realloc of %p without heaps; refused", pointer);
        return nullptr;
    }
    if (!bIsUsableAlignment(alignment))
        return nullptr;
    const bool inPlace = (uGetCurrentFlag() & MEM_FLAG_SHRINK_IN_PLACE) != 0;
    s32 heap = -1;
    void* block = nullptr;
    {
        ScopedHeapLock lock(m_MemCriticalSection);
        heap = uGetHeapFromAddress(pointer);
        if (heap >= 0 && m_Heaps[heap].bIsLiveUserPointer(pointer))
        {
            block = m_Heaps[heap].p_ReallocAlign(pointer, size, alignment, inPlace);
            if (!block)
            {
                const u32 other = 1 - static_cast<u32>(heap);
                block = AllocOnHeap(other, size, alignment);
                if (block)
                {
                    ReallocCopy(pointer, block, static_cast<u32>(heap), other);
                    m_Heaps[heap].Free(pointer);
                }
            }
        }
        else
            heap = -1;
    }
    if (heap < 0)
        QAN_LOG_ERROR("MEM_Manager: realloc of %p, which is no live block of either heap; refused", pointer);
    return block;
}

// ---------------------------------------------------------------- free functions

u32 ComputeMemFlagStrategie(size_t /*size*/, MemoryId::QAN_ALLOCATOR_IDS category)
{
    if (MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire))
        return manager->uComputeFlags(category);
    return category == MemoryId::mId_WiiNetwork ? MEM_FLAG_MEM2 : categoryFlag(category);
}

void MEM_M_PushExt(u32 flag)
{
    if (MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire))
        manager->PushFlag(flag);
}

void MEM_M_PopExt()
{
    if (MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire))
        manager->PopFlag();
}

#ifdef QAN_HOST_ALLOCATOR

void* MEM_Malloc(size_t size) { return hostAlloc(size, MEM_HOST_ALIGNMENT); }

void* MEM_MallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS /*category*/)
{
    return hostAlloc(size, MEM_HOST_ALIGNMENT);
}

void* MEM_Realloc(void* pointer, size_t size) { return hostRealloc(pointer, size, MEM_HOST_ALIGNMENT); }

void MEM_Free(void* pointer) { hostFree(pointer); }

#else

void* MEM_Malloc(size_t size)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    return manager ? manager->p_AllocAlignExt(size, MEM_HOST_ALIGNMENT, manager->uGetCurrentFlag()) : nullptr;
}

void* MEM_MallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    return manager ? manager->p_AllocAlignExt(size, MEM_HOST_ALIGNMENT, manager->uComputeFlags(category)) : nullptr;
}

void* MEM_Realloc(void* pointer, size_t size)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    return manager ? manager->p_ReallocAlign(pointer, size, MEM_HOST_ALIGNMENT) : nullptr;
}

void MEM_Free(void* pointer)
{
    // After the program's instance is gone (end of the program) a late free
    // has nothing to return to.
    if (MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire))
        manager->Free(pointer);
}

#endif

void* MEM_Calloc(size_t count, size_t size)
{
    if (count != 0 && size > static_cast<size_t>(-1) / count)
        return nullptr;
    void* block = MEM_Malloc(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

} // namespace QAN
