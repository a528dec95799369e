/*
 * Gives the tests a sine-wave source, a byte-counting heap and host threads for the library to run
 * on. The two block helpers keep size and alignment in front of each block, so a free needs just
 * the pointer, and the allocator methods share one atomic total through them. Blocks taken from
 * the voice arena bypass that total. AuloUp joins heap and threads, and its set-up and tear-down
 * order matters.
 */
#include "AuloTestSupport.h"

#include <gtest/gtest.h>

#include "WavReader.h"

#include "platform/ax/ax.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace aulotest
{

bool soxWave(const std::string& synth, u32 rate, u32 channels, aulocook::PcmWave& out)
{
    // Test processes run side by side: the name is this process's own.
    static int s_serial = 0;
    const std::string path = ::testing::TempDir() + "aulo_sox_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++s_serial) + ".wav";
    const std::string command = "sox -n -r " + std::to_string(rate) + " -b 16 -c " + std::to_string(channels) + " '" +
                                path + "' synth " + synth + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    std::string error;
    return aulocook::readWav(bytes, out, error);
}

namespace
{
// The size sits in front of each block so free can count it back.
constexpr u64 HEADER = 64;

// The header takes one whole alignment unit, so the returned block stays aligned. The total is
// rounded up because aligned_alloc wants a multiple of the alignment. Size 100 at alignment 32
// becomes alignment 64 and 192 raw bytes, with the block at raw + 64; the count still grows by
// 100.
void* countedAlloc(std::atomic<u64>& used, u64 size, u64 alignment)
{
    if (alignment < HEADER)
        alignment = HEADER;
    u8* raw = static_cast<u8*>(std::aligned_alloc(alignment, ((size + alignment + alignment - 1) / alignment) * alignment));
    if (!raw)
        return nullptr;
    u8* block = raw + alignment;
    std::memcpy(block - 16, &size, sizeof(size));
    std::memcpy(block - 8, &alignment, sizeof(alignment));
    used += size;
    return block;
}

void countedFree(std::atomic<u64>& used, void* p)
{
    if (!p)
        return;
    u8* block = static_cast<u8*>(p);
    u64 size = 0;
    u64 alignment = 0;
    std::memcpy(&size, block - 16, sizeof(size));
    std::memcpy(&alignment, block - 8, sizeof(alignment));
    used -= size;
    std::free(block - alignment);
}
} // namespace

void* CountingAllocator::malloc(u64 size, aulo::Memory::Type) { return countedAlloc(m_used, size, 16); }
void CountingAllocator::free(void* p) { countedFree(m_used, p); }
void* CountingAllocator::mallocAligned(u64 size, u64 alignment, aulo::Memory::Type)
{
    return countedAlloc(m_used, size, alignment);
}
void CountingAllocator::freeAligned(void* p) { countedFree(m_used, p); }
void* CountingAllocator::mallocMem2Aligned32(u64 size, aulo::Memory::Type)
{
    if (!m_mem2InArena.load())
        return countedAlloc(m_used, size, 32);
    return size <= 0xFFFFFFFFull ? ax::arenaAlloc(u32(size)) : nullptr;
}
void CountingAllocator::freeMem2Aligned32(void* p)
{
    // Decided by the pointer, not by m_mem2InArena, so a block goes back to where it came from
    // even if the flag changed in between.
    if (p && ax::arenaOffset(p) != 0)
        ax::arenaFree(p);
    else
        countedFree(m_used, p);
}
void CountingAllocator::memcpy(void* dst, const void* src, u64 size) { std::memcpy(dst, src, size); }
void CountingAllocator::memZero(void* dst, u64 size) { std::memset(dst, 0, size); }
int CountingAllocator::memcmp(const void* a, const void* b, u64 size) { return std::memcmp(a, b, size); }

bool HostThreadClient::beginThread(aulo::ThreadBase& thread)
{
    if (m_refuse.load())
        return false;
    auto* host = new std::thread([this, &thread] {
        while (m_hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread.internalRun();
    });
    thread.m_clientHandle = host;
    return true;
}

bool HostThreadClient::endThread(aulo::ThreadBase& thread, u32 timeoutMs)
{
    // Polls in 5 ms steps: a timeout of 12 gives up after three sleeps, and 0 fails at once while
    // the thread runs. On timeout the handle is kept.
    for (u32 waited = 0; thread.isRunning(); waited += 5)
    {
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto* host = static_cast<std::thread*>(thread.m_clientHandle);
    // Released before the join, since a thread still held in its wait loop would never finish.
    m_hold.store(false);
    host->join();
    delete host;
    thread.m_clientHandle = nullptr;
    return true;
}

AuloUp::AuloUp()
{
    aulo::Thread::setClient(&threads);
    initializer = std::make_unique<aulo::Initializer>(&allocator, 0.5f, 0.5f);
}

AuloUp::~AuloUp()
{
    // Goes first, so that the library shuts down while its thread client is still registered.
    initializer.reset();
    aulo::Thread::setClient(nullptr);
}

} // namespace aulotest
