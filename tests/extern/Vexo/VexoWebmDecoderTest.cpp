// The WebM decoder and its codec wrappers against real encoders' files:
// pictures and sound against ffmpeg's own decode, the decoder's pause,
// seek and catch-up rules on a manual clock, and damaged input.

#include "extern/Vexo/VexoWebmKit.h"

#include "VexoPlay.h"
#include "private/decoder/webm/DecoderWebM.h"
#include "private/decoder/webm/DecoderWebM_Memory.h"
#include "private/decoder/webm/Decoder_WebM_Codec_VP8.h"
#include "private/decoder/webm/Decoder_WebM_Codec_Vorbis.h"
#include "private/decoder/webm/Decoder_WebM_Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

using vexo::Decoder;
using vexo::DecoderWebM;
using vexotest::Report;

namespace
{

std::string decTempPath(const std::string& name)
{
    // The process id keeps test processes that run side by side from overwriting each other's
    // files.
    return ::testing::TempDir() + "qk_webmdec_" + std::to_string(::getpid()) + "_" + name;
}

// ffmpeg's own decode of a clip's pictures (planar 4:2:0) or sound (f32le).
std::vector<unsigned char> decReference(const std::string& clip, bool video)
{
    // One file per kind, overwritten by the next call (-y). That works because the bytes are read
    // back into memory before the function returns.
    const std::string out = decTempPath(video ? "ref.yuv" : "ref.f32");
    // A codec option placed before -i picks the decoder, so the reference comes from libvpx or
    // libvorbis rather than from ffmpeg's built-in decoders.
    const std::string command = video ? "ffmpeg -v error -y -c:v libvpx -i " + clip +
                                            " -f rawvideo -pix_fmt yuv420p " + out
                                      : "ffmpeg -v error -y -c:a libvorbis -i " + clip + " -vn -f f32le " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return vexotest::readWholeFile(out);
}

// A decoder driven on the test's own thread, as its decoder thread would,
// with a manual clock and a consumer that keeps what it gets.
struct DecoderRig
{
    // Empty `bytes` means the named clip is read from disk. Given bytes still go under the clip's
    // name, so reports about a patched copy speak of "clip.webm" as well. A duration of 0 stands
    // for the file's own.
    explicit DecoderRig(const std::string& clip, double start = 0.0, double duration = 0.0, bool audio = true,
                        std::vector<unsigned char> bytes = {})
        : config(vexotest::webmCodecConfig())
    {
        clock = clocks.CreateClock();
        if (bytes.empty())
            bytes = vexotest::readWholeFile(vexotest::webmClip(clip));
        stream = std::make_unique<vexotest::BytesStream>(std::move(bytes), clip + ".webm");
        consumer = std::make_unique<vexoplay::CollectingConsumer>(audio);
        decoder = std::make_unique<DecoderWebM>(clock, stream.get(), start, duration, &config);
    }
    // Teardown follows the pointers: the decoder closes while its consumer is there to hear of it,
    // goes before that consumer, and the clock is destroyed after both. The decoder may already be
    // gone, since one test resets it early.
    ~DecoderRig()
    {
        if (decoder)
            decoder->Close();
        consumer->Drain();
        decoder.reset();
        consumer.reset();
        clock->Destroy();
    }

    // Binds and opens, as the clip's first commands do.
    void open()
    {
        // Bound before the open, so that a successful open has a consumer to hand its picture and
        // sound descriptions to.
        decoder->BindConsumer(consumer.get());
        decoder->Open();
        consumer->Drain();
    }
    // One loop of the decoder thread, then the client's side.
    void step()
    {
        decoder->Update();
        // Decode needs both answers: the decoder must be able to take a frame and must be running.
        // Without the second test an opened but paused decoder could go on producing pictures.
        if (decoder->CanDecodeNextFrame() && decoder->GetState() == Decoder::State_Running)
            decoder->Decode();
        consumer->Drain();
    }
    // Steps until the decoder stops running; false when it never did.
    bool runUntilPaused(int maxSteps = 20000)
    {
        for (int i = 0; i < maxSteps; ++i)
        {
            // Any state but running ends the loop, a fatal error included, so callers check
            // afterwards which one they got. A decoder that is already stopped returns true
            // without a step.
            if (decoder->GetState() != Decoder::State_Running)
                return true;
            step();
        }
        return decoder->GetState() != Decoder::State_Running;
    }
    // Steps until `count` more pictures came.
    void runPictures(size_t count)
    {
        const size_t target = got().frames.size() + count;
        // The limit on steps turns a decoder that has stopped delivering into a failed assertion
        // instead of a hang.
        for (int i = 0; i < 20000 && got().frames.size() < target; ++i)
            step();
        ASSERT_GE(got().frames.size(), target);
    }
    // The clips run at 25 pictures a second. Truncation picks the frame on display at a time: 1.1
    // s gives 27.5, so frame 27.
    int frameOf(double time) const { return static_cast<int>(std::trunc(time * 25.0)); }
    const vexoplay::Received& got() const { return consumer->received; }

    // Members are destroyed in reverse order, so the services come first: they have to outlive
    // everything that allocates or reports through them.
    vexotest::LibraryServices services;
    vexotest::ManualClockCreator clocks;
    vexo::Clock* clock = nullptr;
    vexo::CodecConfig config;
    std::unique_ptr<vexotest::BytesStream> stream;
    std::unique_ptr<vexoplay::CollectingConsumer> consumer;
    std::unique_ptr<DecoderWebM> decoder;
};

TEST(WebmDecoderPictures, EveryPlaneMatchesTheReferenceDecode)
{
    for (const char* name : {"clip", "odd", "longgop"})
    {
        SCOPED_TRACE(name);
        const std::string clip = vexotest::webmClip(name);
        vexoplay::Options options;
        options.input = clip;
        const vexoplay::Result result = vexoplay::play(options);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        const vexoplay::Received& got = result.received;
        ASSERT_FALSE(got.frames.empty());
        const int width = got.frames[0].width[0];
        const int height = got.frames[0].height[0];
        // Chroma is halved both ways. For the "odd" clip of 170 x 90 a chroma plane is 85 x 45 =
        // 3825 bytes, and a whole frame 15300 + 2 * 3825 = 22950.
        const size_t chroma = static_cast<size_t>(width / 2) * (height / 2);
        const size_t frameBytes = static_cast<size_t>(width) * height + 2 * chroma;
        const std::vector<unsigned char> reference = decReference(clip, true);
        ASSERT_EQ(got.frames.size(), reference.size() / frameBytes);
        for (size_t f = 0; f < got.frames.size(); ++f)
        {
            // The raw reference has no headers: frame f starts at f * frameBytes, with the Y plane
            // first, then Cb, then Cr. The received planes are compared as packed rows, without
            // stride padding.
            const unsigned char* ref = reference.data() + f * frameBytes;
            const vexoplay::Frame& frame = got.frames[f];
            ASSERT_EQ(frame.plane[0].size(), static_cast<size_t>(width) * height);
            ASSERT_EQ(frame.plane[1].size(), chroma);
            EXPECT_TRUE(std::equal(frame.plane[0].begin(), frame.plane[0].end(), ref)) << "Y of frame " << f;
            EXPECT_TRUE(std::equal(frame.plane[1].begin(), frame.plane[1].end(), ref + width * height))
                << "Cb of frame " << f;
            EXPECT_TRUE(std::equal(frame.plane[2].begin(), frame.plane[2].end(), ref + width * height + chroma))
                << "Cr of frame " << f;
            if (f > 0)
            {
                // 25 pictures a second are 0.04 s apart; the tolerance leaves room for time stamps
                // rounded to whole milliseconds.
                EXPECT_NEAR(frame.time - got.frames[f - 1].time, 0.04, 0.0015);
            }
        }
    }
}

TEST(WebmDecoderPictures, DescriptionsHandedToTheConsumer)
{
    {
    DecoderRig rig("odd");
    rig.open();
    ASSERT_EQ(rig.decoder->GetState(), Decoder::State_Open);
    const vexo::ImageDesc& desc = rig.got().imageDesc;
    EXPECT_EQ(rig.got().imageFormat, vexo::ImageFormat_YCbCr420);
    // Stride, width and height of each plane. The luma stride is 170 + 64 = 234 and the chroma
    // stride half of that, 117. The fourth plane is not used by this format and stays zero.
    const int expected[4][3] = {{234, 170, 90}, {117, 85, 45}, {117, 85, 45}, {0, 0, 0}};
    for (int plane = 0; plane < 4; ++plane)
    {
        EXPECT_EQ(desc.m_bufferDesc[plane].m_stride, expected[plane][0]) << plane;
        EXPECT_EQ(desc.m_bufferDesc[plane].m_width, expected[plane][1]) << plane;
        EXPECT_EQ(desc.m_bufferDesc[plane].m_height, expected[plane][2]) << plane;
    }
    EXPECT_EQ(rig.got().audioDesc.m_format, vexo::AudioPacketFormat_PCM_Float);
    EXPECT_EQ(rig.got().audioDesc.m_channels, 1u);
    EXPECT_EQ(rig.got().audioDesc.m_samplingRate, 48000u);
    }
    DecoderRig silent("noaudio");
    silent.open();
    // A clip without a sound track hands over a description equal to a default one, so a consumer
    // can tell the two cases apart.
    EXPECT_EQ(silent.got().audioDesc, vexo::AudioDesc());
}

TEST(WebmDecoderPictures, PictureOfAnotherSizeIsDropped)
{
    // The track header claims 162 pixels of width; the frames are 160.
    std::vector<unsigned char> bytes = vexotest::readWholeFile(vexotest::webmClip("clip"));
    bool patched = false;
    // The track header lies near the start of the file, so the search stops after 1024 bytes and
    // at the first match. That keeps it from hitting the same three bytes inside picture data.
    for (size_t i = 0; i + 2 < bytes.size() && i < 1024 && !patched; ++i)
    {
        if (bytes[i] == 0xB0 && bytes[i + 1] == 0x81 && bytes[i + 2] == 160)
        {
            bytes[i + 2] = 162;
            patched = true;
        }
    }
    // Without this check a clip that no longer holds the pattern would be played unpatched.
    ASSERT_TRUE(patched);
    DecoderRig rig("clip", 0.0, 0.0, true, bytes);
    rig.open();
    rig.decoder->Resume();
    for (int i = 0; i < 200; ++i)
        rig.step();
    // Each key frame is refused before it is decoded, so nothing reaches
    // the consumer.
    EXPECT_TRUE(rig.got().frames.empty());
    EXPECT_TRUE(
        rig.services.handler.has(Report::Error, "WebM vpx error: a key frame of 160 x 96 in a track of 162 x 96"));
}

TEST(WebmDecoderPictures, ToolConsumerLendsBuffersOnlyForPicturesItTakes)
{
    // The description comes from the clip's track: VP8 lets it state 16383 x
    // 16383, 400 MB a picture slot. Each case binds a one-slot consumer.
    vexotest::LibraryServices services;
    const auto describe = [](int width, int height, int chromaStride) {
        vexo::ImageDesc desc;
        // Strides follow the pattern of real descriptions, wider than the picture: 3840 gets a
        // luma stride of 3904, and its 1920 wide chroma a stride of 1952.
        desc.m_bufferDesc[0] = {width + 64, width, height};
        desc.m_bufferDesc[1] = {chromaStride, width >> 1, height >> 1};
        desc.m_bufferDesc[2] = {chromaStride, width >> 1, height >> 1};
        return desc;
    };
    // The cases sit on both sides of the limit: 4096 is still lent buffers and 4097 is not, tried
    // for width and height apart. The last one has an ordinary size, so its chroma stride of
    // 1048576 alone must cause the refusal.
    const struct
    {
        const char* name;
        vexo::ImageDesc desc;
        bool lent;
    } cases[] = {
        {"32 x 32", describe(32, 32, 48), true},
        {"3840 x 2160", describe(3840, 2160, 1952), true},
        {"4096 x 4096", describe(4096, 4096, 2080), true},
        {"4097 x 16", describe(4097, 16, 2080), false},
        {"16 x 4097", describe(16, 4097, 40), false},
        {"16383 x 16383", describe(16383, 16383, 8223), false},
        {"0 x 32", describe(0, 32, 32), false},
        {"chroma rows wider than any picture", describe(32, 32, 1 << 20), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vexoplay::CollectingConsumer consumer(false, 1);
        // Called directly, with no decoder or clock behind it: the consumer has to judge by the
        // description alone.
        consumer.OnBindConsumer(c.desc, vexo::ImageFormat_YCbCr420, vexo::AudioDesc(), 1, nullptr, 0.0, 0.0);
        // Lent buffers show up as entries in the queue of empty images. A refusal leaves that
        // queue empty and is counted exactly once.
        EXPECT_EQ(!consumer.IsEmptyImageQueueEmpty(), c.lent);
        EXPECT_EQ(consumer.received.refusedPictures, c.lent ? 0 : 1);
        consumer.OnUnbindConsumer();
    }
}

TEST(WebmDecoderSound, PcmMatchesTheReferenceDecode)
{
    for (const char* name : {"clip", "stereo"})
    {
        SCOPED_TRACE(name);
        const std::string clip = vexotest::webmClip(name);
        vexoplay::Options options;
        options.input = clip;
        const vexoplay::Result result = vexoplay::play(options);
        ASSERT_TRUE(result.ok);
        const vexoplay::Received& got = result.received;
        const std::vector<unsigned char> raw = decReference(clip, false);
        std::vector<float> reference(raw.size() / sizeof(float));
        // Copied rather than cast, because a byte buffer may not be read as floats in place. The
        // samples are little-endian, so the host has to be as well.
        std::memcpy(reference.data(), raw.data(), reference.size() * sizeof(float));
        const unsigned channels = got.audioDesc.m_channels;
        ASSERT_GT(channels, 0u);
        // Both decodes start at the first audio block; the decoder stops at the
        // last picture, so its sound ends up to one block early.
        const std::vector<vexotest::ProbedPacket> packets = vexotest::probePackets(clip);
        // -1 marks "none found yet", so the loop keeps the first sound packet's time and passes
        // over later ones.
        long long firstAudioMs = -1;
        for (const vexotest::ProbedPacket& packet : packets)
        {
            if (!packet.video && firstAudioMs < 0)
                firstAudioMs = packet.ptsMs;
        }
        // Sound starting at 0 is what lets both decodes be compared index by index below without
        // an offset.
        ASSERT_EQ(firstAudioMs, 0);
        ASSERT_FALSE(got.packetTimes.empty());
        EXPECT_LT(got.packetTimes.front(), 0.05);
        // For a reference of 144000 values the decoder must deliver more than 129600 and at most
        // 144000. The upper bound also keeps the loop below inside the reference.
        ASSERT_GT(got.pcm.size(), reference.size() * 9 / 10);
        ASSERT_LE(got.pcm.size(), reference.size());
        // The largest difference is gathered first and checked once, so a bad decode gives one
        // failure rather than thousands.
        float worst = 0.0f;
        for (size_t i = 0; i < got.pcm.size(); ++i)
            worst = std::max(worst, std::fabs(got.pcm[i] - reference[i]));
        EXPECT_LT(worst, 1e-4f);
        // Packet time stamps follow the sound they carry.
        size_t before = 0;
        for (size_t p = 0; p < got.packetTimes.size(); ++p)
        {
            // `before` counts samples per channel, so dividing by the rate gives the time: after
            // 48000 samples at 48 kHz the next packet should be stamped about 1 s.
            const double samplesTime = static_cast<double>(before) / got.audioDesc.m_samplingRate;
            EXPECT_NEAR(got.packetTimes[p], samplesTime, 0.05) << p;
            before += static_cast<size_t>(got.packetSamples[p]);
        }
    }
}

TEST(WebmDecoderRules, PauseCountAndSelfPause)
{
    DecoderRig rig("clip");
    rig.open();
    for (int i = 0; i < 50; ++i)
        rig.step();
    EXPECT_TRUE(rig.got().frames.empty()) << "opened but not resumed";
    // A freshly opened decoder holds one pause, which is why the first Resume starts it.
    EXPECT_EQ(rig.decoder->GetPauseCount(), 1);

    rig.decoder->Resume();
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Running);
    rig.runPictures(3);
    // The count goes 0, 1, 2 and back to 1 over these three calls, so the decoder stays open until
    // the next Resume brings it to 0.
    rig.decoder->Pause();
    rig.decoder->Pause();
    rig.decoder->Resume();
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Open) << "two pauses need two resumes";
    const size_t held = rig.got().frames.size();
    for (int i = 0; i < 50; ++i)
        rig.step();
    // The count is compared with the one taken after the pauses, so a single picture slipping out
    // during the 50 steps fails the test.
    EXPECT_EQ(rig.got().frames.size(), held);
    rig.decoder->Resume();
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Running);

    // The last frame pauses the decoder by itself, and it stays paused.
    ASSERT_TRUE(rig.runUntilPaused());
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Open);
    // Frames are numbered from 0, so the 75 pictures end with frame 74.
    EXPECT_EQ(rig.decoder->GetLastDecodedFrame(), 74);
    EXPECT_EQ(rig.got().frames.size(), 75u);
    EXPECT_EQ(rig.frameOf(rig.got().frames.back().time), 74);
    // The pause at the end counts like a caller's, so the decoder is back at the count it had
    // after opening.
    EXPECT_EQ(rig.decoder->GetPauseCount(), 1);

    rig.decoder->Open();
    EXPECT_TRUE(rig.services.handler.has(Report::Message, "DecoderWebM::Open() on already opened video! Ignoring."));
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Open);
    rig.decoder->Close();
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Closed);
    // After a close Resume leaves the state alone and only sends a message. has() compares whole
    // texts, so the string must match what the decoder prints letter for letter.
    rig.decoder->Resume();
    EXPECT_TRUE(rig.services.handler.has(
        Report::Message, "DecoderWebM::Resume() called when decoder in in incompatible state (0)"));
    EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Closed);
}

TEST(WebmDecoderRules, SetEndPausesAfterItsFrame)
{
    DecoderRig rig("clip");
    rig.open();
    rig.decoder->SetEnd(1.0);
    // 1.0 s at 25 pictures a second is frame 25. The end frame is itself shown, so frames 0 to 25
    // make 26 pictures.
    EXPECT_EQ(rig.decoder->GetEndFrame(), 25);
    rig.decoder->Resume();
    ASSERT_TRUE(rig.runUntilPaused());
    EXPECT_EQ(rig.decoder->GetLastDecodedFrame(), 25);
    ASSERT_EQ(rig.got().frames.size(), 26u);
    EXPECT_EQ(rig.frameOf(rig.got().frames.back().time), 25);
}

TEST(WebmDecoderRules, SeekReports)
{
    struct Case
    {
        const char* clip;
        double duration;
        double seekTo;
        int landsOn; // -1: no seek
        const char* report;
        Report::Kind kind;
    };
    // Without cues there is no seek at all. In the second case 2.0 s lies outside the clip, yet
    // the seek is carried out and lands on frame 50: the report does not stop it. In the third,
    // 1.1 s is frame 27 (27 / 25 = 1.08 s), and decoding restarts at the key frame before it, 20.
    const Case cases[] = {
        {"nocues", 0.0, 1.0, -1, "Seeking is not allowed.", Report::Warning},
        {"clip", 1.0, 2.0, 50, "[VEXO] Video clip.webm Seek to frame time 2.00s, out of clip bounds [0.00s; 1.00s]",
         Report::Error},
        {"clip", 0.0, 1.1, 20, "[VEXO] Video clip.webm Seek to frame 27 (1.08s) but found keyframe at 20",
         Report::Error},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.clip) + " to " + std::to_string(c.seekTo));
        DecoderRig rig(c.clip, 0.0, c.duration);
        rig.open();
        rig.decoder->Resume();
        rig.runPictures(2);
        rig.decoder->Seek(c.seekTo);
        EXPECT_TRUE(rig.services.handler.has(c.kind, c.report));
        // Taken after the seek, so the index names the first picture to arrive from then on.
        const size_t before = rig.got().frames.size();
        rig.runPictures(1);
        const int next = rig.frameOf(rig.got().frames[before].time);
        if (c.landsOn < 0)
        {
            EXPECT_EQ(rig.got().seeks, 0);
            // Two pictures had come before the refused seek, so the next is expected close behind
            // them, well short of the target frame 25.
            EXPECT_LT(next, 10) << "decoding went on where it was";
        }
        else
        {
            EXPECT_EQ(rig.got().seeks, 1);
            EXPECT_EQ(next, c.landsOn);
        }
    }
}

TEST(WebmDecoderRules, LateDecoderCatchesUpOnlyWithCues)
{
    for (const char* name : {"clip", "nocues"})
    {
        SCOPED_TRACE(name);
        DecoderRig rig(name);
        rig.open();
        rig.decoder->Resume();
        rig.runPictures(2);
        // Jumps the clock to frame 50 (2.0 * 25) while the decoder has delivered just two
        // pictures, which makes it far too late.
        rig.clocks.set(2.0);
        rig.runPictures(1);
        // Index 2 is the first picture after the jump, the two before it having come at time 0.
        const int next = rig.frameOf(rig.got().frames[2].time);
        if (std::string(name) == "clip")
        {
            // Display frame 50: the first key frame ahead of it is 60.
            EXPECT_EQ(next, 60);
            // Shows that decoding restarted at the key frame and has not run on past it when its
            // picture arrives.
            EXPECT_LT(rig.decoder->GetLastDecodedFrame(), 61);
        }
        else
        {
            // Late frames are decoded but not shown.
            EXPECT_EQ(next, 50);
        }
    }
}

TEST(WebmDecoderRules, SteadyClockNeverLeavesOutALatePicture)
{
    // The same jump as above on a clock that only moves once its pictures
    // are taken: the decoder neither seeks ahead nor leaves pictures out.
    for (const char* name : {"clip", "nocues"})
    {
        SCOPED_TRACE(name);
        DecoderRig rig(name);
        // Makes the clocks answer false to MayDropLatePictures, which is the one difference from
        // the test above.
        rig.clocks.setSteady(true);
        rig.open();
        rig.decoder->Resume();
        rig.runPictures(2);
        rig.clocks.set(2.0);
        rig.runPictures(3);
        EXPECT_EQ(rig.got().seeks, 0);
        // Two pictures from before the jump and three from after it have to be frames 0 to 4
        // without a gap.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rig.frameOf(rig.got().frames[size_t(i)].time), i) << "picture " << i;
    }
}

TEST(WebmDecoderRules, ClockAtTheEndOnAKeyFrameDoesNotLoop)
{
    DecoderRig rig("lastkey");
    rig.open();
    rig.decoder->Resume();
    rig.runPictures(1);
    // 2.99 * 25 = 74.75, so the display frame is 74, the last one. The decoder has to catch up to
    // a key frame with nothing behind it.
    rig.clocks.set(2.99);
    // A decoder that kept seeking to the same key frame would use up the 2000 steps and fail here.
    ASSERT_TRUE(rig.runUntilPaused(2000));
    EXPECT_EQ(rig.decoder->GetLastDecodedFrame(), 74);
    EXPECT_EQ(rig.frameOf(rig.got().frames.back().time), 74);
    // Few pictures prove that it jumped to the end instead of showing the 73 frames in between.
    EXPECT_LE(rig.got().frames.size(), 3u);
}

TEST(WebmDecoderRules, ConsumerWithoutSoundNeverHoldsPicturesBack)
{
    // The last argument makes a consumer that takes no sound. The clip does carry some, so the
    // decoder must not wait for room in a sound queue that is not being emptied.
    DecoderRig rig("clip", 0.0, 0.0, false);
    rig.open();
    rig.decoder->Resume();
    ASSERT_TRUE(rig.runUntilPaused());
    EXPECT_EQ(rig.got().frames.size(), 75u);
    EXPECT_TRUE(rig.got().packetTimes.empty());
    EXPECT_TRUE(rig.got().pcm.empty());
}

TEST(WebmDecoderRules, TitleQueryAnswersTitleOrStreamName)
{
    struct Case
    {
        const char* clip;
        const char* title;
    };
    // The first clip has no title of its own and answers with the stream's name; the second
    // answers with the title stored in the file.
    for (const Case c : {Case{"clip", "clip.webm"}, Case{"titled", "Coach"}})
    {
        DecoderRig rig(c.clip);
        rig.open();
        rig.decoder->Query(vexo::QueryTitle, 0);
        // A subject the decoder has no answer of its own for: the value 77 has to come back as it
        // was sent.
        rig.decoder->Query(vexo::QueryReady, 77);
        rig.consumer->Drain();
        EXPECT_TRUE(rig.got().titleAnswered);
        EXPECT_EQ(rig.got().title, c.title);
        EXPECT_EQ(rig.got().readyValue, 77u);

        // Closed, the decoder passes the caller's value on unchanged.
        rig.decoder->Close();
        rig.consumer->Drain();
        // Bound again after the close, so that the query has a consumer to answer through.
        rig.decoder->BindConsumer(rig.consumer.get());
        const char* given = "given";
        rig.decoder->Query(vexo::QueryTitle, reinterpret_cast<uintptr_t>(given));
        rig.consumer->Drain();
        EXPECT_EQ(rig.got().title, "given");

        // The answer outlives the text it was given: a decoder freed before
        // the client reads its notices (a discarded clip) leaves a title.
        DecoderRig late(c.clip);
        late.open();
        late.decoder->Query(vexo::QueryTitle, 0);
        // Frees the decoder between the query and the Drain that reads the answer. The rig's
        // destructor allows for the missing decoder.
        late.decoder.reset();
        late.consumer->Drain();
        EXPECT_EQ(late.got().title, c.title);
    }
}

TEST(WebmDecoderRules, ClipBoundsAreCorrected)
{
    struct Case
    {
        double start;
        double duration;
        double wantStart;
        double wantDuration;
        const char* report;
    };
    // A negative start or duration discards both values in favour of the whole file, 3.003 s. A
    // valid start with an end past the file keeps the start and cuts the rest: 1.0 + 5.0 = 6.0
    // becomes 3.003 - 1.0 = 2.003. Bounds that fit pass unchanged.
    const Case cases[] = {
        {-1.0, 1.0, 0.0, 3.003, "Bad video clip (clip.webm) start:-1.00s duration: 1.00s"},
        {0.5, -2.0, 0.0, 3.003, "Bad video clip (clip.webm) start:0.50s duration: -2.00s"},
        // No duration: the file's, then cut like any other that runs past it.
        {1.0, 0.0, 1.0, 2.003, "Bad video clip (clip.webm) end: set 4.00s but video is 3.00s long"},
        {1.0, 5.0, 1.0, 2.003, "Bad video clip (clip.webm) end: set 6.00s but video is 3.00s long"},
        {0.5, 1.0, 0.5, 1.0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.duration));
        DecoderRig rig("clip", c.start, c.duration);
        rig.open();
        EXPECT_NEAR(rig.decoder->GetClipStart(), c.wantStart, 1e-3);
        EXPECT_NEAR(rig.decoder->GetClipDuration(), c.wantDuration, 1e-3);
        // The consumer must be told the corrected duration, not the one the clip was made with.
        EXPECT_NEAR(rig.got().clipDuration, c.wantDuration, 1e-3);
        if (c.report)
        {
            EXPECT_TRUE(rig.services.handler.has(Report::Error, c.report));
        }
        else
        {
            // Bounds that need no correction must not produce a report of any kind.
            EXPECT_TRUE(rig.services.handler.reports().empty());
        }
    }
}

TEST(WebmDecoderRules, UnreadableFilesFailToOpen)
{
    std::vector<unsigned char> clip = vexotest::readWholeFile(vexotest::webmClip("clip"));
    // One input is not WebM at all; the other begins like a real clip but breaks off after 200
    // bytes.
    const std::vector<std::vector<unsigned char>> inputs = {
        {'n', 'o', 't', ' ', 'w', 'e', 'b', 'm'},
        std::vector<unsigned char>(clip.begin(), clip.begin() + 200),
    };
    for (const std::vector<unsigned char>& bytes : inputs)
    {
        DecoderRig rig("clip", 0.0, 0.0, true, bytes);
        rig.open();
        EXPECT_EQ(rig.decoder->GetState(), Decoder::State_FatalError);
        EXPECT_EQ(rig.decoder->GetError(), vexo::VideoClipError_OpenFailed);
        // A failed open must not announce pictures or sound that will not come.
        EXPECT_EQ(rig.got().binds, 0);
        // A second open is allowed from the failed state.
        rig.decoder->Open();
        EXPECT_EQ(rig.decoder->GetState(), Decoder::State_FatalError);
    }
}

// A clip cut short inside a cluster, or before its first picture, ends in
// the error its owner polls instead of pausing for ever short of its end; a
// clip whole to its end still just pauses there, bytes after it or not (its
// last frame ends it before they are read).
TEST(WebmDecoderRules, ADamagedClipEndsInTheErrorItsOwnerSees)
{
    const std::vector<unsigned char> whole = vexotest::readWholeFile(vexotest::webmClip("nocues"));
    // Finds the first cluster by its four-byte Matroska ID. 0 can stand for "not found" because a
    // file starts with its EBML header, so no cluster lies there.
    size_t cluster = 0;
    for (size_t i = 0; i + 4 < whole.size() && cluster == 0; ++i)
        if (whole[i] == 0x1F && whole[i + 1] == 0x43 && whole[i + 2] == 0xB6 && whole[i + 3] == 0x75)
            cluster = i;
    ASSERT_GT(cluster, 0u);
    std::vector<unsigned char> garbage = whole;
    // The bytes look random but come from a fixed formula (0x5A, 0x7F, ...), so every run sees the
    // same garbage.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<unsigned char>(0x5A ^ (i * 37)));
    std::vector<unsigned char> partial = whole;
    // The first byte of a cluster ID: an element that begins and then breaks off.
    partial.push_back(0x1F);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool fails;
    };
    // The first cut leaves 3000 bytes of the cluster, the second just half of its four-byte ID, so
    // no picture can be read from that one.
    const Case cases[] = {
        {"whole", whole, false},
        {"cut inside the first cluster", std::vector<unsigned char>(whole.begin(), whole.begin() + long(cluster) + 3000),
         true},
        {"cut before any picture", std::vector<unsigned char>(whole.begin(), whole.begin() + long(cluster) + 2), true},
        {"garbage after the last cluster", garbage, false},
        // The end of the file comes with the last block: the clip ends there.
        {"a partial element after the end", partial, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecoderRig rig("nocues", 0.0, 0.0, true, c.bytes);
        rig.open();
        // Either moment is accepted for a damaged clip: the open may refuse it, or reading may
        // fail later. A whole clip that is refused still fails the test.
        if (rig.decoder->GetState() == Decoder::State_FatalError)
        {
            // Refused at the open already: just as visible to the owner.
            EXPECT_TRUE(c.fails);
            EXPECT_NE(rig.decoder->GetError(), vexo::VideoClipError_None);
            continue;
        }
        rig.decoder->Resume();
        // Far beyond the clip's end, so no picture is held back for its time and the decoder runs
        // straight to the end or to the damage.
        rig.clocks.set(1000.0);
        ASSERT_TRUE(rig.runUntilPaused());
        if (c.fails)
        {
            EXPECT_EQ(rig.decoder->GetState(), Decoder::State_FatalError);
            EXPECT_EQ(rig.decoder->GetError(), vexo::VideoClipError_ReadFailed);
        }
        else
        {
            EXPECT_EQ(rig.decoder->GetState(), Decoder::State_Open);
            EXPECT_EQ(rig.decoder->GetError(), vexo::VideoClipError_None);
        }
    }
}

// Where the n-th video frame's bytes lie in a clip, as the parser finds them.
long long decVideoFramePos(const std::string& clip, int n)
{
    // The parser works through the library's services, so they are set up before it and live until
    // the function returns.
    vexotest::LibraryServices services;
    vexo::Decoder_WebM_Parser parser;
    vexotest::HostFileStream stream(vexotest::webmClip(clip));
    EXPECT_TRUE(parser.Init(&stream, vexotest::webmCodecConfig()));
    int owner = 0;
    EXPECT_TRUE(parser.InitVideo(&owner));
    parser.m_reader.StartStream();
    long long pos = -1;
    // `n` counts from 0, so 30 stops at the 31st video frame. Every frame passed is taken, to let
    // the parser move on. If the clip ends first the result stays -1, which callers check.
    for (int seen = 0; pos < 0 && vexotest::webmNextFrame(parser);)
    {
        if (seen++ == n)
            pos = parser.m_tracks[vexo::Decoder_WebM_Parser::TT_Video].m_frame.m_pos;
        vexotest::webmTakeFrame(parser, seen);
    }
    parser.Shutdown();
    return pos;
}

TEST(WebmDecoderRules, FrameTheCodecRefusesIsPassedOver)
{
    // Key frame 30 claims a first partition far longer than its bytes: the
    // codec refuses it every time, so decoding must move past it.
    std::vector<unsigned char> bytes = vexotest::readWholeFile(vexotest::webmClip("clip"));
    const long long pos = decVideoFramePos("clip", 30);
    ASSERT_GT(pos, 0);
    // The lowest bit of a VP8 frame's first byte is 0 for a key frame. This confirms that the
    // position found really is the frame the test means to damage.
    ASSERT_EQ(bytes[static_cast<size_t>(pos)] & 1, 0) << "a key frame";
    // The first partition's size fills the top three bits of this byte and the two bytes after it.
    // Setting all 19 bits claims 524287 bytes, while the lower five bits, the key frame flag among
    // them, stay as they were.
    bytes[static_cast<size_t>(pos)] |= 0xE0;
    bytes[static_cast<size_t>(pos) + 1] = 0xFF;
    bytes[static_cast<size_t>(pos) + 2] = 0xFF;
    DecoderRig rig("clip", 0.0, 0.0, true, bytes);
    rig.open();
    rig.decoder->Resume();
    ASSERT_TRUE(rig.runUntilPaused());
    EXPECT_EQ(rig.decoder->GetLastDecodedFrame(), 74);
    int codecErrors = 0;
    // rfind from position 0 tests for a prefix, since the rest of the message is the codec's own
    // wording.
    for (const Report& report : rig.services.handler.reports())
        codecErrors += report.text.rfind("WebM vpx error: ", 0) == 0 ? 1 : 0;
    EXPECT_GE(codecErrors, 1);
    for (const vexoplay::Frame& frame : rig.got().frames)
        EXPECT_NE(rig.frameOf(frame.time), 30);
    // Up to ten of the 75 pictures may be missing: those from key frame 30 up to the next key
    // frame, which cannot be decoded without it.
    EXPECT_GE(rig.got().frames.size(), 65u);
}

// The first `from` in `bytes` replaced by `to` (the same length or not);
// empty when `from` is not there.
std::vector<unsigned char> decPatched(std::vector<unsigned char> bytes, const std::vector<unsigned char>& from,
                                      const std::vector<unsigned char>& to)
{
    // Works on its own copy, so the caller's clip can be patched again for the next case.
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (at == bytes.end())
        return {};
    // Erasing makes `at` invalid, so the insertion uses the iterator erase returns. The callers'
    // replacements keep the length, which leaves the sizes stated by the enclosing elements true.
    const auto next = bytes.erase(at, at + static_cast<long>(from.size()));
    bytes.insert(next, to.begin(), to.end());
    return bytes;
}

// Clips whose stated numbers or element sizes cannot be true end in the
// error state at the open (or, for a picture, have that picture refused)
// instead of aborting inside the libraries, reading past a plane or
// allocating and decoding without bound.
TEST(WebmDecoderRules, HostileClipsAreRefused)
{
    const std::vector<unsigned char> clip = vexotest::readWholeFile(vexotest::webmClip("clip"));
    const std::vector<unsigned char> mono = vexotest::readWholeFile(vexotest::webmClip("mono"));
    // The 160 x 96 track: PixelWidth, PixelHeight, FlagInterlaced.
    const std::vector<unsigned char> size = {0xB0, 0x81, 0xA0, 0xBA, 0x81, 0x60, 0x9A, 0x81, 0x02};
    // A cue point's track positions, its size byte cleared of its length.
    const auto cuePositions = [&](unsigned char sizeByte) {
        std::vector<unsigned char> bytes = clip;
        // Starts at the last index for which i + 6 is still inside the file and goes backwards, so
        // the last matching cue point is changed. The offsets fit a cue point whose time takes one
        // byte.
        for (size_t i = bytes.size() - 7; i > 4; --i)
            if (bytes[i] == 0xBB && bytes[i + 2] == 0xB3 && bytes[i + 5] == 0xB7)
            {
                // In a one-byte EBML size the top bit marks the length and the rest is the value:
                // 0xFE states 126 bytes, more than the cue point holds, and 0xFF is the form for
                // an unknown size.
                bytes[i + 6] = sizeByte;
                return bytes;
            }
        return std::vector<unsigned char>{};
    };
    // Each patch keeps its element readable and changes just the stated value. A four-byte width
    // of 0x55B98101 is 1438220545 and takes the room of the interlace flag; 0x4000 is 16384, one
    // more than VP8's 14 bits can state; 0x21 is 33 channels.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* report;
    } cases[] = {
        {"track width 0", decPatched(clip, size, {0xB0, 0x81, 0x00, 0xBA, 0x81, 0x60, 0x9A, 0x81, 0x02}),
         "is not a VP8 picture"},
        {"track width 1438220545", decPatched(clip, size, {0xB0, 0x84, 0x55, 0xB9, 0x81, 0x01, 0xBA, 0x81, 0x60}),
         "is not a VP8 picture"},
        {"track height 16384", decPatched(clip, size, {0xB0, 0x81, 0xA0, 0xBA, 0x84, 0x00, 0x00, 0x40, 0x00}),
         "is not a VP8 picture"},
        {"stereo track around a mono stream", decPatched(mono, {0x9F, 0x81, 0x01}, {0x9F, 0x81, 0x02}),
         "channels around a stream of 1"},
        {"33 channels around a mono stream", decPatched(mono, {0x9F, 0x81, 0x01}, {0x9F, 0x81, 0x21}),
         "channels around a stream of 1"},
        {"track positions larger than their cue point", cuePositions(0xFE), "Failed to parse cues"},
        {"track positions of unknown size", cuePositions(0xFF), "Failed to parse cues"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty vector means that the pattern was not in the clip. The rig would take it for
        // "read the file" and play the clip undamaged.
        ASSERT_FALSE(c.bytes.empty());
        DecoderRig rig("clip", 0.0, 0.0, true, c.bytes);
        rig.open();
        EXPECT_EQ(rig.decoder->GetState(), Decoder::State_FatalError);
        EXPECT_EQ(rig.decoder->GetError(), vexo::VideoClipError_OpenFailed);
        EXPECT_EQ(rig.got().binds, 0);
        bool reported = false;
        // `report` is just a fragment of the message, hence find() over all reports instead of
        // has().
        for (const Report& report : rig.services.handler.reports())
            reported = reported || report.text.find(c.report) != std::string::npos;
        EXPECT_TRUE(reported) << c.report;
    }

    // A key frame whose own header states 16352 x 14815 inside the track:
    // refused before it is decoded, the rest of the clip plays.
    std::vector<unsigned char> bigKey = clip;
    const long long pos = decVideoFramePos("clip", 30);
    ASSERT_GT(pos, 0);
    // A key frame has a three-byte tag, then a start code beginning with 0x9D, so this checks that
    // the size fields lie where the next lines write them.
    ASSERT_EQ(bigKey[static_cast<size_t>(pos) + 3], 0x9D);
    // Width and height follow the start code as little-endian pairs: 16352 is 0x3FE0, written E0
    // 3F, and 14815 is 0x39DF, written DF 39. Both fit in 14 bits, so the two scaling bits above
    // them stay 0.
    bigKey[static_cast<size_t>(pos) + 6] = 16352 & 0xFF;
    bigKey[static_cast<size_t>(pos) + 7] = 16352 >> 8;
    bigKey[static_cast<size_t>(pos) + 8] = 14815 & 0xFF;
    bigKey[static_cast<size_t>(pos) + 9] = 14815 >> 8;
    DecoderRig rig("clip", 0.0, 0.0, true, bigKey);
    rig.open();
    rig.decoder->Resume();
    ASSERT_TRUE(rig.runUntilPaused());
    EXPECT_TRUE(rig.services.handler.has(Report::Error, "WebM vpx error: a key frame of 16352 x 14815 in a track of "
                                                        "160 x 96"));
    for (const vexoplay::Frame& frame : rig.got().frames)
        EXPECT_NE(rig.frameOf(frame.time), 30);
}

// The clip's Vorbis codec private data, as the parser reads it.
std::vector<unsigned char> decVorbisHeader(const std::string& clip)
{
    // Sets up no services of its own, so the caller must hold a LibraryServices while this runs.
    vexo::Decoder_WebM_Parser parser;
    vexotest::HostFileStream stream(vexotest::webmClip(clip));
    EXPECT_TRUE(parser.Init(&stream, vexotest::webmCodecConfig()));
    unsigned long size = 0;
    const unsigned char* header = parser.GetAudioTrackHeader(size);
    // Copied before the Shutdown below, because the header pointer comes from the parser.
    std::vector<unsigned char> bytes(header, header + size);
    parser.Shutdown();
    return bytes;
}

TEST(WebmVorbisCodec, HeaderUnpackingChecksEveryLength)
{
    vexotest::LibraryServices services;
    const std::vector<unsigned char> real = decVorbisHeader("clip");
    ASSERT_GT(real.size(), 10u);
    {
        vexo::Decoder_WebM_Codec_Vorbis codec;
        ASSERT_TRUE(codec.Init(real.data(), real.size()));
        // A Vorbis stream opens with three header packets, and Init feeds all of them to the
        // codec.
        EXPECT_EQ(codec.GetPacketCounter(), 3u);
        EXPECT_EQ(codec.GetInfo().rate, 48000);
        // An initialised codec refuses a second Init; the Shutdown that follows must also leave it
        // refusing to decode.
        EXPECT_FALSE(codec.Init(real.data(), real.size())) << "already initialised";
        codec.Shutdown();
        EXPECT_FALSE(codec.Decode(real.data(), real.size()));
    }
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* report;
    };
    // Losing 20 bytes leaves the packet sizes at the front intact but shortens the last header
    // packet. The sizes add up, so it is the header's content that has to be refused, and no exact
    // text is expected.
    std::vector<unsigned char> truncated(real.begin(), real.end() - 20);
    // The first byte must be 2, one less than the three packets. Two sizes follow, each a sum of
    // bytes that ends with the first one below 255, so 255, 255, 1 means 511. The last packet has
    // no size and takes what is left. In the case with 30 and 1, 31 bytes are claimed where 2
    // remain.
    const Case cases[] = {
        {{}, "WebM video contains audio track but no audio header!"},
        {{0, 4, 'a', 'b', 'c', 'd'}, "Unexpected number of header packets in webm file. Expected 2, found 0"},
        {{3, 1, 1, 1, 'a', 'b', 'c', 'd'}, "Unexpected number of header packets in webm file. Expected 2, found 3"},
        {{2, 30, 1, 'a', 'b'}, "Vorbis header packets in webm file run past its end (30 + 1 bytes, 2 left)."},
        {{2, 1, 255, 255, 1, 'a'}, "Vorbis header packets in webm file run past its end (1 + 511 bytes, 1 left)."},
        {{2, 255, 255}, "Vorbis header in webm file ends inside its packet sizes."},
        {{2}, "Vorbis header in webm file ends inside its packet sizes."},
        {truncated, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        // Cleared for each case, so that a report from an earlier one cannot satisfy the check.
        services.handler.clear();
        vexo::Decoder_WebM_Codec_Vorbis codec;
        EXPECT_FALSE(codec.Init(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(codec.IsInitialized());
        if (c.report)
        {
            EXPECT_TRUE(services.handler.has(Report::Error, c.report));
        }
        vexo::AudioPacket packet;
        // A codec whose Init failed must still answer a request for sound with false.
        EXPECT_FALSE(codec.GetPacket(packet));
    }
}

TEST(WebmVp8Codec, TruncatedFrameFailsCleanly)
{
    vexotest::LibraryServices services;
    vexo::Decoder_WebM_Parser parser;
    vexotest::HostFileStream stream(vexotest::webmClip("clip"));
    ASSERT_TRUE(parser.Init(&stream, vexotest::webmCodecConfig()));
    int owner = 0;
    ASSERT_TRUE(parser.InitVideo(&owner));
    parser.m_reader.StartStream();
    ASSERT_TRUE(vexotest::webmNextFrame(parser));
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(parser.AcquireFrame(vexo::Decoder_WebM_Parser::TT_Video, 0, data, size));
    // The frame's bytes belong to the parser until DiscardFrame, so a copy is kept for the cuts
    // and the full decode below.
    const std::vector<unsigned char> key(data, data + size);
    parser.DiscardFrame(vexo::Decoder_WebM_Parser::TT_Video, 0);
    parser.Shutdown();

    vexo::Decoder_WebM_Codec_VP8 codec;
    vexo::Image picture;
    EXPECT_FALSE(codec.Decode(key.data(), key.size())) << "not initialised";
    ASSERT_TRUE(codec.Init(nullptr));
    // Two bytes end inside the three-byte frame tag, nine end inside the ten-byte key frame
    // header, and half the frame has a whole header but too little picture data.
    for (size_t cut : {size_t(2), size_t(9), key.size() / 2})
    {
        SCOPED_TRACE(cut);
        services.handler.clear();
        const std::vector<unsigned char> part(key.begin(), key.begin() + cut);
        EXPECT_FALSE(codec.Decode(part.data(), part.size()));
        const std::vector<Report> reports = services.handler.reports();
        // Exactly one report per failure, so a refused frame is neither silent nor reported twice.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, Report::Error);
        EXPECT_EQ(reports[0].text.rfind("WebM vpx error: ", 0), 0u) << reports[0].text;
    }
    // The same codec object then decodes the whole frame: the failed attempts must not have left
    // it unusable.
    ASSERT_TRUE(codec.Decode(key.data(), key.size()));
    ASSERT_TRUE(codec.GetFrame(picture));
    EXPECT_EQ(picture.m_description.m_bufferDesc[0].m_width, 160);
    // Half of the 96 luma rows. The unused fourth plane has no buffer.
    EXPECT_EQ(picture.m_description.m_bufferDesc[1].m_height, 48);
    EXPECT_EQ(picture.m_buffers[3], nullptr);
    codec.Shutdown();
}

TEST(WebmCodecMemory, HooksChargeTheirCategories)
{
    vexotest::LibraryServices services;
    namespace hooks = vexo::DecoderWebM_Memory;
    hooks::InitializeMemoryInterface();
    auto* zeroed = static_cast<unsigned char*>(hooks::vexo_vpx_calloc(16, 4));
    ASSERT_NE(zeroed, nullptr);
    // 16 elements of 4 bytes make 64 bytes, and all of them have to be cleared.
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 64, [](unsigned char b) { return b == 0; }));
    // The product does not fit in size_t. The hook must notice this instead of allocating the
    // wrapped size.
    EXPECT_EQ(hooks::vexo_vpx_calloc(static_cast<size_t>(-1) / 2, 4), nullptr) << "size overflow";
    void* grown = hooks::vexo_vpx_realloc(nullptr, 32);
    void* parsed = hooks::vexo_mkvp_malloc(8);
    // The calloc and the realloc from null make two; the refused calloc is not charged.
    EXPECT_EQ(services.allocator.allocations(vexo::MemoryAllocID::Decoder_VPX), 2);
    EXPECT_EQ(services.allocator.allocations(vexo::MemoryAllocID::Decoder_MKVP), 1);
    hooks::vexo_vpx_free(zeroed);
    hooks::vexo_vpx_free(grown);
    hooks::vexo_mkvp_free(parsed);
    hooks::ShutdownMemoryInterface();
    // Checked after the shutdown, so it also covers whatever the memory interface itself may have
    // held.
    EXPECT_EQ(services.allocator.live(), 0);
}

} // namespace
