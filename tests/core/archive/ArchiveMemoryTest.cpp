/*
 * Pins down the byte format and failure rules of the memory archive. One serialize call both
 * writes and reads, depending on the archive's direction, so most tests write, rewind and read
 * back with the same routine. AllKinds is the shared sample: its fixed field order drives both the
 * round trip and the truncation test. Errors stick until a rewind starts a new pass, and reads
 * after an error yield zero. Tests that provoke errors hold a LogSilencer while they do so.
 */
#include "core/archive/ArchiveMemory.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

std::string hexOf(const u8* data, u32 size)
{
    std::string out;
    // Room for the longest piece: a space, two digits and the terminator.
    char byte[4];
    for (u32 i = 0; i < size; ++i)
    {
        // The space goes before each byte except the first, so the text has none at either end and
        // can be compared directly with a literal.
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", data[i]);
        out += byte;
    }
    return out;
}

std::string hexOf(const ArchiveMemory& archive)
{
    return hexOf(archive.getData(), archive.getSize());
}

// Cross has its top bit set, so it shows whether a one-byte enum is widened without sign
// extension.
enum class Mood : u8
{
    Calm = 2,
    Cross = 0xF0,
};

// A negative value, to show that the sign survives the trip through four bytes.
enum Signed
{
    Signed_Minus = -3,
};

// One value of every kind the archive moves, in a fixed order; the same
// routine writes and reads, as the engine's own formats do.
struct AllKinds
{
    bool flag = false;
    char c = 0;
    s8 i8 = 0;
    u8 b = 0;
    s16 i16 = 0;
    u16 w = 0;
    s32 i32 = 0;
    u32 d = 0;
    s64 i64 = 0;
    u64 q = 0;
    unsigned long long ull = 0;
    f32 f = 0;
    f64 g = 0;
    Mood mood = Mood::Calm;
    Signed sgn = Signed_Minus;
    u8 raw[3] = {};
    ArchiveMemory nested;
    u32 count = 0;
    u16 elems[2] = {};
    u32 tail = 0;

    void serialize(ArchiveMemory& a)
    {
        a.serialize(flag);
        a.serialize(c);
        a.serialize(i8);
        a.serialize(b);
        a.serialize(i16);
        a.serialize(w);
        a.serialize(i32);
        a.serialize(d);
        a.serialize(i64);
        a.serializeInternal(q);
        a.serialize(ull);
        a.serialize(f);
        a.serialize(g);
        a.serialize(mood);
        a.serialize(sgn);
        a.serializeBuffer(raw, sizeof raw);
        nested.serialize(a);
        // The element size lets the reader refuse a count that the remaining bytes cannot hold.
        // The loop is also bounded by 2 because the count comes from the stream while elems has a
        // fixed size.
        if (a.serializeCount(count, sizeof(u16)))
            for (u32 i = 0; i < count && i < 2; ++i)
                a.serialize(elems[i]);
        // Must stay last: the truncation test relies on every shortened stream cutting into this
        // field.
        a.serialize(tail);
    }
};

// Values are picked to expose mistakes: type limits, negative numbers, and words whose bytes
// differ so that a wrong byte order shows. A new field in AllKinds needs a non-default value here,
// or a lost field would go unnoticed.
AllKinds sampleValues()
{
    AllKinds v;
    v.flag = true;
    v.c = 'Q';
    v.i8 = std::numeric_limits<s8>::min();
    v.b = 0xFE;
    v.i16 = -2;
    v.w = 0xBEEF;
    v.i32 = std::numeric_limits<s32>::min();
    v.d = 0xDEADBEEF;
    v.i64 = -1234567890123LL;
    v.q = 0x0102030405060708ULL;
    v.ull = std::numeric_limits<unsigned long long>::max();
    v.f = -0.15625f;
    v.g = 1.0 / 3.0;
    v.mood = Mood::Cross;
    v.sgn = Signed_Minus;
    v.raw[0] = 9;
    v.raw[1] = 8;
    v.raw[2] = 7;
    u8 inner[2] = {0xAA, 0xBB};
    // A default-constructed archive accepts writes, so the nested one can be filled directly.
    v.nested.serializeBuffer(inner, 2);
    v.count = 2;
    v.elems[0] = 0x1111;
    v.elems[1] = 0x2222;
    v.tail = 0xFFFFFFFF;
    return v;
}

// Copies the bytes, so they no longer depend on the archive's buffer.
std::vector<u8> bytesOf(const ArchiveMemory& a)
{
    return std::vector<u8>(a.getData(), a.getData() + a.getSize());
}

} // namespace

TEST(ArchiveMemory, KnownSequenceBytesAndGrowth)
{
    ArchiveMemory a(false);
    u32 one = 1;
    f32 fone = 1.0f;
    u8 ff = 255;
    a.serialize(one);
    // The first write of n bytes reserves 2n.
    EXPECT_EQ(a.getCapacity(), 8u);
    a.serialize(fone);
    a.serialize(ff);
    EXPECT_EQ(hexOf(a), "00 00 00 01 3F 80 00 00 FF");
    EXPECT_EQ(a.getSize(), 9u);
    // The ninth byte does not fit in 8, so the buffer grows to twice the size then needed: 2 * 9 =
    // 18.
    EXPECT_EQ(a.getCapacity(), 18u);

    // Returns to position 0 and switches to reading; the nine bytes stay.
    a.rewindForReading();
    u32 one2 = 0;
    f32 fone2 = 0;
    u8 ff2 = 0;
    a.serialize(one2);
    a.serialize(fone2);
    a.serialize(ff2);
    EXPECT_EQ(one2, 1u);
    EXPECT_EQ(fone2, 1.0f);
    EXPECT_EQ(ff2, 255);
    EXPECT_EQ(a.getSeekPos(), 9u);
    EXPECT_FALSE(a.hasError());
}

TEST(ArchiveMemory, ByteFormOfEachType)
{
    struct Case
    {
        const char* name;
        void (*write)(ArchiveMemory&);
        const char* hex;
    };
    // Numbers are stored high byte first, so 0x1234 becomes 12 34. Floats use their IEEE bits:
    // -2.5 is -1.25 * 2, which gives C0 20 00 00. Enums take four bytes whatever their underlying
    // type, so Cross becomes 00 00 00 F0 and -3 becomes FF FF FF FD.
    const Case cases[] = {
        {"s16", [](ArchiveMemory& a) { s16 v = -2; a.serialize(v); }, "FF FE"},
        {"u16", [](ArchiveMemory& a) { u16 v = 0x1234; a.serializeInternal(v); }, "12 34"},
        {"s32", [](ArchiveMemory& a) { s32 v = -2; a.serialize(v); }, "FF FF FF FE"},
        {"u64", [](ArchiveMemory& a) { u64 v = 0x0102030405060708ULL; a.serialize(v); }, "01 02 03 04 05 06 07 08"},
        {"s64", [](ArchiveMemory& a) { s64 v = -2; a.serialize(v); }, "FF FF FF FF FF FF FF FE"},
        {"long is 4 bytes", [](ArchiveMemory& a) { long v = -2; a.serialize(v); }, "FF FF FF FE"},
        {"unsigned long is 4 bytes", [](ArchiveMemory& a) { unsigned long v = 0x01020304ul; a.serialize(v); },
         "01 02 03 04"},
        {"f64", [](ArchiveMemory& a) { f64 v = 1.0; a.serialize(v); }, "3F F0 00 00 00 00 00 00"},
        {"f32 negative", [](ArchiveMemory& a) { f32 v = -2.5f; a.serialize(v); }, "C0 20 00 00"},
        {"bool", [](ArchiveMemory& a) { bool t = true, f = false; a.serialize(t); a.serialize(f); }, "01 00"},
        {"s8", [](ArchiveMemory& a) { s8 v = -1; a.serialize(v); }, "FF"},
        {"enum of u8 as s32", [](ArchiveMemory& a) { Mood m = Mood::Cross; a.serialize(m); }, "00 00 00 F0"},
        {"negative enum", [](ArchiveMemory& a) { Signed s = Signed_Minus; a.serialize(s); }, "FF FF FF FD"},
        {"raw block", [](ArchiveMemory& a) { u8 r[3] = {1, 2, 3}; a.serializeBlock8(r, 3); }, "01 02 03"},
        {"count", [](ArchiveMemory& a) { u32 n = 3; a.serializeCount(n, 4); }, "00 00 00 03"},
    };
    for (const Case& c : cases)
    {
        ArchiveMemory a(false);
        c.write(a);
        EXPECT_EQ(hexOf(a), c.hex) << c.name;
        EXPECT_FALSE(a.hasError()) << c.name;
    }
}

// long reads back sign-extended from its 4 bytes; a value that needs more
// fails the archive when written and stores nothing.
TEST(ArchiveMemory, LongsAreFourBytesAndRefuseWiderValues)
{
    ArchiveMemory a(false);
    // The outermost values that still fit in four bytes, one signed and one unsigned.
    long l = INT32_MIN;
    unsigned long ul = UINT32_MAX;
    a.serialize(l);
    a.serialize(ul);
    ASSERT_EQ(a.getSize(), 8u);
    a.rewindForReading();
    long l2 = 0;
    unsigned long ul2 = 0;
    a.serialize(l2);
    a.serialize(ul2);
    EXPECT_EQ(l2, INT32_MIN);
    EXPECT_EQ(ul2, UINT32_MAX);
    EXPECT_FALSE(a.hasError());

    // Each value is one step outside the range: INT32_MAX + 1, INT32_MIN - 1 and UINT32_MAX + 1.
    // These literals need a long of more than 32 bits.
    const std::function<void(ArchiveMemory&)> wide[] = {
        [](ArchiveMemory& w) { long v = 0x80000000L; w.serialize(v); },
        [](ArchiveMemory& w) { long v = -0x80000001L; w.serialize(v); },
        [](ArchiveMemory& w) { unsigned long v = 0x100000000ul; w.serialize(v); },
    };
    for (const auto& write : wide)
    {
        ArchiveMemory w(false);
        // Created anew for each case, so the count below covers one write: a refused value logs
        // exactly one message.
        LogSilencer silence;
        write(w);
        EXPECT_TRUE(w.hasError());
        EXPECT_EQ(w.getSize(), 0u);
        EXPECT_EQ(silence.count(), 1u);
    }
}

TEST(ArchiveMemory, EveryTypeRoundTrips)
{
    AllKinds in = sampleValues();
    ArchiveMemory a(false);
    in.serialize(a);
    ASSERT_FALSE(a.hasError());

    a.rewindForReading();
    AllKinds out;
    out.serialize(a);
    EXPECT_FALSE(a.hasError());
    // Equal positions show that reading consumed exactly what writing produced, with no bytes left
    // over.
    EXPECT_EQ(a.getSeekPos(), a.getSize());
    EXPECT_EQ(out.flag, in.flag);
    EXPECT_EQ(out.c, in.c);
    EXPECT_EQ(out.i8, in.i8);
    EXPECT_EQ(out.b, in.b);
    EXPECT_EQ(out.i16, in.i16);
    EXPECT_EQ(out.w, in.w);
    EXPECT_EQ(out.i32, in.i32);
    EXPECT_EQ(out.d, in.d);
    EXPECT_EQ(out.i64, in.i64);
    EXPECT_EQ(out.q, in.q);
    EXPECT_EQ(out.ull, in.ull);
    EXPECT_EQ(out.f, in.f);
    EXPECT_EQ(out.g, in.g);
    EXPECT_EQ(out.mood, in.mood);
    EXPECT_EQ(out.sgn, in.sgn);
    EXPECT_EQ(hexOf(out.raw, 3), "09 08 07");
    EXPECT_EQ(hexOf(out.nested), "AA BB");
    // Reading a nested archive also turns it to reading, ready for its contents to be taken out.
    EXPECT_TRUE(out.nested.isReading());
    EXPECT_EQ(out.count, 2u);
    EXPECT_EQ(out.elems[1], 0x2222);
    EXPECT_EQ(out.tail, in.tail);
}

TEST(ArchiveMemory, FloatBitPatternsSurvive)
{
    // A NaN with a payload, negative infinity, negative zero and the smallest denormal.
    const u32 patterns[] = {0x7FC00001u, 0xFF800000u, 0x80000000u, 0x00000001u};
    for (u32 bits : patterns)
    {
        ArchiveMemory a(false);
        f32 f = std::bit_cast<f32>(bits);
        a.serialize(f);
        a.rewindForReading();
        f32 back = 0;
        a.serialize(back);
        // Compared as bits, because a NaN is unequal to itself and negative zero equals zero.
        EXPECT_EQ(std::bit_cast<u32>(back), bits);
    }
}

TEST(ArchiveMemory, WritingInsideDataOverwritesWithoutGrowing)
{
    ArchiveMemory a(false);
    for (u32 i = 0; i < 3; ++i)
        a.serialize(i);
    ASSERT_EQ(a.getSize(), 12u);
    a.rewindForReading();
    a.setReading(false); // position 0, size kept: overwrite in place
    u32 patch = 0xCAFEF00D;
    a.serialize(patch);
    // The patch moves the position from 0 to 4, inside the existing 12 bytes, so the size does not
    // change.
    EXPECT_EQ(a.getSize(), 12u);
    EXPECT_EQ(hexOf(a), "CA FE F0 0D 00 00 00 01 00 00 00 02");

    // A writer patching a size word it left earlier.
    ASSERT_TRUE(a.seek(8));
    u32 last = 7;
    a.serialize(last);
    EXPECT_EQ(hexOf(a), "CA FE F0 0D 00 00 00 01 00 00 00 07");
}

TEST(ArchiveMemory, NestedArchiveFormAndReadBack)
{
    ArchiveMemory inner(false);
    u8 three[3] = {0x0A, 0x0B, 0x0C};
    inner.serializeBuffer(three, 3);
    // A linker must add nothing to the nested form; the bytes expected below are just the size and
    // the data.
    inner.createLinker();

    ArchiveMemory outer(false);
    inner.serialize(outer);
    // A four-byte size, then the raw bytes.
    EXPECT_EQ(hexOf(outer), "00 00 00 03 0A 0B 0C");

    outer.rewindForReading();
    ArchiveMemory back(false);
    u8 stale = 0x55;
    back.serialize(stale); // old contents must go
    back.createLinker();
    back.serialize(outer);
    EXPECT_TRUE(back.isReading());
    EXPECT_EQ(back.getSize(), 3u);
    // Reading a nested archive allocates exactly its size, unlike the doubling seen when writing.
    EXPECT_EQ(back.getCapacity(), 3u);
    EXPECT_EQ(back.getSeekPos(), 0u);
    // The linker made before the read belonged to the old contents and is dropped with them.
    EXPECT_EQ(back.getLinker(), nullptr);
    EXPECT_EQ(hexOf(back), "0A 0B 0C");
    // Four bytes of size plus three of data.
    EXPECT_EQ(outer.getSeekPos(), 7u);

    // An empty nested archive is just its size word.
    ArchiveMemory empty(false);
    ArchiveMemory holder(false);
    empty.serialize(holder);
    EXPECT_EQ(hexOf(holder), "00 00 00 00");
}

TEST(ArchiveMemory, NestedIntoItselfFails)
{
    LogSilencer quiet;
    ArchiveMemory a(false);
    u8 b = 1;
    a.serialize(b);
    a.serialize(a);
    EXPECT_TRUE(a.hasError());
    // The failed call leaves no trace, not even a size word; the one byte written before remains.
    EXPECT_EQ(a.getSize(), 1u);
}

TEST(ArchiveMemory, CopiesDuplicateBytesButNotLinker)
{
    ArchiveMemory a(false);
    u32 v = 0x01020304;
    a.serialize(v);
    a.serialize(v);
    a.createLinker();
    // A position in the middle differs from both the start and the end at 8, so the copy must
    // carry it over and cannot pass by resetting it.
    a.seek(4);

    ArchiveMemory copy(a);
    EXPECT_EQ(hexOf(copy), hexOf(a));
    // Each archive owns its own buffer.
    EXPECT_NE(copy.getData(), a.getData());
    EXPECT_EQ(copy.getSeekPos(), 4u);
    EXPECT_EQ(copy.getCapacity(), a.getCapacity());
    EXPECT_FALSE(copy.isReading());
    EXPECT_EQ(copy.getLinker(), nullptr);

    ArchiveMemory assigned(true);
    assigned = a;
    EXPECT_EQ(hexOf(assigned), hexOf(a));
    EXPECT_EQ(assigned.getLinker(), nullptr);
    // Assigning from an archive without a buffer must also drop the one already held.
    assigned = ArchiveMemory(true); // source without buffer
    EXPECT_EQ(assigned.getData(), nullptr);
    EXPECT_EQ(assigned.getSize(), 0u);
}

TEST(ArchiveMemory, ReserveKeepsOnlyWhatFits)
{
    ArchiveMemory a(false);
    for (u32 i = 0; i < 4; ++i)
        a.serialize(i);
    // Sixteen bytes are cut to six, and the position, which was at 16, is pulled back to the new
    // end. What remains is the word 0 and the first two bytes of the word 1, all zero.
    a.reserve(6);
    EXPECT_EQ(a.getCapacity(), 6u);
    EXPECT_EQ(a.getSize(), 6u);
    EXPECT_EQ(a.getSeekPos(), 6u);
    EXPECT_EQ(hexOf(a), "00 00 00 00 00 00");
    // Reserving nothing releases the buffer.
    a.reserve(0);
    EXPECT_EQ(a.getData(), nullptr);
    EXPECT_EQ(a.getSize(), 0u);

    // Caller-filled archive: the bytes start as zeros, size is capped.
    ArchiveMemory filled(8, 20, true);
    EXPECT_EQ(filled.getCapacity(), 8u);
    EXPECT_EQ(filled.getSize(), 8u);
    EXPECT_EQ(hexOf(filled), "00 00 00 00 00 00 00 00");
}

// Every prefix of a valid stream is a damaged stream: each must end in the
// sticky error, yield zeros after the cut, and never read beyond the bytes
// it was given (the reading archive holds an exact-size copy, so the
// sanitizer sees any overrun).
TEST(ArchiveMemory, EveryTruncationFailsCleanly)
{
    AllKinds in = sampleValues();
    ArchiveMemory w(false);
    in.serialize(w);
    const std::vector<u8> full = bytesOf(w);

    LogSilencer quiet;
    // Starts with an empty stream and stops one byte short of the full one.
    for (u32 cut = 0; cut < full.size(); ++cut)
    {
        ArchiveMemory r(full.data(), cut);
        AllKinds out;
        out.serialize(r);
        EXPECT_TRUE(r.hasError()) << "cut at " << cut;
        // A failed read must not move the position past the end.
        EXPECT_LE(r.getSeekPos(), cut);
        // The last value is always past the cut, and reads as zero.
        EXPECT_EQ(out.tail, 0u) << "cut at " << cut;
    }
    EXPECT_GT(quiet.count(), 0u);

    // The uncut stream reads without error, so the failures above come from the cuts and not from
    // the sample.
    ArchiveMemory whole(full.data(), static_cast<u32>(full.size()));
    AllKinds out;
    out.serialize(whole);
    EXPECT_FALSE(whole.hasError());
}

TEST(ArchiveMemory, HostileSizesFailBeforeAllocating)
{
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
        bool (*read)(ArchiveMemory&);
    };
    // Each case asks for more than is left. Two elements of 8 bytes need 16 where 11 remain; a
    // nested size of 5 meets 4 bytes. A refused count reads as 0, a refused nested archive stays
    // empty, a short raw block is zeroed whole and not partly filled, and a refused seek leaves
    // the position alone but still sets the error.
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1},
         [](ArchiveMemory& a) { u32 n = 99; bool ok = a.serializeCount(n, 1); return !ok && n == 0; }},
        {"count of 8-byte elements just past the end", {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         [](ArchiveMemory& a) { u32 n = 0; return !a.serializeCount(n, 8) && n == 0; }},
        {"nested size past the end", {0, 0, 0, 5, 1, 2, 3, 4},
         [](ArchiveMemory& a) { ArchiveMemory sub(false); sub.serialize(a); return sub.getSize() == 0 && sub.getData() == nullptr; }},
        {"nested size near 4 GiB", {0xFF, 0xFF, 0xFF, 0xF0, 1},
         [](ArchiveMemory& a) { ArchiveMemory sub(false); sub.serialize(a); return sub.getSize() == 0 && sub.hasError(); }},
        {"raw block past the end", {1, 2, 3},
         [](ArchiveMemory& a) { u8 buf[4] = {9, 9, 9, 9}; a.serializeBuffer(buf, 4); return buf[0] == 0 && buf[3] == 0; }},
        {"seek past the end", {1, 2, 3},
         [](ArchiveMemory& a) { return !a.seek(4) && a.getSeekPos() == 0; }},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        ArchiveMemory a(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_TRUE(c.read(a)) << c.name;
        EXPECT_TRUE(a.hasError()) << c.name;
        // Sticky: bytes that would fit still read as zero after the failure.
        a.seek(0);
        u8 after = 0xAA;
        a.serialize(after);
        EXPECT_EQ(after, 0) << c.name;
        EXPECT_TRUE(a.hasError()) << c.name;
    }
}

TEST(ArchiveMemory, CountThatFitsIsAccepted)
{
    // Two elements of 4 bytes need 8, exactly what follows the count, so the limit itself is
    // allowed.
    const u8 bytes[] = {0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 9};
    ArchiveMemory a(bytes, sizeof bytes);
    u32 n = 0;
    ASSERT_TRUE(a.serializeCount(n, 4));
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(a.hasError());
}

TEST(ArchiveMemory, RewindsStartNewPasses)
{
    LogSilencer quiet;
    const u8 bytes[] = {0, 0, 0, 4};
    ArchiveMemory a(bytes, sizeof bytes);
    // Needs 8 bytes where there are 4, which sets the error.
    u64 tooBig = 0;
    a.serialize(tooBig);
    ASSERT_TRUE(a.hasError());

    // Clears the error as well as the position, so the same four bytes can now be read as a u32.
    a.rewindForReading();
    EXPECT_FALSE(a.hasError());
    u32 v = 0;
    a.serialize(v);
    EXPECT_EQ(v, 4u);

    // The copy pattern: clear, write, rewind, read into another value.
    a.clear();
    EXPECT_EQ(a.getCapacity(), 0u);
    // The archive was built for reading, so its direction has to be turned before anything can be
    // written.
    a.setReading(false);
    a.rewindForWriting();
    f64 g = 2.5;
    a.serialize(g);
    a.rewindForReading();
    f64 copy = 0;
    a.serialize(copy);
    EXPECT_EQ(copy, 2.5);
    EXPECT_FALSE(a.hasError());
}
