/*
 * Checks the engine's memory layer from the installed hooks down to the heaps behind them. Blocks
 * are requested through the Memory functions, the console and default hooks called directly,
 * categorised new, the C-style calls and the zlib glue, then judged by alignment, by contents kept
 * across a realloc and, for console blocks, by the index of the heap that owns the address. Much
 * of the state is process-wide: hook pointers and their change count, arena sizes, zlib functions
 * and the pushed flag. Tests that change it put it back before they end, since later tests in the
 * same process read it.
 */
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryHooks.h"
#include "core/memory/ZlibAlloc.h"
#include "core/memory/slotAllocatorManager.h"
#include "core/memory/WII/MEM_HeapChecker.h"
#include "core/memory/WII/MEM_Manager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using namespace QAN;

// Null counts as aligned, so this alone does not show that an allocation succeeded. The alignment
// is a divisor and must not be 0.
bool aligned(const void* p, size_t alignment) { return reinterpret_cast<uPtr>(p) % alignment == 0; }

// The heap takes the whole arena but for its live-block map (one bit per
// 16 bytes) and the alignment of its ends.
bool heapFillsArena(const QAN::MEM_Heap& heap, size_t arena)
{
    // One bit per 16 bytes is one byte per 128, hence arena / 128: a 1 MiB arena may lose 8192
    // bytes to the map and 32 to its ends. The first half rejects a heap larger than its arena.
    return heap.uGetSize() <= arena && heap.uGetSize() + arena / 128 + 32 >= arena;
}

// Heap of the program's manager that holds the block, -1 for neither.
s32 programHeapOf(const void* p) { return MEM_Manager::ms_pInstance.load()->uGetHeapFromAddress(p); }

TEST(MemoryStartUp, TheProgramsManagerAndHooksAreInPlace)
{
    ASSERT_EQ(MEM_Manager::ms_pInstance.load(), &MEM_Manager::ms_Instance);
    EXPECT_TRUE(MEM_Manager::ms_Instance.bIsCreated());
    EXPECT_TRUE(MEM_Manager_bInitHasBeenDone);
    EXPECT_EQ(Thread_LocalStorageManager::mp_Instance, &Thread_LocalStorageManager::m_Instance);
    // One for each of the five hooks that have a setter in the next test. The malloc,
    // mallocCategory and free hooks checked below keep their defaults.
    EXPECT_EQ(Memory::m_allocatorSetupVersion, 5u);
    for (u32 h = 0; h < MEM_Manager::HEAP_NB; ++h)
        EXPECT_TRUE(heapFillsArena(MEM_Manager::ms_Instance.GetHeap(h), MEM_Manager::s_GetArenaSize(h))) << h;

    EXPECT_EQ(Memory::m_mallocFunction, &defaultMalloc);
    EXPECT_EQ(Memory::m_mallocCategoryFunction, &defaultMallocCategory);
    EXPECT_EQ(Memory::m_freeFunction, &defaultFree);
#ifdef QAN_HOST_ALLOCATOR
    EXPECT_EQ(Memory::m_reallocFunction, &host_Realloc);
    EXPECT_EQ(Memory::m_alignedMallocFunction, &host_AlignedMalloc);
    EXPECT_EQ(Memory::m_alignedMallocCategoryFunction, &host_AlignedMallocCategory);
    EXPECT_EQ(Memory::m_alignedReallocFunction, &host_AlignedRealloc);
    EXPECT_EQ(Memory::m_alignedFreeFunction, &host_AlignedFree);
#else
    EXPECT_EQ(Memory::m_reallocFunction, &wii_Realloc);
    EXPECT_EQ(Memory::m_alignedMallocFunction, &wii_AlignedMalloc);
    EXPECT_EQ(Memory::m_alignedMallocCategoryFunction, &wii_AlignedMallocCategory);
    EXPECT_EQ(Memory::m_alignedReallocFunction, &wii_AlignedRealloc);
    EXPECT_EQ(Memory::m_alignedFreeFunction, &wii_AlignedFree);
#endif
}

// Each hook is handed back to its own setter, so the installed functions stay the same while the
// count still rises: it counts calls, not differences.
TEST(MemoryStartUp, EachSetterCountsOneChange)
{
    const u32 before = Memory::m_allocatorSetupVersion;
    Memory::setReallocFunction(Memory::m_reallocFunction);
    Memory::setAlignedMallocFunction(Memory::m_alignedMallocFunction);
    Memory::setAlignedMallocCategoryFunction(Memory::m_alignedMallocCategoryFunction);
    Memory::setAlignedReallocFunction(Memory::m_alignedReallocFunction);
    Memory::setAlignedFreeFunction(Memory::m_alignedFreeFunction);
    EXPECT_EQ(Memory::m_allocatorSetupVersion, before + 5);
    Memory::m_allocatorSetupVersion = before; // other tests read the start-up count
}

TEST(Memory, HookLayerAnswers)
{
    EXPECT_EQ(Memory::mallocCategory(0, MemoryId::mId_Scene), nullptr);
    // 128 MiB, the same figure that arena sizes are capped at. Too large a request answers null.
    EXPECT_EQ(Memory::mallocCategory(0x8000000, MemoryId::mId_Scene), nullptr);
    EXPECT_EQ(Memory::malloc(0), nullptr);
    // Half the size_t range plus one, times 2, wraps to exactly 0, so the overflow has to be
    // noticed before the product is used as a size.
    EXPECT_EQ(Memory::callocCategory(static_cast<size_t>(-1) / 2 + 1, 2, MemoryId::mId_Scene), nullptr);
    EXPECT_EQ(Memory::callocCategory(0x10000, 0x10000, MemoryId::mId_Scene), nullptr); // 4 GiB: too large
    Memory::free(nullptr);

    u8* zeroed = static_cast<u8*>(Memory::callocCategory(10, 30, MemoryId::mId_Temporary));
    ASSERT_NE(zeroed, nullptr);
    for (u32 i = 0; i < 300; ++i)
        ASSERT_EQ(zeroed[i], 0);
    Memory::free(zeroed);

    for (size_t size : {1u, 16u, 100u, 128u, 129u, 5000u})
    {
        void* p = Memory::malloc(size);
        void* q = Memory::mallocCategory(size, MemoryId::mId_Actor);
        ASSERT_TRUE(p && q);
        EXPECT_TRUE(aligned(p, 16)) << size;
        EXPECT_TRUE(aligned(q, 16)) << size;
        Memory::free(p);
        Memory::free(q);
    }

    u8* grown = static_cast<u8*>(Memory::realloc(nullptr, 40)); // a new mId_Unknown block
    ASSERT_NE(grown, nullptr);
    std::memset(grown, 0x42, 40);
    grown = static_cast<u8*>(Memory::realloc(grown, 4000));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(aligned(grown, 16));
    // Only the first 40 bytes were ever written; the rest of the grown block has no defined
    // contents.
    for (u32 i = 0; i < 40; ++i)
        ASSERT_EQ(grown[i], 0x42);
    EXPECT_EQ(Memory::realloc(grown, 0), nullptr); // frees

    for (size_t alignment : {16u, 32u, 64u, 4096u})
    {
        u8* p = static_cast<u8*>(Memory::alignedMallocCategory(300, alignment, MemoryId::mId_Textures));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned(p, alignment));
        std::memset(p, 0x24, 300);
        p = static_cast<u8*>(Memory::alignedRealloc(p, 9000, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned(p, alignment));
        // Index 299 is the last byte of the old block, so a copy that stopped short would show
        // here.
        EXPECT_EQ(p[299], 0x24);
        Memory::alignedFree(p);
        void* q = Memory::alignedMalloc(10, alignment);
        EXPECT_TRUE(aligned(q, alignment));
        Memory::alignedFree(q);
    }
    LogSilencer silence;
    // 24 is not a power of two, so the request is refused although 64 bytes would be available.
    EXPECT_EQ(Memory::alignedMallocCategory(64, 24, MemoryId::mId_Textures), nullptr);
}

#ifndef QAN_HOST_ALLOCATOR
// Built only where the console hooks are installed, because host blocks lie outside the manager's
// heaps and would answer -1.
TEST(Memory, EngineAllocationsLandInTheProgramsHeaps)
{
    void* scene = Memory::mallocCategory(64, MemoryId::mId_Scene);
    void* singleton = Memory::mallocCategory(64, MemoryId::mId_Singleton);
    EXPECT_EQ(programHeapOf(scene), 1);
    EXPECT_EQ(programHeapOf(singleton), 0);
    // Flag 1 sends the plain block to heap 0, but the network category stays in heap 1 regardless.
    MEM_M_PushExt(1);
    void* network = Memory::mallocCategory(64, MemoryId::mId_WiiNetwork);
    void* plain = Memory::malloc(300);
    MEM_M_PopExt();
    EXPECT_EQ(programHeapOf(network), 1);
    EXPECT_EQ(programHeapOf(plain), 0);
    // The flag is already popped here: a block is released to the heap that owns it, whatever flag
    // was active when it was made.
    for (void* p : {scene, singleton, network, plain})
        Memory::free(p);
    for (u32 h = 0; h < MEM_Manager::HEAP_NB; ++h)
        EXPECT_EQ(MEM_HeapChecker::Check(MEM_Manager::ms_Instance.GetHeap(h)), "");
}
#endif

TEST(Memory, ConsoleHooksFollowTheCategoryAndThePushedFlag)
{
    // Called directly, so that sanitizer builds (whose installed hooks are
    // the host's) exercise them too.
    struct Row
    {
        MemoryId::QAN_ALLOCATOR_IDS category;
        // 0 means that no flag is pushed at all, not that a 0 is pushed.
        u32 pushed;
        s32 heap;
    };
    // Scene shows the flag overriding the category: heap 1 with none, heap 0 with flag 1. The
    // WiiNetwork row shows a category that flag 1 does not move, and Particle stays in heap 1
    // under both 6 and 2.
    const Row rows[] = {
        {MemoryId::mId_Scene, 0, 1},      {MemoryId::mId_Singleton, 0, 0}, {MemoryId::mId_Scene, 1, 0},
        {MemoryId::mId_WiiNetwork, 1, 1}, {MemoryId::mId_Particle, 6, 1},  {MemoryId::mId_Particle, 2, 1},
    };
    for (const Row& r : rows)
    {
        if (r.pushed)
            MEM_M_PushExt(r.pushed);
        void* p = wii_AlignedMallocCategory(200, 0, r.category, 0);
        // Popped before the assertions, because a failing ASSERT leaves the test at once and would
        // keep the flag pushed for later tests on this thread.
        if (r.pushed)
            MEM_M_PopExt();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(programHeapOf(p), r.heap) << r.category << " flag " << r.pushed;
        // The requested alignment was 0, which still yields 16.
        EXPECT_TRUE(aligned(p, 16));
        void* q = wii_AlignedRealloc(p, 400, 64);
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(aligned(q, 64));
        wii_AlignedFree(q);
    }
    void* p = wii_AlignedMalloc(100, 0);
    EXPECT_EQ(programHeapOf(p), 1); // mId_Unknown with no flag: MEM2 by category
    // The plain realloc accepts a block from the aligned hook, and the aligned free accepts its
    // result, so the console hooks can be mixed on one block.
    p = wii_Realloc(p, 50);
    wii_AlignedFree(p);
    MEM_M_PopExt(); // nothing pushed: stays at 0
    EXPECT_EQ(MEM_Manager::ms_Instance.uGetCurrentFlag(), 0u);
}

// The aligned block is cut out of a larger raw one. The 8 bytes just before it hold the raw
// address, needed to free it, and the 8 before those hold the requested size, needed by realloc to
// know how much to copy.
TEST(Memory, DefaultAlignedHooksKeepPointerAndSizeInFront)
{
    u8* p = static_cast<u8*>(defaultAlignedMallocCategory(100, 64, MemoryId::mId_Scene, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p, 64));
    uPtr raw;
    u64 size;
    // Copied with memcpy because uPtr may be narrower than the 8-byte field.
    std::memcpy(&raw, p - 8, sizeof(raw));
    std::memcpy(&size, p - 16, sizeof(size));
    EXPECT_EQ(size, 100u);
    EXPECT_GE(reinterpret_cast<uPtr>(p) - raw, 16u);
    // The 16-byte header plus at most 63 bytes of padding gives 79, which is 64 + 15. A raw
    // address ending in 0x10, for example, puts the header's end at 0x20 and the block at 0x40, 48
    // bytes in.
    EXPECT_LE(reinterpret_cast<uPtr>(p) - raw, 64u + 15u);
    for (u32 i = 0; i < 100; ++i)
        p[i] = static_cast<u8>(i);

    // The new alignment may differ from the old one. The stored size limits the copy to the 100
    // bytes that exist, not the 300 requested.
    u8* q = static_cast<u8*>(defaultAlignedRealloc(p, 300, 32));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned(q, 32));
    for (u32 i = 0; i < 100; ++i)
        ASSERT_EQ(q[i], static_cast<u8>(i));
    u8* r = static_cast<u8*>(defaultAlignedRealloc(q, 10, 8)); // copies only the new size
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[9], 9);
    defaultAlignedFree(r);
    defaultAlignedFree(nullptr);

    // 24 and 48 are multiples of 8 and 16 but not powers of two, so being a multiple is not
    // enough.
    for (size_t alignment : {0u, 3u, 24u, 48u})
        EXPECT_EQ(defaultAlignedMalloc(10, alignment), nullptr) << alignment;
    // A null block makes realloc a plain allocation.
    void* s = defaultAlignedRealloc(nullptr, 20, 16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(defaultAlignedRealloc(s, 0, 16), nullptr); // frees
}

// Its constructor takes arguments, so the sum shows that categorised new really constructed the
// object.
struct Plain
{
    Plain(int a, int b)
        : sum(a + b)
    {
    }
    int sum;
};

// Sixteen floats fill exactly one 64-byte unit, a stricter alignment than the 16 bytes a block has
// by default.
struct alignas(64) Wide
{
    float lanes[16];
};

// The destructor must be virtual: the test deletes a Derived through a pointer to this type.
struct Base
{
    virtual ~Base() = default;
    int base = 1;
};

// Reports its destruction through the caller's counter, which must outlive the object. The payload
// makes it far larger than Base.
struct Derived : Base
{
    explicit Derived(int* counter)
        : destroyed(counter)
    {
    }
    ~Derived() override { ++*destroyed; }
    int* destroyed;
    char payload[200] = {};
};

TEST(Memory, CategorisedNewAndDelete)
{
    Plain* plain = new (MemoryId::mId_Gameplay) Plain(2, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->sum, 5);
    deleteCategory(plain);

    // The alignment is passed by hand as the second placement argument; deleteCategory needs no
    // matching one.
    Wide* wide = new (MemoryId::mId_Vertex, 64u) Wide();
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(aligned(wide, 64));
    deleteCategory(wide);

    int destroyed = 0;
    Base* object = new (MemoryId::mId_Actor) Derived(&destroyed);
    ASSERT_NE(object, nullptr);
    deleteCategory(object);
    EXPECT_EQ(destroyed, 1);

    int* numbers = new (MemoryId::mId_VectorInt) int[100];
    ASSERT_NE(numbers, nullptr);
    numbers[99] = 7;
    // int has no destructor to run, so releasing the storage directly is enough.
    operator delete[](numbers, MemoryId::mId_VectorInt);

    // Calls the allocation function alone, with nothing constructed. Failure is a null result, not
    // an exception.
    void* huge = operator new(0x8000000, MemoryId::mId_Scene);
    EXPECT_EQ(huge, nullptr);
    deleteCategory(static_cast<Plain*>(nullptr));
}

TEST(Memory, EngineCRunTimeFunctions)
{
    EXPECT_EQ(MEM_Malloc(0), nullptr);
    // Both products exceed size_t, with the huge factor once in each position, so the overflow
    // check cannot depend on argument order.
    EXPECT_EQ(MEM_Calloc(static_cast<size_t>(-1) / 4, 8), nullptr);
    EXPECT_EQ(MEM_Calloc(3, static_cast<size_t>(-1) / 2), nullptr);
    u8* z = static_cast<u8*>(MEM_Calloc(7, 9));
    ASSERT_NE(z, nullptr);
    for (u32 i = 0; i < 63; ++i)
        ASSERT_EQ(z[i], 0);
    z = static_cast<u8*>(MEM_Realloc(z, 1000));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[62], 0);
    MEM_Free(z);
    MEM_Free(nullptr);
}

std::atomic<u32> s_zlibAllocations{0};

// Counts the call, then takes the block from the temporary allocator, which is why
// zqan_temporary_free is installed as its partner.
void* countingAlloc(u32 count, u32 size)
{
    ++s_zlibAllocations;
    return zqan_temporary_alloc(count, size);
}

TEST(ZlibAlloc, OverflowIsRefusedAndStreamsWorkThroughTheGlue)
{
    // The product is 0x100010000. Cut to 32 bits it would be 0x10000, and the caller would get 64
    // KiB in place of 4 GiB.
    EXPECT_EQ(zqan_calloc(nullptr, 0x10000, 0x10001), nullptr);
    EXPECT_EQ(zqan_temporary_alloc(0x10000, 0x10001), nullptr);
    u8* zeroed = static_cast<u8*>(zqan_calloc(nullptr, 4, 8));
    ASSERT_NE(zeroed, nullptr);
    for (u32 i = 0; i < 32; ++i)
        ASSERT_EQ(zeroed[i], 0);
    // Freed before the functions are swapped below, so the pair that made the block also releases
    // it.
    zqan_free(nullptr, zeroed);

    zqan_set_alloc_functions(countingAlloc, zqan_temporary_free);
    std::vector<u8> input(50000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<u8>((i * i) >> 7);
    // compressBound gives the worst-case packed size, so a single deflate call with Z_FINISH can
    // reach the end of the stream.
    std::vector<u8> packed(compressBound(static_cast<uLong>(input.size())));
    std::vector<u8> output(input.size());

    z_stream deflater{};
    // zlib allocates its state during init, so the functions have to be set before deflateInit,
    // and likewise before inflateInit.
    deflater.zalloc = zqan_calloc;
    deflater.zfree = zqan_free;
    ASSERT_EQ(deflateInit(&deflater, Z_BEST_COMPRESSION), Z_OK);
    deflater.next_in = input.data();
    deflater.avail_in = static_cast<uInt>(input.size());
    deflater.next_out = packed.data();
    deflater.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    const uInt packedSize = static_cast<uInt>(deflater.total_out);
    deflateEnd(&deflater);

    z_stream inflater{};
    inflater.zalloc = zqan_calloc;
    inflater.zfree = zqan_free;
    ASSERT_EQ(inflateInit(&inflater), Z_OK);
    inflater.next_in = packed.data();
    inflater.avail_in = packedSize;
    inflater.next_out = output.data();
    inflater.avail_out = static_cast<uInt>(output.size());
    ASSERT_EQ(inflate(&inflater, Z_FINISH), Z_STREAM_END);
    inflateEnd(&inflater);
    // Reset only after both streams have ended, because the End calls still free their state
    // through the installed functions.
    zqan_set_alloc_functions(nullptr, nullptr);

    EXPECT_EQ(output, input);
    // Each stream allocates at least its own state, which makes two the least possible count.
    EXPECT_GE(s_zlibAllocations.load(), 2u);
}

TEST(slotAllocatorManager, DestroyReleasesTheManagerIfThereIsOne)
{
    EXPECT_EQ(slotAllocatorManager::m_this, nullptr);
    slotAllocatorManager::destroy(); // none: nothing happens
    EXPECT_EQ(slotAllocatorManager::m_this, nullptr);
    slotAllocatorManager* created = slotAllocatorManager::create();
    ASSERT_NE(created, nullptr);
    // A second create returns the existing manager and adds no count, so the single destroy below
    // is enough.
    EXPECT_EQ(slotAllocatorManager::create(), created);
    slotAllocatorManager::destroy();
    EXPECT_EQ(slotAllocatorManager::m_this, nullptr);
}

// The thread registers first, which gives it an entry in the manager's flag stacks, and
// unregisters last, which marks that entry unused. Results leave through captured variables that
// are read only after the join.
TEST(MEM_ManagerProgram, EngineThreadsRegisterOnTheProgramsManager)
{
    MEM_Manager& manager = MEM_Manager::ms_Instance;
    u32 entry = 0;
    u32 flagInThread = 0;
    std::thread t([&] {
        MEM_Manager::RegisterThread();
        entry = manager.m_LS.getValue();
        MEM_M_PushExt(5);
        flagInThread = ComputeMemFlagStrategie(64, MemoryId::mId_Scene);
        MEM_M_PopExt();
        MEM_Manager::UnregisterThread();
    });
    t.join();
    EXPECT_GE(entry, 1u);
    EXPECT_LT(entry, MEM_Manager::FLAG_STACK_NB);
    EXPECT_EQ(flagInThread, 5u);
    EXPECT_EQ(manager.m_aFlags[entry].m_bIsUsed.load(), 0);
    // The 5 pushed on the other thread has no effect here; with no flag on this one, Scene's
    // category decides.
    EXPECT_EQ(ComputeMemFlagStrategie(64, MemoryId::mId_Scene), 2u);
}

TEST(MEM_ManagerProgram, ArenaSizesComeFromTheSetterTheEnvironmentOrTheDefaults)
{
    // Zeros withdraw any sizes set earlier, so the environment and then the defaults can be seen.
    MEM_Manager::s_SetArenaSizes(0, 0);
    unsetenv("QK_MEM1_SIZE");
    unsetenv("QK_MEM2_SIZE");
    EXPECT_EQ(MEM_Manager::s_GetArenaSize(0), MEM_Manager::DEFAULT_MEM1_SIZE);
    EXPECT_EQ(MEM_Manager::s_GetArenaSize(1), MEM_Manager::DEFAULT_MEM2_SIZE);

    struct Row
    {
        const char* text;
        u32 size;
    };
    // Suffixes work in either case: 512k is 524288. 1K is raised to the 64 KiB minimum and 999M is
    // lowered to 128 MiB. Text without a number, an unknown suffix and zero fall back to the
    // default.
    const Row rows[] = {
        {"0x200000", 0x200000},      {"3M", 3u << 20},       {"512k", 512u << 10}, {"1048576", 1u << 20},
        {"1K", 64u << 10},           {"999M", 0x8000000},    {"junk", MEM_Manager::DEFAULT_MEM1_SIZE},
        {"12Q", MEM_Manager::DEFAULT_MEM1_SIZE}, {"0", MEM_Manager::DEFAULT_MEM1_SIZE},
    };
    for (const Row& r : rows)
    {
        // The variable is read again on every query, so overwriting it is enough to test the next
        // row.
        setenv("QK_MEM1_SIZE", r.text, 1);
        LogSilencer silence;
        EXPECT_EQ(MEM_Manager::s_GetArenaSize(0), r.size) << r.text;
    }
    MEM_Manager::s_SetArenaSizes(1u << 20, 0xFFFFFFFFu);
    EXPECT_EQ(MEM_Manager::s_GetArenaSize(0), 1u << 20);
    // Sizes from the setter are capped like those from the environment.
    EXPECT_EQ(MEM_Manager::s_GetArenaSize(1), 0x8000000u);

    // A manager of its own over mapped arenas of those sizes.
    MEM_Manager::s_SetArenaSizes(1u << 20, 2u << 20);
    {
        MEM_Manager own;
        ASSERT_TRUE(own.Create());
        EXPECT_TRUE(heapFillsArena(own.GetHeap(0), 1u << 20));
        EXPECT_TRUE(heapFillsArena(own.GetHeap(1), 2u << 20));
        void* p = own.p_AllocAlignExt(100000, 0, 0);
        EXPECT_EQ(own.uGetHeapFromAddress(p), 1);
        own.Free(p);
        own.Destroy();
        EXPECT_FALSE(own.bIsCreated());
        // The stale address is only compared with heap ranges, never read through.
        EXPECT_EQ(own.uGetHeapFromAddress(p), -1);
    }
    // The start-up test compares the program's heaps with s_GetArenaSize, so sizes left behind
    // would mislead it if it ran after this one.
    MEM_Manager::s_SetArenaSizes(0, 0);
    unsetenv("QK_MEM1_SIZE");
}

} // namespace
