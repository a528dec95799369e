#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;

namespace
{

MusicTrackStructure markersEvery(u32 spacing, u32 count)
{
    MusicTrackStructure s;
    for (u32 i = 0; i < count; ++i)
        s.m_markers.push_back(i * spacing);
    return s;
}

} // namespace

TEST(MusicTrackStructure, ConvertsBetweenSamplesBeatsAndTimes)
{
    const MusicTrackStructure hundred = markersEvery(100, 6);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(150), 1.5f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(500), 5.0f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(700), 7.0f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(-200), -2.0f);
    EXPECT_EQ(hundred.getBeatSamplePosition(7), 700);
    EXPECT_EQ(hundred.getBeatSamplePosition(-3), -300);
    EXPECT_EQ(hundred.convertBeatToSamples(2.25f), 225u);

    MusicTrackStructure half = markersEvery(24000, 32);
    EXPECT_FLOAT_EQ(half.convertBeatToTime(10.5f), 5.25f);
    EXPECT_FLOAT_EQ(half.convertTimeToBeat(5.25f), 10.5f);
    half.m_videoStartTime = 1.25f;
    EXPECT_FLOAT_EQ(half.convertBeatToVideoTime(10.5f), 4.0f);

    half.m_signatures.push_back({0, 4});
    half.m_signatures.push_back({8, 3});
    const MusicTrackStructure::Bar six = half.findBarAtBeat(6);
    EXPECT_EQ(six.m_startBeat, 4);
    EXPECT_EQ(six.m_beatCount, 4u);
    EXPECT_FLOAT_EQ(six.m_bpm, 120.0f);
    EXPECT_EQ(half.findBarAtBeat(13).m_startBeat, 11);
    EXPECT_EQ(half.getDuration(), 31);
    half.m_startBeat = 2;
    half.m_endBeat = 20;
    EXPECT_EQ(half.getDuration(), 18);
}

TEST(MusicTrackStructure, DegenerateMapsStayDefined)
{
    // Cooked maps may be short, flat or out of order; conversions must not
    // divide by zero, read outside the markers or overflow.
    MusicTrackStructure empty;
    EXPECT_FLOAT_EQ(empty.convertSampleToBeat(48000), 2.0f) << "120 per minute without markers";
    EXPECT_EQ(empty.convertBeatToSamples(3.0f), 72000u);
    MusicTrackStructure two = markersEvery(1000, 2);
    EXPECT_FLOAT_EQ(two.convertSampleToBeat(3000), 3.0f);
    MusicTrackStructure flat;
    flat.m_markers.push_back(500);
    flat.m_markers.push_back(500);
    flat.m_markers.push_back(500);
    EXPECT_TRUE(std::isfinite(flat.convertSampleToBeat(700)));
    EXPECT_TRUE(std::isfinite(flat.convertSampleToBeat(100)));
    MusicTrackStructure wild;
    wild.m_markers.push_back(0xFFFFFFF0u);
    wild.m_markers.push_back(5u);
    wild.m_signatures.push_back({3, 0});
    EXPECT_TRUE(std::isfinite(wild.convertSampleToBeat(0x7FFFFFFF)));
    EXPECT_TRUE(std::isfinite(wild.convertBeatToTime(NAN)));
    EXPECT_TRUE(std::isfinite(wild.convertBeatToTime(1e30f)));
    EXPECT_EQ(wild.findBarAtBeat(7).m_beatCount, 0u) << "a signature of no beats gives no bar";
}

TEST(MusicTrackData, RoundTripsThroughTheSerializerAndRefusesTruncatedData)
{
    MusicTrackData written;
    written.m_structure = markersEvery(24000, 8);
    written.m_structure.m_signatures.push_back({0, 4});
    written.m_structure.m_sections.push_back({4, MusicSectionType_Chorus, String8("chorus")});
    written.m_structure.m_endBeat = 7;
    written.m_structure.m_videoStartTime = 0.5f;
    written.m_path = Path("world/songs/tune.wav");
    written.m_decibelVolume = -3.0f;

    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    written.Serialize(&writer, CSerializerObject::Flags_Template);
    ASSERT_FALSE(writer.hasError());

    MusicTrackData read;
    ArchiveMemory input(archive.getData(), archive.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&input, 0);
    read.Serialize(&reader, CSerializerObject::Flags_Template);
    ASSERT_FALSE(reader.hasError());
    EXPECT_EQ(read.m_structure.m_markers.size(), 8u);
    EXPECT_EQ(read.m_structure.m_markers[7], 7u * 24000u);
    ASSERT_EQ(read.m_structure.m_sections.size(), 1u);
    EXPECT_EQ(read.m_structure.m_sections[0].m_type, MusicSectionType_Chorus);
    EXPECT_EQ(read.m_structure.m_sections[0].m_comment, String8("chorus"));
    EXPECT_EQ(read.m_structure.m_endBeat, 7);
    EXPECT_EQ(read.m_structure.m_videoStartTime, 0.5f);
    EXPECT_EQ(read.m_path, written.m_path);
    EXPECT_EQ(read.m_decibelVolume, -3.0f);
    EXPECT_EQ(read.GetObjectClassCRC(), StringID("MusicTrackData").getId());

    // Every cut of the bytes fails cleanly in the serializer's error.
    LogSilencer quiet;
    for (u32 cut = 0; cut < archive.getSize(); cut += 3)
    {
        ArchiveMemory shortInput(archive.getData(), cut);
        CSerializerObjectBinary shortReader;
        shortReader.Init(&shortInput, 0);
        MusicTrackData partial;
        partial.Serialize(&shortReader, CSerializerObject::Flags_Template);
        EXPECT_TRUE(shortReader.hasError()) << "cut at " << cut;
    }
}

class MusicTrackManagerPlayback : public ::testing::Test
{
protected:
    MusicTrackManagerPlayback() { m_data.m_structure = markersEvery(24000, 64); }

    MusicTrackManager m_manager;
    MusicTrackData m_data;
    const int m_owner = 0;
};

TEST_F(MusicTrackManagerPlayback, SegmentPlaysOnTheFrameTimeThroughTheBeatMap)
{
    EXPECT_EQ(m_manager.getMetronome(1).m_userData, nullptr);
    EXPECT_FALSE(m_manager.isPlaying(1));
    const u32 id = m_manager.prepare(1, &m_data, 100, 4.0f, 8.0f, 0.0f, false, &m_owner, String8());
    EXPECT_EQ(id / MusicTrackManager::INSTANCES_PER_TRACK, 1u) << "the id carries the track";
    EXPECT_FALSE(m_manager.isReadyToStart(id));
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isReadyToStart(id));
    const MusicTrackMetronome& metronome = m_manager.getMetronome(1);
    EXPECT_EQ(metronome.m_userData, &m_owner);
    EXPECT_EQ(metronome.m_trackData, &m_data);
    EXPECT_FLOAT_EQ(metronome.m_beat, 4.2f) << "0.1 s ahead of the position";
    EXPECT_FALSE(m_manager.isPlaying(0)) << "tracks are apart";

    m_manager.resume(1);
    EXPECT_TRUE(m_manager.isPlaying(1));
    m_manager.update(0.5f);
    EXPECT_FLOAT_EQ(m_manager.getMetronome(1).m_beat, 5.2f);
    m_manager.pause(1);
    m_manager.update(0.5f);
    EXPECT_FLOAT_EQ(m_manager.getMetronome(1).m_beat, 5.2f) << "paused";
    m_manager.resume(1);
    for (int i = 0; i < 3; ++i)
        m_manager.update(0.5f);
    EXPECT_FALSE(m_manager.isPlaying(1)) << "stopped at its end beat";

    m_manager.discard(id);
    EXPECT_FALSE(m_manager.isDiscarded(id));
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isDiscarded(id));
    m_manager.release(id);
    EXPECT_EQ(m_manager.getMetronome(1).m_userData, nullptr) << "the default metronome once released";
}

TEST_F(MusicTrackManagerPlayback, NextSegmentStartsWhereThePreviousEndsAndSeekMoves)
{
    const int second = 1;
    const u32 a = m_manager.prepare(0, &m_data, 0, 0.0f, 2.0f, 0.0f, false, &m_owner, String8());
    const u32 b = m_manager.prepare(0, &m_data, 2, 10.0f, 20.0f, 0.0f, false, &second, String8());
    m_manager.update(0.0f);
    m_manager.resume(0);
    EXPECT_EQ(m_manager.getMetronome(0).m_userData, &m_owner);
    m_manager.update(0.5f);
    EXPECT_TRUE(m_manager.isPlaying(0));
    m_manager.update(0.5f); // the first reaches its end; the second starts
    m_manager.update(0.5f);
    EXPECT_TRUE(m_manager.isPlaying(0));
    EXPECT_EQ(m_manager.getMetronome(0).m_userData, &second);
    EXPECT_GT(m_manager.getMetronome(0).m_beat, 10.0f);

    m_manager.seek(b, 15.0f);
    EXPECT_FALSE(m_manager.isReadyToStart(b));
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isReadyToStart(b));
    EXPECT_FLOAT_EQ(m_manager.getMetronome(0).m_beat, 15.2f);
    (void)a;

    // Ids that name nothing are ignored.
    m_manager.seek(99999u, 1.0f);
    m_manager.release(99999u);
    EXPECT_TRUE(m_manager.isDiscarded(99999u));
    EXPECT_EQ(m_manager.prepare(7, &m_data, 0, 0.0f, 1.0f, 0.0f, false, nullptr, String8()), 2u * MusicTrackManager::INSTANCES_PER_TRACK);
}
