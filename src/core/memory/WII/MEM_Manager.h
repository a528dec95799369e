#pragma once

#include "core/Types.h"
#include "core/memory/MemoryId.h"
#include "core/memory/WII/MEM_FlagStack.h"
#include "core/memory/WII/MEM_Heap.h"
#include "core/system/ThreadLocalStorage.h"
#include "platform/os/os.h"
#include <atomic>

namespace QAN
{

// The two-heap manager: heap 0 over the MEM1 arena, heap 1 over the MEM2
// arena. Each allocation picks its first heap from its flag word (category
// rules, the calling thread's pushed flag, the size) and falls back to the
// other heap unless told not to. One mutex serialises every heap operation.
//
// The program's instance (ms_Instance) maps its two arenas from the host at
// start-up; their sizes are settings. Tests make their own instances over
// memory they own (CreateOnMemory).
class MEM_Manager
{
public:
    static constexpr u32 HEAP_NB = 2;
    static constexpr u32 FLAG_STACK_NB = 40;
    // Free arenas of the console: MEM1 is 24 MiB, of which the executable,
    // its static data and the OS's low memory leave about 16 MiB; MEM2's
    // arena runs from 0x90000800 to the system software's reserve at
    // 0x933E0000.
    static constexpr u32 DEFAULT_MEM1_SIZE = 0x01000000;
    static constexpr u32 DEFAULT_MEM2_SIZE = 0x033DF800;

    constexpr MEM_Manager() = default;
    ~MEM_Manager();
    MEM_Manager(const MEM_Manager&) = delete;
    MEM_Manager& operator=(const MEM_Manager&) = delete;

    // ------------------------------------------------ the program's instance
    // Points ms_pInstance at ms_Instance and creates it (once).
    static void s_Create();
    // Destroys it and clears ms_pInstance.
    static void s_Destroy();
    // Arena sizes for the next s_Create: a call here wins over the
    // environment (QK_MEM1_SIZE, QK_MEM2_SIZE: bytes, decimal or 0x hex, an
    // optional K or M suffix), which wins over the defaults above. Sizes are
    // kept within [64 KiB, MEM_Heap::MAX_HEAP_SIZE]; 0 clears the setting.
    static void s_SetArenaSizes(u32 mem1Size, u32 mem2Size);
    static u32 s_GetArenaSize(u32 heap);

    // Every engine thread calls these first and last thing: the calling
    // thread takes a flag stack of its own (entries 1 to 39) and gives it
    // back. They act on the program's instance.
    static void RegisterThread();
    static void UnregisterThread();

    // ------------------------------------------------ an instance
    // Maps both arenas (sizes as above) and lays the heaps over them.
    bool Create();
    // Lays the heaps over caller-owned memory, which must outlive the manager.
    bool CreateOnMemory(void* mem1, size_t mem1Size, void* mem2, size_t mem2Size);
    // Drops the heaps and the mutex, unmaps arenas it mapped, gives its
    // thread-local slot back.
    void Destroy();
    bool bIsCreated() const { return m_bCreated; }

    void RegisterCurrentThread();
    void UnregisterCurrentThread();

    // Null for size 0 or when no allowed heap can serve.
    void* p_AllocAlignExt(size_t size, size_t alignment, u32 flags);
    // Nothing for null; a pointer that neither heap holds is refused with a
    // logged error.
    void Free(void* pointer);
    void* p_Realloc(void* pointer, size_t size) { return p_ReallocAlign(pointer, size, 0); }
    // Null pointer: a new block with the thread's flag. Size 0: frees, null.
    // Failure leaves the old block allocated and answers null.
    void* p_ReallocAlign(void* pointer, size_t size, size_t alignment);
    void ReallocCopy(void* oldPointer, void* newPointer, u32 oldHeap, u32 newHeap);
    // 0 or 1 for the heap whose [begin, end) holds the address, -1 for neither.
    s32 uGetHeapFromAddress(const void* pointer) const;
    // The calling thread's flag stack.
    MEM_FlagStack* pGetFlagStack();
    u32 uGetCurrentFlag() { return pGetFlagStack()->m_Flag; }
    bool PushFlag(u32 flag) { return pGetFlagStack()->Push(flag); }
    void PopFlag() { pGetFlagStack()->Pop(); }
    // The flag word for a categorised allocation from the calling thread.
    u32 uComputeFlags(MemoryId::QAN_ALLOCATOR_IDS category);

    MEM_Heap& GetHeap(u32 index) { return m_Heaps[index]; }
    os::Mutex& GetMutex() { return m_MemCriticalSection; }

    MEM_Heap* m_TempHeaps[2] = {};
    os::Mutex m_MemCriticalSection{};
    MEM_FlagStack m_aFlags[FLAG_STACK_NB];
    ThreadLocalStorage m_LS{ThreadLocalStorage::Deferred{}};
    MEM_Heap m_Heaps[HEAP_NB];

    static MEM_Manager ms_Instance;
    // Atomic: a thread let go after its stop timed out may end (and
    // unregister) while the program's exit clears the pointer.
    static std::atomic<MEM_Manager*> ms_pInstance;

private:
    static bool bIsUsableAlignment(size_t alignment);
    void* AllocOnHeap(u32 heap, size_t size, size_t alignment);
    bool CreateCommon();

    void* m_apMappedArena[HEAP_NB] = {};
    size_t m_auMappedSize[HEAP_NB] = {};
    bool m_bCreated = false;
};

// Creation guard of the program's instance.
extern bool MEM_Manager_bInitHasBeenDone;

// Flag word of a categorised allocation from the calling thread; the size is
// not used. mId_WiiNetwork always takes MEM2; otherwise a pushed flag wins;
// otherwise six categories take MEM1 and every other one MEM2.
u32 ComputeMemFlagStrategie(size_t size, MemoryId::QAN_ALLOCATOR_IDS category);

// Push and pop the calling thread's heap-choice flag around allocations that
// must land in one heap (at most 7 outstanding pushes).
void MEM_M_PushExt(u32 flag);
void MEM_M_PopExt();

// The console's C run-time allocation, as engine functions (the host keeps
// its own malloc): the calling thread's current flag chooses the heap.
// Blocks are 16-byte aligned. With QAN_HOST_ALLOCATOR they are the host's.
void* MEM_Malloc(size_t size);
// The same with the category's flag word (ComputeMemFlagStrategie).
void* MEM_MallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category);
// Null when count × size overflows; the block is zero-filled.
void* MEM_Calloc(size_t count, size_t size);
void* MEM_Realloc(void* pointer, size_t size);
void MEM_Free(void* pointer);

} // namespace QAN
