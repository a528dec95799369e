#pragma once

#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/System/AuloMemory.h"
#include "AuloEngine/System/AuloThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace aulocook
{
struct PcmWave;
}

namespace aulotest
{

// A 16-bit WAV that sox synthesises ("DURATION sine FREQ ..."), read back;
// false when sox is missing or fails.
bool soxWave(const std::string& synth, u32 rate, u32 channels, aulocook::PcmWave& out);

// Host heap with a byte count, so tests see what the library leaves behind.
class CountingAllocator : public aulo::Allocator
{
public:
    void* malloc(u64 size, aulo::Memory::Type) override;
    void free(void* p) override;
    void* mallocAligned(u64 size, u64 alignment, aulo::Memory::Type) override;
    void freeAligned(void* p) override;
    void* mallocMem2Aligned32(u64 size, aulo::Memory::Type type) override;
    void freeMem2Aligned32(void* p) override;
    u64 getUsedSize() override { return m_used.load(); }
    void memcpy(void* dst, const void* src, u64 size) override;
    void memZero(void* dst, u64 size) override;
    int memcmp(const void* a, const void* b, u64 size) override;

    // Sample memory from the voice library's arena, where voices can read it.
    std::atomic<bool> m_mem2InArena{false};

private:
    std::atomic<u64> m_used{0};
};

// The library's memory on a counting heap, so every test also checks that
// what it allocates goes back.
struct CountedMemoryTest : ::testing::Test
{
    void SetUp() override { aulo::Memory::init(&allocator); }
    void TearDown() override
    {
        EXPECT_EQ(allocator.getUsedSize(), 0u);
        aulo::Memory::uninit();
    }
    CountingAllocator allocator;
};

// Starts the library's threads on host threads; `hold` keeps a started
// thread from running its body until released.
class HostThreadClient : public aulo::ThreadClient
{
public:
    bool beginThread(aulo::ThreadBase& thread) override;
    bool endThread(aulo::ThreadBase& thread, u32 timeoutMs) override;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_refuse{false};
};

// The library up with a counting allocator and host threads, torn down after.
struct AuloUp
{
    AuloUp();
    ~AuloUp();
    CountingAllocator allocator;
    HostThreadClient threads;
    std::unique_ptr<aulo::Initializer> initializer;
};

} // namespace aulotest
