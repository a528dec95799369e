// The engine's video consumers and channel groups on the console graphics
// back end, with the test playing the decoder thread: it binds, fills the
// images and packets the consumer lends and hands them back.

#include "app/gfxadapter/GFXAdapterWIITestSupport.h"
#include "app/vexo/ThreadManagerScope.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "core/file/FileServer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/display/Texture.h"
#include "engine/file/BundleManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/LegacyBrick.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/musicband/VexoBrick.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/WebMAudioSource.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/vexo/VexoConsumerGroup.h"
#include "engine/vexo/VexoClockMetronome.h"
#include "engine/vexo/VexoClockSystem.h"
#include "engine/vexo/VexoConsumerManager.h"
#include "engine/vexo/VexoOutputTargetManager.h"
#include "engine/vexo/VexoPlayer.h"
#include "engine/vexo/VexoWorkTracker.h"
#include "engine/vexo/wii/VexoConsumer_wii.h"
#include "extern/Vexo/VexoWebmKit.h"
#include "platform/dvd/dvd.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/digest/StateDigest.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include "vexo/Facade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

class TestClock : public vexo::Clock
{
public:
    void Destroy() override {}
    double GetTime() const override { return m_time.load(); }
    std::atomic<double> m_time{0.0};
};

// The texel at (x, y) of an 8-bit texture `width` texels wide in 8 x 4 tiles
// of 32 bytes, tiles in row order.
u8 tiledTexel(const u8* tiles, u32 width, u32 x, u32 y)
{
    const u32 tilesX = (width + 7) / 8;
    return tiles[(size_t(y / 4) * tilesX + x / 8) * 32 + (y % 4) * 8 + x % 8];
}

// The plane sizes the decoder describes for a w x h clip.
vexo::ImageDesc clipDesc(s32 w, s32 h)
{
    vexo::ImageDesc desc;
    desc.m_bufferDesc[0] = {w + 64, w, h};
    desc.m_bufferDesc[1] = {w / 2 + 32, w / 2, h / 2};
    desc.m_bufferDesc[2] = {w / 2 + 32, w / 2, h / 2};
    return desc;
}

// A decoded picture in the decoder's linear rows, every plane uniform.
struct DecodedPicture
{
    DecodedPicture(s32 w, s32 h, u8 y, u8 cb, u8 cr)
        : desc(clipDesc(w, h))
    {
        const u8 values[3] = {y, cb, cr};
        for (u32 plane = 0; plane < 3; ++plane)
        {
            const vexo::ImageBufferDesc& d = desc.m_bufferDesc[plane];
            planes[plane].assign(size_t(d.m_stride) * d.m_height, values[plane]);
        }
    }
    vexo::Image image()
    {
        vexo::Image out;
        out.m_description = desc;
        for (u32 plane = 0; plane < 3; ++plane)
            out.m_buffers[plane] = planes[plane].data();
        return out;
    }
    vexo::ImageDesc desc;
    std::vector<u8> planes[3];
};

vexo::AudioDesc stereoFloat(u32 rate, u32 channels = 2)
{
    vexo::AudioDesc desc;
    desc.m_format = vexo::AudioPacketFormat_PCM_Float;
    desc.m_channels = channels;
    desc.m_samplingRate = rate;
    return desc;
}

constexpr uintptr_t DECODER = 0x5150;

class VexoConsumerTest : public QANTest::GFXAdapterWIIFixture
{
protected:
    void SetUp() override
    {
        GFXAdapterWIIFixture::SetUp();
        apply(QANTest::ConsoleSettings{});
        m_gfx = std::make_unique<GFXAdapter_WII>();
        m_gfx->setResolution(640, 456);
        ASSERT_TRUE(m_gfx->init());
        Texture::registerResourceClass();
        m_resources = std::make_unique<ResourceManager>();
        m_adapter = VexoAdapter::create();
        ASSERT_NE(m_adapter, nullptr);
        ASSERT_NE(vexo::Facade::ms_instance, nullptr);
    }
    void TearDown() override
    {
        m_groups.clear();
        for (VexoConsumer* consumer : m_consumers)
            VexoConsumerFactory::destroyConsumer(consumer);
        m_consumers.clear();
        if (m_adapter)
        {
            m_adapter->destroy();
            deleteCategory(m_adapter);
        }
        m_resources.reset();
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        m_gfx.reset();
        GFXAdapterWIIFixture::TearDown();
    }

    VexoConsumer* newConsumer(s32 sound = 1, const char* channel = "MainChannel")
    {
        VexoConsumerConfig config;
        config.m_channelID = String8(channel);
        config.m_sound = sound;
        VexoConsumer* consumer = VexoConsumerFactory::createConsumer(config);
        EXPECT_NE(consumer, nullptr);
        m_consumers.push_back(consumer);
        return consumer;
    }
    VexoConsumerGroup& newGroup(const char* channel = "MainChannel")
    {
        m_groups.push_back(std::make_unique<VexoConsumerGroup>(StringID(channel)));
        return *m_groups.back();
    }
    // A consumer of the group bound to a small clip with stereo sound.
    VexoConsumer* boundWithSound(VexoConsumerGroup& group, u32 rate)
    {
        VexoConsumer* consumer = newConsumer();
        group.registerConsumer(consumer);
        consumer->BindConsumer(clipDesc(16, 8), vexo::ImageFormat_YCbCr420, stereoFloat(rate), DECODER, &m_clock, 0.0,
                               0.0);
        group.update(0.0f, &m_targets);
        return consumer;
    }
    // The decoder's side: fills the next lent image with the picture.
    static bool deliver(VexoConsumer& consumer, DecodedPicture& picture, double time)
    {
        if (consumer.IsEmptyImageQueueEmpty())
            return false;
        vexo::Image destination = consumer.PopFromEmptyImageQueue();
        consumer.CopyImage(picture.image(), destination);
        destination.m_timeStamp = time;
        consumer.PushToFilledImageQueue(destination);
        return true;
    }
    // Red, green, blue of the texel at (x, y) of an RGBA8-tiled texture.
    static void rgbAt(const Texture* texture, u32 x, u32 y, u8 out[3])
    {
        const u8* tiles = static_cast<const u8*>(texture->m_adapterimplementationData);
        const u32 tilesX = (texture->getSizeX() + 3) / 4;
        const u8* tile = tiles + (size_t(y / 4) * tilesX + x / 4) * 64;
        const u32 i = (y % 4) * 4 + x % 4;
        out[0] = tile[2 * i + 1];
        out[1] = tile[32 + 2 * i];
        out[2] = tile[32 + 2 * i + 1];
    }

    vexotest::ThreadManagerScope m_threads;
    std::unique_ptr<GFXAdapter_WII> m_gfx;
    std::unique_ptr<ResourceManager> m_resources;
    VexoAdapter* m_adapter = nullptr;
    VexoOutputTargetManager m_targets;
    TestClock m_clock;
    std::vector<VexoConsumer*> m_consumers;
    std::vector<std::unique_ptr<VexoConsumerGroup>> m_groups;
};

TEST_F(VexoConsumerTest, PlanesAreTiledOverTheSmallerOfTheTwoSizes)
{
    struct Case
    {
        s32 sourceW, sourceH, targetW, targetH;
    };
    // Same size; a source larger than the slot (a clip bigger than the one
    // the pool was made for); a smaller one, whose texels beyond it stay.
    const Case cases[] = {{64, 32, 64, 32}, {96, 40, 64, 32}, {32, 16, 64, 32}, {40, 12, 64, 32}};
    VexoConsumer* consumer = newConsumer();
    consumer->OnBindConsumer(clipDesc(64, 32), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER,
                             &m_clock, 0.0, 0.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.sourceW << "x" << c.sourceH << " into " << c.targetW << "x"
                                          << c.targetH);
        // Each source texel its own value; rows `stride` apart.
        const s32 stride = c.sourceW + 64;
        std::vector<u8> source(size_t(stride) * c.sourceH, 0xFF);
        for (s32 y = 0; y < c.sourceH; ++y)
            for (s32 x = 0; x < c.sourceW; ++x)
                source[size_t(y) * stride + x] = u8(x * 3 + y * 7);
        // Exactly the tiled size, so a write past it shows under the sanitizer.
        std::vector<u8> target(GDK_buffer_TiledSize(u32(c.targetW), u32(c.targetH), 8), 0xEE);
        vexo::Image from, to;
        from.m_description.m_bufferDesc[0] = {stride, c.sourceW, c.sourceH};
        from.m_buffers[0] = source.data();
        to.m_description.m_bufferDesc[0] = {c.targetW, c.targetW, c.targetH};
        to.m_buffers[0] = target.data();
        consumer->CopyImage(from, to);
        for (s32 y = 0; y < c.targetH; ++y)
            for (s32 x = 0; x < c.targetW; ++x)
            {
                const bool inside = x < c.sourceW && y < c.sourceH;
                ASSERT_EQ(tiledTexel(target.data(), u32(c.targetW), u32(x), u32(y)), inside ? u8(x * 3 + y * 7) : 0xEE)
                    << "texel " << x << ", " << y;
            }
    }
}

TEST_F(VexoConsumerTest, PredecodeSizeFollowsTheClockNearTheEnd)
{
    struct Case
    {
        double start, duration, time;
        u32 n, expected;
    };
    const Case cases[] = {
        {0.0, 0.0, 100.0, 8, 8},   // no duration: always n
        {0.0, 0.0, 0.0, 3, 3},
        {0.0, 10.0, 0.0, 8, 8},    // whole clip ahead
        {0.0, 10.0, 9.9, 8, 2},    // 0.1 s left: 2.5 images
        {0.0, 10.0, 10.0, 8, 0},
        {0.0, 10.0, 12.0, 8, 0},   // past the end: never negative
        {5.0, 10.0, 4.9, 8, 5},    // before the start: 8 - 2.5
        {5.0, 10.0, 2.0, 8, 0},
    };
    VexoConsumer* consumer = newConsumer();
    for (const Case& c : cases)
    {
        consumer->OnBindConsumer(clipDesc(16, 8), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER,
                                 &m_clock, c.start, c.duration);
        m_clock.m_time = c.time;
        EXPECT_EQ(consumer->computePredecodeSize(c.n), c.expected)
            << "start " << c.start << " duration " << c.duration << " time " << c.time;
    }
}

TEST_F(VexoConsumerTest, ShowsTheImageClosestToTheClockAndMarksTheStreamEnd)
{
    VexoConsumer* consumer = newConsumer();
    VexoConsumerGroup& group = newGroup();
    group.registerConsumer(consumer);
    consumer->BindConsumer(clipDesc(32, 16), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER, &m_clock,
                           0.0, 1.0);
    group.update(0.0f, &m_targets);
    ASSERT_TRUE(consumer->IsBound());
    EXPECT_EQ(group.getBuiltImageCount(), VexoConsumerGroup::IMAGE_COUNT);
    EXPECT_EQ(consumer->getImagesAtDecoder(), VexoConsumerGroup::IMAGE_COUNT) << "all slots lent to the one consumer";
    group.activateConsumer(consumer, &m_targets);
    ASSERT_NE(consumer->getTargetTexture(), nullptr);
    EXPECT_EQ(m_targets.getBoundTexture(StringID("MainChannel")), ResourceID(consumer->getTargetTexture()));

    // Three grey levels at 0, 0.25 and 0.5 s; the clock halfway between the
    // last two shows the newer one and gives the two older back.
    const u8 levels[3] = {40, 120, 200};
    for (u32 i = 0; i < 3; ++i)
    {
        DecodedPicture picture(32, 16, levels[i], 128, 128);
        ASSERT_TRUE(deliver(*consumer, picture, 0.25 * i));
    }
    m_clock.m_time = 0.375;
    group.update(0.0f, &m_targets);
    EXPECT_EQ(consumer->getReadyImageCount(), 3u);
    EXPECT_FALSE(consumer->hasReachedStreamEnd()) << "0.5 s is more than 0.25 s before the end";
    group.render();
    ASSERT_NE(consumer->getCurrentlyDisplayed(), nullptr);
    EXPECT_EQ(consumer->getCurrentlyDisplayed()->m_image.m_timeStamp, 0.5);
    EXPECT_EQ(consumer->getRecycleImageCount(), 2u);
    // The channel's texture holds that image's grey (limited range).
    const double grey = std::clamp((levels[2] - 16) * 255.0 / 219.0, 0.0, 255.0);
    for (u32 y = 0; y < 16; y += 5)
        for (u32 x = 0; x < 32; x += 7)
        {
            u8 rgb[3];
            rgbAt(consumer->getTargetTexture(), x, y, rgb);
            for (u8 channel : rgb)
                ASSERT_NEAR(channel, grey, 4.0) << x << ", " << y;
        }

    // An image exactly 0.25 s before the end marks it; a seek clears it and
    // gives back every image the consumer held.
    group.update(0.0f, &m_targets);
    EXPECT_EQ(group.countImagesOf(consumer), VexoConsumerGroup::IMAGE_COUNT) << "the two given back are lent again";
    DecodedPicture last(32, 16, 90, 128, 128);
    ASSERT_TRUE(deliver(*consumer, last, 0.75));
    group.update(0.0f, &m_targets);
    EXPECT_TRUE(consumer->hasReachedStreamEnd());
    consumer->OnSeek();
    EXPECT_FALSE(consumer->hasReachedStreamEnd());
    EXPECT_EQ(consumer->getCurrentlyDisplayed(), nullptr);
    EXPECT_EQ(consumer->getReadyImageCount(), 0u);
    EXPECT_EQ(consumer->getRecycleImageCount(), 2u);

    // The clock at the clip's duration ends it.
    EXPECT_FALSE(consumer->hasEnded());
    m_clock.m_time = 1.0;
    group.update(0.0f, &m_targets);
    EXPECT_TRUE(consumer->hasEnded());
}

TEST_F(VexoConsumerTest, RebindingKeepsOrRemakesTheTextureAndThePool)
{
    VexoConsumer* consumer = newConsumer();
    VexoConsumerGroup& group = newGroup();
    group.registerConsumer(consumer);
    consumer->BindConsumer(clipDesc(64, 32), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER, &m_clock,
                           0.0, 0.0);
    group.update(0.0f, &m_targets);
    group.activateConsumer(consumer, &m_targets);
    TextureDyn* first = consumer->getTargetTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSizeX(), 64u);
    u8* texels = static_cast<u8*>(first->m_adapterimplementationData);
    texels[0] = 0x5A; // a mark a new texture would not carry

    // Unbound and bound again with the same sizes: the same texture, texels
    // kept, and the same pool.
    consumer->UnbindConsumer();
    group.update(0.0f, &m_targets);
    EXPECT_FALSE(consumer->IsBound());
    EXPECT_EQ(group.getFreeImageCount(), VexoConsumerGroup::IMAGE_COUNT) << "every slot came home at the unbinding";
    const ResourceID lumaBefore = group.getImage(0).m_textureData[0];
    consumer->BindConsumer(clipDesc(64, 32), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER + 1,
                           &m_clock, 0.0, 0.0);
    group.update(0.0f, &m_targets);
    EXPECT_EQ(consumer->getTargetTexture(), first);
    EXPECT_EQ(static_cast<u8*>(first->m_adapterimplementationData)[0], 0x5A);
    EXPECT_EQ(group.getImage(0).m_textureData[0], lumaBefore);

    // Another size: a new texture of that size, shown on the channel, and a
    // pool made again for it.
    consumer->UnbindConsumer();
    group.update(0.0f, &m_targets);
    consumer->BindConsumer(clipDesc(128, 64), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER + 2,
                           &m_clock, 0.0, 0.0);
    group.update(0.0f, &m_targets);
    ASSERT_NE(consumer->getTargetTexture(), nullptr);
    EXPECT_EQ(consumer->getTargetTexture()->getSizeX(), 128u);
    EXPECT_EQ(consumer->getTargetTexture()->getSizeY(), 64u);
    EXPECT_EQ(m_targets.getBoundTexture(StringID("MainChannel")), ResourceID(consumer->getTargetTexture()));
    EXPECT_EQ(group.getImageDesc(), clipDesc(128, 64));
    EXPECT_EQ(group.getBuiltImageCount(), VexoConsumerGroup::IMAGE_COUNT);
    for (u32 i = 0; i < VexoConsumerGroup::IMAGE_COUNT; ++i)
    {
        const Texture* luma = static_cast<const Texture*>(group.getImage(i).m_textureData[0].getResource());
        ASSERT_NE(luma, nullptr);
        EXPECT_EQ(luma->getSizeX(), 128u);
        const Texture* cb = static_cast<const Texture*>(group.getImage(i).m_textureData[1].getResource());
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(cb->getSizeX(), 64u);
    }
    EXPECT_EQ(consumer->getImagesAtDecoder(), VexoConsumerGroup::IMAGE_COUNT);

    // A clip stating a picture larger than any texture: neither a target
    // texture nor picture memory, and an error.
    consumer->UnbindConsumer();
    group.update(0.0f, &m_targets);
    {
        LogSilencer quiet;
        consumer->BindConsumer(clipDesc(16352, 14815), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid,
                               DECODER + 3, &m_clock, 0.0, 0.0);
        group.update(0.0f, &m_targets);
        EXPECT_GE(quiet.count(), 1u);
    }
    EXPECT_EQ(consumer->getTargetTexture(), nullptr);
    EXPECT_EQ(group.getBuiltImageCount(), 0u);

    // The last consumer out takes the pool's textures with it.
    group.deactivateConsumer(consumer, &m_targets);
    consumer->UnbindConsumer();
    group.update(0.0f, &m_targets);
    group.unregisterConsumer(consumer);
    EXPECT_EQ(group.getFormat(), vexo::ImageFormat_Invalid);
    for (u32 i = 0; i < VexoConsumerGroup::IMAGE_COUNT; ++i)
        for (const ResourceID& texture : group.getImage(i).m_textureData)
            EXPECT_FALSE(texture.isValid());
}

TEST_F(VexoConsumerTest, SoundSourceOnlyForStereoFloatWithSoundOn)
{
    struct Case
    {
        const char* what;
        s32 sound;
        vexo::AudioDesc audio;
        bool source;
        s32 firstCredits;
    };
    // The first credits let even packets of the largest block all fit in
    // the ring: 32 at 48 kHz, 21 at 22.05 kHz (4096 frames become 5945).
    const Case cases[] = {
        {"stereo 48 kHz", 1, stereoFloat(48000), true, 32},
        {"stereo 22.05 kHz", 1, stereoFloat(22050), true, 21},
        {"mono", 1, stereoFloat(48000, 1), false, 0},
        {"sound off", 0, stereoFloat(48000), false, 0},
        {"no sound", 1, vexo::AudioDesc::Invalid, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VexoConsumer* consumer = newConsumer(c.sound);
        consumer->OnBindConsumer(clipDesc(16, 8), vexo::ImageFormat_YCbCr420, c.audio, DECODER, &m_clock, 0.0, 0.0);
        EXPECT_EQ(consumer->getAudioSource() != nullptr, c.source);
        EXPECT_EQ(consumer->SupportsAudio(), c.source) << "the decoder skips sound nobody takes";
        EXPECT_EQ(consumer->getAudioPacketsInFlight(), c.firstCredits);
        if (c.source)
        {
            EXPECT_FLOAT_EQ(consumer->getAudioSource()->getConversionPitch(), c.audio.m_samplingRate / 32000.0f);
        }
        EXPECT_FALSE(consumer->isReady());
        consumer->OnQuery(vexo::QueryReady, 0);
        EXPECT_TRUE(consumer->isReady()) << "nothing heard is waited for";
        consumer->OnQuery(vexo::QueryTitle, 0);
        EXPECT_TRUE(consumer->getTitle().isEmpty());
        consumer->OnUnbindConsumer();
        EXPECT_EQ(consumer->getAudioSource(), nullptr);
        EXPECT_EQ(consumer->getAudioPacketsInFlight(), 0) << "the unbinding takes every packet back";
    }
}

TEST_F(VexoConsumerTest, PacketCreditsNeverExceedWhatTheRingTakes)
{
    // The decoder's largest packets at 22.05 kHz: every credit filled at
    // once must fit, and none is given while the ring is that full.
    VexoConsumerGroup& group = newGroup();
    VexoConsumer* consumer = boundWithSound(group, 22050);
    WebMAudioSource* source = consumer->getAudioSource();
    ASSERT_NE(source, nullptr);
    std::vector<f32> left(4096, 0.5f), right(4096, -0.5f);
    f32* channels[2] = {left.data(), right.data()};
    vexo::AudioPacket decoded;
    decoded.m_data = channels;
    decoded.m_sampleCount = 4096;
    s32 packets = 0;
    while (!consumer->IsEmptyAudioPacketQueueEmpty())
    {
        vexo::AudioPacket packet = consumer->PopFromEmptyAudioPacketQueue();
        EXPECT_EQ(consumer->CopyAudioPacket(decoded, packet), 4096) << "the source's frames are all taken";
        EXPECT_GT(packet.m_sampleCount, 5900);
        consumer->PushToFilledAudioPacketQueue(packet);
        ++packets;
    }
    EXPECT_EQ(packets, 21);
    EXPECT_EQ(source->getDroppedFrames(), 0u) << "nothing written over unplayed sound";
    group.update(0.0f, &m_targets);
    EXPECT_EQ(consumer->getAudioPacketsInFlight(), 0) << "the ring has no room for another such packet";
    EXPECT_GT(consumer->getMaxSampleCountInPacket(), 5900);
    EXPECT_EQ(source->getReadSampleSize() + source->getFreeSampleSize(), source->getCapacity());
}

TEST_F(VexoConsumerTest, ThirtyTwoPacketsInFlightStopNewCredits)
{
    VexoConsumerGroup& group = newGroup();
    VexoConsumer* consumer = boundWithSound(group, 48000);
    ASSERT_EQ(consumer->getAudioPacketsInFlight(), VexoConsumer::AUDIO_PACKET_COUNT);
    std::vector<f32> left(768, 0.25f), right(768, 0.25f);
    f32* channels[2] = {left.data(), right.data()};
    vexo::AudioPacket decoded;
    decoded.m_data = channels;
    decoded.m_sampleCount = 768;
    // One packet back: one credit again, the ring being nearly empty.
    vexo::AudioPacket packet = consumer->PopFromEmptyAudioPacketQueue();
    consumer->CopyAudioPacket(decoded, packet);
    EXPECT_NEAR(packet.m_sampleCount, 512, 1) << "48 kHz sound goes in at two thirds";
    consumer->PushToFilledAudioPacketQueue(packet);
    group.update(0.0f, &m_targets);
    EXPECT_EQ(consumer->getAudioPacketsInFlight(), VexoConsumer::AUDIO_PACKET_COUNT);
    EXPECT_EQ(consumer->getMaxSampleCountInPacket(), packet.m_sampleCount);
    EXPECT_EQ(consumer->getAudioSource()->getReadSampleSize(), u32(packet.m_sampleCount))
        << "the returned packet's frames became playable";
    // All 32 out: none more, whatever the room.
    for (int frame = 0; frame < 3; ++frame)
        group.update(0.0f, &m_targets);
    EXPECT_EQ(consumer->getAudioPacketsInFlight(), VexoConsumer::AUDIO_PACKET_COUNT);
    u32 queued = 0;
    while (!consumer->IsEmptyAudioPacketQueueEmpty())
    {
        consumer->PopFromEmptyAudioPacketQueue();
        ++queued;
    }
    EXPECT_EQ(queued, u32(VexoConsumer::AUDIO_PACKET_COUNT)) << "the one given back was granted once, not more";
}

TEST_F(VexoConsumerTest, ChannelLendsItsPoolAndShowsTheActiveConsumer)
{
    VexoConsumerGroup& group = newGroup();
    VexoConsumer* first = newConsumer();
    VexoConsumer* second = newConsumer();
    group.registerConsumer(first);
    group.registerConsumer(second);
    // The first wants three images (0.125 s before its end), the second
    // eight: the first gets its three, the second the other five.
    first->BindConsumer(clipDesc(32, 16), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER, &m_clock, 0.0,
                        1.0);
    m_clock.m_time = 0.875;
    group.update(0.0f, &m_targets);
    EXPECT_EQ(group.countImagesOf(first), 3u);
    second->BindConsumer(clipDesc(32, 16), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER + 1,
                         &m_clock, 0.0, 0.0);
    group.update(0.0f, &m_targets);
    EXPECT_EQ(group.countImagesOf(first), 3u);
    EXPECT_EQ(group.countImagesOf(second), 5u);
    EXPECT_EQ(group.getFreeImageCount(), 0u);

    // Activating: the channel shows the consumer's texture; the active one
    // again is no rebinding (the channel's state left as it was).
    const StringID channel("MainChannel");
    group.activateConsumer(first, &m_targets);
    EXPECT_EQ(m_targets.getBoundTexture(channel), ResourceID(first->getTargetTexture()));
    m_targets.unbindOutputTarget(channel);
    group.activateConsumer(first, &m_targets);
    EXPECT_FALSE(m_targets.getBoundTexture(channel).isValid());
    group.activateConsumer(second, &m_targets);
    EXPECT_EQ(group.getActiveConsumer(), second);
    EXPECT_EQ(m_targets.getBoundTexture(channel), ResourceID(second->getTargetTexture()));

    // Deactivating one that is not active still gives its images back.
    DecodedPicture picture(32, 16, 100, 128, 128);
    ASSERT_TRUE(deliver(*first, picture, 0.9));
    group.update(0.0f, &m_targets);
    EXPECT_EQ(first->getReadyImageCount(), 1u);
    group.deactivateConsumer(first, &m_targets);
    EXPECT_EQ(group.getActiveConsumer(), second);
    EXPECT_EQ(first->getReadyImageCount(), 0u);
    EXPECT_EQ(first->getRecycleImageCount(), 1u);
    group.deactivateConsumer(second, &m_targets);
    EXPECT_EQ(group.getActiveConsumer(), nullptr);
    EXPECT_FALSE(m_targets.getBoundTexture(channel).isValid());

    // A consumer bound with other sizes gets nothing from a pool made for
    // the first one while that one is still bound.
    second->UnbindConsumer();
    group.update(0.0f, &m_targets);
    second->BindConsumer(clipDesc(64, 32), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER + 2,
                         &m_clock, 0.0, 0.0);
    group.update(0.0f, &m_targets);
    EXPECT_EQ(group.getImageDesc(), clipDesc(32, 16));
    EXPECT_EQ(group.countImagesOf(second), 0u);
}

TEST_F(VexoConsumerTest, FixedStepWaitsUntilTheDecoderIsAtRestAndGivesUpOnce)
{
    struct FixedStep
    {
        FixedStep() { os::setClockMode(os::ClockMode_FixedStep); }
        ~FixedStep() { os::setClockMode(os::ClockMode_RealTime); }
    } fixedStep;
    VexoConsumerGroup& group = newGroup();
    VexoConsumer* consumer = newConsumer();
    auto* console = static_cast<VexoConsumer_wii*>(consumer);
    group.registerConsumer(consumer);

    // One frame's update beside a decoder thread that does `work`, then
    // finds no more room and says so, as the real one does (the count read
    // before each look).
    const auto updateBeside = [&](const std::function<void()>& work) {
        std::atomic<bool> stop{false};
        std::thread decoder([&] {
            work();
            while (!stop.load())
            {
                consumer->ReportAtRest(consumer->RoomCount());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        group.update(0.0f, &m_targets);
        stop = true;
        decoder.join();
    };
    const auto deliverPictures = [&](u32 count, f64 from) {
        return [&, count, from] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (u32 i = 0; i < count; ++i)
            {
                DecodedPicture picture(32, 16, 100, 128, 128);
                deliver(*consumer, picture, from + 0.04 * i);
            }
        };
    };
    consumer->BindConsumer(clipDesc(32, 16), vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid, DECODER, &m_clock,
                           0.0, 2.0);
    updateBeside([] {});
    ASSERT_EQ(consumer->getImagesAtDecoder(), VexoConsumerGroup::IMAGE_COUNT);
    EXPECT_EQ(console->getWaitTimeouts(), 0u);

    // A decoder that takes its time: the frame waits for all it delivers.
    m_clock.m_time = 0.1;
    updateBeside(deliverPictures(4, 0.0));
    EXPECT_EQ(consumer->getReadyImageCount(), 4u) << "the frame went on before the decoder was done";
    EXPECT_EQ(console->getWaitTimeouts(), 0u);

    // A decoder that never comes to rest: one bounded wait, then none until
    // it delivers again.
    m_clock.m_time = 0.5;
    {
        LogSilencer quiet;
        consumer->ReportAtRest(consumer->RoomCount() - 1); // busy since the last change
        group.update(0.0f, &m_targets);
        EXPECT_EQ(console->getWaitTimeouts(), 1u);
        EXPECT_EQ(quiet.count(), 1u) << "the time-out is reported";
        group.update(0.0f, &m_targets);
        EXPECT_EQ(console->getWaitTimeouts(), 1u) << "a stalled decoder is not waited for every frame";
    }
    DecodedPicture due(32, 16, 100, 128, 128);
    ASSERT_TRUE(deliver(*consumer, due, 0.5));
    updateBeside([] {});
    EXPECT_EQ(console->getWaitTimeouts(), 1u);
    EXPECT_EQ(consumer->getReadyImageCount(), 5u);
}

// A real clip on the real decoder, played by a player on "MainChannel" with
// the engine's system clock, one fixed step of engine time per frame.
class VexoChannelClipTest : public VexoConsumerTest
{
protected:
    static constexpr u32 W = 160, H = 96;
    // The conversion stages' own distance to ffmpeg (4, as for single
    // frames), plus one for ffmpeg rounding its upsampled chroma to 8 bits.
    static constexpr u32 WORST_ALLOWED = 5;

    void SetUp() override
    {
        VexoConsumerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_root = std::filesystem::temp_directory_path() / ("qk_vexo_channel_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        std::filesystem::copy_file(vexotest::webmClip("clip"), m_root / "clip.wii.webm",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(dvd::init(m_root.c_str()));
        m_files = std::make_unique<FileManager_QAN_WII>();
        m_savedElapsed = Singletons::get()->m_elapsedTime;
        os::setClockMode(os::ClockMode_FixedStep);
        os::setWorkSettling(true);
    }
    void TearDown() override
    {
        os::setWorkSettling(false);
        os::setClockMode(os::ClockMode_RealTime);
        Singletons::get()->m_elapsedTime = m_savedElapsed;
        VexoConsumerTest::TearDown();
        m_files.reset();
        dvd::shutdown();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    // One engine frame at `elapsed` seconds of engine time.
    void frame(VexoPlayer& player, f32 elapsed)
    {
        Singletons::get()->m_elapsedTime = elapsed;
        player.update(0.0);
        EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
        m_adapter->update(1.0f / 60.0f);
        EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
        m_adapter->render();
        digest::endFrame();
    }

    // A fresh video adapter, as each run of qk has.
    void renewAdapter()
    {
        m_adapter->destroy();
        deleteCategory(m_adapter);
        m_adapter = VexoAdapter::create();
    }
    // The player prepares the clip at `path` on "MainChannel", from its start.
    static void prepareClip(VexoPlayer& player, VexoClockSystem& clock, const char* path, const std::string& url = "")
    {
        VexoPlayerParam param;
        param.m_videoPath = Path(path);
        param.m_videoURL = url.c_str();
        player.init(&clock, param);
        player.prepare(0.0, 0.0);
    }

    // Prepares the clip on "MainChannel" at engine time 10 s, frames until
    // the player is ready.
    bool prepareUntilReady(VexoPlayer& player, VexoClockSystem& clock, const std::string& url = "")
    {
        prepareClip(player, clock, "clip.webm", url);
        for (int pass = 0; pass < 5000; ++pass)
        {
            frame(player, 10.0f);
            if (player.isReady())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Discards the clip, frames at `elapsed` until the player has let it go.
    bool discardUntilDone(VexoPlayer& player, f32 elapsed)
    {
        player.discard();
        for (int pass = 0; pass < 5000; ++pass)
        {
            frame(player, elapsed);
            if (player.isDiscarded())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Plays the clip from engine time 10 s for `seconds`, 60 frames a
    // second, and answers the channel texture's r, g, b rows.
    std::vector<u8> playAndRead(u32 seconds60ths, const std::string& url = "")
    {
        VexoClockSystem clock;
        VexoPlayer player;
        EXPECT_TRUE(prepareUntilReady(player, clock, url));
        player.start();
        for (u32 n = 1; n <= seconds60ths; ++n)
            frame(player, 10.0f + f32(n) / 60.0f);
        EXPECT_DOUBLE_EQ(clock.getTime(), seconds60ths / 60.0);
        const std::vector<u8> rgb = channelRgb(player.getConsumer());
        player.stop();
        EXPECT_TRUE(discardUntilDone(player, 10.0f + f32(seconds60ths) / 60.0f));
        return rgb;
    }

    // The r, g, b rows of the texture `consumer` shows on "MainChannel", the
    // channel's active consumer; empty when it shows none.
    std::vector<u8> channelRgb(VexoConsumer* consumer)
    {
        std::vector<u8> rgb;
        const VexoConsumerGroup* group = m_adapter->getConsumerManager()->getGroup(StringID("MainChannel"));
        EXPECT_NE(group, nullptr);
        if (!consumer || !group || !consumer->getTargetTexture())
            return rgb;
        EXPECT_EQ(group->getActiveConsumer(), consumer);
        EXPECT_EQ(m_adapter->getOutputTargetManager()->getBoundTexture(StringID("MainChannel")),
                  ResourceID(consumer->getTargetTexture()));
        EXPECT_EQ(static_cast<VexoConsumer_wii*>(consumer)->getWaitTimeouts(), 0u);
        const Texture* texture = consumer->getTargetTexture();
        EXPECT_EQ(texture->getSizeX(), W);
        EXPECT_EQ(texture->getSizeY(), H);
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < W; ++x)
            {
                u8 px[3];
                rgbAt(texture, x, y, px);
                rgb.insert(rgb.end(), px, px + 3);
            }
        return rgb;
    }

    // `got` is the clip's frame 25 (1.0 s at 25 images a second) as ffmpeg
    // decodes it, its chroma planes upsampled bilinearly about the texel
    // centres as the plane textures are sampled, then converted
    // (limited-range BT.601), within the conversion's tolerance.
    static void expectFfmpegFrameAtOneSecond(const std::vector<u8>& got, const char* road)
    {
        ASSERT_EQ(got.size(), size_t(W * H * 3)) << road;
        const std::string expectedPath = gxtest::tempDir() + "/clip_frame25.rgb";
        ASSERT_EQ(gxtest::run("ffmpeg -v error -y -c:v libvpx -i " + vexotest::webmClip("clip") +
                              " -vf \"select=eq(n\\,25),scale=flags=bilinear+accurate_rnd,format=yuv444p,"
                              "scale=flags=neighbor+bitexact+accurate_rnd+full_chroma_int+full_chroma_inp,format=rgb24\""
                              " -frames:v 1 -f rawvideo " + expectedPath),
                  0);
        std::ifstream in(expectedPath, std::ios::binary);
        const std::vector<u8> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(expected.size(), got.size());
        u32 worst = 0, within2 = 0;
        for (size_t px = 0; px < size_t(W) * H; ++px)
        {
            bool near = true;
            for (u32 c = 0; c < 3; ++c)
            {
                const u32 d = u32(std::abs(int(got[px * 3 + c]) - int(expected[px * 3 + c])));
                worst = std::max(worst, d);
                near = near && d <= 2;
            }
            within2 += near ? 1 : 0;
        }
        std::printf("%s: channel at 1.0 s vs ffmpeg frame 25: worst %u, %.1f%% of pixels within 2\n", road, worst,
                    100.0 * within2 / (W * H));
        EXPECT_LE(worst, WORST_ALLOWED) << road;
        EXPECT_GE(within2, W * H * 80 / 100) << road;
    }

    std::filesystem::path m_root;
    FileServer m_server;
    BundleManager m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
    f32 m_savedElapsed = 0.0f;
};

TEST_F(VexoChannelClipTest, ChannelShowsTheFrameDueAtOneSecondAsFfmpegDecodesIt)
{
    if (gxtest::run("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is missing (scripts/deps installs it)";
    expectFfmpegFrameAtOneSecond(playAndRead(60), "player");
}

TEST_F(VexoChannelClipTest, TwoFixedStepRunsShowTheSameFramesAndDigest)
{
    // Each run on a fresh video adapter and digest, as two runs of qk.
    std::vector<u8> shown[2];
    u64 hashes[2] = {0, 0};
    for (u32 run = 0; run < 2; ++run)
    {
        m_adapter->destroy();
        deleteCategory(m_adapter);
        digest::reset();
        digest::enable(true);
        m_adapter = VexoAdapter::create();
        ASSERT_NE(m_adapter, nullptr);
        shown[run] = playAndRead(45);
        hashes[run] = digest::streamHash(digest::findStream("videochannels"));
    }
    digest::enable(false);
    digest::reset();
    ASSERT_EQ(shown[0].size(), size_t(W * H * 3));
    EXPECT_TRUE(shown[0] == shown[1]);
    EXPECT_NE(hashes[0], digest::Hasher().value()) << "the channel's frames are in the digest";
    EXPECT_EQ(hashes[0], hashes[1]);
}

// The clip fetched from a real HTTPS server on 127.0.0.1 (trusted through
// the test's own authority) shows the same picture as the disc's copy.
TEST_F(VexoChannelClipTest, AClipServedOverHttpsShowsWhatTheDiscsCopyShows)
{
    const std::filesystem::path site = m_root / "site";
    const std::filesystem::path keys = m_root / "keys";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(keys);
    std::filesystem::copy_file(vexotest::webmClip("clip"), site / "coach.webm");
    ASSERT_TRUE(QANTest::makeTestCertificates(keys.string()));
    QANTest::PythonHttpServer server(site.string(), (keys / "server.pem").string(), (keys / "server.key").string());
    ASSERT_TRUE(server.running());
    const std::string address = server.url("/coach.webm");
    ASSERT_EQ(address.rfind("https://127.0.0.1:", 0), 0u);

    NHTTP::Startup();
    ASSERT_TRUE(http::setExtraCaFile((keys / "ca.pem").c_str()));
    ContentAccessPolicy::setAllowedHosts("127.0.0.1");
    std::vector<u8> overHttps;
    {
        HTTPFileServiceProvider_Wii provider;
        overHttps = playAndRead(60, address);
    }
    ContentAccessPolicy::setAllowedHosts(nullptr);
    http::setExtraCaFile("");
    NHTTP::Cleanup();

    const std::vector<u8> fromDisc = playAndRead(60);
    ASSERT_EQ(fromDisc.size(), size_t(W * H * 3));
    EXPECT_TRUE(overHttps == fromDisc) << "the picture at 1 s differs between the two sources";
}

// The decoder's thread held up at every step it takes (reading, decoding,
// copying), as on a loaded machine.
class SlowDecoderSteps : public vexo::Profiler::ClientProfiler
{
public:
    void Begin(vexo::Profiler::ProfilerId) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void End(vexo::Profiler::ProfilerId) override {}
    void ReportStats(vexo::Profiler::ProfilerId, int) override {}
};

TEST_F(VexoChannelClipTest, FixedStepFramesGetTheSamePicturesAndSoundHoweverFastTheDecoderIs)
{
    // Per frame: the sound handed over so far, the pictures waiting, the
    // one shown and the packets lent. The slow run must see them all the
    // same, frame for frame. The clip has stereo sound, which is taken.
    std::filesystem::copy_file(vexotest::webmClip("stereo"), m_root / "sound.wii.webm",
                               std::filesystem::copy_options::overwrite_existing);
    const auto play = [&](bool slow) {
        // Each run on a fresh video adapter, as two runs of qk.
        renewAdapter();
        SlowDecoderSteps slowSteps;
        std::vector<std::string> frames;
        VexoClockSystem clock;
        VexoPlayer player;
        prepareClip(player, clock, "sound.webm");
        if (slow && player.getConsumer())
            player.getConsumer()->SetClientProfiler(&slowSteps);
        for (int pass = 0; pass < 5000 && !player.isReady(); ++pass)
        {
            frame(player, 10.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(player.isReady());
        player.start();
        for (u32 n = 1; n <= 90; ++n)
        {
            frame(player, 10.0f + f32(n) / 60.0f);
            const VexoConsumer* consumer = player.getConsumer();
            if (!consumer)
                break;
            const WebMAudioSource* sound = consumer->getAudioSource();
            const VexoOutputImage* shown = consumer->getCurrentlyDisplayed();
            char line[160];
            std::snprintf(line, sizeof(line), "sound %u written %u ready %u shown %.3f packets %d",
                          sound ? sound->getReadSampleSize() : 0u, sound ? sound->getWriteSamplePosition() : 0u,
                          consumer->getReadyImageCount(), shown ? shown->m_image.m_timeStamp : -1.0,
                          int(consumer->getAudioPacketsInFlight()));
            frames.push_back(line);
        }
        if (VexoConsumer* consumer = player.getConsumer())
        {
            EXPECT_EQ(static_cast<VexoConsumer_wii*>(consumer)->getWaitTimeouts(), 0u);
            consumer->SetClientProfiler(nullptr);
        }
        player.stop();
        EXPECT_TRUE(discardUntilDone(player, 10.0f + 1.5f));
        return frames;
    };
    const std::vector<std::string> fast = play(false);
    const std::vector<std::string> slow = play(true);
    ASSERT_EQ(fast.size(), 90u);
    EXPECT_NE(fast.front(), fast.back()) << "the clip played";
    EXPECT_NE(fast.back().rfind("sound 0 ", 0), 0u) << "the clip's sound was handed over";
    for (size_t i = 0; i < fast.size(); ++i)
        EXPECT_EQ(fast[i], i < slow.size() ? slow[i] : std::string()) << "frame " << i + 1;
}

// A consumer updated ahead of every other, which first waits until the
// decoder threads have run every command handed to them so far: a decoder as
// quick as a decoder can be, done with the work before any consumer looks.
class ConsumerAfterTheDecoders : public VexoConsumer_wii
{
public:
    using VexoConsumer_wii::VexoConsumer_wii;
    void update() override
    {
        const os::WorkLane* lane = os::workLane(VexoWorkTracker::LANE_NAME);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (os::workOutstanding(lane) != 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        VexoConsumer_wii::update();
    }
};

TEST_F(VexoChannelClipTest, FixedStepFramesBindAndShowTheClipAtTheSameFramesHoweverSoonTheDecoderOpensIt)
{
    // Per frame from the prepare on: bound, ready and the picture shown. With
    // the quick decoder the bind that answers the clip's opening must come in
    // the same frame as with the decoder's own pace.
    const auto play = [&](bool quick) {
        renewAdapter();
        VexoConsumerConfig config;
        config.m_channelID = String8("Quickest");
        ConsumerAfterTheDecoders first(config);
        if (quick)
            m_adapter->registerConsumer(StringID("Quickest"), &first);
        std::vector<std::string> frames;
        VexoClockSystem clock;
        VexoPlayer player;
        prepareClip(player, clock, "clip.webm");
        const auto record = [&] {
            const VexoConsumer* consumer = player.getConsumer();
            const VexoOutputImage* shown = consumer ? consumer->getCurrentlyDisplayed() : nullptr;
            char line[96];
            std::snprintf(line, sizeof(line), "bound %d ready %d shown %.3f", consumer && consumer->IsBound() ? 1 : 0,
                          player.isReady() ? 1 : 0, shown ? shown->m_image.m_timeStamp : -1.0);
            frames.push_back(line);
        };
        for (u32 n = 0; n < 6; ++n)
        {
            frame(player, 10.0f);
            record();
        }
        player.start();
        for (u32 n = 1; n <= 6; ++n)
        {
            frame(player, 10.0f + f32(n) / 60.0f);
            record();
        }
        player.stop();
        EXPECT_TRUE(discardUntilDone(player, 10.0f + 0.2f));
        if (quick)
            m_adapter->unregisterConsumer(StringID("Quickest"), &first);
        return frames;
    };
    const std::vector<std::string> paced = play(false);
    const std::vector<std::string> quick = play(true);
    ASSERT_EQ(paced.size(), 12u);
    EXPECT_EQ(paced.front().rfind("bound 0 ", 0), 0u) << "nothing is bound before the clip is opened";
    EXPECT_EQ(paced.back().find("shown -1.000"), std::string::npos) << "the clip showed a picture";
    for (size_t i = 0; i < paced.size(); ++i)
        EXPECT_EQ(paced[i], i < quick.size() ? quick[i] : std::string()) << "frame " << i + 1;
}

// The whole way of a picture to the screen: the player's consumer binds its
// texture to the channel, and a surface component registered and activated on
// that channel (before anything plays) gets it in its material.
TEST_F(VexoChannelClipTest, SurfaceOnTheChannelShowsThePlayersTextureUntilItIsDiscarded)
{
    VexoTextureGraphicComponent_Template tpl;
    tpl.m_autoActivate = 1;
    VexoTextureGraphicComponent surface;
    surface.setTemplate(&tpl);
    surface.setMaterial(GFX_MATERIAL());
    surface.onFinalizeLoad();
    surface.onBecomeActive();
    ASSERT_TRUE(surface.isRegisteredAsTarget());
    const auto shown = [&](TextureSetSubID slot) { return surface.getMaterial()->getTextureResID(slot); };
    EXPECT_FALSE(shown(TEXSET_ID_DIFFUSE).isValid());

    VexoClockSystem clock;
    VexoPlayer player;
    ASSERT_TRUE(prepareUntilReady(player, clock));
    EXPECT_FALSE(shown(TEXSET_ID_DIFFUSE).isValid()) << "nothing shows before the consumer is active";
    player.start();
    for (u32 n = 1; n <= 10; ++n)
        frame(player, 10.0f + f32(n) / 60.0f);
    const VexoConsumer* consumer = player.getConsumer();
    ASSERT_NE(consumer, nullptr);
    ASSERT_NE(consumer->getTargetTexture(), nullptr);
    const ResourceID target(consumer->getTargetTexture());
    EXPECT_EQ(shown(TEXSET_ID_DIFFUSE), target);
    EXPECT_EQ(shown(TEXSET_ID_DIFFUSE_2), target);

    // Discarded while still playing: leaving its channel unbinds the texture.
    ASSERT_TRUE(discardUntilDone(player, 10.0f + 11.0f / 60.0f));
    EXPECT_FALSE(shown(TEXSET_ID_DIFFUSE).isValid());
    EXPECT_FALSE(shown(TEXSET_ID_DIFFUSE_2).isValid());
    EXPECT_FALSE(m_adapter->getOutputTargetManager()->getBoundTexture(StringID("MainChannel")).isValid());
    surface.onStartDestroy();
}

// A player deleted while its clip still plays (a brick deleted with its
// block) gives the clip and its consumer back then and there: the channel
// keeps no consumer, the library no clip, and the next frames run on.
TEST_F(VexoChannelClipTest, APlayerDeletedWhileItHoldsAClipGivesItBack)
{
    VexoClockSystem clock;
    auto player = std::make_unique<VexoPlayer>();
    ASSERT_TRUE(prepareUntilReady(*player, clock));
    player->start();
    for (u32 n = 1; n <= 5; ++n)
        frame(*player, 10.0f + f32(n) / 60.0f);
    const VexoConsumerGroup* group = m_adapter->getConsumerManager()->getGroup(StringID("MainChannel"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getConsumers().size(), 1u);
    const vexo::VideoClipId clip = player->getClipId();
    player.reset();
    group = m_adapter->getConsumerManager()->getGroup(StringID("MainChannel"));
    EXPECT_TRUE(!group || group->getConsumers().empty()) << "the consumer left its channel";
    vexo::Facade* facade = m_adapter->getVexo();
    ASSERT_NE(facade, nullptr);
    EXPECT_TRUE(facade->IsVideoClipRemoved(clip));
    for (u32 n = 6; n <= 8; ++n)
    {
        Singletons::get()->m_elapsedTime = 10.0f + f32(n) / 60.0f;
        m_adapter->update(1.0f / 60.0f);
        m_adapter->render();
    }
    EXPECT_FALSE(m_adapter->getOutputTargetManager()->getBoundTexture(StringID("MainChannel")).isValid());
}


// The world services a scene needs (ids, world manager, object factory),
// outside the fixture that owns the video adapter.
struct SceneServices : QANSceneTest::SceneFixture
{
    void TestBody() override {}
    using QANSceneTest::SceneFixture::SetUp;
    using QANSceneTest::SceneFixture::TearDown;
    using QANSceneTest::SceneFixture::makeWorld;
};

// A song's video on the gameplay score, as the game mode places it: the
// conductor's video brick plays the scene's clip on "MainChannel" on the
// score's beat (120 a minute: half a second a beat), and the legacy brick on
// the main consumer track switches the scene's surface on and off at the
// block's first and last beats. The surface shows the channel only between
// them, and one second into the clip the channel holds what ffmpeg decodes
// there.
TEST_F(VexoChannelClipTest, ScoreBricksShowTheClipOnTheSurfaceBetweenTheirBeats)
{
    if (gxtest::run("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is missing (scripts/deps installs it)";
    constexpr MusicScoreType GP = MusicScoreType_Gameplay;
    SceneServices services;
    services.SetUp();
    World* world = services.makeWorld("world/song/song_main.isc");
    const ObjectRef scene = world->getRootScene()->getUID();
    SoundManager sound;
    auto* tracks = new (MemoryId::mId_AudioEngine) QANTest::FakeMusicTrackManager();
    sound.adoptMusicTrackManager(tracks);
    {
        Conductor conductor;
        MusicTrackData music; // no markers: 120 beats a minute from video time 0
        conductor.registerSceneData(scene, &music);
        VexoPlayerParam param;
        param.m_videoPath = Path("clip.webm");
        param.m_channelID = String8("MainChannel");
        conductor.registerSceneData(scene, &param);

        QANSceneTest::TestActor coach("coach");
        coach.setScene(world->getRootScene());
        VexoTextureGraphicComponent_Template tpl;
        VexoTextureGraphicComponent surface;
        surface.setActor(&coach);
        surface.setTemplate(&tpl);
        surface.onFinalizeLoad();
        ASSERT_EQ(conductor.getBrickProvider(scene, TrackType_VideoConsumer), static_cast<BrickProvider*>(&surface));
        const auto shows = [&] {
            const ResourceID shown = surface.getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE);
            return shown.isValid() && shown == m_adapter->getOutputTargetManager()->getBoundTexture(StringID("MainChannel"));
        };

        // The score's time: a brick the track's metronome names.
        BrickDescriptor always;
        always.m_duration = 1000000;
        always.m_prefetchDuration = 1000000;
        auto* clock = conductor.addBrick<QANTest::LoggingBrick>(GP, conductor.addBlock(GP, BlockDescriptor()), always);
        conductor.update();
        tracks->m_metronome[GP].m_userData = clock->m_userData;

        // The song's block: beats 2 to 6, the clip's first two seconds,
        // prepared from beat 0.
        BrickDescriptor song;
        song.m_absoluteStartBeat = 2;
        song.m_duration = 4;
        song.m_prefetchDuration = 2;
        const u32 block = conductor.addBlock(GP, BlockDescriptor());
        VexoBrick* video = conductor.addBrick<VexoBrick>(GP, block, song);
        ASSERT_NE(video, nullptr);
        video->setSceneUID(scene);
        LegacyBrick* consumer = conductor.addBrick<LegacyBrick>(GP, block, song);
        ASSERT_NE(consumer, nullptr);
        consumer->selectProvider(scene, TrackType_VideoConsumer);

        // One engine frame at a beat of the score.
        const auto frameAt = [&](f32 beat) {
            tracks->m_metronome[GP].m_beat = beat;
            conductor.update();
            EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
            m_adapter->update(1.0f / 60.0f);
            EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
            m_adapter->render();
            digest::endFrame();
        };
        int waits = 0;
        for (frameAt(0.0f); !video->getPlayer().isReady() && waits < 5000; ++waits)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frameAt(0.0f);
        }
        ASSERT_TRUE(video->getPlayer().isReady()) << "the clip never got ready";
        ASSERT_FALSE(video->getPlayer().hasError());

        // Frames of 1/60 s: 1/30 of a beat each, to beat 7.
        std::vector<u8> atOneSecond;
        std::vector<std::pair<f32, bool>> seen;
        for (u32 n = 0; n <= 210; ++n)
        {
            const f32 beat = f32(n) / 30.0f;
            frameAt(beat);
            seen.emplace_back(beat, shows());
            if (n == 120) // beat 4: local beat 2, one second into the clip
            {
                ASSERT_NE(video->getClock(), nullptr);
                EXPECT_DOUBLE_EQ(video->getClock()->getTime(), 1.0);
                atOneSecond = channelRgb(video->getPlayer().getConsumer());
            }
        }
        const struct
        {
            u32 frame;
            bool shown;
        } expected[] = {{0, false}, {45, false}, {59, false}, {60, true}, {120, true}, {180, true}, {195, false}, {210, false}};
        for (const auto& e : expected)
            EXPECT_EQ(seen[e.frame].second, e.shown) << "beat " << seen[e.frame].first;
        // Shown over one unbroken stretch of frames.
        u32 changes = 0;
        for (size_t i = 1; i < seen.size(); ++i)
            changes += seen[i].second != seen[i - 1].second ? 1u : 0u;
        EXPECT_EQ(changes, 2u);
        expectFfmpegFrameAtOneSecond(atOneSecond, "score");

        // The block goes: the clip is given back, the surface stays dark.
        conductor.removeBlock(GP, block);
        for (int pass = 0; pass < 3; ++pass)
            frameAt(7.0f);
        EXPECT_FALSE(shows());
        surface.onStartDestroy();
        conductor.unregisterSceneData<VexoPlayerParam>(scene);
        conductor.unregisterSceneData<MusicTrackData>(scene);
    }
    services.TearDown();
}

} // namespace
