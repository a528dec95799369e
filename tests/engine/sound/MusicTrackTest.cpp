/*
 * Pins the music track code from beat map to audio callback with GoogleTest. A map of sample
 * markers converts between samples, beats and seconds; the manager prepares segments from it,
 * advances them by the frame time passed to update and hands out a metronome. The callback side
 * turns file positions into 48 kHz samples, starts waiting voices at their sync position and
 * silences a voice past its end. A segment has to be prepared, updated once and resumed before it
 * moves, and the sync tests need the audio engine's memory set up first. The remaining tests fix
 * the serialized bytes, the text cooker and the thread-shared ring of positions.
 */
#include "DataCook.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/CookedHex.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/musictrack/CircularStateList.h"
#include "engine/sound/musictrack/MusicTrackInstance.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/sound/musictrack/MusicTrackPositionClient.h"
#include "engine/sound/musictrack/MusicTrackSyncPlayer.h"
#include "engine/sound/AuloAllocator.h"
#include "AuloEngine/Sounds/SoundBase.h"
#include "AuloEngine/System/AuloMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace QAN;

namespace
{

// Marker i sits at sample i * spacing, so the first beat is at sample 0. The common spacing of
// 24000 makes a beat last 0.5 s at 48 kHz, or 120 beats a minute, which the times expected below
// rest on.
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
    // Markers at 0, 100 to 500. Sample 150 lies halfway between markers 1 and 2, hence beat 1.5;
    // sample 700 is past the last marker and -200 before the first, so both extrapolate at 100
    // samples a beat.
    const MusicTrackStructure hundred = markersEvery(100, 6);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(150), 1.5f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(500), 5.0f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(700), 7.0f);
    EXPECT_FLOAT_EQ(hundred.convertSampleToBeat(-200), -2.0f);
    EXPECT_EQ(hundred.getBeatSamplePosition(7), 700);
    EXPECT_EQ(hundred.getBeatSamplePosition(-3), -300);
    EXPECT_EQ(hundred.convertBeatToSamples(2.25f), 225u);

    // At 0.5 s a beat, beat 10.5 falls at 5.25 s. The video time is that less the video start:
    // 5.25 - 1.25 = 4.
    MusicTrackStructure half = markersEvery(24000, 32);
    EXPECT_FLOAT_EQ(half.convertBeatToTime(10.5f), 5.25f);
    EXPECT_FLOAT_EQ(half.convertTimeToBeat(5.25f), 10.5f);
    half.m_videoStartTime = 1.25f;
    EXPECT_FLOAT_EQ(half.convertBeatToVideoTime(10.5f), 4.0f);

    // Each signature is a start beat and the beats in a bar from there on. Beat 6 lies in the
    // second four-beat bar, 4 to 8. From beat 8 the bars hold three beats, starting at 8 and 11,
    // so beat 13 belongs to the one at 11.
    half.m_signatures.push_back({0, 4});
    half.m_signatures.push_back({8, 3});
    const MusicTrackStructure::Bar six = half.findBarAtBeat(6);
    EXPECT_EQ(six.m_startBeat, 4);
    EXPECT_EQ(six.m_beatCount, 4u);
    EXPECT_FLOAT_EQ(six.m_bpm, 120.0f);
    EXPECT_EQ(half.findBarAtBeat(13).m_startBeat, 11);
    // With no playable range set, the duration is the span of the markers: 32 markers enclose 31
    // beats. Once start and end are set it is their difference, 20 - 2 = 18.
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
    // Without markers a beat falls back to 24000 samples, so 48000 samples are 2 beats and 3 beats
    // are 72000 samples.
    EXPECT_FLOAT_EQ(empty.convertSampleToBeat(48000), 2.0f) << "120 per minute without markers";
    EXPECT_EQ(empty.convertBeatToSamples(3.0f), 72000u);
    // Two markers are enough to give a spacing, which is then carried past the last one: 3000 /
    // 1000 = 3.
    MusicTrackStructure two = markersEvery(1000, 2);
    EXPECT_FLOAT_EQ(two.convertSampleToBeat(3000), 3.0f);
    // Equal markers leave a spacing of 0 to divide by. The exact beat is left open here; the
    // result just has to be finite on both sides of the markers.
    MusicTrackStructure flat;
    flat.m_markers.push_back(500);
    flat.m_markers.push_back(500);
    flat.m_markers.push_back(500);
    EXPECT_TRUE(std::isfinite(flat.convertSampleToBeat(700)));
    EXPECT_TRUE(std::isfinite(flat.convertSampleToBeat(100)));
    // The second marker is below the first, so an unsigned difference between them would wrap. The
    // signature of 0 beats would be a zero divisor when looking for a bar.
    MusicTrackStructure wild;
    wild.m_markers.push_back(0xFFFFFFF0u);
    wild.m_markers.push_back(5u);
    wild.m_signatures.push_back({3, 0});
    EXPECT_TRUE(std::isfinite(wild.convertSampleToBeat(0x7FFFFFFF)));
    // Neither NAN nor 1e30 can be turned into a marker index, as converting a float outside the
    // integer's range is undefined in C++. The conversion has to deal with them before it indexes.
    EXPECT_TRUE(std::isfinite(wild.convertBeatToTime(NAN)));
    EXPECT_TRUE(std::isfinite(wild.convertBeatToTime(1e30f)));
    EXPECT_EQ(wild.findBarAtBeat(7).m_beatCount, 0u) << "a signature of no beats gives no bar";
    // A single marker: samples before it extrapolate backwards from it.
    MusicTrackStructure one = markersEvery(0, 1);
    // One marker gives no spacing, so the 24000-sample fallback is measured from it: (24000 -
    // 48000) / 24000 = -1, and 72000 gives +1.
    one.m_markers[0] = 48000;
    EXPECT_FLOAT_EQ(one.convertSampleToBeat(24000), -1.0f);
    EXPECT_FLOAT_EQ(one.convertSampleToBeat(72000), 1.0f);
    // Start and end beats far apart in both directions: no 32-bit wrap, and
    // an end before the start counts nothing and is refused for playback.
    MusicTrackStructure span = markersEvery(24000, 8);
    span.m_signatures.push_back({0, 4});
    span.m_startBeat = 1082952844;
    span.m_endBeat = -1936982016;
    // The end lies before the start, so the duration is held at 0 instead of going negative, and
    // findPlaybackFault returns a reason. A null result means the map can be played.
    EXPECT_EQ(span.getDuration(), 0);
    EXPECT_NE(span.findPlaybackFault(), nullptr);
    span.m_startBeat = -2000000000;
    span.m_endBeat = 2000000000;
    // The true difference is 4000000000, which does not fit a signed 32-bit value, so it is
    // clamped to the largest one. A range this wide is still playable.
    EXPECT_EQ(span.getDuration(), 0x7FFFFFFF);
    EXPECT_EQ(span.findPlaybackFault(), nullptr);
}

TEST(MusicTrackData, RoundTripsThroughTheSerializerAndRefusesTruncatedData)
{
    // The values differ from one another and several are non-zero, so a field that is skipped or
    // read in the wrong order shows up in the comparisons below.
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
    // Reading goes through a second archive built over the written bytes, so it starts at the
    // first byte with no state left from the writer. Both directions pass the same flags.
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
    // Cut lengths run 0, 3, 6 and so on, staying below the full size, so each input lacks at least
    // one byte. A new reader and object per cut keep one failure from leaking into the next.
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

// Shared set-up for the manager tests: 64 markers at 0.5 s a beat and one signature of four beats.
// The signature is required, since a map without one is refused when a segment is prepared.
class MusicTrackManagerPlayback : public ::testing::Test
{
protected:
    MusicTrackManagerPlayback()
    {
        m_data.m_structure = markersEvery(24000, 64);
        m_data.m_structure.m_signatures.push_back({0, 4});
    }

    MusicTrackManager m_manager;
    MusicTrackData m_data;
    // Passed as user data for its address alone; the tests compare the pointer to tell whose
    // segment the metronome reports.
    const int m_owner = 0;
};

TEST_F(MusicTrackManagerPlayback, SegmentPlaysOnTheFrameTimeThroughTheBeatMap)
{
    EXPECT_EQ(m_manager.getMetronome(1).m_userData, nullptr);
    EXPECT_FALSE(m_manager.isPlaying(1));
    // Track 1, placed at score beat 100, playing beats 4 to 8 of the map with no fade. The score
    // beat orders segments on the track, while the two floats select the part of the map.
    const u32 id = m_manager.prepare(1, &m_data, 100, 4.0f, 8.0f, 0.0f, false, &m_owner, String8());
    // An id is track * INSTANCES_PER_TRACK + slot, so dividing gives the track back.
    EXPECT_EQ(id / MusicTrackManager::INSTANCES_PER_TRACK, 1u) << "the id carries the track";
    EXPECT_FALSE(m_manager.isReadyToStart(id));
    // Preparation is completed by an update, not by prepare itself. A step of 0 s lets it finish
    // without moving the position.
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isReadyToStart(id));
    const MusicTrackMetronome& metronome = m_manager.getMetronome(1);
    EXPECT_EQ(metronome.m_userData, &m_owner);
    // The metronome gives back the very address passed to prepare, so the data has to stay alive
    // as long as the segment does.
    EXPECT_EQ(metronome.m_trackData, &m_data);
    // The metronome runs 0.1 s ahead of the position: at 0.5 s a beat that is 0.2 beat, so 4 reads
    // as 4.2.
    EXPECT_FLOAT_EQ(metronome.m_beat, 4.2f) << "0.1 s ahead of the position";
    EXPECT_FALSE(m_manager.isPlaying(0)) << "tracks are apart";

    m_manager.resume(1);
    EXPECT_TRUE(m_manager.isPlaying(1));
    // Half a second is one beat, so the position goes from 4 to 5 and the metronome reads 5.2.
    m_manager.update(0.5f);
    EXPECT_FLOAT_EQ(m_manager.getMetronome(1).m_beat, 5.2f);
    m_manager.pause(1);
    m_manager.update(0.5f);
    EXPECT_FLOAT_EQ(m_manager.getMetronome(1).m_beat, 5.2f) << "paused";
    m_manager.resume(1);
    // Three steps of 0.5 s add three beats to position 5 and reach end beat 8, where the track
    // stops by itself.
    for (int i = 0; i < 3; ++i)
        m_manager.update(0.5f);
    EXPECT_FALSE(m_manager.isPlaying(1)) << "stopped at its end beat";

    // A discard is a request that the next update carries out. The id answers as discarded only
    // after that, and release then frees its slot.
    m_manager.discard(id);
    EXPECT_FALSE(m_manager.isDiscarded(id));
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isDiscarded(id));
    m_manager.release(id);
    EXPECT_EQ(m_manager.getMetronome(1).m_userData, nullptr) << "the default metronome once released";
}

TEST_F(MusicTrackManagerPlayback, NextSegmentStartsWhereThePreviousEndsAndSeekMoves)
{
    // A second address, so the metronome's user data shows which of the two segments is current.
    const int second = 1;
    // Beats 0 to 2 of the map at score beats 0 to 2, directly followed by the second segment at
    // score beat 2. The first lasts 1 s, which is two updates of 0.5 s.
    const u32 a = m_manager.prepare(0, &m_data, 0, 0.0f, 2.0f, 0.0f, false, &m_owner, String8());
    const u32 b = m_manager.prepare(0, &m_data, 2, 10.0f, 20.0f, 0.0f, false, &second, String8());
    m_manager.update(0.0f);
    m_manager.resume(0);
    EXPECT_EQ(m_manager.getMetronome(0).m_userData, &m_owner);
    m_manager.update(0.5f);
    EXPECT_TRUE(m_manager.isPlaying(0));
    m_manager.update(0.5f); // the first reaches its end; the second starts
    // One more step, so the second segment has moved on from its start beat 10 and the track is
    // shown to keep playing across the join.
    m_manager.update(0.5f);
    EXPECT_TRUE(m_manager.isPlaying(0));
    EXPECT_EQ(m_manager.getMetronome(0).m_userData, &second);
    EXPECT_GT(m_manager.getMetronome(0).m_beat, 10.0f);

    // A seek makes the segment unready until the next update prepares it at the new beat. That
    // update adds no time, so the metronome shows 15 plus the 0.2 lead.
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
    // The manager has no track 7, so prepare reports INVALID_ID instead of indexing past its
    // tracks.
    EXPECT_EQ(m_manager.prepare(7, &m_data, 0, 0.0f, 1.0f, 0.0f, false, nullptr, String8()), MusicTrackManager::INVALID_ID);
}

// Beat maps that would divide by zero or read before the markers are refused
// when a segment is prepared from them.
TEST(MusicTrackData, UnplayableBeatMapsAreRefused)
{
    // One row per beat map: how many markers to lay out, which signatures to add and whether the
    // map should be accepted.
    struct Case
    {
        const char* name;
        u32 markers;
        std::vector<MusicSignature> signatures;
        bool playable;
    };
    // Five markers are accepted and four refused, which fixes the minimum. In the last row the
    // first signature is valid, so the check has to look beyond it.
    const Case cases[] = {
        {"five markers and a signature", 5, {{0, 4}}, true},
        {"four markers", 4, {{0, 4}}, false},
        {"no signature", 16, {}, false},
        {"a signature of 0 beats", 16, {{0, 4}, {8, 0}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MusicTrackData data;
        data.m_structure = markersEvery(24000, c.markers);
        for (const MusicSignature& s : c.signatures)
            data.m_structure.m_signatures.push_back(s);
        LogSilencer quiet;
        EXPECT_EQ(data.checkPlayable(), c.playable);
        // A new manager for each row, so a refusal can come just from the map and not from slots
        // taken earlier.
        MusicTrackManager manager;
        const u32 id = manager.prepare(0, &data, 0, 0.0f, 4.0f, 0.0f, false, nullptr, String8());
        // prepare and checkPlayable have to agree: an id is given exactly when the map is
        // playable.
        EXPECT_EQ(id == MusicTrackManager::INVALID_ID, !c.playable);
    }
}

TEST_F(MusicTrackManagerPlayback, SlotsAndIdsAreCheckedAndAFullTrackRefuses)
{
    std::vector<u32> ids;
    // Each segment covers 4 beats and starts 4 score beats after the one before, so they fill the
    // track end to end without sharing a start.
    for (u32 i = 0; i < MusicTrackManager::INSTANCES_PER_TRACK; ++i)
        ids.push_back(m_manager.prepare(1, &m_data, i * 4, 0.0f, 4.0f, 0.0f, false, nullptr, String8()));
    // Slots are given out in order, so with 256 a track the ids of track 1 run from 256 to 511.
    EXPECT_EQ(ids.front(), 1u * MusicTrackManager::INSTANCES_PER_TRACK);
    EXPECT_EQ(ids.back(), 2u * MusicTrackManager::INSTANCES_PER_TRACK - 1);
    // The 257th keeps every live segment and gets no id.
    EXPECT_EQ(m_manager.prepare(1, &m_data, 9999, 0.0f, 4.0f, 0.0f, false, nullptr, String8()), MusicTrackManager::INVALID_ID);
    m_manager.update(0.0f);
    EXPECT_FALSE(m_manager.isDiscarded(ids[0])) << "slot 0 still holds its segment";
    EXPECT_FALSE(m_manager.isReadyToStart(ids[0])) << "more than 16 segments alive: preparation waits";
    // Released with no discard first, which is allowed. The freed slot gives its old id to the
    // next segment, so an id kept after release may name a different one.
    m_manager.release(ids[7]);
    EXPECT_EQ(m_manager.prepare(1, &m_data, 9999, 0.0f, 4.0f, 0.0f, false, nullptr, String8()), ids[7]) << "a freed slot is taken";
    // Down to 16 segments, the waiting ones go on.
    for (u32 i = 16; i < MusicTrackManager::INSTANCES_PER_TRACK; ++i)
        m_manager.release(ids[i]);
    // Slots 16 to 255 are now empty. Slot 7 was refilled above, so 16 segments remain, which is
    // the most that still lets preparation go on.
    EXPECT_EQ(MusicTrackInstance::getInstanceCount(), 16u);
    m_manager.update(0.0f);
    EXPECT_TRUE(m_manager.isReadyToStart(ids[0]));
    EXPECT_TRUE(m_manager.isReadyToStart(ids[15]));

    // Ids and tracks that name nothing change nothing and answer as empty.
    for (u32 bad : {MusicTrackManager::INVALID_ID, 2u * MusicTrackManager::INSTANCES_PER_TRACK, 0x7FFFFFFFu})
    {
        // The three values are the invalid marker, the first id past the two default tracks (512)
        // and a very large one. They also serve as track numbers in the pause, resume and
        // metronome calls below.
        SCOPED_TRACE(bad);
        m_manager.seek(bad, 1.0f);
        m_manager.setBasicFade(bad, 1.0f, 1.0f);
        m_manager.discard(bad);
        m_manager.release(bad);
        EXPECT_FALSE(m_manager.isReadyToStart(bad));
        EXPECT_TRUE(m_manager.isDiscarded(bad));
        m_manager.pause(bad);
        m_manager.resume(bad);
        EXPECT_FALSE(m_manager.isPlaying(bad));
        EXPECT_EQ(m_manager.getMetronome(bad).m_trackData, nullptr);
        // -1 stands for no time, since 0 is a valid answer: it is the start of the first segment.
        EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(bad, 0.0f), -1.0f);
    }

    // A configuration of one track: the gameplay track is refused, not reached.
    MusicTrackManager single(1);
    EXPECT_EQ(single.getTrackCount(), 1u);
    EXPECT_EQ(single.prepare(1, &m_data, 0, 0.0f, 4.0f, 0.0f, false, nullptr, String8()), MusicTrackManager::INVALID_ID);
    // Track 0 still accepts the same segment, so the refusal above comes from the track number and
    // not from the map.
    EXPECT_NE(single.prepare(0, &m_data, 0, 0.0f, 4.0f, 0.0f, false, nullptr, String8()), MusicTrackManager::INVALID_ID);
    single.update(0.1f);
    EXPECT_FALSE(single.isPlaying(1));
    EXPECT_FLOAT_EQ(single.getMetronome(1).m_beat, 0.0f);
}

TEST_F(MusicTrackManagerPlayback, AbsoluteBeatsBecomeTrackTimesThroughThePlayingSegment)
{
    EXPECT_FLOAT_EQ(m_manager.getMetronome(0).m_beat, 0.0f) << "no instance: the default metronome";
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 3.0f), -1.0f);
    // With no segment the current time is 0, whereas converting a beat gives -1.
    EXPECT_FLOAT_EQ(m_manager.getCurrentAbsoluteTime(0), 0.0f);
    // Beats 4..12 of the map (0.5 s a beat) at score beats 100..108, then
    // beats 20..24 at 108..112 with a 1 s fade.
    m_manager.prepare(0, &m_data, 100, 4.0f, 12.0f, 0.0f, false, nullptr, String8());
    m_manager.prepare(0, &m_data, 108, 20.0f, 24.0f, 1.0f, false, nullptr, String8());
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 100.0f), 0.0f);
    // Beat 103.5 is 3.5 beats into the first segment: 3.5 * 0.5 s = 1.75 s. This works right after
    // prepare, before an update has made the segments ready.
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 103.5f), 1.75f);
    // The second's time counts from the start of its fade, 1 s before the
    // first one's end at 4 s.
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 108.0f), 3.0f);
    // Two beats into the second segment, which began at 3 s: 3 + 2 * 0.5 = 4.
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 110.0f), 4.0f);
    // The end beat is excluded, so 112 already lies outside the second segment, as 99 lies before
    // the first.
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 112.0f), -1.0f);
    EXPECT_FLOAT_EQ(m_manager.convertAboluteBeatToTime(0, 99.0f), -1.0f);
    m_manager.update(0.0f);
    m_manager.resume(0);
    m_manager.update(1.0f);
    EXPECT_NEAR(m_manager.getCurrentAbsoluteTime(0), 1.1f, 1e-4f) << "the metronome leads by 0.1 s";
}

namespace
{

// A voice that records how the sync player starts it.
class RecordingVoice : public aulo::SoundBase
{
public:
    bool createVoice(const aulo::WaveData&, const aulo::SoundParams&) override { return true; }
    void destroyVoice() override {}
    // Ordinary starts and callback starts are counted apart, so a test can tell which path started
    // the voice.
    void start() override { ++m_starts; }
    void startFromAudioCallback() override { ++m_callbackStarts; }
    void stop() override {}
    void pause() override {}
    void resume() override {}
    void setPan(f32) override {}
    void reinitVolAndPans() override {}
    // Keeps the last volume set. It begins at 0 dB, so a reading of 0 in a test can also mean that
    // no volume has been set yet.
    void internalSetDecibelVolume(f32 dB, bool) override { m_lastDecibels = dB; }
    void internalSetRoutingFilterParams(const aulo::FilterParams&) override {}
    void internalSetPitch(f32) override {}
    u32 m_starts = 0;
    u32 m_callbackStarts = 0;
    f32 m_lastDecibels = 0.0f;

protected:
    // True once the callback has started the voice. Before that, isPlaying can be true only
    // through the pending mark that registering sets.
    bool isVoicePlaying() const override { return m_callbackStarts != 0; }
};

// Counts the notifications sent when a voice starts. The counter is atomic because such calls are
// made for the audio callback, which runs on another thread than the main one; these tests call
// update directly.
class CountingClient : public MusicTrackSyncStartClient
{
public:
    void syncStartFromCallback() override { m_calls.fetch_add(1); }
    std::atomic<u32> m_calls{0};
};

// The sync player's command rings take their memory from the audio engine.
class MusicTrackSync : public ::testing::Test
{
protected:
    // The players are locals of the test bodies, so they are built after this and destroyed before
    // TearDown. Their rings thus do not outlive the allocator.
    void SetUp() override { aulo::Memory::init(&m_allocator); }
    void TearDown() override { aulo::Memory::uninit(); }
    AuloAllocator m_allocator;
};

} // namespace

TEST_F(MusicTrackSync, VoicesStartFromTheCallbackAtTheirPosition)
{
    MusicTrackSyncPlayer player;
    RecordingVoice next, bare, removed;
    CountingClient client;
    // Registered out of order, at 48000, 60000 and 50000, so a start has to depend on the position
    // and not on the order of registering. The client is optional and may be null.
    ASSERT_TRUE(player.registerForPlay(&next, 48000, &client));
    ASSERT_TRUE(player.registerForPlay(&bare, 60000, nullptr));
    ASSERT_TRUE(player.registerForPlay(&removed, 50000, nullptr));
    EXPECT_TRUE(next.isPlaying()) << "waiting counts as playing";
    player.unregisterForPlay(&removed);

    // One sample before the position does nothing; reaching it exactly is enough to start.
    player.update(47999);
    EXPECT_EQ(next.m_callbackStarts, 0u);
    player.update(48000);
    EXPECT_EQ(next.m_callbackStarts, 1u);
    EXPECT_EQ(client.m_calls.load(), 1u);
    EXPECT_FALSE(next.getIsPendingSyncStart());
    EXPECT_EQ(next.m_starts, 0u) << "started from the callback only";
    // Past the removed voice's 50000 but one short of the 60000 of the voice still waiting.
    player.update(59999);
    EXPECT_EQ(removed.m_callbackStarts, 0u) << "unregistered";
    // A large jump still starts a voice whose position was passed on the way, and does not start
    // the earlier one again.
    player.update(0xFFFFFFFFull);
    EXPECT_EQ(bare.m_callbackStarts, 1u);
    EXPECT_EQ(next.m_callbackStarts, 1u) << "once";
    EXPECT_EQ(player.getWaitingCount(), 0u);
}

TEST_F(MusicTrackSync, AFullPlayerRefusesAndLeavesTheVoiceUnmarked)
{
    MusicTrackSyncPlayer player;
    // One voice more than the player takes; the last is kept to be refused.
    std::vector<RecordingVoice> voices(MusicTrackSyncPlayer::MAX_VOICES + 1);
    for (u32 i = 0; i < MusicTrackSyncPlayer::MAX_VOICES; ++i)
        ASSERT_TRUE(player.registerForPlay(&voices[i], 1000, nullptr)) << i;
    RecordingVoice& sixteenth = voices.back();
    EXPECT_FALSE(player.registerForPlay(&sixteenth, 1000, nullptr));
    // The pending mark counts as playing, so setting it on a refused voice would leave that voice
    // looking busy with nothing due to start it.
    EXPECT_FALSE(sixteenth.getIsPendingSyncStart());
    EXPECT_FALSE(sixteenth.isPlaying()) << "not taken for a voice about to play";
    player.update(1000);
    for (u32 i = 0; i < MusicTrackSyncPlayer::MAX_VOICES; ++i)
        EXPECT_EQ(voices[i].m_callbackStarts, 1u);
    // Room again once the callback has started them.
    EXPECT_TRUE(player.registerForPlay(&sixteenth, 2000, nullptr));
    EXPECT_FALSE(player.registerForPlay(nullptr, 2000, nullptr));
}

// The audio callback writes positions while the main thread reads them: a
// read is always one whole value that was written. A writer lapping the ring
// while a read is under way can hand that read a value newer than the one
// published, so a later read may step back, but by less than one ring.
TEST(CircularStateList, ReaderAlwaysSeesAWholeRecentValue)
{
    // The writer derives both fields from one counter, so a read that mixes two writes shows as a
    // mismatch. Values up to 200000 are exact in a 32-bit float, which makes the equality test
    // valid.
    struct Sync
    {
        s32 m_samplePosition;
        f32 m_measurementTime;
    };
    CircularStateList<Sync, 16> list(Sync{0, 0.0f});
    EXPECT_EQ(list.read().m_samplePosition, 0);
    list.write({5, 5.0f});
    list.write({6, 6.0f});
    EXPECT_EQ(list.read().m_samplePosition, 6);

    constexpr s32 LAST = 200000;
    std::thread writer([&] {
        for (s32 i = 7; i <= LAST; ++i)
            list.write({i, static_cast<f32>(i)});
    });
    s32 previous = 0;
    u32 faults = 0;
    // Ends once the last value is seen. It stays published after the writer stops, so the loop
    // will reach it.
    while (previous < LAST)
    {
        const Sync seen = list.read();
        // Three faults: the fields disagree, the initial value 0 comes back after 5 was written,
        // or the read is a whole ring old. With a size of 16 and a highest value of 100, reading
        // 85 is accepted and 84 is not.
        if (static_cast<f32>(seen.m_samplePosition) != seen.m_measurementTime || seen.m_samplePosition < 5 ||
            seen.m_samplePosition <= previous - static_cast<s32>(list.getArraySize()))
            ++faults;
        // Holds the highest value seen, not the latest, so a small step back does not loosen the
        // age check.
        if (seen.m_samplePosition > previous)
            previous = seen.m_samplePosition;
    }
    // Joined before the list goes out of scope, since the writer refers to it, and a std::thread
    // destroyed while joinable ends the program.
    writer.join();
    EXPECT_EQ(faults, 0u);
}

// The cooked form is positional: lists as a count then their elements, then
// the playable range and the video start; a track definition is two ids.
TEST(MusicTrackData, CookedFormIsPinnedAndTheCookerWritesWhatTheReaderReads)
{
    MusicTrackStructure map;
    map.m_markers.push_back(0);
    map.m_markers.push_back(100);
    map.m_signatures.push_back({0, 4});
    map.m_sections.push_back({1, MusicSectionType_Chorus, String8("ab")});
    map.m_startBeat = 1;
    map.m_endBeat = -1;
    map.m_videoStartTime = 0.5f;
    const std::string hex = QANTest::cookedHex([&](CSerializerObject* w) { map.Serialize(w, 0); });
    // Numbers are 32 bits, highest byte first: 100 is 00 00 00 64, -1 is FF FF FF FF and 0.5f is
    // 3F 00 00 00. A string is its length and then its bytes, with no terminator.
    EXPECT_EQ(hex, "00 00 00 02 00 00 00 00 00 00 00 64 "  // markers
                   "00 00 00 01 00 00 00 00 00 00 00 04 "  // signatures
                   "00 00 00 01 00 00 00 01 00 00 00 03 00 00 00 02 61 62 "  // sections
                   "00 00 00 01 FF FF FF FF 3F 00 00 00");  // start, end, video start
    MusicTrackDef def;
    def.m_trackName = StringID("menu");
    def.m_busName = StringID("music");
    const std::string defHex = QANTest::cookedHex([&](CSerializerObject* w) { def.Serialize(w, 0); });
    char ids[32];
    // Two ids of eight hex digits and a terminator take 17 characters. The loop below splits the
    // digits into pairs with spaces between them, to match the form of the cooked bytes.
    std::snprintf(ids, sizeof ids, "%08X%08X", def.m_trackName.getId(), def.m_busName.getId());
    std::string expected;
    for (u32 i = 0; i < 16; i += 2)
        expected += std::string(expected.empty() ? "" : " ") + ids[i] + ids[i + 1];
    EXPECT_EQ(defHex, expected);

    std::vector<u8> bytes;
    std::string error;
    // One entry a line. A section is its beat, its type number and then the rest of the line as
    // comment, so the comment may hold spaces.
    ASSERT_TRUE(QANTools::cookMusicTrackData("markersEvery 24000 12\nsignature 0 4\nsignature 8 3\n"
                                             "section 4 3 big chorus\nstartBeat 1\nendBeat 10\n"
                                             "videoStartTime 0.25\npath world/songs/tune.aulo\nvolume -2\n",
                                             bytes, error))
        << error;
    MusicTrackData read;
    const ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    ASSERT_TRUE(QANTest::readsWhole(archive, read, 0));
    EXPECT_EQ(read.m_structure.m_markers.size(), 12u);
    EXPECT_EQ(read.m_structure.m_markers[11], 11u * 24000u);
    ASSERT_EQ(read.m_structure.m_signatures.size(), 2u);
    EXPECT_EQ(read.m_structure.m_signatures[1].m_beats, 3u);
    ASSERT_EQ(read.m_structure.m_sections.size(), 1u);
    EXPECT_EQ(read.m_structure.m_sections[0].m_comment, String8("big chorus"));
    // The playable range wins over the markers: 10 - 1 = 9, though 12 markers span 11 beats.
    EXPECT_EQ(read.m_structure.getDuration(), 9);
    EXPECT_FLOAT_EQ(read.m_structure.m_videoStartTime, 0.25f);
    EXPECT_EQ(read.m_path, Path("world/songs/tune.aulo"));
    EXPECT_FLOAT_EQ(read.m_decibelVolume, -2.0f);
    EXPECT_TRUE(read.checkPlayable());

    // In order: too few markers, no signature, a signature of 0 beats, a marker that is no number,
    // a section type that is not accepted and an unknown keyword. The cooker thus refuses
    // unplayable maps as well as malformed text.
    for (const char* refused : {"markersEvery 24000 4\nsignature 0 4\n", "markersEvery 24000 8\n",
                                "markersEvery 24000 8\nsignature 0 0\n", "markers 0 x\n", "section 0 9\n", "tempo 3\n"})
    {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(QANTools::cookMusicTrackData(refused, bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

// The voice reports positions at the file's rate; the segment sees 48 kHz
// samples, starts the next segment's voice at its sync position and silences
// its own voice from the callback once the end is passed.
TEST_F(MusicTrackSync, CallbackPositionsBecome48kHzSamplesStartTheNextVoiceAndSilenceTheEnd)
{
    MusicTrackPositionClient client;
    RecordingVoice own, next;
    // 32 kHz to 48 kHz is a factor of 1.5, so file position 64000 is sample 96000, the end set on
    // the next line.
    client.setSamplingRate(32000);
    client.setEndSamplePosition(96000);
    client.setVoice(&own);
    // A 0.25 s fade: the next voice starts at end - fade - 1.
    ASSERT_TRUE(client.getSyncPlayer().registerForPlay(&next, 96000 - 12000 - 1, nullptr));

    const MusicTrackStructure map = markersEvery(24000, 16);
    // The next voice waits at 96000 - 12000 - 1 = 83999. File position 55999 gives 83998.5, cut to
    // 83998, one short; 56000 gives 84000 and starts it. Silence likewise begins at 96000 but not
    // at 95998.
    const struct
    {
        u64 filePosition;
        s32 expected48kHz;
        bool nextStarted;
        bool silenced;
    } frames[] = {
        {0, 0, false, false},
        {32000, 48000, false, false},
        {55999, 83998, false, false},
        {56000, 84000, true, false},
        {63999, 95998, true, false},
        {64000, 96000, true, true},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.filePosition);
        client.audioCallbackUpdateStreamPosition(nullptr, f.filePosition);
        EXPECT_EQ(client.getLatest().m_samplePosition, f.expected48kHz);
        // The published beat is taken 4800 samples after the position, which is the metronome's
        // lead of 0.1 s at 48 kHz.
        EXPECT_FLOAT_EQ(MusicTrackPositionClient::getPublishedBeat(map, client.getLatest().m_samplePosition),
                        map.convertSampleToBeat(f.expected48kHz + 4800));
        EXPECT_EQ(next.m_callbackStarts, f.nextStarted ? 1u : 0u);
        EXPECT_FLOAT_EQ(own.m_lastDecibels, f.silenced ? MusicTrackPositionClient::SILENCE_DB : 0.0f);
    }
    // A long file at another rate stays exact in 64 bits.
    EXPECT_EQ(MusicTrackPositionClient::toSamples48kHz(44100ull * 3600, 44100), 48000ull * 3600);
    // The product with 48000 needs more than 32 bits. An odd position times 3 / 2 leaves a half,
    // which is dropped.
    EXPECT_EQ(MusicTrackPositionClient::toSamples48kHz(0xFFFFFFFFull, 32000), 0xFFFFFFFFull * 3 / 2);
    // A rate of 0 gives position 0 instead of a division by zero; the setter below raises such a
    // rate to 1.
    EXPECT_EQ(MusicTrackPositionClient::toSamples48kHz(5, 0), 0u);
    client.setSamplingRate(0);
    EXPECT_EQ(client.getSamplingRate(), 1u) << "never a divisor of 0";
}

TEST(MusicTrackFade, GainsAreEqualPowerRampsInsideTheSegment)
{
    // Start 1000 with a 400-sample fade-in; fade-out of 400 to 5000.
    const struct
    {
        s32 position;
        // The gain is the square root of the part of the ramp covered. At 1100 that is 100 / 400,
        // so 0.5; at 4900 a quarter of the fade-out is left, again 0.5. Outside 1000 to 5000 it is
        // 0.
        f32 gain;
    } rows[] = {{999, 0.0f}, {1000, 0.0f}, {1100, 0.5f}, {1300, std::sqrt(0.75f)}, {1400, 1.0f}, {3000, 1.0f},
                {4600, 1.0f}, {4800, std::sqrt(0.5f)}, {4900, 0.5f}, {5000, 0.0f}, {5001, 0.0f}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(MusicTrackPositionClient::computeFadeGain(r.position, 1000, 400, 5000, 400), r.gain) << r.position;
    // Overlapping ramps of a short segment take the smaller gain; no fade is a step.
    EXPECT_FLOAT_EQ(MusicTrackPositionClient::computeFadeGain(150, 0, 200, 300, 200), std::sqrt(0.75f));
    // With a fade-in of 0 samples the start is at full gain at once, with no division by the
    // length.
    EXPECT_FLOAT_EQ(MusicTrackPositionClient::computeFadeGain(0, 0, 0, 300, 0), 1.0f);
    // A cross-fade of equal lengths keeps the summed power at 1.
    for (s32 c = 0; c <= 400; c += 50)
    {
        // At c = 100 the outgoing gain is sqrt(300 / 400) and the incoming one sqrt(100 / 400), so
        // the squares add up to 0.75 + 0.25 = 1. The unused fades are 0 and the far end 100000
        // keeps the second segment clear of its own end.
        const f32 out = MusicTrackPositionClient::computeFadeGain(4600 + c, 1000, 0, 5000, 400);
        const f32 in = MusicTrackPositionClient::computeFadeGain(c, 0, 400, 100000, 0);
        EXPECT_NEAR(out * out + in * in, 1.0f, 1e-5f) << c;
    }
}

// A cut ends the track's segments at a score beat; the one that then ends
// there fades out from now. A sound played "with transition" waits in the
// current segment's queue and starts from the audio callback at that
// segment's end less its offset.
TEST_F(MusicTrackSync, CutsAndSoundsQueuedOnTheCurrentSegmentsEnd)
{
    MusicTrackData data;
    data.m_structure = markersEvery(24000, 64);
    data.m_structure.m_signatures.push_back({0, 4});
    MusicTrackManager manager;
    const int owner = 0;
    const u32 later = manager.prepare(0, &data, 100, 0.0f, 8.0f, 0.0f, false, &owner, String8());
    // Prepared last without a segment ending at its start: the track's current one.
    const u32 id = manager.prepare(0, &data, 0, 0.0f, 16.0f, 0.0f, false, &owner, String8());
    manager.update(0.0f);
    manager.resume(0);
    // One second at 48 kHz puts the current segment at sample 48000, the point from which the cut
    // below starts its fade.
    manager.update(1.0f);
    MusicTrackInstance& playing = *manager.getInstance(id);
    EXPECT_EQ(playing.getCurrentSamplePosition(), 48000);

    // The segment starts at score beat 0 and map beat 0, so the cut at score beat 6 is sample
    // 144000. The 0.5 s fade is 24000 samples and is over at 72000, well before that end.
    manager.cutAtAbsoluteBeat(0, 6, 0.5f);
    EXPECT_EQ(playing.getEndSamplePosition(), 6 * 24000);
    EXPECT_EQ(playing.getEndFade(), 24000u);
    EXPECT_EQ(playing.getEndFadeLastSamplePosition(), 48000 + 24000) << "the fade starts now";
    EXPECT_EQ(manager.getInstance(later)->getEndSamplePosition(), 8 * 24000) << "a cut before a segment's start leaves it whole";

    RecordingVoice voice;
    // Track 1 exists but holds no segment, and track 7 does not exist. Both refuse and leave the
    // voice without a pending mark.
    EXPECT_FALSE(manager.playSyncWithTransition(&voice, 1, 0)) << "no segment on that track";
    EXPECT_FALSE(manager.playSyncWithTransition(&voice, 7, 0));
    EXPECT_FALSE(voice.getIsPendingSyncStart());
    // The cut moved the end to 144000, so with an offset of 4800 the voice waits at 144000 - 4800
    // - 1 = 139199.
    ASSERT_TRUE(manager.playSyncWithTransition(&voice, 0, 4800));
    EXPECT_TRUE(voice.getIsPendingSyncStart());
    EXPECT_EQ(playing.getSyncPlayer().getWaitingCount(), 1u);

    // The callback's positions at the file's rate: 32 kHz samples.
    playing.setSamplingRate(32000);
    // 139198 * 2 / 3 is cut to 92798 in integers, which converts back to 139197, still below
    // 139199. The second call passes 92800, which is exactly 139200 and starts the voice.
    playing.audioCallbackUpdateStreamPosition(nullptr, (6 * 24000 - 4800 - 2) * 2 / 3);
    EXPECT_EQ(voice.m_callbackStarts, 0u);
    playing.audioCallbackUpdateStreamPosition(nullptr, (6 * 24000 - 4800) * 2 / 3);
    EXPECT_EQ(voice.m_callbackStarts, 1u) << "at end - offset - 1";
    EXPECT_FALSE(voice.getIsPendingSyncStart());
    EXPECT_EQ(playing.getLatest().m_samplePosition, 6 * 24000 - 4800);

    // Played virtually to the cut end.
    for (int i = 0; i < 4; ++i)
        manager.update(0.5f);
    EXPECT_TRUE(playing.hasPassedEnd());
    // Four steps of 0.5 s add 96000 samples to 48000 and give 144000, beat 6. The metronome adds
    // its 0.2 lead even at the end.
    EXPECT_FLOAT_EQ(playing.getMetronome().m_beat, 6.2f);
}
