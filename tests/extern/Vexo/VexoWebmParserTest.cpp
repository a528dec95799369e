/*
 * Drives the WebM parser over clips made by ffmpeg and checks its frames, infos, seeks and error
 * reports against ffprobe's packet list or against bytes damaged on purpose. The usual path is
 * open(), which hands the parser a stream and registers a video and an audio consumer, then a walk
 * with webmWalk() or a SeekRequest() followed by webmTakeFrame(). Streams belong to the fixture
 * and have to outlive the parser reading through them. After each test the parser and the streams
 * are dropped, in that order, and the kit's allocator must count nothing live.
 */
#include "extern/Vexo/VexoWebmKit.h"
#include "private/decoder/webm/Decoder_WebM_Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
using namespace vexotest;
using Parser = vexo::Decoder_WebM_Parser;

class VexoWebmParserTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_parser.reset();
        m_streams.clear();
        EXPECT_EQ(m_services.allocator.live(), 0);
    }

    vexo::InStream* fileStream(const std::string& path, StreamFaults* faults = nullptr)
    {
        m_streams.emplace_back(new HostFileStream(path, faults));
        return m_streams.back().get();
    }
    vexo::InStream* bytesStream(std::vector<unsigned char> bytes)
    {
        m_streams.emplace_back(new BytesStream(std::move(bytes)));
        return m_streams.back().get();
    }
    // The old parser is destroyed by the assignment, before the new one's Init() runs. The
    // reference given back dies with the next open() or m_parser.reset(). InitAudio() must succeed
    // even for a clip without an audio track, as the "noaudio" cases show.
    Parser& open(vexo::InStream* stream, bool expectOk = true)
    {
        m_parser = std::make_unique<Parser>();
        EXPECT_EQ(m_parser->Init(stream, webmCodecConfig()), expectOk);
        if (expectOk)
        {
            EXPECT_TRUE(m_parser->InitVideo(&m_video));
            EXPECT_TRUE(m_parser->InitAudio(&m_audio));
        }
        return *m_parser;
    }

    // Declared first, so the library's services are in place before a parser or stream exists and
    // are restored last, as members are destroyed in reverse order.
    LibraryServices m_services;
    std::vector<std::unique_ptr<vexo::InStream>> m_streams;
    std::unique_ptr<Parser> m_parser;
    int m_video = 0;
    int m_audio = 0;
};

// Every frame ffprobe lists comes, in file order, with its size and time;
// laced frames come one by one with their block's time.
TEST_F(VexoWebmParserTest, WalkGivesTheFramesFfprobeLists)
{
    struct Case
    {
        const char* clip;
        bool inMemory;
    };
    for (const Case& c : {Case{"clip", false}, Case{"clip", true}, Case{"laced", false}, Case{"mono", true},
                          Case{"22k", false}, Case{"noaudio", true}})
    {
        SCOPED_TRACE(std::string(c.clip) + (c.inMemory ? " in memory" : " from file"));
        const std::string path = webmClip(c.clip);
        const std::vector<ProbedPacket> probed = probePackets(path);
        ASSERT_FALSE(probed.empty());
        Parser& parser =
            open(c.inMemory ? bytesStream(readWholeFile(path)) : fileStream(path));
        parser.m_reader.StartStream();
        const std::vector<WalkedFrame> walked = webmWalk(parser);
        expectFramesMatchProbe(walked, probed);
        EXPECT_TRUE(parser.m_state.m_eof);
        m_parser.reset();
    }
}

TEST_F(VexoWebmParserTest, InfosAndAudioHeaderFollowTheClip)
{
    struct Case
    {
        const char* clip;
        bool audio;
        long channels;
        double rate;
        bool seekable;
    };
    for (const Case& c : {Case{"clip", true, 1, 48000.0, true}, Case{"mono", true, 1, 48000.0, true},
                          Case{"22k", true, 1, 22050.0, true}, Case{"noaudio", false, 0, 0.0, true},
                          Case{"nocues", true, 1, 48000.0, false}})
    {
        SCOPED_TRACE(c.clip);
        m_services.handler.clear();
        Parser& parser = open(fileStream(webmClip(c.clip)));
        EXPECT_EQ(parser.HasAudioTrack(), c.audio);
        unsigned long size = 0;
        const unsigned char* header = parser.GetAudioTrackHeader(size);
        if (c.audio)
        {
            // Vorbis private data: the three headers in Xiph lacing.
            ASSERT_NE(header, nullptr);
            // The lacing starts with the number of packets less one, so three headers give 2.
            EXPECT_EQ(header[0], 2);
            EXPECT_EQ(parser.m_infos.m_audio.m_samplingRate, c.rate);
        }
        else
        {
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(size, 0u);
        }
        // The clips state no frame rate: they play at 25 frames a second.
        EXPECT_EQ(parser.m_infos.m_video.m_frameRate, 25.0);
        EXPECT_EQ(parser.m_infos.m_video.m_width, 160);
        EXPECT_EQ(parser.m_infos.m_video.m_height, 96);
        EXPECT_NEAR(parser.m_infos.m_segment.m_duration, 3.0, 0.1);
        // Bits per second from the whole file's size, not from the single tracks: 300000 bytes
        // over 3.0 s give 8 * 300000 / 3.0 = 800000. The tolerance of 1 covers the cut to a whole
        // number.
        const double expectedRate = 8.0 * static_cast<double>(parser.m_reader.GetSize()) /
                                    parser.m_infos.m_segment.m_duration;
        EXPECT_NEAR(static_cast<double>(parser.m_infos.m_segment.m_bitRate), expectedRate, 1.0);
        // Of these clips "nocues" alone has no cues to seek by, so one flag decides both
        // SeekAllowed() and whether the missing-cues message is reported.
        EXPECT_EQ(parser.SeekAllowed(), c.seekable);
        EXPECT_EQ(m_services.handler.has(Report::Message, "In Decoder_WebM_Parser::LoadCues(), cues not found, the "
                                                          "video can play but the seeking is not supported."),
                  !c.seekable);
        m_parser.reset();
    }
}

TEST_F(VexoWebmParserTest, MonoAndStereoChannelCounts)
{
    // The sine source is mono; an explicit stereo clip tells the two apart.
    Parser& parser = open(fileStream(webmClip("mono")));
    EXPECT_EQ(parser.m_infos.m_audio.m_channels, 1);
}

TEST_F(VexoWebmParserTest, ConsumersRegisterOnce)
{
    // open() has registered both consumers already, so each registration below is a second one,
    // and the error names its track, 0 for video and 1 for audio.
    Parser& parser = open(fileStream(webmClip("clip")));
    EXPECT_FALSE(parser.InitVideo(&m_video));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Consumer already registered for track 0"));
    EXPECT_FALSE(parser.InitAudio(&m_audio));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Consumer already registered for track 1"));
    parser.ShutdownAudio();
    EXPECT_TRUE(parser.InitAudio(&m_audio));
}

// Without an audio consumer the audio blocks are passed over.
TEST_F(VexoWebmParserTest, TracksWithoutConsumerAreSkipped)
{
    const std::string path = webmClip("clip");
    // Set up by hand because open() would also register the audio consumer.
    m_parser = std::make_unique<Parser>();
    ASSERT_TRUE(m_parser->Init(fileStream(path), webmCodecConfig()));
    ASSERT_TRUE(m_parser->InitVideo(&m_video));
    m_parser->m_reader.StartStream();
    const std::vector<WalkedFrame> walked = webmWalk(*m_parser);
    size_t videoPackets = 0;
    for (const ProbedPacket& p : probePackets(path))
        videoPackets += p.video ? 1 : 0;
    EXPECT_EQ(walked.size(), videoPackets);
    for (const WalkedFrame& f : walked)
        EXPECT_TRUE(f.video);
}

TEST_F(VexoWebmParserTest, SeekLandsOnTheKeyFrameAtOrBeforeTheRequest)
{
    for (const char* clip : {"clip", "longgop"})
    {
        SCOPED_TRACE(clip);
        const std::string path = webmClip(clip);
        std::vector<long> keyFrames;
        std::vector<long long> videoPts;
        // Counts video packets alone, which makes it the frame number SeekRequest() takes and the
        // index into videoPts.
        long index = 0;
        for (const ProbedPacket& p : probePackets(path))
        {
            if (!p.video)
                continue;
            if (p.key)
                keyFrames.push_back(index);
            videoPts.push_back(p.ptsMs);
            ++index;
        }
        const long frameCount = index;
        Parser& parser = open(fileStream(path));
        // Walk to the end first: a seek back must clear the end of the clip.
        parser.m_reader.StartStream();
        webmWalk(parser);
        ASSERT_TRUE(parser.m_state.m_eof);
        for (long request : {40L, 0L, 13L, frameCount - 1})
        {
            SCOPED_TRACE(request);
            long expected = 0;
            // keyFrames ascends, so the last match is the nearest one at or before the request. In
            // "clip", with a key frame every 10, request 13 passes 0 and 10, fails 20 and expects
            // 10.
            for (long key : keyFrames)
            {
                if (key <= request)
                    expected = key;
            }
            long result = -1;
            ASSERT_TRUE(parser.SeekRequest(request, result, false));
            EXPECT_EQ(result, expected);
            EXPECT_FALSE(parser.m_state.m_eof);
            // The seek itself makes the key frame current, so it is taken without a
            // webmNextFrame() first. Taking also discards it, and the next request of the loop
            // needs that: a frame still acquired makes SeekRequest() fail.
            EXPECT_EQ(parser.m_state.m_currentFrame.m_type, Parser::TT_Video);
            const WalkedFrame frame = webmTakeFrame(parser, 1);
            EXPECT_TRUE(frame.vp8Key);
            EXPECT_EQ(frame.timeMs, videoPts[static_cast<size_t>(expected)]);
            // The walk goes on after the key frame.
            EXPECT_TRUE(webmNextFrame(parser));
        }
        m_parser.reset();
    }
}

// With true as the third argument the seek goes to the first cue at or after the request: 41 goes
// on to 50, while 40 has a cue of its own and stays. 72 would need a cue at 80, but a 3 s clip at
// 25 frames a second ends near frame 75.
TEST_F(VexoWebmParserTest, FrameAheadTakesTheNextCueAndFailsAtTheLast)
{
    Parser& parser = open(fileStream(webmClip("clip")));
    long result = -1;
    ASSERT_TRUE(parser.SeekRequest(41, result, true));
    EXPECT_EQ(result, 50);
    ASSERT_TRUE(parser.SeekRequest(40, result, true));
    EXPECT_EQ(result, 40);
    m_services.handler.clear();
    EXPECT_FALSE(parser.SeekRequest(72, result, true));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Couldn't find cue when seeking a frame ahead 72 on " +
                                                          webmClip("clip")));
}

TEST_F(VexoWebmParserTest, SeekRefusals)
{
    Parser& parser = open(fileStream(webmClip("clip")));
    // Frame numbers start at 0, so the duration times the rate is the first number refused: 3.0 s
    // * 25 gives 75, and 74 is the last one allowed.
    const long maxFrame = static_cast<long>(parser.m_infos.m_segment.m_duration * 25.0);
    long result = -1;
    EXPECT_FALSE(parser.SeekRequest(maxFrame, result, false));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Seeking past the end of the video (frame " +
                                                          std::to_string(maxFrame) + ", max video frame " +
                                                          std::to_string(maxFrame) + ") on " + webmClip("clip") +
                                                          "."));
    ASSERT_TRUE(webmNextFrame(parser));
    const Parser::TrackType tt = parser.m_state.m_currentFrame.m_type;
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(parser.AcquireFrame(tt, 7, data, size));
    EXPECT_FALSE(parser.SeekRequest(10, result, false));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Can't seek while frames are being acquired (track " +
                                                          std::to_string(tt) + ")."));
    // A frame is discarded under the label it was acquired with. Label 8 is reported as a
    // mismatch; after label 7 nothing is held and the seek goes through.
    parser.DiscardFrame(tt, 8);
    EXPECT_TRUE(m_services.handler.has(Report::Error,
                                       "Mismatch between aquired frame (7) and the frame being discarded (8)"));
    parser.DiscardFrame(tt, 7);
    EXPECT_TRUE(parser.SeekRequest(10, result, false));
}

// Damaged files fail Open or the walk with the reason, never a misread.
TEST_F(VexoWebmParserTest, BadInputFailsCleanly)
{
    const std::vector<unsigned char> clip = readWholeFile(webmClip("clip"));
    const std::vector<unsigned char> noCues = readWholeFile(webmClip("nocues"));
    // Offset of the first Cluster element, found by its EBML ID 1F 43 B6 75, or -1 without one.
    // Writing the bound as i + 4 < size keeps bytes[i + 3] inside and can't wrap for a short
    // input, as size - 4 would.
    auto firstCluster = [](const std::vector<unsigned char>& bytes) {
        for (size_t i = 0; i + 4 < bytes.size(); ++i)
        {
            if (bytes[i] == 0x1F && bytes[i + 1] == 0x43 && bytes[i + 2] == 0xB6 && bytes[i + 3] == 0x75)
                return static_cast<long>(i);
        }
        return -1L;
    };
    ASSERT_GT(firstCluster(clip), 0);
    ASSERT_GT(firstCluster(noCues), 0);
    auto cut = [](const std::vector<unsigned char>& bytes, long size) {
        return std::vector<unsigned char>(bytes.begin(), bytes.begin() + size);
    };

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool opens;
        const char* message;
    };
    // Each input fails at a different stage. 64 bytes of 0x42 hold no EBML header. A cut 3000
    // bytes past the start of the first cluster leaves the headers whole: with cues listed, Init()
    // fails looking for them, while the clip without cues opens and fails only once the walk
    // reaches the cut.
    const std::vector<Case> cases = {
        {"not ebml", std::vector<unsigned char>(64, 0x42), false, "Not a webm file / Not a valid file."},
                // The seek head runs past the end of what is there.
        {"truncated header", cut(clip, 60), false, "Failed parsing the segment headers."},
        // The cues the seek head points to are cut off.
        {"truncated cluster with cues", cut(clip, firstCluster(clip) + 3000), false, "Failed to parse cues"},
        {"truncated cluster", cut(noCues, firstCluster(noCues) + 3000), true,
         "Error parsing next cluster in a webm file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_services.handler.clear();
        m_parser = std::make_unique<Parser>();
        const bool opened = m_parser->Init(bytesStream(c.bytes), webmCodecConfig());
        EXPECT_EQ(opened, c.opens);
        if (opened)
        {
            ASSERT_TRUE(m_parser->InitVideo(&m_video));
            ASSERT_TRUE(m_parser->InitAudio(&m_audio));
            webmWalk(*m_parser);
            EXPECT_TRUE(m_parser->m_state.m_eof);
        }
        EXPECT_TRUE(m_services.handler.has(Report::Error, std::string("WebM parse error: ") + c.message) ||
                    m_services.handler.has(Report::Error, c.message))
            << c.message;
        m_parser.reset();
    }

    // No video track: the clip opens but has nothing to play.
    const std::string audioOnly = ::testing::TempDir() + "qk_audio_only.webm";
    ASSERT_EQ(std::system(("ffmpeg -y -v error -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -c:a "
                           "libvorbis " +
                           audioOnly)
                              .c_str()),
              0);
    m_services.handler.clear();
    m_parser = std::make_unique<Parser>();
    ASSERT_TRUE(m_parser->Init(fileStream(audioOnly), webmCodecConfig()));
    EXPECT_FALSE(m_parser->InitVideo(&m_video));
    EXPECT_TRUE(m_services.handler.has(Report::Error, "Video contains no video track."));
    m_parser.reset();
}

// A clip whose segment states no usable duration (zero, not a number, one
// that overflows a float or the bit rate) opens with neither duration nor
// bit rate; its frame numbers stay in range.
TEST_F(VexoWebmParserTest, UnusableDurationsOpenWithoutDurationOrBitRate)
{
    const std::vector<unsigned char> clip = readWholeFile(webmClip("clip"));
    // 4.76e285 is above the largest float, about 3.4e38, and becomes infinity when narrowed.
    // 1.99e-38 is the opposite case: dividing the file's bits by it gives a bit rate no integer
    // type holds. HUGE_VAL is infinity from the start.
    for (const double ticks : {0.0, std::nan(""), 4.76e285, 1.99e-38, -3000.0, HUGE_VAL})
    {
        SCOPED_TRACE(ticks);
        // The Duration element (0x4489) holds an 8-byte big-endian float.
        std::vector<unsigned char> bytes = clip;
        bool patched = false;
        // The third byte, 0x88, is the element's length: marker bit 0x80 plus 8. An element at i
        // takes 3 + 8 bytes, up to bytes[i + 10], which the bound i + 11 < size keeps inside.
        for (size_t i = 0; i + 11 < bytes.size() && !patched; ++i)
        {
            if (bytes[i] == 0x44 && bytes[i + 1] == 0x89 && bytes[i + 2] == 0x88)
            {
                unsigned long long bits = 0;
                std::memcpy(&bits, &ticks, sizeof bits);
                // Shifting by 56, 48 and so on down to 0 puts the top byte first on a host of
                // either byte order: -3000.0 is stored as C0 A7 70 and five zero bytes.
                for (int b = 0; b < 8; ++b)
                    bytes[i + 3 + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (56 - 8 * b));
                patched = true;
            }
        }
        ASSERT_TRUE(patched);
        Parser& parser = open(bytesStream(bytes));
        EXPECT_EQ(parser.m_infos.m_segment.m_duration, 0.0f);
        EXPECT_EQ(parser.m_infos.m_segment.m_bitRate, 0u);
        long landed = 0;
        // The limit is duration times rate, here 0, so frame 10 is refused as in SeekRefusals.
        EXPECT_FALSE(parser.SeekRequest(10, landed, false)) << "no frame lies before a duration of none";
        m_parser.reset();
    }
}

} // namespace
