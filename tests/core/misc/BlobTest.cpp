/*
 * Checks the tagged byte format of Blob from both ends: the exact bytes written for a value, and
 * the value read back from them. writeSequence and readSequence are a matched pair, so a change to
 * the order in one must be made in the other; the round-trip and truncation tests both rely on
 * them. Positions count bytes, and passing getSize() appends. Reading at position 0 again and
 * again works in both modes, since extracting removes the front bytes while read-only reading
 * moves a seek position.
 */
#include "core/Blob.h"
#include "core/Endian.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

using namespace QAN;

namespace
{
using Bytes = std::vector<u8>;

// Copies the bytes held at this moment, so later edits to the blob can't change the result and
// gtest can print both sides.
Bytes bytesOf(const Blob& blob)
{
    const u8* data = reinterpret_cast<const u8*>(blob.getData());
    return Bytes(data, data + blob.getSize());
}

// One value of every kind this build writes, in a fixed order.
void writeSequence(Blob& blob)
{
    // The size is asked again for each call, so each value lands behind the one before it.
    blob.addInt32(blob.getSize(), -7);
    blob.addUInt32(blob.getSize(), 0xDEADBEEFu);
    blob.addFloat32(blob.getSize(), 2.5f);
    // Any nonzero number is stored as 1, so this 3 reads back simply as true.
    blob.addBool(blob.getSize(), 3);
    blob.addString8(blob.getSize(), String8("dance"));
    blob.addString8(blob.getSize(), String8());
    blob.addPath(blob.getSize(), Path("World/Maps/Town.isc"));
    blob.addPath(blob.getSize(), Path());
}

// Reads writeSequence back; answers whether every value matched.
bool readSequence(Blob& blob)
{
    // Each read has to run even after a mismatch, because it moves the front on to the next value.
    // Short-circuiting with && would leave later reads on the wrong bytes.
    bool same = blob.extractInt32(0) == -7;
    same &= blob.extractUint32(0) == 0xDEADBEEFu;
    same &= blob.extractFloat32(0) == 2.5f;
    same &= blob.extractBool(0);
    // Starts non-empty, so a read that leaves the output alone can't pass for a good one.
    String8 text("unchanged");
    blob.extractString8(text, 0);
    same &= text == "dance";
    // text still holds "dance", so this passes only if an empty stored string clears the output.
    blob.extractString8(text, 0);
    same &= text.isEmpty();
    Path path;
    blob.extractPath(path, 0);
    same &= path == Path("world/maps/town.isc");
    blob.extractPath(path, 0);
    same &= path.isEmpty();
    return same;
}
} // namespace

TEST(Endian, HostIsLittleEndianAndStoresAreByteExact)
{
    EXPECT_EQ(Endian::m_isLittleEndian, std::endian::native == std::endian::little ? 1u : 0u);
    u8 bytes[4];
    // The lowest byte goes first: 0x44 to bytes[0] and 0x11 to bytes[3], whatever the host order.
    Endian::storeLittle32(bytes, 0x11223344u);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[3], 0x11);
    EXPECT_EQ(Endian::loadLittle32(bytes), 0x11223344u);
}

TEST(Blob, EncodesEachValueAsTagThenLittleEndianBytes)
{
    // Each row fills an empty blob through add and lists its whole content afterwards. The lambdas
    // capture nothing, which is what lets them convert to a plain function pointer.
    struct Case
    {
        const char* name;
        void (*add)(Blob&);
        Bytes expected;
    };
    // A string is tag 0x10, a tagged uint32 length, then the text with its closing zero, so "abc"
    // stores length 4. An empty string stores length 0 and no text. A path is tag 0x11 with the
    // same length and text, followed by a tagged flag word; an empty path has no flag word.
    const Case cases[] = {
        {"int32", [](Blob& b) { b.addInt32(0, 1); }, {0x06, 0x01, 0x00, 0x00, 0x00}},
        {"int32 then uint32 behind it",
         [](Blob& b) {
             b.addInt32(0, 1);
             // Position 5 is just behind the first value, which takes one tag byte and four data
             // bytes. 258 is 0x102, hence 02 01 00 00.
             b.addUInt32(5, 258);
         },
         {0x06, 0x01, 0x00, 0x00, 0x00, 0x07, 0x02, 0x01, 0x00, 0x00}},
        {"negative int32", [](Blob& b) { b.addInt32(0, -2); }, {0x06, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"float32", [](Blob& b) { b.addFloat32(0, 1.0f); }, {0x0E, 0x00, 0x00, 0x80, 0x3F}},
        {"bool of 7", [](Blob& b) { b.addBool(0, 7); }, {0x0B, 0x01, 0x00, 0x00, 0x00}},
        {"bool of 0", [](Blob& b) { b.addBool(0, 0); }, {0x0B, 0x00, 0x00, 0x00, 0x00}},
        {"string abc", [](Blob& b) { b.addString8(0, String8("abc")); },
         {0x10, 0x07, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00}},
        {"empty string", [](Blob& b) { b.addString8(0, String8()); }, {0x10, 0x07, 0x00, 0x00, 0x00, 0x00}},
        {"path", [](Blob& b) { b.addPath(0, Path("A/b.TGA", Path::FLAG_NO_DATA_ROOT)); },
         {0x11, 0x07, 0x08, 0x00, 0x00, 0x00, 'a', '/', 'b', '.', 't', 'g', 'a', 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}},
        {"empty path", [](Blob& b) { b.addPath(0, Path()); }, {0x11, 0x07, 0x00, 0x00, 0x00, 0x00}},
        {"insert at the front",
         [](Blob& b) {
             b.addInt32(0, 1);
             // Inserting at 0 pushes the earlier value back, so 2 comes out ahead of 1.
             b.addInt32(0, 2);
         },
         {0x06, 0x02, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00}},
        {"raw bytes and a tag in the middle",
         [](Blob& b) {
             const u8 raw[] = {0xAA, 0xBB};
             b.add(0, raw, 2);
             // Writes a lone tag byte with no value; 0xBB moves from position 1 to 2.
             b.addBlobDataType(1, Blob::DataType_Path);
         },
         {0xAA, 0x11, 0xBB}},
    };
    for (const Case& c : cases)
    {
        Blob blob;
        c.add(blob);
        EXPECT_EQ(bytesOf(blob), c.expected) << c.name;
        EXPECT_FALSE(blob.hasFailed()) << c.name;
    }
}

// The flag word travels with the path and comes back exactly, including the
// bits that the stored text alone could not show again.
TEST(Blob, PathFlagsRoundTrip)
{
    const std::string tooLong = "data/" + std::string(300, 'x') + ".bin";
    const Path paths[] = {
        Path(tooLong.c_str()),
        Path("../../up.txt"),
        Path("A/b c.TGA", Path::FLAG_NO_DATA_ROOT | Path::FLAG_KEEP_CASE),
        Path("http://host/Pic.png", Path::FLAG_KEEP_SLASHES | Path::FLAG_KEEP_CASE),
    };
    // Makes sure the first two paths really carry their special bits; otherwise the loop would
    // compare flags that were never set.
    ASSERT_NE(paths[0].getFlags() & Path::FLAG_TEXT_TOO_LONG, 0u);
    ASSERT_NE(paths[1].getFlags() & Path::FLAG_RELATIVE_INVALID, 0u);
    for (const Path& original : paths)
    {
        Blob blob(BLOB_EXTRACT_AND_WRITE_ENABLED);
        blob.addPath(0, original);
        Path back;
        blob.extractPath(back, 0);
        EXPECT_FALSE(blob.isErrorOccured());
        EXPECT_EQ(back.getFlags(), original.getFlags()) << original.toString8().cStr();
        EXPECT_EQ(back.toString8(), original.toString8());
    }
}

TEST(Blob, SequenceReadsBackInExtractAndReadOnlyModes)
{
    for (BlobMode mode : {BLOB_EXTRACT_AND_WRITE_ENABLED, BLOB_READONLY})
    {
        Blob blob;
        writeSequence(blob);
        // Taken before reading, because extracting shrinks the size.
        const u32 written = blob.getSize();
        blob.setMode(mode);
        EXPECT_TRUE(readSequence(blob)) << "mode " << mode;
        EXPECT_FALSE(blob.hasFailed()) << "mode " << mode;
        EXPECT_EQ(blob.getBytesLeft(), 0u) << "mode " << mode;
        // Read-only reading leaves the data in place; extracting consumes it.
        EXPECT_EQ(blob.getSize(), mode == BLOB_READONLY ? written : 0u) << "mode " << mode;
    }
}

TEST(Blob, ExtractAtFrontConsumesTheValue)
{
    Blob blob;
    blob.addInt32(0, 41);
    blob.addInt32(5, 42);
    // Extracting at the front moves the data pointer past the 5 bytes instead of shifting the rest
    // down, so the address itself is compared.
    const signed char* before = blob.getData();
    EXPECT_EQ(blob.extractInt32(0), 41);
    EXPECT_EQ(blob.getSize(), 5u);
    EXPECT_EQ(blob.getData(), before + 5);
    EXPECT_EQ(blob.extractInt32(0), 42);
    EXPECT_EQ(blob.getSize(), 0u);
}

TEST(Blob, RawExtractInsideTheDataMovesTheRestDown)
{
    Blob blob;
    const u8 raw[] = {1, 2, 3, 4, 5, 6};
    blob.add(0, raw, sizeof(raw));
    // Takes 3, 4, 5 out of the middle and closes the gap. In this mode the caller has to give the
    // result back through freeExtracted.
    signed char* taken = blob.extract(2, 3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Bytes(taken, taken + 3), (Bytes{3, 4, 5}));
    Blob::freeExtracted(taken);
    EXPECT_EQ(bytesOf(blob), (Bytes{1, 2, 6}));

    Blob reader(raw, sizeof(raw));
    // A reader's offset counts from its seek position: skip one byte, take two, and the seek
    // position ends at 1 + 2 = 3. The bytes stay in place, and this pointer is not given to
    // freeExtracted.
    const signed char* at = reader.extract(1, 2);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at[0], 2);
    EXPECT_EQ(reader.getSeekPos(), 3u);
    EXPECT_EQ(reader.extract(0, 4), nullptr); // 3 bytes left
    EXPECT_TRUE(reader.hasFailed());
}

TEST(Blob, SafeModeChecksTagsOtherwiseTrustsThem)
{
    Blob safe;
    safe.addInt32(0, 5);
    // The stored tag says int32, so the checked read refuses it and answers 0 instead of the
    // stored 5.
    EXPECT_EQ(safe.extractUint32(0), 0u);
    EXPECT_TRUE(safe.isErrorOccured());
    EXPECT_TRUE(safe.isErrorRaised());
    EXPECT_TRUE(safe.hasFailed());

    Blob good;
    good.addUInt32(0, 5);
    EXPECT_EQ(good.extractUint32(0), 5u);
    EXPECT_FALSE(good.isErrorOccured());
    // True even after a good read, so this call can't be used to detect a failure;
    // isErrorOccured() and hasFailed() can.
    EXPECT_TRUE(good.isErrorRaised());

    // The last argument turns tag checks off: the int32 tag is passed over and its four bytes are
    // read as a uint32.
    Blob trusting(BLOB_EXTRACT_AND_WRITE_ENABLED, Blob::DefaultBufferSize, false);
    trusting.addInt32(0, 5);
    EXPECT_EQ(trusting.extractUint32(0), 5u);
    EXPECT_FALSE(trusting.hasFailed());
}

TEST(Blob, TagAtTheLastByteIsUnknownAndNotTaken)
{
    const u8 raw[] = {0x06, 0x07};
    Blob reader(raw, sizeof(raw));
    // A tag needs at least one byte behind it. At position 1 nothing follows, so the seek position
    // stays put; at position 0 one byte follows and the tag is taken.
    EXPECT_EQ(reader.extractBlobDataType(1), Blob::DataType_Unknown);
    EXPECT_EQ(reader.getSeekPos(), 0u);
    EXPECT_EQ(reader.extractBlobDataType(0), Blob::DataType_i32);
    EXPECT_EQ(reader.getSeekPos(), 1u);
}

// Every prefix of a valid sequence, and blobs whose stored lengths lie,
// fail with the error flags set, in both modes, safe or not; the sanitizers
// catch any read past the bytes.
TEST(Blob, TruncatedOrLyingBlobsFailCleanly)
{
    Blob whole;
    writeSequence(whole);
    const Bytes full = bytesOf(whole);

    std::vector<Bytes> bad;
    // Stops one short of the full length, since the complete sequence would read without failing.
    for (size_t n = 0; n < full.size(); ++n)
        bad.emplace_back(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    // String and path lengths beyond the bytes left, up to the largest.
    bad.push_back({0x06, 0, 0, 0, 0, 0x0B, 1, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0x0B, 1, 0, 0, 0, 0x10, 0x07, 0x08, 0, 0, 0, 'a', 'b'});
    // The tags before the string match writeSequence, so checked reading gets as far as the length
    // too. With 0xFFFFFFFF, a 32-bit sum of position and length wraps to a small number, so a
    // bounds check must not rely on that sum.
    bad.push_back({0x06, 0, 0, 0, 0, 0x07, 0, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0x0B, 1, 0, 0, 0, 0x10, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 'a'});

    for (const Bytes& bytes : bad)
        for (bool safeMode : {true, false})
            for (BlobMode mode : {BLOB_READONLY, BLOB_EXTRACT_AND_WRITE_ENABLED})
            {
                Blob blob(bytes.data(), static_cast<u32>(bytes.size()), safeMode);
                // Extract mode works on its own copy, so one entry can serve all four
                // combinations.
                blob.setMode(mode);
                // The answer is ignored: what counts is the failure flag, and that reads after the
                // first failure stay within the bytes too.
                readSequence(blob);
                EXPECT_TRUE(blob.hasFailed()) << bytes.size() << " bytes, safe " << safeMode << ", mode " << mode;
            }

    // A short string leaves the output as it was.
    const u8 lying[] = {0x10, 0x07, 0x09, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0};
    // The stored length is 9, but only 4 bytes follow it.
    Blob blob(lying, sizeof(lying));
    String8 text("kept");
    blob.extractString8(text, 0);
    EXPECT_TRUE(blob.isErrorOccured());
    EXPECT_EQ(text, "kept");
}

TEST(Blob, StringWithoutItsZeroEndsAtTheStoredLength)
{
    const u8 raw[] = {0x10, 0x07, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd'};
    // The length 3 leaves out a closing zero, and the next byte is 'd'. The text must end by its
    // length, not by searching for a zero.
    Blob blob(raw, sizeof(raw));
    String8 text;
    blob.extractString8(text, 0);
    EXPECT_FALSE(blob.hasFailed());
    EXPECT_EQ(text, "abc");
}

TEST(Blob, InsertionGrowsAnOwnedBufferAndIsRefusedElsewhere)
{
    // Four bytes can't hold even one tagged value, so the first insertion already has to grow the
    // buffer.
    Blob small(BLOB_EXTRACT_AND_WRITE_ENABLED, 4);
    for (s32 i = 0; i < 100; ++i)
        ASSERT_TRUE(small.addInt32(small.getSize(), i));
    // 100 values of 5 bytes each.
    EXPECT_GE(small.getBufferSize(), 500u);
    // Consumed front bytes are reused before the buffer grows again.
    EXPECT_EQ(small.extractInt32(0), 0);
    ASSERT_TRUE(small.addInt32(small.getSize(), 100));
    for (s32 i = 1; i <= 100; ++i)
        ASSERT_EQ(small.extractInt32(0), i);
    EXPECT_FALSE(small.hasFailed());

    // An insertion may start at the end of the data but not behind it, as that would leave a gap;
    // a refused one leaves the size alone.
    Blob beyond;
    EXPECT_FALSE(beyond.addInt32(1, 1)); // past the end of the data
    EXPECT_TRUE(beyond.isErrorOccured());
    EXPECT_EQ(beyond.getSize(), 0u);

    const u8 raw[] = {0x06, 1, 0, 0, 0};
    Blob reader(raw, sizeof(raw));
    EXPECT_FALSE(reader.addInt32(0, 2));
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_EQ(reader.getSize(), sizeof(raw));
}

TEST(Blob, ExtractModeOverCallerBytesWorksOnACopy)
{
    const u8 raw[] = {0x06, 1, 0, 0, 0, 0x06, 2, 0, 0, 0};
    Blob blob(raw, sizeof(raw));
    EXPECT_FALSE(blob.isResponsibleForFreeingMemory());
    // Extracting changes the data, so the switch first moves the blob to memory of its own.
    blob.setMode(BLOB_EXTRACT_AND_WRITE_ENABLED);
    EXPECT_TRUE(blob.isResponsibleForFreeingMemory());
    // Taking the second value first leaves the first one at position 0.
    EXPECT_EQ(blob.extractInt32(5), 2);
    EXPECT_EQ(blob.extractInt32(0), 1);
    // Bytes 5 and 6 belong to the value extracted first; the caller's array must still hold them.
    EXPECT_EQ(raw[5], 0x06);
    EXPECT_EQ(raw[6], 2);
}
