// The engine's side of the audio engine on the disc stand-in: file streams
// with a deferred open, the streamed-sound provider's positions, the
// allocator and time of the library, and the sound, streamed-sound and
// music-part resources read from files the project's cooker writes.

#include "AuloWriter.h"
#include "SoundDisc.h"

#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/URI.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/AuloAllocator.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/SimpleDataProvider.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/sound/WriteFileStream.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicPart.h"
#include "engine/sound/music/MusicPart_Template.h"
#include "platform/ax/ax.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace QAN;
using QANTest::SoundDisc;

namespace
{

// A container with an exact data chunk: `tag` format, `channels`, header
// flags, the data chunk named `dataName` of `dataSize` bytes (byte i is
// i & 0xFF), optional markers.
std::vector<u8> container(u16 tag, u16 channels, u32 flags, const char* dataName, u32 dataSize,
                          const std::vector<aulocook::Marker>& markers = {}, u32 rate = 32000)
{
    // The flags word goes in exactly as given, so a test can clear one bit and see which reader
    // refuses the file. Tag 2 passes 8 and 4 as the last two format arguments; any other tag
    // passes 2 bytes per channel and 16.
    aulocook::AuloWriter writer;
    writer.m_binFlags = flags;
    writer.addFormat(tag, channels, rate, tag == 2 ? 8 : u16(2 * channels), tag == 2 ? 4 : 16);
    if (!markers.empty())
    {
        EXPECT_TRUE(writer.addMarkers(markers));
    }
    // A ramp of bytes; each 8-byte frame's header names one of the 8
    // coefficient pairs, as the wave reader requires.
    std::vector<u8> data(dataSize);
    // Offsets divisible by 8 lose their top bit: byte 136 (0x88) is stored as 0x08, while byte 137
    // stays 0x89. Without the mask the byte at 128 would be 0x80, whose upper four bits say 8, one
    // past the last coefficient pair. Elsewhere the value still gives the offset modulo 256, which
    // lets a test check where a copy ended.
    for (u32 i = 0; i < dataSize; ++i)
        data[i] = u8(i % 8 ? i : i & 0x7F);
    writer.addChunk(dataName, data, true);
    return writer.build();
}

// One second of a 440 Hz sine.
aulocook::PcmWave sine(u16 channels)
{
    aulocook::PcmWave wave;
    wave.channels = channels;
    wave.sampleRate = 32000;
    // Samples are interleaved, with the same value for each channel of a frame, so stereo gives
    // 64000 entries. The peak of 9000 stays well inside 16 bits.
    for (u32 i = 0; i < 32000; ++i)
        for (u16 c = 0; c < channels; ++c)
            wave.samples.push_back(s16(std::lround(9000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 32000.0))));
    return wave;
}

// Disc fixture with a running SoundManager on top, for tests that load whole resources. A test
// puts bytes in place with writeCooked and then loads a resource by the same path, so the load
// goes through the engine's own file lookup.
class SoundFiles : public SoundDisc
{
protected:
    void SetUp() override
    {
        // The base goes first because the manager is started on top of what it sets up; TearDown
        // undoes the two in reverse order.
        SoundDisc::SetUp();
        m_sound = std::make_unique<SoundManager>();
        m_sound->init(0);
    }
    void TearDown() override
    {
        m_sound.reset();
        SoundDisc::TearDown();
    }
    // Writes `bytes` where a resource of `path` reads its cooked file.
    void writeCooked(const char* path, const std::vector<u8>& bytes)
    {
        // The file server itself supplies the cooked name, so the file lands where a later load of
        // the same path will look, and the test need not know the naming scheme.
        const Path cooked = m_server.getCookedName(Path(path), 1);
        const std::filesystem::path file = m_root / "data" / cooked.toString8().cStr();
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be loaded as soon as the method returns. Opening it also truncates,
        // which lets table tests rewrite one path with shorter contents.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Held by pointer so that TearDown can destroy it before the base's teardown; a plain member
    // would live on until the fixture's destructor.
    std::unique_ptr<SoundManager> m_sound;
};

// ---------------------------------------------------------------- streams

TEST_F(SoundDisc, ReadStreamOpensAtItsFirstReadWhereTheDeferredSeekSays)
{
    // Each byte equals its offset modulo 256, so the values read back show where the read began:
    // after a seek to 100, four bytes must be 100 to 103.
    std::vector<u8> bytes(300);
    for (u32 i = 0; i < bytes.size(); ++i)
        bytes[i] = u8(i);
    writeSound("bytes.bin", bytes);
    ReadFileStream stream;
    stream.openInStream(Path("sound/bytes.bin"));
    EXPECT_EQ(stream.seek(100, aulo::SeekableStream::SeekType_Begin), 100u);
    EXPECT_EQ(stream.getCurrentPos(), 100u);
    EXPECT_FALSE(stream.isOpen()) << "nothing opens before the first read";
    EXPECT_EQ(stream.getSize(), 0u);
    u8 got[4] = {};
    ASSERT_EQ(stream.stream(got, 4), 4u);
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.getSize(), 300u);
    EXPECT_EQ(got[0], 100);
    EXPECT_EQ(got[3], 103);
    EXPECT_EQ(stream.getCurrentPos(), 104u);

    // Only the two seek types move it.
    const struct
    {
        u64 position;
        int type;
        u64 answer;
        u64 after;
    } seeks[] = {{10, 1, 114, 114}, {5, 2, 0, 114}, {7, -1, 0, 114}, {20, 0, 20, 20}, {1000, 0, 300, 300}};
    for (const auto& row : seeks)
    {
        EXPECT_EQ(stream.seek(row.position, row.type), row.answer) << "type " << row.type;
        EXPECT_EQ(stream.getCurrentPos(), row.after) << "type " << row.type;
    }

    // The library gets its streams from the engine, as its stream creator.
    aulo::StreamCreator* creator = aulo::Engine::singleton()->getStreamCreator();
    ASSERT_EQ(creator, m_audio.get());
    aulo::SeekableStream* made = creator->createReadFileStream();
    ASSERT_NE(dynamic_cast<ReadFileStream*>(made), nullptr);
    // The stream came from the library's creator interface, so it is released with the library's
    // helper and not with a plain delete.
    aulo::AuloHelperDelete(made);
    made = creator->createWriteFileStream();
    ASSERT_NE(dynamic_cast<WriteFileStream*>(made), nullptr);
    aulo::AuloHelperDelete(made);

    // A deferred open that fails reads nothing and has no size.
    ReadFileStream missing;
    missing.openInStream(Path("sound/none.bin"));
    EXPECT_EQ(missing.stream(got, 4), 0u);
    EXPECT_EQ(missing.getSize(), 0u);
    EXPECT_EQ(missing.getCurrentPos(), 0u);
}

// Uses no fixture: it builds its own file server and file manager over a fresh temporary
// directory. They live in an inner scope, so the stream is closed and all of them are gone before
// the result is read back with the standard library.
TEST(WriteFileStream, WritesThroughTheFileManagerAndCountsItsSize)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qk_writestream_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    {
        FileServer server;
        server.setDataRoot((root.string() + "/").c_str());
        FileManager_QAN_WII files;
        WriteFileStream out;
        EXPECT_EQ(out.getSize(), 0u);
        ASSERT_TRUE(out.open(Path("mix.raw")));
        char text[] = "abcdef";
        EXPECT_EQ(out.stream(text, 6), 6u);
        EXPECT_EQ(out.seek(2, aulo::SeekableStream::SeekType_Begin), 2u);
        // Writes "ab" over "cd" at offset 2, which turns "abcdef" into "ababef". The size stays 6
        // because it follows the furthest byte written, not the sum of the writes, which would be
        // 8.
        EXPECT_EQ(out.stream(text, 2), 2u);
        EXPECT_EQ(out.seek(1, 2), 0u) << "only types 0 and 1";
        EXPECT_EQ(out.getSize(), 6u);
        out.close();
        EXPECT_EQ(out.getSize(), 0u);
    }
    std::ifstream in(root / "mix.raw");
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "ababef");
    std::error_code ignored;
    // The overload with an error code is used so that a failed cleanup does not throw out of the
    // test.
    std::filesystem::remove_all(root, ignored);
}

// An 8-byte frame carries 14 samples. In mono the 8 pulled bytes are one whole frame, so the
// position is 14; in stereo they are shared by two channels, 4 bytes each, so it is 7.
TEST_F(SoundDisc, ProviderPositionsCountFourteenSamplesPerEightBytesOfEachChannel)
{
    for (u16 channels : {u16(1), u16(2)})
    {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        writeSound("provider.aulo", aulocook::cookAdpcm(sine(channels), true, {}, 1));
        SimpleDataProvider provider;
        ASSERT_TRUE(provider.open(Path("sound/provider.aulo"), m_thread, 0));
        // Each pull is capped at 8 bytes, so the position is examined after exactly that much
        // data, however much the caller offers room for.
        const std::vector<u8> got = drain(
            8, [&] { provider.update(true); }, [&](void* buffer, u64 size) { return provider.pullData(buffer, size < 8 ? size : 8); });
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(provider.getCurrentSamplePosition(), channels == 1 ? 14u : 7u);
        EXPECT_EQ(provider.getDspadpcm(2), nullptr);
    }
}

TEST_F(SoundFiles, ProviderFeedsALoadedStreamedResourceFromItsPrefetchThenTheDisc)
{
    const std::vector<u8> cooked = aulocook::cookAdpcm(sine(2), true, {}, 1);
    writeCooked("sound/loop.aulo", cooked);
    StreamedSoundResource resource(Path("sound/loop.aulo"));
    // Has to be set before the load, since the prefetch buffer is filled while the file is being
    // loaded.
    resource.m_isPrefetched = true;
    ASSERT_TRUE(resource.tryLoadFile());
    ASSERT_NE(resource.getPrefetchData(), nullptr);
    // An independent parse of the same bytes gives the expected data chunk. The provider's output
    // is compared with it in full, so a gap, a repeat or a swap where one source hands over to the
    // other would show.
    aulo::BinWaveData reference(aulo::MemoryBlock::standard);
    aulocook::MemoryStream whole(cooked);
    ASSERT_TRUE(reference.read(whole));

    SimpleDataProvider provider;
    ASSERT_TRUE(provider.init(&resource, true, m_thread));
    EXPECT_EQ(provider.getSound(), &resource);
    EXPECT_EQ(provider.getEntireByteSize(), resource.m_byteSize);
    EXPECT_EQ(provider.getEntireSampleSize(), resource.m_sampleSize);
    ASSERT_NE(provider.getDspadpcm(1), nullptr);
    const std::vector<u8> bytes = drain(
        provider.getEntireByteSize(), [&] { provider.update(true); },
        [&](void* buffer, u64 size) { return provider.pullData(buffer, size); });
    ASSERT_EQ(bytes.size(), resource.m_byteSize);
    EXPECT_EQ(0, std::memcmp(bytes.data(), reference.getChunkData("datS"), bytes.size()));

    // The same provider is used again with a resource that was never loaded. init must refuse it
    // and leave the provider closed, not still attached to the first resource.
    StreamedSoundResource unloaded(Path("sound/loop.aulo"));
    EXPECT_FALSE(provider.init(&unloaded, false, m_thread));
    EXPECT_FALSE(provider.isOpen());
}

// ---------------------------------------------------------------- the library's services

TEST(AuloAllocator, PairsItsCallsAndTakesSecondBankMemoryFromTheVoicesArena)
{
    // The three ways to allocate each have their own matching free, and the test keeps to those
    // pairs.
    AuloAllocator allocator;
    void* block = allocator.malloc(100, aulo::Memory::engine);
    void* data = allocator.mallocAligned(64, 128, aulo::Memory::data);
    void* sample = allocator.mallocMem2Aligned32(1000, aulo::Memory::data);
    ASSERT_TRUE(block && data && sample);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sample) % 32, 0u);
    EXPECT_NE(ax::arenaOffset(sample), 0u) << "where the voices can address it";
    EXPECT_EQ(ax::arenaOffset(block), 0u);
    // 100 + 64 + 1000 = 1164: the count holds the sizes asked for, with no padding for alignment,
    // and all three kinds share it.
    EXPECT_EQ(allocator.getUsedSize(), 1164u);
    allocator.free(block);
    allocator.freeAligned(data);
    allocator.freeMem2Aligned32(sample);
    EXPECT_EQ(allocator.getUsedSize(), 0u);
    // The size is 2 to the 33rd, which cut down to 32 bits would become 0. A null answer shows
    // that the request is refused and not shortened into a tiny block.
    EXPECT_EQ(allocator.mallocAligned(u64(1) << 33, 16, aulo::Memory::engine), nullptr);
}

TEST(AuloTime, CountsConsoleSecondsFromItsFirstCall)
{
    // The clock mode is global, so the old one is kept here and put back at the end for the tests
    // that follow.
    const os::ClockMode previous = os::getClockMode();
    os::setClockMode(os::ClockMode_FixedStep);
    // Only differences from this value are checked, so it does not matter whether something in the
    // same process asked for the time before.
    const f32 start = aulo::Time::getTime();
    os::advanceClock(os::millisecondsToTicks(1500));
    EXPECT_FLOAT_EQ(aulo::Time::getTime() - start, 1.5f);
    EXPECT_FLOAT_EQ(aulo::Time::getTime() - start, 1.5f) << "no host time leaks in while the clock stands";
    os::setClockMode(previous);
}

// ---------------------------------------------------------------- resources

TEST_F(SoundFiles, ResourceTable)
{
    // Each row is loaded twice from one file, as a Sound and as a StreamedSoundResource, to show
    // that the second is stricter: it wants tag 2, the lowest flag set and a data chunk that is
    // not empty. Sample counts are per channel: 1600 bytes in stereo are 800 bytes each, or 100
    // frames of 14, so 1400; in mono 200 frames give 2800.
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
        bool sound;        // loads as a memory-resident sound
        bool streamed;     // loads as a streamed sound
        u32 channels;
        u32 samples;       // per channel, streamed
    } table[] = {
        {"pcm", aulocook::cookPcm16(std::vector<s16>(64, 5), 2, 32000, {}, 1), true, false, 2, 0},
        {"adpcm datS", container(2, 2, 1, "datS", 1600), true, true, 2, 1400},
        {"adpcm datL", container(2, 1, 1, "datL", 1600), true, true, 1, 2800},
        {"empty datS, datL", container(2, 2, 1, "datS", 0), true, false, 2, 0},
        {"pcm tag", container(1, 2, 1, "datS", 1600), true, false, 2, 0},
        {"flag clear", container(2, 2, 0, "datS", 1600), true, false, 2, 0},
        {"not a container", std::vector<u8>(64, 0x41), false, false, 0, 0},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.bytes.empty());
        writeCooked("sound/row.aulo", row.bytes);
        LogSilencer quiet;
        Sound sound(Path("sound/row.aulo"));
        EXPECT_EQ(sound.tryLoadFile(), row.sound);
        EXPECT_EQ(sound.isLoaded(), row.sound);
        if (row.sound)
        {
            EXPECT_EQ(sound.getNbChannels(), row.channels);
        }
        StreamedSoundResource streamed(Path("sound/row.aulo"));
        EXPECT_EQ(streamed.tryLoadFile(), row.streamed);
        EXPECT_EQ(streamed.getWaveData() != nullptr, row.streamed);
        if (row.streamed)
        {
            EXPECT_EQ(streamed.m_nbChannels, row.channels);
            EXPECT_EQ(streamed.m_byteSize, 1600u);
            EXPECT_EQ(streamed.m_sampleSize, row.samples);
            EXPECT_EQ(streamed.m_bytesPerSample, 8u);
            // m_isPrefetched was never set on this resource, so loading it keeps no prefetch
            // buffer.
            EXPECT_EQ(streamed.getPrefetchData(), nullptr);
        }
    }
    EXPECT_EQ(Sound(Path("x")).GetObjectClassCRC(), 0x9B7EB41Fu);
    EXPECT_EQ(Sound(Path("x")).getType(), ResourceType_Sound);
    EXPECT_EQ(StreamedSoundResource(Path("x")).getType(), ResourceType_SoundStreamed);
}

// Walks one Sound through a fixed order of states: manager destroyed, manager running, flush
// disabled, flush enabled, adapter gone. With no manager the load reports success although the
// sound is not loaded, so a caller has to ask isLoaded and not rely on the result alone.
TEST_F(SoundFiles, SoundsLoadOnlyWithAnInitialisedManagerAndAnAdapter)
{
    writeCooked("sound/a.aulo", aulocook::cookPcm16(std::vector<s16>(64, 5), 1, 32000, {}, 0));
    Sound sound(Path("sound/a.aulo"));
    m_sound->destroy();
    EXPECT_TRUE(sound.tryLoadFile()) << "no sound manager: loaded, without data";
    EXPECT_FALSE(sound.isLoaded());
    m_sound->init(0);
    ASSERT_TRUE(sound.tryLoadFile());
    ASSERT_TRUE(sound.isLoaded());
    Sound::setDoFreesounds(false);
    sound.flushPhysicalData();
    EXPECT_TRUE(sound.isLoaded()) << "the configuration keeps sounds";
    // The switch is static and shared by all sounds, so it must go back to true, both for the
    // flush below and for later tests.
    Sound::setDoFreesounds(true);
    sound.flushPhysicalData();
    EXPECT_FALSE(sound.isLoaded());
    m_adapter.reset();
    EXPECT_FALSE(sound.tryLoadFile()) << "no sound adapter";
}

// With B = 18432, data of 2B - 1 leaves 18431 bytes after the first buffer, one short of another,
// so all 36863 are prefetched. At 2B the rest fills a buffer exactly, and only the first B bytes
// are taken.
TEST_F(SoundFiles, PrefetchTakesTheWholeDataOnlyWhenTheRestWouldNotFillABuffer)
{
    constexpr u32 B = 18432;
    ASSERT_EQ(StreamedSoundResource::stereoAdpcmBufferSize(), B);
    const struct
    {
        u32 dataSize;
        u32 prefetched;
    } table[] = {{1000, 1000}, {B + B / 2, B + B / 2}, {2 * B - 1, 2 * B - 1}, {2 * B, B}, {3 * B, B}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(testing::Message() << "data " << row.dataSize);
        // Both flag bits are set because the same file is also loaded as a MusicPart, which
        // refuses it otherwise.
        writeCooked("sound/p.aulo", container(2, 2, 3, "datS", row.dataSize));
        StreamedSoundResource streamed(Path("sound/p.aulo"));
        streamed.m_isPrefetched = true;
        ASSERT_TRUE(streamed.tryLoadFile());
        ASSERT_NE(streamed.getPrefetchData(), nullptr);
        EXPECT_EQ(streamed.getPrefetchData()->getSize(), row.prefetched);
        // The last prefetched byte is checked against the ramp. None of these offsets is a
        // multiple of 8, so the cleared top bit in container does not affect the expected value.
        EXPECT_EQ(streamed.getPrefetchData()->getBuffer()[row.prefetched - 1], u8(row.prefetched - 1));
        MusicPart part(Path("sound/p.aulo"));
        part.m_forcePrefetch = 1;
        ASSERT_TRUE(part.tryLoadFile());
        ASSERT_NE(part.getPrefetchData(), nullptr);
        EXPECT_EQ(part.getPrefetchData()->getSize(), row.prefetched);
    }
}

// Cuts one good file at several lengths, from nothing at all to just short of its 1600 data bytes,
// and expects all three resource types to refuse each piece. A refused MusicPart must also hold no
// markers.
TEST_F(SoundFiles, TruncatedAndHostileHeadersFailCleanly)
{
    const std::vector<u8> good = container(2, 2, 3, "datS", 1600, {{0, "a"}});
    LogSilencer quiet;
    for (u32 cut : {0u, 4u, 31u, 32u, 40u, u32(good.size() - 1601)})
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        const std::vector<u8> bytes(good.begin(), good.begin() + cut);
        // Three separate streams, because reading moves a stream's position and each loader has to
        // start at the beginning.
        aulocook::MemoryStream s1(bytes), s2(bytes), s3(bytes);
        Sound sound(Path("x"));
        EXPECT_FALSE(sound.loadFrom(s1));
        StreamedSoundResource streamed(Path("x"));
        EXPECT_FALSE(streamed.loadFrom(s2));
        MusicPart part(Path("x"));
        EXPECT_FALSE(part.loadFrom(s3));
        EXPECT_EQ(part.m_markerMap.size(), 0u);
    }
    // A data chunk that claims more than the file holds is refused.
    std::vector<u8> hostile(good.begin(), good.begin() + long(good.size() - 100));
    aulocook::MemoryStream s(hostile);
    StreamedSoundResource streamed(Path("x"));
    EXPECT_FALSE(streamed.loadFrom(s));
}

// A part loads only with both flag bits (3) and tag 2; the other rows each break one of these.
// Marker times are the sample position divided by the rate: 16000 / 32000 = 0.5 and 48000 / 32000
// = 1.5. Of the three markers two remain, as "dup" falls on the time of "beat".
TEST_F(SoundFiles, MusicPartsNeedBothFlagsAndReadTheirMarkersInSeconds)
{
    // A marker name twice at one time: the first stays.
    const std::vector<aulocook::Marker> marks = {{16000, "beat"}, {16000, "dup"}, {48000, "end"}};
    const struct
    {
        u32 flags;
        u16 tag;
        bool loads;
    } table[] = {{3, 2, true}, {1, 2, false}, {2, 2, false}, {3, 1, false}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(testing::Message() << "flags " << row.flags << " tag " << row.tag);
        // The size comes to 36571 bytes, about 32000 samples for each of the two channels, or one
        // second. The marker at 48000 lies past that and is still expected in the map, so marker
        // times are not limited by the length of the data.
        const std::vector<u8> bytes = container(row.tag, 2, row.flags, "datS", 64000 * 8 / 14, marks);
        aulocook::MemoryStream stream(bytes);
        MusicPart part(Path("x"));
        ASSERT_EQ(part.loadFrom(stream), row.loads);
        if (!row.loads)
            continue;
        EXPECT_EQ(part.m_samplerate, 32000u);
        ASSERT_EQ(part.m_markerMap.size(), 2u);
        // The map is keyed by float and searched for an exact match. This works because 0.5 and
        // 1.5 have exact binary forms; other marker positions might need a tolerance. The size
        // check above stops the test before an iterator to a missing entry could be followed.
        EXPECT_EQ(part.m_markerMap.find(0.5f)->second, StringID("beat"));
        EXPECT_EQ(part.m_markerMap.find(1.5f)->second, StringID("end"));
        EXPECT_EQ(part.getPrefetchData(), nullptr) << "no template asked for it";
    }
    // A rate of 0 gives no time to put markers at, and no voice plays at it:
    // the wave reader refuses the file.
    const std::vector<u8> zero = container(2, 2, 3, "datS", 1600, marks, 0);
    aulocook::MemoryStream stream(zero);
    MusicPart part(Path("x"));
    EXPECT_FALSE(part.loadFrom(stream));
    EXPECT_EQ(part.m_markerMap.size(), 0u);
    EXPECT_EQ(part.getDuration(), 0.0f);
}

// Runs two parts through the real asynchronous loader, then merges their markers. Part a lasts 2
// seconds, so b's markers move by 2.0: b0 lands on 2.0, where aEnd already is, and is dropped,
// while b1 goes from 0.5 to 2.5. Four markers become three.
TEST_F(SoundFiles, MarkerMapShiftsLaterPartsByThePreviousPartsDuration)
{
    ResourceManager resources;
    MusicPart::registerResourceClass();
    resources.launchAsyncLoad();
    // Two seconds each (14000 samples at 7000 a second); a's last marker and
    // b's first fall on one time once b is shifted, and a's stays.
    writeCooked("music/a.aulo", container(2, 2, 3, "datS", 16000, {{3500, "a1"}, {14000, "aEnd"}}, 7000));
    writeCooked("music/b.aulo", container(2, 2, 3, "datS", 16000, {{0, "b0"}, {3500, "b1"}}, 7000));
    MusicPartSet_Template set;
    for (const char* name : {"a", "b"})
    {
        MusicPart_Template part;
        part.m_name = StringID(name);
        part.m_path = Path((std::string("music/") + name + ".aulo").c_str());
        // Only b asks for prefetch, so the buffer found on it later can be traced to the template.
        part.m_prefetch = name[0] == 'b';
        set.m_musicPartList.push_back(part);
    }
    MusicDescriptor descriptor;
    descriptor.init(set, vector<Input>(), 1, nullptr);
    ASSERT_EQ(descriptor.m_musicPartResourceIDList.size(), 2u);
    // Loading needs both sides to take turns: synchronize on this thread, then a wait until the
    // loader is idle. One more synchronize follows the rounds before the parts are examined.
    for (int i = 0; i < 3; ++i)
    {
        resources.synchronize(0.016f);
        ASSERT_TRUE(resources.waitUntilIdle(10000));
    }
    resources.synchronize(0.016f);
    MusicPart* b = descriptor.getMusicPart(StringID("b"));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isPhysicallyLoaded());
    EXPECT_NE(b->getPrefetchData(), nullptr) << "the template asked for it";
    EXPECT_EQ(descriptor.getMusicPart(StringID("c")), nullptr);
    // Called after the parts are loaded, because the shift comes from the durations and the
    // entries from the markers, and both are read from the files.
    descriptor.createMarkerMap();
    EXPECT_EQ(b->getDuration(), 2.0f);
    ASSERT_EQ(descriptor.m_markerMap.size(), 3u);
    EXPECT_EQ(descriptor.m_markerMap.find(0.5f)->second, StringID("a1"));
    EXPECT_EQ(descriptor.m_markerMap.find(2.0f)->second, StringID("aEnd"));
    EXPECT_EQ(descriptor.m_markerMap.find(2.5f)->second, StringID("b1"));
    // The descriptor lets go of its parts while the loader still runs, and the rounds below give
    // the manager time to deal with that before the loader is stopped.
    descriptor.destroy();
    for (int i = 0; i < 3; ++i)
    {
        resources.synchronize(10.0f);
        resources.waitUntilIdle(10000);
    }
    resources.stopAsyncLoad(0);
    MusicPart::registerResourceClass();
}

} // namespace
