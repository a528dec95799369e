/*
 * Exercises the binary and the load-in-place serializer on streams spelled out by hand, on round
 * trips and on damaged input. The serializer handed to a callback decides whether its fields are
 * written or read; writeFields strips the four version bytes and readFields puts them back, so the
 * fixtures show only the fields. Classes named by CRC are rebuilt through templateFactory, which
 * these helpers set on each serializer. Objects from a binary read lie on the heap and are deleted
 * one by one, while those of an in-place read share a block that is released whole.
 */
#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB.h"
#include "core/file/DynPath.h"
#include "core/file/Path.h"
#include "core/math/BezierCurve.h"
#include "core/math/BezierCurveFloat.h"
#include "core/math/MathTools.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/spline.h"
#include "core/math/transform.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/SerializerMemCount.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "tests/core/serializer/SerializerTestTemplate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using namespace SerializerTestTemplate;

using Bytes = std::vector<u8>;

// Takes two digits for a byte and skips any character that is not a digit or an upper-case A to F,
// so spaces may stand anywhere. Lower-case letters are skipped as well, which would shift the
// digits after them, and a single digit left at the end is dropped.
Bytes hexBytes(const char* hex)
{
    Bytes out;
    unsigned int byte = 0;
    int digits = 0;
    for (const char* p = hex; *p; ++p)
    {
        char c = *p;
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0)
            continue;
        // For "3F" byte becomes 3 and then 3 * 16 + 15 = 63.
        byte = byte * 16 + static_cast<unsigned int>(v);
        if (++digits == 2)
        {
            out.push_back(static_cast<u8>(byte));
            byte = 0;
            digits = 0;
        }
    }
    return out;
}

// Streams are compared as text so that a failed check prints both of them in readable form.
std::string hexOf(const Bytes& bytes)
{
    std::string s;
    // Two digits, the space and the terminator fill the buffer exactly.
    char buf[4];
    for (u8 b : bytes)
    {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

// Copies the whole archive whatever its position, and the copy stays valid after the archive is
// gone.
Bytes bytesOf(const ArchiveMemory& archive)
{
    return Bytes(archive.getData(), archive.getData() + archive.getSize());
}

// The version a writer stores when m_engineDataVersion is left alone, high byte first.
const Bytes VersionOne = {0, 0, 0, 1};

Bytes withVersion(const Bytes& body)
{
    Bytes out = VersionOne;
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Runs `visit` with a binary writer; answers the stream without its leading
// data version.
Bytes writeFields(const std::function<void(CSerializerObject&)>& visit)
{
    ArchiveMemory out(false);
    CSerializerObjectBinary writer;
    writer.m_factory = &templateFactory();
    writer.Init(&out, 0);
    visit(writer);
    EXPECT_FALSE(writer.hasError());
    Bytes all = bytesOf(out);
    // Needs the four version bytes to be there; the iterator range would be invalid on a shorter
    // stream.
    return Bytes(all.begin() + 4, all.end());
}

// Runs `visit` with a binary reader over the version and `body`; true when
// it read every byte without error.
bool readFields(const Bytes& body, const std::function<void(CSerializerObject&)>& visit)
{
    const Bytes all = withVersion(body);
    ArchiveMemory in(all.data(), static_cast<u32>(all.size()));
    CSerializerObjectBinary reader;
    reader.m_factory = &templateFactory();
    reader.Init(&in, 0);
    visit(reader);
    // Bytes left over count as a failure, so a read that takes too little is caught as well as one
    // that runs off the end.
    return !reader.hasError() && in.getBytesLeft() == 0;
}

// ---------------------------------------------------------------- fixtures

struct HexCase
{
    const char* name;
    // The body without the data version, in the upper-case digits that hexBytes accepts.
    const char* hex;
    // Writes the value whose form `hex` is; null for read-only cases.
    std::function<void(CSerializerObject&)> write;
    // Reads `hex` and checks what came out.
    std::function<void(CSerializerObject&)> read;
};

// Each row states a stored form twice, as hex text and as values in its callbacks. Several readers
// start from old content, such as 99 or "previous text", to show that reading replaces it and does
// not add to it.
const std::vector<HexCase>& hexCases()
{
    static const std::vector<HexCase> cases = {
        {"vector of three u32", "00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 03",
         [](CSerializerObject& s) {
             vector<u32> v;
             v.push_back(1);
             v.push_back(2);
             v.push_back(3);
             s.Serialize(nullptr, v);
         },
         [](CSerializerObject& s) {
             vector<u32> v;
             v.push_back(99);
             s.Serialize(nullptr, v);
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(v[0], 1u);
             EXPECT_EQ(v[1], 2u);
             EXPECT_EQ(v[2], 3u);
         }},
        {"long and unsigned long take 4 bytes, long long 8", "FF FF FF FE 89 AB CD EF 00 00 00 00 00 00 00 05",
         [](CSerializerObject& s) {
             // Where long has eight bytes, -2 is narrowed to FF FF FF FE when written and must be
             // sign-extended when read, or it would come back as 4294967294.
             long l = -2;
             unsigned long ul = 0x89ABCDEFul;
             long long ll = 5;
             s.Serialize(nullptr, l);
             s.Serialize(nullptr, ul);
             s.Serialize(nullptr, ll);
         },
         [](CSerializerObject& s) {
             long l = 0;
             unsigned long ul = 0;
             long long ll = 0;
             s.Serialize(nullptr, l);
             s.Serialize(nullptr, ul);
             s.Serialize(nullptr, ll);
             EXPECT_EQ(l, -2);
             EXPECT_EQ(ul, 0x89ABCDEFul);
             EXPECT_EQ(ll, 5);
         }},
        {"empty vector", "00 00 00 00",
         [](CSerializerObject& s) {
             vector<u32> v;
             s.Serialize(nullptr, v);
             // Without elements there is no array to make room for, so the memory counter stays at
             // 0.
             EXPECT_EQ(s.m_memCount.m_memCount, 0u);
         },
         [](CSerializerObject& s) {
             vector<u32> v;
             v.push_back(5);
             s.Serialize(nullptr, v);
             EXPECT_TRUE(v.empty());
         }},
        {"Color as blue green red alpha", "00 00 00 00 3F 00 00 00 3F 80 00 00 3F 80 00 00",
         [](CSerializerObject& s) {
             // The stored floats run in the reverse order of these arguments: 1, 1, 0.5, 0 comes
             // out as 0, 0.5, 1, 1.
             Color c(1.0f, 1.0f, 0.5f, 0.0f);
             s.Serialize(nullptr, c);
         },
         [](CSerializerObject& s) {
             Color c;
             s.Serialize(nullptr, c);
             EXPECT_EQ(c, Color(1.0f, 1.0f, 0.5f, 0.0f));
         }},
        {"bool is one byte", "01",
         [](CSerializerObject& s) {
             bool b = true;
             s.Serialize(nullptr, b);
         },
         [](CSerializerObject& s) {
             bool b = false;
             s.Serialize(nullptr, b);
             EXPECT_TRUE(b);
         }},
        {"enum is four bytes", "FF FF FF FE",
         [](CSerializerObject& s) {
             // The bytes FF FF FF FE are -2 as a signed word, so this covers an enumerator with
             // the top bit set.
             Mode m = Mode_Pose;
             s.Serialize(nullptr, m);
         },
         [](CSerializerObject& s) {
             Mode m = Mode_Idle;
             s.Serialize(nullptr, m);
             EXPECT_EQ(m, Mode_Pose);
         }},
        {"StringID is four bytes", "A1 B2 C3 D4",
         [](CSerializerObject& s) {
             StringID id(0xA1B2C3D4u);
             s.Serialize(nullptr, id);
         },
         [](CSerializerObject& s) {
             StringID id;
             s.Serialize(nullptr, id);
             EXPECT_EQ(id.getId(), 0xA1B2C3D4u);
         }},
        {"Vec3d is twelve bytes", "3F 80 00 00 40 00 00 00 BF 00 00 00",
         [](CSerializerObject& s) {
             Vec3d v(1.0f, 2.0f, -0.5f);
             s.Serialize(nullptr, v);
         },
         [](CSerializerObject& s) {
             Vec3d v(0.0f, 0.0f, 0.0f);
             s.Serialize(nullptr, v);
             EXPECT_EQ(v, Vec3d(1.0f, 2.0f, -0.5f));
         }},
        {"String8 as length and bytes", "00 00 00 03 61 62 63",
         [](CSerializerObject& s) {
             String8 text("abc");
             s.Serialize(nullptr, text);
         },
         [](CSerializerObject& s) {
             String8 text("previous text");
             s.Serialize(nullptr, text);
             EXPECT_TRUE(text == "abc");
         }},
        {"64-bit and 16-bit values", "FE DC BA 98 76 54 32 10 80 01",
         [](CSerializerObject& s) {
             u64 wide = 0xFEDCBA9876543210ull;
             // In 16 bits -32767 is 0x8001, which gives two different bytes and so shows their
             // order.
             s16 small = -32767;
             s.Serialize(nullptr, wide);
             s.Serialize(nullptr, small);
         },
         [](CSerializerObject& s) {
             u64 wide = 0;
             s16 small = 0;
             s.Serialize(nullptr, wide);
             s.Serialize(nullptr, small);
             EXPECT_EQ(wide, 0xFEDCBA9876543210ull);
             EXPECT_EQ(small, -32767);
         }},
        {"null polymorphic pointer", "FF FF FF FF",
         [](CSerializerObject& s) {
             // A polymorphic pointer begins with the CRC of its class, and the invalid id in that
             // place means null.
             TplNode* node = nullptr;
             s.SerializeObject(nullptr, node, nullptr, 0);
         },
         [](CSerializerObject& s) {
             // Reading the invalid id deletes the object the pointer held.
             TplNode* node = newObject<TplLeaf>();
             s.SerializeObject(nullptr, node, nullptr, 0);
             EXPECT_EQ(node, nullptr);
         }},
        {"null fixed pointer is its presence word", "00 00 00 00",
         [](CSerializerObject& s) {
             TplPoint* point = nullptr;
             s.SerializeObject(nullptr, point, 0);
         },
         [](CSerializerObject& s) {
             TplPoint* point = newObject<TplPoint>();
             s.SerializeObject(nullptr, point, 0);
             EXPECT_EQ(point, nullptr);
         }},
        {"set fixed pointer", "00 00 00 01 3F 80 00 00 00 00 00 00 01 00 00 00 03",
         [](CSerializerObject& s) {
             // The row has 17 bytes: presence word 1, two floats, one byte for the bool and the
             // mode 3 in four bytes. No CRC is stored, since the pointer's type fixes the class.
             TplPoint p;
             p.m_at = Vec2d(1.0f, 0.0f);
             p.m_on = true;
             p.m_mode = Mode_Dance;
             TplPoint* point = &p;
             s.SerializeObject(nullptr, point, 0);
         },
         [](CSerializerObject& s) {
             TplPoint* point = nullptr;
             s.SerializeObject(nullptr, point, 0);
             ASSERT_NE(point, nullptr);
             EXPECT_EQ(point->m_at, Vec2d(1.0f, 0.0f));
             EXPECT_TRUE(point->m_on);
             EXPECT_EQ(point->m_mode, Mode_Dance);
             // The reader created the point on the heap, and the caller owns it.
             deleteCategory(point);
         }},
        {"map in ascending key order", "00 00 00 02 00 00 00 01 00 00 00 01 61 00 00 00 02 00 00 00 01 62",
         [](CSerializerObject& s) {
             map<u32, String8> m;
             // Key 2 goes in first but key 1 leads the stream, so the order comes from the map and
             // not from the insertions.
             m[2] = "b";
             m[1] = "a";
             s.Serialize(nullptr, m);
         },
         [](CSerializerObject& s) {
             map<u32, String8> m;
             m[9] = "gone";
             s.Serialize(nullptr, m);
             ASSERT_EQ(m.size(), 2u);
             EXPECT_TRUE(m[1] == "a");
             EXPECT_TRUE(m[2] == "b");
         }},
        {"repeated map key keeps the last value", "00 00 00 02 00 00 00 01 00 00 00 01 61 00 00 00 01 00 00 00 01 62",
         nullptr,
         [](CSerializerObject& s) {
             map<u32, String8> m;
             s.Serialize(nullptr, m);
             // The stream announces two entries; the second has the same key and overwrites "a"
             // with "b", so one remains.
             ASSERT_EQ(m.size(), 1u);
             EXPECT_TRUE(m[1] == "b");
         }},
    };
    return cases;
}

TEST(SerializerBinary, HexFixturesEncodeAndDecode)
{
    for (const HexCase& c : hexCases())
    {
        SCOPED_TRACE(c.name);
        const Bytes expected = hexBytes(c.hex);
        // A stream that no writer produces, such as the repeated key, is only read.
        if (c.write)
        {
            EXPECT_EQ(hexOf(writeFields(c.write)), hexOf(expected));
        }
        EXPECT_TRUE(readFields(expected, c.read));
    }
}

// A long that the 4-byte form cannot hold fails the pass when written.
TEST(SerializerBinary, LongsBeyond32BitsAreAnErrorWhenWritten)
{
    // One step past each limit: 2^31, -2^31 - 1 and 2^32. The test needs a host whose long has 64
    // bits to hold them.
    const std::function<void(CSerializerObject&)> writes[] = {
        [](CSerializerObject& s) { long v = 0x80000000L; s.Serialize(nullptr, v); },
        [](CSerializerObject& s) { long v = -0x80000001L; s.Serialize(nullptr, v); },
        [](CSerializerObject& s) { unsigned long v = 0x100000000ul; s.Serialize(nullptr, v); },
    };
    for (const auto& write : writes)
    {
        ArchiveMemory out(false);
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        LogSilencer silence;
        write(writer);
        EXPECT_TRUE(writer.hasError());
        EXPECT_GE(silence.count(), 1u); // the reason, then the failed stream
    }
    // The limits themselves fit.
    const Bytes body = writeFields([](CSerializerObject& s) {
        // The lowest signed and the highest unsigned value of 32 bits, the last ones the stored
        // form can hold.
        long low = INT32_MIN;
        unsigned long high = UINT32_MAX;
        s.Serialize(nullptr, low);
        s.Serialize(nullptr, high);
    });
    EXPECT_EQ(hexOf(body), hexOf(hexBytes("80 00 00 00 FF FF FF FF")));
}

TEST(SerializerBinary, StreamBeginsWithDataVersion)
{
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        // Differs from the usual 1, so the reader can only answer 7 if it took the number from the
        // stream.
        writer.m_engineDataVersion = 7;
        writer.Init(&out, 0);
        u32 value = 0xAABBCCDDu;
        writer.Serialize(nullptr, value);
    }
    EXPECT_EQ(hexOf(bytesOf(out)), hexOf(hexBytes("00 00 00 07 AA BB CC DD")));

    out.rewindForReading();
    CSerializerObjectBinary reader;
    reader.Init(&out, 0);
    EXPECT_TRUE(reader.isReading());
    EXPECT_EQ(reader.getDataVersion(), 7u);
    u32 value = 0;
    reader.Serialize(nullptr, value);
    EXPECT_EQ(value, 0xAABBCCDDu);
    // Rewinding goes back to the first field and not to the first byte: the position is 4, behind
    // the version, which is kept and not read again.
    reader.rewindForReading();
    EXPECT_EQ(reader.getDataVersion(), 7u);
    EXPECT_EQ(out.getSeekPos(), 4u);
}

TEST(SerializerBinary, TypedFormsRoundTrip)
{
    // Every typed form not covered by a hex fixture: written, read into
    // fresh values, compared.
    s8 tiny = -3;
    long wide = -0x01020304L;
    Angle angle(1.25f);
    AngleAmount amount(-0.5f);
    ColorInteger packed(0x11223344u);
    LocalisationId line(4242u);
    Platform platform(Platform::WII);
    Path path("Data/Songs/Intro.isc");
    DynPath dyn;
    dyn.set(Path("world/map.tsc"));
    // Stays empty; it is read over none2, which holds a path by then.
    DynPath none;
    ArchiveMemory nested(false);
    u32 inner = 0x5A5A5A5Au;
    // Gives the inner archive four bytes of content, which are stored as a value of the outer one.
    nested.serialize(inner);
    SIMDSoftware::simd::Matrix44 matrix = SIMDSoftware::simd::Matrix44::identity();
    matrix.setTranslation(Vec3d(1.0f, 2.0f, 3.0f));
    Vec2d v2(0.5f, -4.0f);

    // The stream carries no field names, so the order is the format: the reader below must visit
    // the same thirteen fields in the same order and with the same types.
    const Bytes body = writeFields([&](CSerializerObject& s) {
        s.Serialize(nullptr, tiny);
        s.Serialize(nullptr, wide);
        s.Serialize(nullptr, angle);
        s.Serialize(nullptr, amount);
        s.Serialize(nullptr, packed);
        s.Serialize(nullptr, line);
        s.Serialize(nullptr, platform);
        s.Serialize(nullptr, path);
        s.Serialize(nullptr, dyn);
        s.Serialize(nullptr, none);
        s.Serialize(nullptr, nested);
        s.Serialize(nullptr, matrix);
        s.Serialize(nullptr, v2);
    });

    s8 tiny2 = 0;
    long wide2 = 0;
    Angle angle2;
    AngleAmount amount2;
    ColorInteger packed2;
    LocalisationId line2;
    // Starts as another platform, so a read that does nothing would be noticed.
    Platform platform2(Platform::PC);
    Path path2;
    DynPath dyn2;
    DynPath none2;
    // Old content that reading an empty path has to clear.
    none2.set(Path("stale/path.txt"));
    ArchiveMemory nested2(false);
    SIMDSoftware::simd::Matrix44 matrix2;
    Vec2d v22(0.0f, 0.0f);
    EXPECT_TRUE(readFields(body, [&](CSerializerObject& s) {
        s.Serialize(nullptr, tiny2);
        s.Serialize(nullptr, wide2);
        s.Serialize(nullptr, angle2);
        s.Serialize(nullptr, amount2);
        s.Serialize(nullptr, packed2);
        s.Serialize(nullptr, line2);
        s.Serialize(nullptr, platform2);
        s.Serialize(nullptr, path2);
        s.Serialize(nullptr, dyn2);
        s.Serialize(nullptr, none2);
        s.Serialize(nullptr, nested2);
        s.Serialize(nullptr, matrix2);
        s.Serialize(nullptr, v22);
    }));
    EXPECT_EQ(tiny2, tiny);
    EXPECT_EQ(wide2, wide);
    EXPECT_EQ(angle2.m_value, angle.m_value);
    EXPECT_EQ(amount2.m_value, amount.m_value);
    EXPECT_EQ(packed2, packed);
    EXPECT_EQ(line2, line);
    EXPECT_EQ(platform2.getId(), Platform::WII);
    EXPECT_EQ(path2, path);
    EXPECT_EQ(dyn2.get(), dyn.get());
    EXPECT_TRUE(none2.isEmpty());
    ASSERT_EQ(nested2.getSize(), 4u);
    u32 inner2 = 0;
    // The inner archive was only filled by the outer read; it has to be turned to reading from its
    // start before its value can be taken out.
    nested2.rewindForReading();
    nested2.serialize(inner2);
    EXPECT_EQ(inner2, inner);
    EXPECT_EQ(matrix2, matrix);
    EXPECT_EQ(v22, v2);
}

// ---------------------------------------------------------------- pointers

TEST(SerializerBinary, PolymorphicPointerReusesAnObjectOfTheStoredClass)
{
    TplLeaf leaf;
    leaf.m_name = "stored";
    leaf.m_weight = 2.0f;
    const Bytes leafBody = writeFields([&](CSerializerObject& s) {
        // The pointer is a TplNode, yet the CRC stored is that of the object behind it, which the
        // check of the first four bytes confirms.
        TplNode* p = &leaf;
        s.SerializeObject(nullptr, p, nullptr, 0);
    });
    TplGroup group;
    group.m_id = 77;
    const Bytes groupBody = writeFields([&](CSerializerObject& s) {
        TplNode* p = &group;
        s.SerializeObject(nullptr, p, nullptr, 0);
    });
    ASSERT_EQ(hexOf(Bytes(leafBody.begin(), leafBody.begin() + 4)),
              hexOf(Bytes{u8(TplLeaf::s_classCRC >> 24), u8(TplLeaf::s_classCRC >> 16), u8(TplLeaf::s_classCRC >> 8),
                          u8(TplLeaf::s_classCRC)}));

    TplNode* held = newObject<TplLeaf>();
    // Remembers the address, since equal field values alone could not tell a reused object from a
    // new one.
    TplNode* const before = held;
    EXPECT_TRUE(readFields(leafBody, [&](CSerializerObject& s) { s.SerializeObject(nullptr, held, nullptr, 0); }));
    EXPECT_EQ(held, before) << "an object of the stored class is read into, not replaced";
    EXPECT_TRUE(held->m_name == "stored");
    EXPECT_EQ(static_cast<TplLeaf*>(held)->m_weight, 2.0f);

    // The stream now names TplGroup while held is a TplLeaf, so the object cannot be read into and
    // a new group takes its place.
    EXPECT_TRUE(readFields(groupBody, [&](CSerializerObject& s) { s.SerializeObject(nullptr, held, nullptr, 0); }));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetObjectClassCRC(), TplGroup::s_classCRC);
    EXPECT_EQ(held->m_id, 77u);
    deleteCategory(held);
}

TEST(SerializerBinary, NullElementsOfPolymorphicVectorsAreDropped)
{
    TplLeaf a;
    a.m_id = 1;
    TplGroup b;
    b.m_id = 2;
    const Bytes body = writeFields([&](CSerializerObject& s) {
        vector<TplNode*> v;
        v.push_back(&a);
        // Allowed when writing a polymorphic vector, because a null has a stored form of its own.
        v.push_back(nullptr);
        v.push_back(&b);
        s.Serialize(nullptr, v, nullptr, 0);
    });

    // Read over a vector holding more objects than the stream: the extra one
    // is deleted, the null element removed, the rest move up.
    vector<TplNode*> v;
    // Four plain nodes against a stored leaf, null and group: neither class matches, so the kept
    // positions must get new objects.
    for (int i = 0; i < 4; ++i)
        v.push_back(newObject<TplNode>());
    EXPECT_TRUE(readFields(body, [&](CSerializerObject& s) { s.Serialize(nullptr, v, nullptr, 0); }));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->GetObjectClassCRC(), TplLeaf::s_classCRC);
    // The ids 1 and 2 show that closing the gap kept the order of the remaining elements.
    EXPECT_EQ(v[0]->m_id, 1u);
    EXPECT_EQ(v[1]->GetObjectClassCRC(), TplGroup::s_classCRC);
    EXPECT_EQ(v[1]->m_id, 2u);
    for (TplNode* n : v)
        deleteCategory(n);
}

// Local to these tests and absent from templateFactory, so a stream that named its CRC could not
// be read back.
class TplUnregistered : public TplNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TplUnregistered, TplNode)
};

TEST(SerializerBinary, WriterRefusesWhatNoReaderCouldRebuild)
{
    LogSilencer quiet;
    TplUnregistered stranger;
    const std::vector<std::pair<const char*, std::function<void(CSerializerObject&)>>> cases = {
        {"object of an unregistered class",
         [&](CSerializerObject& s) {
             TplNode* p = &stranger;
             s.SerializeObject(nullptr, p, nullptr, 0);
         }},
        {"null element among fixed-class pointers",
         [&](CSerializerObject& s) {
             TplPoint point;
             // Unlike a polymorphic vector, a vector of fixed-class pointers must have each
             // element set when it is written.
             vector<TplPoint*> v;
             v.push_back(&point);
             v.push_back(nullptr);
             s.Serialize(nullptr, v, 0u);
         }},
    };
    for (const auto& [name, visit] : cases)
    {
        SCOPED_TRACE(name);
        ArchiveMemory out(false);
        CSerializerObjectBinary writer;
        writer.m_factory = &templateFactory();
        writer.Init(&out, 0);
        visit(writer);
        EXPECT_TRUE(writer.hasError());
        // The failure must reach the archive too, for callers that hold the stream and no longer
        // the writer.
        EXPECT_TRUE(out.hasError());
    }
}

// ---------------------------------------------------------------- the template

class SerializerTemplate : public ::testing::TestWithParam<bool>
{
};

TEST_P(SerializerTemplate, RoundTripsNestedPolymorphicObjects)
{
    // False runs the binary serializer and true the load-in-place one over the same sample and the
    // same checks.
    const bool inPlace = GetParam();
    TplRoot source;
    buildSample(source);
    ArchiveMemory stream(false);
    if (inPlace)
        writeLoadInPlace(source, stream);
    else
        writeBinary(source, stream);
    ASSERT_FALSE(stream.hasError());
    // Serves as the input of the read and again as the reference for the bytes written at the end.
    const Bytes written = bytesOf(stream);

    TplRoot heapRoot;
    LoadInPlaceResult lip;
    // Points to heapRoot in binary mode and into the loaded block otherwise, so one set of field
    // checks covers both.
    TplRoot* root = &heapRoot;
    if (inPlace)
    {
        lip = readLoadInPlace(written.data(), static_cast<u32>(written.size()));
        ASSERT_TRUE(lip.ok);
        ASSERT_NE(lip.root, nullptr);
        root = lip.root;
        // The writer counted exactly what this reader carved.
        EXPECT_EQ(lip.carved, lip.blockSize);
    }
    else
    {
        ASSERT_TRUE(readBinary(written.data(), static_cast<u32>(written.size()), heapRoot));
    }

    EXPECT_EQ(root->m_version, 0x01020304u);
    EXPECT_TRUE(root->m_title == "sample template");
    ASSERT_EQ(root->m_tags.size(), 3u);
    EXPECT_TRUE(root->m_tags[2] == "third");
    EXPECT_EQ(root->m_wide, -0x0102030405060708LL);
    EXPECT_EQ(root->m_origin.m_mode, Mode_Pose);
    // The tree is reached through a TplNode pointer, so each cast also proves that the right class
    // was created.
    auto* top = DynamicCast<TplGroup>(root->m_tree);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->m_children.size(), 2u);
    auto* leaf = DynamicCast<TplLeaf>(top->m_children[0]);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_big, 0xFEDCBA9876543210ull);
    ASSERT_EQ(leaf->m_curve.size(), 2u);
    EXPECT_EQ(leaf->m_curve[1], -8.0f);
    EXPECT_TRUE(top->m_table[StringID(7u)] == "seven");
    ASSERT_EQ(top->m_grid.size(), 2u);
    EXPECT_EQ(top->m_grid[1][1], 10u);
    ASSERT_NE(top->m_point, nullptr);
    EXPECT_EQ(top->m_point->m_mode, Mode_Dance);
    auto* inner = DynamicCast<TplGroup>(top->m_children[1]);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->m_main, nullptr);
    EXPECT_TRUE(inner->m_main->m_name == "main");
    // The outer group has a point and the inner one has none, which covers both values of the
    // presence word.
    EXPECT_EQ(inner->m_point, nullptr);

    if (inPlace)
    {
        // Everything the reader created lives in the block.
        const char* begin = reinterpret_cast<const char*>(lip.root);
        // The root is the first object carved, so its address is also the start of the block.
        const char* end = begin + lip.blockSize;
        // The end is exclusive: a pointer to begin + blockSize already lies outside.
        auto inBlock = [&](const void* p) {
            const char* c = static_cast<const char*>(p);
            return c >= begin && c < end;
        };
        EXPECT_TRUE(inBlock(root->m_title.cStr()));
        EXPECT_TRUE(inBlock(root->m_tags.data()));
        EXPECT_TRUE(inBlock(top));
        EXPECT_TRUE(inBlock(inner->m_main));
        EXPECT_TRUE(inBlock(top->m_point));
        EXPECT_TRUE(inBlock(top->m_table[StringID(2u)].cStr()));
        EXPECT_TRUE(inBlock(top->m_grid[1].data()));
        EXPECT_TRUE(inBlock(leaf->m_curve.data()));
        // One block, aligned for any object, and each object the factory
        // placed in it sits at its own class's host alignment.
        EXPECT_EQ(reinterpret_cast<uPtr>(begin) % alignof(std::max_align_t), 0u);
        EXPECT_EQ(reinterpret_cast<uPtr>(top) % alignof(TplGroup), 0u);
        EXPECT_EQ(reinterpret_cast<uPtr>(inner) % alignof(TplGroup), 0u);
        EXPECT_EQ(reinterpret_cast<uPtr>(leaf) % alignof(TplLeaf), 0u);
    }

    // Writing what was read gives the same bytes back.
    ArchiveMemory again(false);
    // For the in-place mode this also shows that the loaded objects work as the source of a new
    // write.
    if (inPlace)
        writeLoadInPlace(*root, again);
    else
        writeBinary(*root, again);
    EXPECT_EQ(hexOf(bytesOf(again)), hexOf(written));

    // One call releases the root and all that was carved behind it. It has to come last, since
    // root and the node pointers lead into the block.
    if (inPlace)
        CSerializerLoadInPlace::freeBlock(lip.root);
}

INSTANTIATE_TEST_SUITE_P(Modes, SerializerTemplate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs, so a failure report shows the mode and not an
                             // index.
                             return info.param ? "LoadInPlace" : "Binary";
                         });

// ---------------------------------------------------------------- load in place

struct CountedRoot
{
    String8 m_text;
    vector<u32> m_values;

    QAN_DECLARE_SERIALIZE()
};

QAN_IMPLEMENT_SERIALIZE(CountedRoot)

void CountedRoot::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // The order of the members fixes the stream and also the place of each array in the block; the
    // expected size in the next test depends on the text coming before the values.
    QAN_SERIALIZE_MEMBER(m_text);
    QAN_SERIALIZE_MEMBER(m_values);
}

TEST(SerializerLoadInPlace, BlockSizeCountsRootTextAndArrays)
{
    // The counting rule on the sizes of a 32-bit writer: a 16-byte root, a
    // three-character text (4 bytes with its terminator), two u32 (8 bytes
    // at alignment 4).
    SerializerMemCount count;
    count.incrMemory(16, 4);
    count.incrMemory(3 + 1, 1);
    count.incrMemory(2 * 4, 4);
    // The root and the text give 16 + 4 = 20, which is already a multiple of 4, so the array adds
    // 8 without padding and the sum is 28.
    EXPECT_EQ(count.m_memCount, 28u);

    // The same fields through the writer, with this host's sizes.
    CountedRoot root;
    root.m_text = "abc";
    root.m_values.push_back(1);
    root.m_values.push_back(2);
    ArchiveMemory out(false);
    CSerializerLoadInPlace writer;
    writer.Init(&out, 0);
    root.Serialize(&writer, 0);
    // The block size stands near the start of the stream but is known only after the last field,
    // so close goes back and fills it in.
    writer.close();
    // The root followed by "abc" and its terminator, which need no alignment.
    const u32 afterText = static_cast<u32>(sizeof(CountedRoot)) + 4;
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4. With a root of 40
    // bytes, 44 stays 44 and the two values make it 52.
    const u32 expected = ((afterText + alignof(u32) - 1) & ~u32(alignof(u32) - 1)) + 8;
    const Bytes bytes = bytesOf(out);
    ASSERT_GE(bytes.size(), 12u);
    // The header is the data version, the block size and the root's size. The last is built from
    // one byte, so the comparison holds for a root of less than 256 bytes.
    EXPECT_EQ(hexOf(Bytes(bytes.begin(), bytes.begin() + 12)),
              hexOf(Bytes{0, 0, 0, 1, u8(expected >> 24), u8(expected >> 16), u8(expected >> 8), u8(expected), 0, 0, 0,
                          u8(sizeof(CountedRoot))}));

    // A second close patches nothing.
    writer.m_memCount.m_memCount = 1234;
    writer.close();
    // Had close written again, the planted 1234 would now stand in the second word.
    EXPECT_EQ(hexOf(bytesOf(out)), hexOf(bytes));
}

TEST(SerializerLoadInPlace, MathTypesKeepTheirRecordedSizes)
{
    // Transform2d: a group of recorded size 24 around the matrix's group of
    // size 16: this host's sizes equal those of the cooked data.
    Transform2d t(matrix2d(Vec2d(1.0f, 0.0f), Vec2d(0.0f, 2.0f)), Vec2d(-1.0f, 0.5f));
    ArchiveMemory out(false);
    {
        // The scope ends the writer without a call to close, and the block size is still expected
        // in the stream, so leaving the scope has to fill it in.
        CSerializerLoadInPlace writer;
        writer.Init(&out, 0);
        t.Serialize(&writer, 0);
    }
    // After the version come the block size 24, the root size 24 and the matrix size 16, then the
    // floats 1, 0, 0, 2 of the matrix and -1, 0.5 of the vector.
    EXPECT_EQ(hexOf(bytesOf(out)), hexOf(hexBytes("00 00 00 01 00 00 00 18 00 00 00 18 00 00 00 10"
                                                  "3F 80 00 00 00 00 00 00 00 00 00 00 40 00 00 00"
                                                  "BF 80 00 00 3F 00 00 00")));
}

TEST(SerializerMath, CurvesAndBoxesRoundTrip)
{
    AABB box(Vec2d(-1.0f, -2.0f), Vec2d(3.0f, 4.0f));
    Spline spline;
    spline.m_points.emplace_back().m_time = 0.0f;
    // Taken from the last insertion, so no later growth of the array can move the point away from
    // under the reference.
    Spline::SplinePoint& p = spline.m_points.emplace_back();
    p.m_time = 2.0f;
    p.m_vp = Vec3d(10.0f, 0.0f, 0.0f);
    p.m_interp = Spline::interp_bezier_standard;
    spline.m_TimeLoopMode = Spline::TimeLoop_Repeat;
    spline.m_TimeLoop = 4.0f;
    BezierCurveFloat curve;
    curve.m_keys.emplace_back().m_value = Vec2d(1.0f, 1.0f);
    BezierCurve path;
    path.m_points.emplace_back().m_tanB = Vec3d(0.0f, 1.0f, 0.0f);

    // The same objects pass once as plain data and once as template data, which stores more of
    // them.
    for (u32 flags : {0u, CSerializerObject::Flags_Template})
    {
        SCOPED_TRACE(flags);
        // Writer and reader must get the same flags, since these choose which fields are in the
        // stream; a reader with other flags would take one field's bytes for another's.
        const Bytes body = writeFields([&](CSerializerObject& s) {
            box.Serialize(&s, flags);
            spline.Serialize(&s, flags);
            curve.Serialize(&s, flags);
            path.Serialize(&s, flags);
        });
        AABB box2;
        Spline spline2;
        BezierCurveFloat curve2;
        BezierCurve path2;
        EXPECT_TRUE(readFields(body, [&](CSerializerObject& s) {
            box2.Serialize(&s, flags);
            spline2.Serialize(&s, flags);
            curve2.Serialize(&s, flags);
            path2.Serialize(&s, flags);
        }));
        EXPECT_EQ(box2, box);
        ASSERT_EQ(spline2.GetNumPoints(), 2u);
        EXPECT_EQ(spline2.getInterpAt(1), Spline::interp_bezier_standard);
        // Not the value a fresh spline would be expected to prove anything by; the loop time was
        // set to 4 before writing.
        EXPECT_EQ(spline2.m_TimeLoop, 4.0f);
        // A template read hands the points their ids.
        EXPECT_EQ(spline2.GetNthPoint(1).m_pointId, flags ? 1u : 0xFFFFFFFFu);
        // The key is present under both flag values, unlike the points of the path below.
        ASSERT_EQ(curve2.m_keys.size(), 1u);
        EXPECT_EQ(curve2.m_keys[0].m_value, Vec2d(1.0f, 1.0f));
        // The path's points are editable data, stored only under mask 0xC3.
        EXPECT_EQ(path2.getPointCount(), flags ? 1u : 0u);
    }
}

TEST(SerializerConditions, BinarySerializersSkipEditorSections)
{
    struct Case
    {
        u32 properties, flags, condition;
        bool expected;
    };
    // The two last rows show plain masks: 0x03 and 0xC3 share bits and pass, 0x30 and 0x0C share
    // none and fail. In the 0x400 rows, properties 0x11 pass with flags 0x40 or 0x80 but not with
    // 0x03, and properties 0 fail even with 0x40.
    const Case cases[] = {
        {0x11, 0xFF, 0x100, false}, {0x19, 0xFF, 0x200, false}, {0x11, 0x40, 0x400, true},
        {0x11, 0x80, 0x400, true},  {0x11, 0x03, 0x400, false}, {0x00, 0x40, 0x100, true},
        {0x20, 0x40, 0x100, false}, {0x00, 0x01, 0x200, true},  {0x00, 0x40, 0x400, false},
        {0x11, 0x03, 0xC3, true},   {0x11, 0x30, 0x0C, false},
    };
    CSerializerObjectBinary s;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.properties << " " << c.flags << " " << c.condition);
        // Replaces the properties the constructor chose, so one serializer can serve all rows
        // without a stream.
        s.m_properties = c.properties;
        EXPECT_EQ(s.meetsConditionFlags(c.flags, c.condition), c.expected);
    }
}

// ---------------------------------------------------------------- hostile data

struct Empty
{
    // Reads and writes no bytes, so a count of such elements cannot be checked against the bytes
    // left in the stream.
    QAN_DECLARE_SERIALIZE()
};

QAN_IMPLEMENT_SERIALIZE(Empty)

void Empty::SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/)
{
}

// High byte first, as in the streams: 0x12345678 gives 12 34 56 78.
Bytes be32(u32 v)
{
    return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A chain of `levels` nodes, each holding the next as its only child: 16
// bytes a level, so a small input can ask for any depth.
Bytes deepChain(u32 levels)
{
    // The CRC of a node stands before its fields, so that of the outermost node goes out ahead of
    // the loop.
    Bytes out = be32(TplNode::s_classCRC);
    // A level is an empty name, the id i, a child count of 1 and the CRC of the child. For two
    // levels the words are CRC, 0, 1, 1, CRC, 0, 2, 0.
    for (u32 i = 1; i < levels; ++i)
    {
        const Bytes level = concat({be32(0), be32(i), be32(1), be32(TplNode::s_classCRC)});
        out.insert(out.end(), level.begin(), level.end());
    }
    // The innermost node has a child count of 0, so the chain is complete and only its depth can
    // be refused.
    const Bytes last = concat({be32(0), be32(levels), be32(0)});
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

TEST(SerializerHostile, CorruptStreamsFailCleanly)
{
    using Visit = std::function<void(CSerializerObject&)>;
    const Visit readNode = [](CSerializerObject& s) {
        TplNode* node = nullptr;
        s.SerializeObject(nullptr, node, nullptr, 0);
        // A read that fails part way can leave an object behind, which still belongs to the
        // caller.
        deleteCategory(node);
    };
    const Visit readNodes = [](CSerializerObject& s) {
        vector<TplNode*> v;
        s.Serialize(nullptr, v, nullptr, 0);
        for (TplNode* n : v)
            deleteCategory(n);
    };
    const Visit readU32s = [](CSerializerObject& s) {
        vector<u32> v;
        s.Serialize(nullptr, v);
        // A refused count must leave the vector empty and not sized for elements that were never
        // read.
        EXPECT_TRUE(v.empty());
    };
    const Visit readPoints = [](CSerializerObject& s) {
        vector<TplPoint> v;
        s.Serialize(nullptr, v, 0u);
        EXPECT_TRUE(v.empty());
    };
    const Visit readEmpties = [](CSerializerObject& s) {
        // Two vectors in one pass, so elements without bytes can add up: counts of 3000 and 3000
        // are refused, 10 and 0 are accepted.
        vector<Empty> a, b;
        s.Serialize(nullptr, a, 0u);
        s.Serialize(nullptr, b, 0u);
    };
    const Visit readText = [](CSerializerObject& s) {
        String8 text;
        s.Serialize(nullptr, text);
    };
    const Visit readPoint = [](CSerializerObject& s) {
        TplPoint* point = nullptr;
        s.SerializeObject(nullptr, point, 0);
        deleteCategory(point);
    };
    // Names a class the factory knows and then ends before the first field of the object.
    const Bytes leafWithoutData = be32(TplLeaf::s_classCRC);

    struct Case
    {
        const char* name;
        Bytes body;
        Visit visit;
    };
    // The first count is chosen for its product: 0x40000000 values of four bytes make 2^32 bytes,
    // which is 0 in 32-bit arithmetic, while only eight bytes follow. The mixed row puts a good
    // node before the unknown CRC, so the failure comes after an object already exists.
    const Case cases[] = {
        {"huge count of values", concat({be32(0x40000000u), be32(1), be32(2)}), readU32s},
        {"huge count of objects", concat({be32(0xFFFFFFFFu), be32(0)}), readPoints},
        {"huge string length", concat({be32(0x7FFFFFFFu), {'a', 'b'}}), readText},
        {"unknown class CRC", concat({be32(0x12345678u), be32(0), be32(0), be32(0)}), readNode},
        {"unknown class CRC among known ones",
         concat({be32(2), be32(TplNode::s_classCRC), be32(0), be32(0), be32(0), be32(0x12345678u), be32(0), be32(0),
                 be32(0)}),
         readNodes},
        {"class that is not of the pointer's type", concat({be32(TplStranger::s_classCRC), be32(0)}), readNode},
        {"object cut short", leafWithoutData, readNode},
        {"presence word neither 0 nor 1", concat({be32(2), Bytes(13, 0)}), readPoint},
        {"elements without bytes beyond the budget", concat({be32(3000), be32(3000)}), readEmpties},
        {"nesting deeper than any data", deepChain(100000), readNode},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSilencer quiet;
        EXPECT_FALSE(readFields(c.body, c.visit));
        // A refusal must also say something in the log, and not only set the error state.
        EXPECT_GT(quiet.count(), 0u);
    }

    // The budget lets a few elements without bytes through, and ordinary
    // nesting is followed to its end.
    EXPECT_TRUE(readFields(concat({be32(10), be32(0)}), readEmpties));
    EXPECT_TRUE(readFields(deepChain(20), [](CSerializerObject& s) {
        TplNode* node = nullptr;
        s.SerializeObject(nullptr, node, nullptr, 0);
        u32 depth = 0;
        // Follows the first child down to the node without children, so the count equals the
        // number of levels built.
        for (TplNode* n = node; n; n = n->m_children.empty() ? nullptr : n->m_children[0])
            ++depth;
        EXPECT_EQ(depth, 20u);
        deleteCategory(node);
    }));
}

TEST(SerializerHostile, TruncatedTemplatesFailAtEveryLength)
{
    TplRoot source;
    buildSample(source);
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        ArchiveMemory stream(false);
        if (inPlace)
            writeLoadInPlace(source, stream);
        else
            writeBinary(source, stream);
        const Bytes full = bytesOf(stream);
        LogSilencer quiet;
        // Tries each proper prefix, from the empty stream to one byte short; the full length is
        // left out because it has to succeed.
        for (u32 length = 0; length < full.size(); ++length)
        {
            if (inPlace)
            {
                LoadInPlaceResult r = readLoadInPlace(full.data(), length);
                EXPECT_FALSE(r.ok) << length;
                // A failed load can still hand back a root, and its block must be released or each
                // length would leak one.
                if (r.root)
                    CSerializerLoadInPlace::freeBlock(r.root);
            }
            else
            {
                // A new root for each length, so nothing read from a shorter prefix is carried
                // over.
                TplRoot root;
                EXPECT_FALSE(readBinary(full.data(), length, root)) << length;
            }
        }
    }
}

TEST(SerializerHostile, LoadInPlaceSizesAreChecked)
{
    TplRoot source;
    buildSample(source);
    ArchiveMemory stream(false);
    writeLoadInPlace(source, stream);
    const Bytes good = bytesOf(stream);

    // Copies the good stream and replaces one header word: offset 4 is the block size and offset 8
    // the root size.
    auto patched = [&](u32 offset, u32 value) {
        Bytes b = good;
        const Bytes word = be32(value);
        std::memcpy(b.data() + offset, word.data(), 4);
        return b;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // A block of sizeof(TplRoot) + 8 has room for the root but not for the sample's texts and
    // nodes, while one of 4 bytes already fails at the root.
    const Case cases[] = {
        {"block size beyond any template", patched(4, 0xFFFFFFF0u)},
        {"block too small for its objects", patched(4, sizeof(TplRoot) + 8)},
        {"block too small for the root", patched(4, 4)},
        {"root size word larger than the class", patched(8, sizeof(TplRoot) + 1)},
        {"root size word zero", patched(8, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSilencer quiet;
        LoadInPlaceResult r = readLoadInPlace(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_FALSE(r.ok);
        // Holds for the failed loads too: running out of room must be noticed before the carving
        // and not after it.
        EXPECT_LE(r.carved, r.blockSize);
        if (r.root)
            CSerializerLoadInPlace::freeBlock(r.root);
    }

    // A block handed in by the caller is never carved past its own size,
    // whatever the stream claims.
    alignas(64) static char small[256];
    ArchiveMemory in(good.data(), static_cast<u32>(good.size()));
    LogSilencer quiet;
    CSerializerLoadInPlace reader;
    reader.m_factory = &templateFactory();
    // Passes the caller's own block with its size, so the limit is 256 bytes and not the size in
    // the stream.
    reader.Init(&in, 0, small, sizeof small);
    TplRoot* root = reader.loadInPlace<TplRoot>();
    // Null when the root alone does not fit. Otherwise its contents are read until the block runs
    // out, so both ways end in the error checked below.
    if (root)
        root->Serialize(&reader, CSerializerObject::Flags_Template);
    EXPECT_TRUE(reader.hasError());
    EXPECT_LE(reader.m_allocator.m_memIndex, sizeof small);

    // A block is never taken without its size, nor a size without a block.
    const std::pair<char*, u32> halves[] = {{small, 0u}, {nullptr, 256u}};
    // Each pair gives one half of the block description and leaves the other empty.
    for (const auto& [block, size] : halves)
    {
        ArchiveMemory again(good.data(), static_cast<u32>(good.size()));
        CSerializerLoadInPlace sizeless;
        sizeless.m_factory = &templateFactory();
        LogSilencer silence;
        sizeless.Init(&again, 0, block, size);
        // Checked before anything is loaded, so the refusal has to come from Init itself.
        EXPECT_TRUE(sizeless.hasError());
        EXPECT_GE(silence.count(), 1u);
        // After a refused Init no root may be carved, or the reader would work on memory of
        // unknown extent.
        EXPECT_EQ(sizeless.loadInPlace<TplRoot>(), nullptr);
    }
}

} // namespace
