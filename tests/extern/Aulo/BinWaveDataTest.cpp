/*
 * Checks how wave containers are read from memory streams, with files built by the cooking tool or
 * AuloWriter and then damaged byte by byte where a failure is wanted. Many tests run the same
 * bytes through a whole read and a header-only read, which must agree on sizes but differ in
 * whether sample bytes are present. The marker and string readers, memory blocks, chunk registry
 * and audio buffer are tested on their own. Tests on WaveFixture also fail if library memory is
 * still in use once their local objects are gone.
 */
#include "AuloTestSupport.h"

#include "AuloWriter.h"
#include "MemoryStream.h"

#include "AuloEngine/Data/AudioBuffer.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/RiffChunkManager.h"

#include <gtest/gtest.h>

#include <cstring>

using aulo::BinWaveData;
using aulocook::AuloWriter;
using aulocook::MemoryStream;

namespace
{

// Adds nothing to the counted-memory fixture but a suite name. Waves and blocks must be locals of
// the test body, because the heap is checked for zero bytes in use in TearDown, after the body has
// ended.
struct WaveFixture : aulotest::CountedMemoryTest
{
};

// Writes the value big-endian, as the container stores it: 0x80000001 becomes the bytes 80 00 00
// 01. The caller must leave four bytes from `at`; nothing is checked here.
void patch32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// A stereo PCM file with two named markers, as the cooking tool writes it.
std::vector<int16_t> stereoRamp()
{
    // The left side climbs from -10000 to 9900 and the right falls from 0 to -9950, so swapped
    // channels or swapped bytes show up in a comparison. 200 frames of two 16-bit samples make the
    // 800 data bytes the tests expect.
    std::vector<int16_t> samples;
    for (int i = 0; i < 200; ++i)
    {
        samples.push_back(int16_t(i * 100 - 10000));
        samples.push_back(int16_t(-i * 50));
    }
    return samples;
}

std::vector<uint8_t> cookedStereo()
{
    return aulocook::cookPcm16(stereoRamp(), 2, 32000, {{0, "intro"}, {150, "verse"}}, 3);
}

// An ADPCM-tagged file: only the format and the data size matter to the
// size conversions.
std::vector<uint8_t> adpcmFile(uint16_t channels, uint32_t dataBytes, const char* dataId)
{
    // The filler 0x11 is never decoded by these tests. The chunk id is a parameter because
    // streamed and memory-resident sample data go by different names.
    AuloWriter writer;
    writer.addFormat(2, channels, 32000, 8, 4);
    writer.addChunk(dataId, std::vector<uint8_t>(dataBytes, 0x11), true);
    return writer.build();
}

} // namespace

TEST_F(WaveFixture, ToolMadeFileReadsWholeAndHeaderOnly)
{
    // One loop body serves both ways of reading, so all expectations outside the headerOnly
    // branches must hold for both. The stream size is that of the whole file even when just the
    // non-data part was loaded, while the block size tells the two apart.
    const std::vector<uint8_t> bytes = cookedStereo();
    for (bool headerOnly : {false, true})
    {
        SCOPED_TRACE(headerOnly ? "header only" : "whole");
        MemoryStream stream(bytes);
        BinWaveData wave;
        ASSERT_TRUE(headerOnly ? wave.readOnlyHeader(stream) : wave.read(stream));
        const BinWaveData::Header* h = wave.getHeader();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(0, std::memcmp(h->m_AULO, "AULO", 4));
        EXPECT_EQ(h->m_binFlags, 3u);
        EXPECT_EQ(h->m_nbChunks, 4u);
        EXPECT_EQ(wave.getStreamSize(), bytes.size());
        EXPECT_EQ(wave.getBlock().getSize(), headerOnly ? h->m_nonDataSize : bytes.size());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wave.getBlock().getBuffer()) % 32, 0u);

        BinWaveData::WaveFormat f{};
        ASSERT_TRUE(wave.getFormat(f));
        EXPECT_EQ(f.wFormatTag, 1);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.nSamplesPerSec, 32000u);
        EXPECT_EQ(f.nBlockAlign, 4);
        EXPECT_EQ(wave.getDataSize(), 800u);
        EXPECT_EQ(wave.getSampleSize(), 200u);

        // Sample data is not loaded by a header-only read, but its size is known.
        EXPECT_EQ(wave.getChunkSize("data"), 800u);
        const uint8_t* data = wave.getChunkData("data");
        if (headerOnly)
        {
            EXPECT_EQ(data, nullptr);
        }
        else
        {
            ASSERT_NE(data, nullptr);
            // The samples are stored big-endian, so each is put together from its high byte first
            // instead of being compared as raw memory.
            const std::vector<int16_t> src = stereoRamp();
            for (size_t i = 0; i < src.size(); ++i)
                ASSERT_EQ(int16_t((data[2 * i] << 8) | data[2 * i + 1]), src[i]) << i;
        }
        EXPECT_EQ(wave.getChunkData("datS"), nullptr);
        EXPECT_EQ(wave.getChunkSize("datS"), 0u);

        // The marker and string chunks belong to the non-data part, so they are there after a
        // header-only read too. A marker does not hold its name but an index into the string
        // chunk, which is why the two readers are used together.
        aulo::MarkerContainerReader marks(wave.getChunkData("MARK"), wave.getChunkSize("MARK"));
        aulo::StringContainerReader names(wave.getChunkData("STRG"), wave.getChunkSize("STRG"));
        ASSERT_EQ(marks.getNbMarkers(), 2u);
        EXPECT_EQ(marks.getMarkerOffset(1), 150u);
        EXPECT_STREQ(names.getString(marks.getIndexOfMarkerNameInStringContainer(0)), "intro");
        EXPECT_STREQ(names.getString(marks.getIndexOfMarkerNameInStringContainer(1)), "verse");
        // An index equal to the count is past the table.
        EXPECT_EQ(names.getStringOffset(2), 0xFFFFFFFFu);
        EXPECT_EQ(names.getString(2), nullptr);
        EXPECT_EQ(marks.getMarkerOffset(2), 0xFFFFFFFFu);
    }
}

// A header-only read must tell "present but not loaded" from "absent": here the pointer is null
// but the size is 4096, whereas a chunk that is not in the file gives null and 0.
TEST_F(WaveFixture, StreamedDataChunkAnswersItsSizeButNoBytesAfterHeaderOnlyRead)
{
    const std::vector<uint8_t> bytes = adpcmFile(2, 4096, "datS");
    MemoryStream stream(bytes);
    BinWaveData wave;
    ASSERT_TRUE(wave.readOnlyHeader(stream));
    EXPECT_EQ(wave.getChunkData("datS"), nullptr);
    EXPECT_EQ(wave.getChunkSize("datS"), 4096u);
    EXPECT_NE(wave.getChunkData("fmt "), nullptr);
    EXPECT_EQ(wave.getDataSize(), 4096u);
}

TEST_F(WaveFixture, AdpcmSizeConversionsUseWholeFramesAndTheFormula)
{
    // Expected counts follow from 14 samples per 8 bytes per channel. Mono 800 bytes are 100
    // frames, so 1400 samples; stereo leaves 400 bytes a side, so 700. Stereo 808 is 50.5 frames a
    // side and still gives 707, which shows that the total is not cut to whole frames.
    struct Case
    {
        uint16_t channels;
        uint32_t dataBytes;
        uint32_t samples;
    };
    // 8 bytes hold 14 samples per channel: stereo streamed data is x 14 / 16.
    for (const Case& c : {Case{1, 800, 1400}, Case{2, 800, 700}, Case{2, 808, 707}})
    {
        SCOPED_TRACE(c.channels);
        MemoryStream stream(adpcmFile(c.channels, c.dataBytes, c.channels == 2 ? "datS" : "datL"));
        BinWaveData wave;
        ASSERT_TRUE(wave.read(stream));
        EXPECT_EQ(wave.getSampleSize(), c.samples);
        const uint32_t ch = c.channels;
        // Sample to bytes rounds down to the start of the 14-sample frame.
        EXPECT_EQ(wave.getByteBlockPosForSamplePos(13), 0u);
        EXPECT_EQ(wave.getByteBlockPosForSamplePos(14), 8u * ch);
        // Sample 29 lies in the third frame (28 to 41), which starts 16 bytes in for each channel.
        EXPECT_EQ(wave.getByteBlockPosForSamplePos(29), 16u * ch);
        // Bytes to samples is the plain proportion, also inside a frame.
        EXPECT_EQ(wave.getSamplePosForByteBlockPos(8 * ch), 14u);
        // 12 bytes per channel are one and a half frames: 12 x 14 / 8 = 21.
        EXPECT_EQ(wave.getSamplePosForByteBlockPos(12 * ch), 21u);
    }
    // PCM has no frames to round to, just the 4-byte block of two 16-bit samples. Sample 10 is at
    // byte 40, and byte 43, inside that block, still maps back to sample 10.
    MemoryStream pcm(cookedStereo());
    BinWaveData wave;
    ASSERT_TRUE(wave.read(pcm));
    EXPECT_EQ(wave.getByteBlockPosForSamplePos(10), 40u);
    EXPECT_EQ(wave.getSamplePosForByteBlockPos(43), 10u);
}

// Both messages are looked for with both values, so each value must give its own error and not the
// other's. That pins the order of the checks: the limit comes before the comparison with the file
// size.
TEST_F(WaveFixture, SizeFieldLimitIsInclusive)
{
    // 0x80000000 passes the limit and is then refused only for lying past
    // this small file; one more fails the limit itself.
    for (uint32_t dataOffset : {0x80000000u, 0x80000001u})
    {
        std::vector<uint8_t> bytes = cookedStereo();
        patch32(bytes, 20, dataOffset);
        for (bool headerOnly : {false, true})
        {
            MemoryStream stream(bytes);
            BinWaveData wave;
            EXPECT_FALSE(headerOnly ? wave.readOnlyHeader(stream) : wave.read(stream));
            const std::string error = wave.getError();
            EXPECT_EQ(error.find("above 0x80000000") != std::string::npos, dataOffset == 0x80000001u) << error;
            EXPECT_EQ(error.find("past the end of the file") != std::string::npos, dataOffset == 0x80000000u) << error;
        }
    }
}

// Each case first loads a good file into the same object and then a bad one. A fresh object would
// pass the final checks even if a failed read left the old header or block in place.
TEST_F(WaveFixture, BadFilesFailCleanly)
{
    const std::vector<uint8_t> good = cookedStereo();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Damages a copy, so `good` stays intact for the other cases and for the good read that starts
    // each of them.
    auto with = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    // The "fmt " record is the first chunk; its fields start at the entry's offset.
    const uint32_t fmtAt = uint32_t(good[36]) << 24 | uint32_t(good[37]) << 16 | uint32_t(good[38]) << 8 | good[39];
    // The header is 32 bytes and each of the four table entries is 12: id, offset, size. The table
    // thus ends at 80, and a non-data size of 79 is the largest that must fail. A count of
    // 0x0AAAAAAA is below the limit, but its table would need 0x7FFFFFF8 bytes. A format chunk of
    // 10 bytes ends before the block size, which sits at byte 12.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 31)},
        {"header alone", std::vector<uint8_t>(good.begin(), good.begin() + 32)},
        {"truncated table", std::vector<uint8_t>(good.begin(), good.begin() + 50)},
        {"wrong magic", with([](auto& b) { b[3] = 'X'; })},
        {"non-data size below table end", with([](auto& b) { patch32(b, 16, 32 + 12 * 4 - 1); })},
        {"non-data size below header", with([](auto& b) { patch32(b, 16, 8); })},
        {"non-data size past the file", with([&](auto& b) { patch32(b, 16, uint32_t(good.size() + 1)); })},
        {"chunk count past the limit", with([](auto& b) { patch32(b, 24, 0x80000001u); })},
        {"chunk count past the table", with([](auto& b) { patch32(b, 24, 0x0AAAAAAAu); })},
        {"zero channels", with([&](auto& b) { b[fmtAt + 2] = 0, b[fmtAt + 3] = 0; })},
        {"zero PCM block size", with([&](auto& b) { b[fmtAt + 12] = 0, b[fmtAt + 13] = 0; })},
        {"format chunk too short", with([](auto& b) { patch32(b, 40, 10); })},
    };
    for (const Case& c : cases)
        for (bool headerOnly : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (headerOnly ? " (header only)" : " (whole)"));
            MemoryStream goodStream(good);
            BinWaveData wave;
            ASSERT_TRUE(wave.read(goodStream));
            MemoryStream bad(c.bytes);
            // Both ways of reading must refuse the file, including faults in the format chunk,
            // which lies outside the sample data.
            EXPECT_FALSE(headerOnly ? wave.readOnlyHeader(bad) : wave.read(bad));
            // A failure leaves nothing usable from the earlier good read.
            EXPECT_EQ(wave.getHeader(), nullptr);
            EXPECT_EQ(wave.getStreamSize(), 0u);
            EXPECT_EQ(wave.getChunkData("fmt "), nullptr);
            EXPECT_EQ(wave.getSampleSize(), 0u);
        }
}

// A bad entry in the table does not fail the read, unlike a bad size in the header. The chunk is
// refused when its bytes are asked for, and its neighbours stay usable.
TEST_F(WaveFixture, ChunkBoundsAreCheckedWithoutWrapping)
{
    // The data entry is the fourth; its offset near the top of 32 bits plus
    // its size would wrap to a small number in 32-bit arithmetic.
    std::vector<uint8_t> bytes = cookedStereo();
    // Three entries of 12 bytes precede it, so the entry starts at 68, with its offset field at 72
    // and its size at 76. 0xFFFFFF00 + 0x200 is 0x100000100, which would shrink to 0x100 in 32
    // bits and look as if it fitted.
    const size_t entry = 32 + 12 * 3;
    patch32(bytes, entry + 4, 0xFFFFFF00u);
    patch32(bytes, entry + 8, 0x200u);
    MemoryStream stream(bytes);
    BinWaveData wave;
    ASSERT_TRUE(wave.read(stream));
    EXPECT_EQ(wave.getChunkData("data"), nullptr);
    // The size is the one written in the table, even though the bytes are refused, so a size above
    // zero does not promise a pointer.
    EXPECT_EQ(wave.getChunkSize("data"), 0x200u);
    EXPECT_NE(wave.getChunkData("fmt "), nullptr);
}

TEST(AuloContainerReaders, MarkerAndStringChunksStayInsideTheirBytes)
{
    // The layout is a 32-bit count, then one 32-bit offset per marker, then one 16-bit name index
    // per marker. Two markers take 4 + 8 + 4 = 16 bytes.
    std::vector<uint8_t> mark;
    AuloWriter::putBigEndian32(mark, 2);
    AuloWriter::putBigEndian32(mark, 10);
    AuloWriter::putBigEndian32(mark, 20);
    AuloWriter::putBigEndian16(mark, 1);
    AuloWriter::putBigEndian16(mark, 0);
    aulo::MarkerContainerReader marks(mark.data(), uint32_t(mark.size()));
    EXPECT_EQ(marks.getNbMarkers(), 2u);
    EXPECT_EQ(marks.getIndexOfMarkerNameInStringContainer(0), 1u);
    // One byte short of the last index: the count no longer fits.
    aulo::MarkerContainerReader shortMarks(mark.data(), uint32_t(mark.size() - 1));
    // With 15 bytes the count of 2 cannot be met, and the reader then reports no markers at all
    // instead of the part that fits.
    EXPECT_EQ(shortMarks.getNbMarkers(), 0u);
    EXPECT_EQ(shortMarks.getMarkerOffset(0), 0xFFFFFFFFu);
    EXPECT_EQ(aulo::MarkerContainerReader(nullptr, 100).getNbMarkers(), 0u);

    // The count and three 16-bit offsets fill 10 bytes, so "ab" with its zero is at 10 and "cd" at
    // 13. The chunk ends at 15, straight after the 'd', so a search for the terminator must stop
    // there.
    std::vector<uint8_t> strg;
    AuloWriter::putBigEndian32(strg, 3);
    AuloWriter::putBigEndian16(strg, 10);
    AuloWriter::putBigEndian16(strg, 13);
    AuloWriter::putBigEndian16(strg, 200);
    strg.insert(strg.end(), {'a', 'b', 0, 'c', 'd'});
    aulo::StringContainerReader names(strg.data(), uint32_t(strg.size()));
    EXPECT_STREQ(names.getString(0), "ab");
    EXPECT_EQ(names.getString(1), nullptr) << "string without its terminator";
    EXPECT_EQ(names.getString(2), nullptr) << "offset past the chunk";
    // getStringOffset hands back the stored value unchecked against the chunk size; getString is
    // what refuses it. Just an index past the count gives 0xFFFFFFFF.
    EXPECT_EQ(names.getStringOffset(2), 200u);
    EXPECT_EQ(names.getStringOffset(3), 0xFFFFFFFFu);
}

TEST_F(WaveFixture, MemoryBlockTypesAllocateAlignedAndFreeBack)
{
    using aulo::MemoryBlock;
    struct Case
    {
        MemoryBlock::MemoryType type;
        u64 alignment;
    };
    for (const Case& c : {Case{MemoryBlock::standard, 1}, Case{MemoryBlock::xma2_aligned2048, 2048},
                          Case{MemoryBlock::ps3_aligned128, 128}, Case{MemoryBlock::wii_mem2_aligned32, 32},
                          Case{MemoryBlock::cafe_aligned64, 64}})
    {
        EXPECT_EQ(MemoryBlock::getDataAlignment(c.type), c.alignment);
        MemoryBlock block;
        ASSERT_TRUE(block.allocateBuffer(100, c.type, aulo::Memory::data));
        EXPECT_EQ(block.getSize(), 100u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.getBuffer()) % c.alignment, 0u);
        // The allocator counts requested bytes, so the padding for a 2048-byte alignment does not
        // show up here.
        EXPECT_EQ(allocator.getUsedSize(), 100u);
        block.freeBuffer();
        EXPECT_EQ(block.getSize(), 0u);
        // Freeing also resets the type, so an emptied block looks like a new one.
        EXPECT_EQ(block.getMemoryType(), MemoryBlock::standard);
        EXPECT_EQ(allocator.getUsedSize(), 0u);
    }
    // A value outside the enumeration falls back to alignment 1.
    EXPECT_EQ(MemoryBlock::getDataAlignment(MemoryBlock::MemoryType(9)), 1u);
    // The destructor frees what it allocated.
    {
        MemoryBlock block;
        ASSERT_TRUE(block.allocateBuffer(64, MemoryBlock::ms_nativeMemoryType, aulo::Memory::data));
    }
    EXPECT_EQ(allocator.getUsedSize(), 0u);
}

TEST(AuloChunkRegistry, KindsInOrderWithTheirDataFlags)
{
    aulo::RiffChunkManager manager;
    // Records of five characters: the four-character id, padded with a space where needed, and '1'
    // if the chunk holds sample data. The records follow the order of registration, so a new
    // built-in type needs its record at the matching place.
    const char* kinds = "data1fmt 0adtl0cue 0ltxt0labl0seek0Msf 1MsfH0MsfD1dspL0dspR0dspM0datL1datR1datM1datS1dpds0MARK0STRG0";
    ASSERT_EQ(manager.getNbTypes(), std::strlen(kinds) / 5);
    for (u32 i = 0; i < manager.getNbTypes(); ++i)
    {
        const char* k = kinds + 5 * i;
        EXPECT_EQ(manager.getType(i)->m_typeId, aulo::RiffChunkManager::getTypeIdFromName(k)) << i;
        EXPECT_EQ(manager.getType(i)->m_isData, k[4] == '1') << i;
    }
    EXPECT_EQ(aulo::RiffChunkManager::getTypeIdFromName("fmt "), 0x666D7420u);
    // The first character goes into the highest byte, and a name shorter than four is filled with
    // zero bytes.
    EXPECT_EQ(aulo::RiffChunkManager::getTypeIdFromName("ab"), 0x61620000u);
    EXPECT_EQ(manager.m_dataChunkOffset, 0u);
    EXPECT_FALSE(manager.m_shouldReadDataBlockForWaveData);
    EXPECT_TRUE(manager.registerType("ext1", true));
    ASSERT_NE(manager.findType(0x65787431u), nullptr);
    EXPECT_TRUE(manager.findType(0x65787431u)->m_isData);
}

TEST_F(WaveFixture, AudioBufferFreesOnlyWhatItOwns)
{
    // 256 bytes suit both buffers built on them: 64 frames of two 16-bit samples, then 32 frames
    // of two 32-bit floats. The view has to be gone before the count is read, and the owner then
    // frees the same memory.
    void* samples = aulo::Memory::malloc(256, aulo::Memory::data);
    ASSERT_NE(samples, nullptr);
    {
        aulo::AudioBuffer view(aulo::AudioBuffer::pcm16, samples, 64, 2);
        EXPECT_EQ(view.m_sampleSize, 64u);
        EXPECT_EQ(view.m_memSampleSize, 64u);
        EXPECT_FALSE(view.m_freeBufferOnDelete);
    }
    EXPECT_EQ(allocator.getUsedSize(), 256u) << "a view must not free the samples";
    {
        aulo::AudioBuffer owner(aulo::AudioBuffer::float32, samples, 32, 2);
        owner.m_freeBufferOnDelete = true;
    }
    EXPECT_EQ(allocator.getUsedSize(), 0u);
}
