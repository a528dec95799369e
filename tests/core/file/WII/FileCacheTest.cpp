#include "core/file/WII/FileCache.h"

#include "core/file/File.h"
#include "core/file/WII/ConsoleStorageSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace QAN;

namespace
{
struct Transfer
{
    u32 position;
    u32 size;
    bool operator==(const Transfer& other) const { return position == other.position && size == other.size; }
};

// A block source over bytes in memory that records every transfer, checks
// the drive's rules on it, and can fail or cut short the next ones.
class RecordingReader : public FileCache::HwReader
{
public:
    explicit RecordingReader(std::vector<u8> bytes) : m_bytes(std::move(bytes)) {}

    u32 hwRead(void* buffer, u32 position, u32 size) override
    {
        m_transfers.push_back({position, size});
        m_rulesKept = m_rulesKept && position % 4 == 0 && size % 32 == 0 && reinterpret_cast<uPtr>(buffer) % 32 == 0;
        if (m_failNext > 0)
        {
            --m_failNext;
            return 0;
        }
        const u32 available = position < m_bytes.size() ? static_cast<u32>(m_bytes.size()) - position : 0;
        u32 got = std::min(size, available);
        std::memcpy(buffer, m_bytes.data() + position, got);
        std::memset(static_cast<u8*>(buffer) + got, 0, size - got);
        if (m_shortNext > 0)
        {
            --m_shortNext;
            got /= 2;
        }
        return got;
    }

    std::vector<u8> m_bytes;
    std::vector<Transfer> m_transfers;
    bool m_rulesKept = true;
    u32 m_failNext = 0;
    u32 m_shortNext = 0;
};

constexpr u32 DiscBlock = 16384;
constexpr u32 DiscReadAhead = 8192;
} // namespace

TEST(FileCache, ReadsBecomeAlignedBlockTransfers)
{
    const struct
    {
        u32 fileLength;
        u32 blockSize;
        u32 readAhead;
        u32 position;
        u32 size;
        std::vector<Transfer> transfers;
        u32 count;
    } cases[] = {
        // The whole small file in one transfer rounded to 32.
        {100, DiscBlock, DiscReadAhead, 0, 10, {{0, 128}}, 10},
        // Wanted plus read-ahead, rounded to 32, from the read position.
        {100000, DiscBlock, DiscReadAhead, 50000, 10, {{50000, 8224}}, 10},
        // Near the end the transfer is placed to end at the end of the file.
        {100000, DiscBlock, DiscReadAhead, 99990, 10, {{91776, 8224}}, 10},
        // Big reads take whole blocks.
        {100000, DiscBlock, DiscReadAhead, 0, 40000, {{0, 16384}, {16384, 16384}, {32768, 16384}}, 40000},
        // A read running past the end gets the bytes left.
        {100000, DiscBlock, DiscReadAhead, 99000, 5000, {{86784, 13216}}, 1000},
        // An unaligned position starts the transfer on the 4-byte boundary below.
        {100000, DiscBlock, DiscReadAhead, 1003, 1, {{1000, 8224}}, 1},
        // Downloaded content: 4 KiB blocks, 2 KiB read-ahead.
        {10000, 4096, 2048, 0, 5000, {{0, 4096}, {4096, 4096}}, 5000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fileLength << " bytes, " << c.size << " at " << c.position);
        RecordingReader reader(test::patternBytes(c.fileLength, 1));
        FileCache cache(c.blockSize, c.fileLength, &reader);
        ASSERT_TRUE(cache.isValid());
        cache.seek(c.position, SEEKMODE_BEGIN);
        std::vector<u8> out(c.size, 0xEE);
        u32 count = 0;
        EXPECT_TRUE(cache.readThrough(out.data(), c.size, c.readAhead, count));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(reader.m_transfers, c.transfers);
        EXPECT_TRUE(reader.m_rulesKept);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + count, reader.m_bytes.begin() + c.position));
        EXPECT_EQ(cache.getReadPosition(), c.position + count);
    }
}

TEST(FileCache, SequentialReadsAreServedFromTheBlock)
{
    RecordingReader reader(test::patternBytes(100, 2));
    FileCache cache(DiscBlock, 100, &reader);
    std::vector<u8> out(100);
    u32 count = 0;
    for (u32 at = 0; at < 100; at += 10)
    {
        ASSERT_TRUE(cache.readThrough(out.data() + at, 10, DiscReadAhead, count));
        EXPECT_EQ(count, 10u);
    }
    EXPECT_EQ(reader.m_transfers.size(), 1u);
    EXPECT_EQ(out, reader.m_bytes);

    // The 28 padding bytes of the 128-byte transfer are not file data.
    cache.seek(0, SEEKMODE_BEGIN);
    std::vector<u8> all(128, 0xEE);
    ASSERT_TRUE(cache.readThrough(all.data(), 128, DiscReadAhead, count));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(all[100], 0xEE);
}

TEST(FileCache, FailedOrShortTransferNeverServesStaleBytes)
{
    for (const bool cutShort : {false, true})
    {
        SCOPED_TRACE(cutShort ? "short transfer" : "failed transfer");
        RecordingReader reader(test::patternBytes(100000, 3));
        FileCache cache(DiscBlock, 100000, &reader);
        std::vector<u8> out(16, 0xEE);
        u32 count = 0;
        ASSERT_TRUE(cache.readThrough(out.data(), 16, DiscReadAhead, count));

        // The block still holds the bytes from position 0 when the next
        // transfer goes wrong.
        cache.seek(50000, SEEKMODE_BEGIN);
        (cutShort ? reader.m_shortNext : reader.m_failNext) = 1;
        std::fill(out.begin(), out.end(), 0xEE);
        EXPECT_FALSE(cache.readThrough(out.data(), 16, DiscReadAhead, count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(out, std::vector<u8>(16, 0xEE));
        EXPECT_EQ(cache.getReadPosition(), 50000u);

        // Nothing of the bad range stays held: the next read transfers again.
        const size_t before = reader.m_transfers.size();
        ASSERT_TRUE(cache.readThrough(out.data(), 16, DiscReadAhead, count));
        EXPECT_EQ(reader.m_transfers.size(), before + 1);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reader.m_bytes.begin() + 50000));
    }
}

TEST(FileCache, SeekIsNotClampedToTheFile)
{
    const struct
    {
        s64 offset;
        u16 mode;
        u64 position;
    } cases[] = {
        {40, SEEKMODE_BEGIN, 40},
        {5, SEEKMODE_CURRENT, 15},
        {-5, SEEKMODE_CURRENT, 5},
        {5, SEEKMODE_END, 95},
        {150, SEEKMODE_BEGIN, 150},
        // Positions outside 32 bits yield nothing rather than other bytes.
        {200, SEEKMODE_END, 0xFFFFFFFFu},
        {-11, SEEKMODE_CURRENT, 0xFFFFFFFFu},
        {0x100000005ll, SEEKMODE_BEGIN, 0xFFFFFFFFu},
        {3, 7, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " mode " << c.mode);
        RecordingReader reader(test::patternBytes(100, 4));
        FileCache cache(DiscBlock, 100, &reader);
        cache.seek(10, SEEKMODE_BEGIN);
        EXPECT_EQ(cache.seek(c.offset, c.mode), c.position);
        u8 out[4];
        u32 count = 0;
        EXPECT_TRUE(cache.readThrough(out, 4, DiscReadAhead, count));
        EXPECT_EQ(count, c.position < 100 ? std::min<u64>(4, 100 - c.position) : 0u);
    }
}
