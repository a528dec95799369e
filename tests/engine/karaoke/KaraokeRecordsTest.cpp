/*
 * Checks the byte layout of the karaoke records and their creation through an object factory. An
 * object is serialized into a memory archive, its bytes are compared as hex text with a literal,
 * and the same kind of text is turned back into bytes and read into a fresh object. The helpers
 * share one text format, two hex digits per byte with single spaces between. The data version at
 * the head of a stream is cut off on writing and put back on reading, so the literals hold only
 * the object's own fields.
 */
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/StringID.h"
#include "engine/karaoke/KaraokeClasses.h"
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"
#include "engine/karaoke/SignalAnnotation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace KaraokeScoring;
using Bytes = std::vector<u8>;

std::string hexOf(const u8* data, size_t size)
{
    std::string s;
    // Two digits, a space and the terminating zero fill the four characters exactly.
    char buf[4];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf(buf, sizeof buf, "%02X ", data[i]);
        s += buf;
    }
    // Drops the space after the last byte so the text compares equal to a literal; empty input has
    // none to drop.
    if (!s.empty())
        s.pop_back();
    return s;
}

// The stream an object's Serialize writes, without the leading data version.
template <typename T>
std::string writtenHex(T& object)
{
    QAN::ArchiveMemory out(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    object.Serialize(&writer, 0);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_FALSE(writer.hasError());
    return hexOf(out.getData() + 4, out.getSize() - 4);
}

// Reads `body` (after a data version of 1) into `object`; true when every
// byte was read without error.
template <typename T>
bool readInto(const Bytes& body, T& object)
{
    // The version is a big-endian u32 like the other values in the stream, so 1 is 00 00 00 01.
    Bytes all = {0, 0, 0, 1};
    all.insert(all.end(), body.begin(), body.end());
    QAN::ArchiveMemory in(all.data(), static_cast<u32>(all.size()));
    QAN::CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    object.Serialize(&reader, 0);
    // The error flag catches a body that is too short, the bytes left over one that is too long.
    return !reader.hasError() && in.getBytesLeft() == 0;
}

Bytes bytesOfHex(const std::string& hex)
{
    Bytes out;
    // Each byte takes three characters: "3F 80" has size 5, so i = 0 gives 3F, i = 3 gives 80 and
    // i = 6 ends the loop. Comparing i + 1 with the size, rather than i with size - 1, keeps empty
    // text from wrapping around.
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(KaraokeRecords, NoteIsCookedTimesFirstThenTolerance)
{
    SignalAnnotation note;
    note.m_pitch = 440.0f;     // 43 DC 00 00
    note.m_startTime = 1.0f;   // 3F 80 00 00
    note.m_endTime = 2.5f;     // 40 20 00 00
    note.m_rms = 100.0f;       // 42 C8 00 00
    note.m_tolerance.m_startTime = 0.5f;       // 3F 00 00 00
    note.m_tolerance.m_endTime = 3.0f;         // 40 40 00 00
    note.m_tolerance.m_pitchLow = 220.0f;      // 43 5C 00 00
    note.m_tolerance.m_pitchHigh = 880.0f;     // 44 5C 00 00
    note.m_tolerance.m_semitoneTolerance = 2.0f; // 40 00 00 00
    // Nine floats, 36 bytes: start, end, pitch and rms, then the five tolerance values. Pitch
    // comes third here although it is assigned first above.
    const std::string hex = "3F 80 00 00 40 20 00 00 43 DC 00 00 42 C8 00 00 "
                            "3F 00 00 00 40 40 00 00 43 5C 00 00 44 5C 00 00 40 00 00 00";
    EXPECT_EQ(writtenHex(note), hex);

    SignalAnnotation back;
    ASSERT_TRUE(readInto(bytesOfHex(hex), back));
    EXPECT_EQ(back.m_pitch, 440.0f);
    EXPECT_EQ(back.m_startTime, 1.0f);
    EXPECT_EQ(back.m_endTime, 2.5f);
    EXPECT_EQ(back.m_rms, 100.0f);
    EXPECT_EQ(back.m_tolerance.m_startTime, 0.5f);
    EXPECT_EQ(back.m_tolerance.m_endTime, 3.0f);
    EXPECT_EQ(back.m_tolerance.m_pitchLow, 220.0f);
    EXPECT_EQ(back.m_tolerance.m_pitchHigh, 880.0f);
    EXPECT_EQ(back.m_tolerance.m_semitoneTolerance, 2.0f);

    // A note cut short fails the read instead of inventing the rest.
    QAN::LogSilencer quiet;
    SignalAnnotation cut;
    // Three characters per byte, so this keeps 30 of the 36 bytes and the stream ends two bytes
    // into the eighth float.
    EXPECT_FALSE(readInto(bytesOfHex(hex.substr(0, 3 * 30)), cut));
}

TEST(KaraokeRecords, AnalyserSettingsAreTwelveValues)
{
    LiveSignalAnalyzerParameters p;
    // Twelve four-byte values, integers and floats mixed: the first is 256 (00 00 01 00), the
    // third 100.0 (42 C8 00 00).
    const std::string defaults = "00 00 01 00 00 00 01 00 42 C8 00 00 3F 33 33 33 3F 66 66 66 3F 40 00 00 "
                                 "42 B4 00 00 44 61 00 00 00 00 00 0A 00 00 00 07 3F 4C CC CD 00 00 00 00";
    EXPECT_EQ(writtenHex(p), defaults);

    p.m_windowSize = 512;
    p.m_windowHop = 128;
    p.m_noPitchScoring = 1;
    p.m_graphicsPitchMeanWindow = 3; // not stored
    const std::string changed = writtenHex(p);
    LiveSignalAnalyzerParameters back;
    ASSERT_TRUE(readInto(bytesOfHex(changed), back));
    EXPECT_EQ(back.m_windowSize, 512);
    EXPECT_EQ(back.m_windowHop, 128);
    EXPECT_EQ(back.m_noPitchScoring, 1);
    EXPECT_EQ(back.m_pitchUpperBound, 900.0f);
    // The 3 set on p never entered the stream, so it cannot show up here.
    EXPECT_EQ(back.m_graphicsPitchMeanWindow, 10);

    // The copy keeps all thirteen values.
    LiveSignalAnalyzerParameters copy(p);
    EXPECT_EQ(copy.m_graphicsPitchMeanWindow, 3);
    EXPECT_EQ(copy.m_windowHop, 128);
}

TEST(KaraokeRecords, FactoryCreatesByClassCrc)
{
    QAN::ObjectFactory factory("karaokeTest");
    registerKaraokeClasses(factory);
    struct Case
    {
        const char* name;
        u32 crc;
    };
    for (const Case& c : {Case{"LiveSignalAnalyzerParameters", LiveSignalAnalyzerParameters::GetClassCRCStatic()},
                          Case{"SignalAnnotation", SignalAnnotation::GetClassCRCStatic()},
                          Case{"TolerancePitchTime", TolerancePitchTime::GetClassCRCStatic()}})
    {
        // The class id is the CRC of the class name, so renaming a class changes the id it is
        // created by.
        EXPECT_EQ(c.crc, QAN::StringID::StrToCRC(c.name));
        QAN::IRTTIObject* object = factory.CreateObject<QAN::IRTTIObject>(c.crc);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetObjectClassCRC(), c.crc);
        QAN::IRTTIObject* again = object->CreateNewObject();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetObjectClassCRC(), c.crc);
        // Both objects belong to the test, and each is released separately.
        QAN::deleteCategory(again);
        QAN::deleteCategory(object);
    }
    auto* params = factory.CreateObject<LiveSignalAnalyzerParameters>(LiveSignalAnalyzerParameters::GetClassCRCStatic());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->m_windowSize, 256);
    QAN::deleteCategory(params);
}

TEST(KaraokeRecords, ListOfNotesReadsBack)
{
    QAN::vector<SignalAnnotation> notes;
    notes.resize(3);
    for (u32 i = 0; i < 3; ++i)
    {
        notes[i].m_pitch = 220.0f * static_cast<f32>(i + 1);
        notes[i].m_tolerance.m_endTime = static_cast<f32>(i);
    }
    QAN::ArchiveMemory out(false);
    {
        // The inner scope ends the writer before the archive's contents are read.
        QAN::CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        writer.Serialize(nullptr, notes, 0u);
        ASSERT_FALSE(writer.hasError());
    }
    // u32 count, then 36 bytes per note.
    ASSERT_EQ(out.getSize(), 4u + 4u + 3u * 36u);
    QAN::ArchiveMemory in(out.getData(), out.getSize());
    QAN::CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    QAN::vector<SignalAnnotation> back;
    reader.Serialize(nullptr, back, 0u);
    ASSERT_FALSE(reader.hasError());
    ASSERT_EQ(back.size(), 3u);
    // Pitches were 220 * (i + 1), so the last of the three is 660.
    EXPECT_EQ(back[2].m_pitch, 660.0f);
    EXPECT_EQ(back[1].m_tolerance.m_endTime, 1.0f);
}

} // namespace
