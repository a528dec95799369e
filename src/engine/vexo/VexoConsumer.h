#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/display/TexturePixFormat.h"
#include "engine/resources/ResourceID.h"

#include "vexo/Consumer.h"

#include <atomic>

namespace QAN
{

class TextureDyn;
class WebMAudioSource;

struct VexoConsumerConfig
{
    s32 m_alpha = 0;
    String8 m_channelID;
    s32 m_sound = 1;
};

// One image slot of a channel's pool: one texture per plane (Y or RGBA,
// Cb, Cr, A), lent to one consumer at a time.
struct VexoOutputImage
{
    vexo::Image m_image;
    ResourceID m_textureData[4];
    vexo::Consumer* m_consumer = nullptr;
};

// Statistics hooks; they record nothing.
struct VexoConsumerStats
{
};

// The engine's receiver of one clip: it lends the decoder the channel's
// image slots and sound packets, takes the filled ones back on the main
// thread, shows the image closest to the clip's clock in the channel's
// colour texture and feeds the clip's sound to the "video" PCM source.
class VexoConsumer : public vexo::Consumer
{
public:
    // Packet credits the decoder may hold at once.
    static constexpr s32 AUDIO_PACKET_COUNT = 32;
    // A decoded image this close to the clip's end means the stream is done.
    static constexpr f64 STREAM_END_MARGIN = 0.25;

    explicit VexoConsumer(const VexoConsumerConfig& config);
    ~VexoConsumer() override;

    // Decoder thread.
    bool IsBound(uintptr_t decoder) const override;
    // Sound is asked for only while a source takes it: a clip whose sound
    // has no source (mono, another format) would otherwise stall its
    // decoder on packets nobody credits back.
    bool SupportsAudio() const override
    {
        return m_config.m_sound == 1 && m_soundTaken.load(std::memory_order_acquire);
    }
    // Plane by plane, the smaller of the two widths and heights, so a slot
    // made for another clip's size is never overrun.
    void CopyImage(const vexo::Image& source, const vexo::Image& destination) const override;
    int32_t CopyAudioPacket(const vexo::AudioPacket& source, vexo::AudioPacket& destination) override;

    // Main thread.
    bool IsBound() const override;
    void OnBindConsumer(const vexo::ImageDesc& imageDesc, vexo::ImageFormat format, const vexo::AudioDesc& audioDesc,
                        uintptr_t decoder, const vexo::Clock* clock, f64 clipStart, f64 clipDuration) override;
    void OnUnbindConsumer() override;
    void OnSeek() override;
    void OnQuery(vexo::QuerySubject subject, uintptr_t value) override;

    // Once per frame each, through the channel's group.
    virtual void update();
    virtual void render();

    // The colour texture the channel shows; the console class makes it.
    virtual void createTextureDyn(u32 width, u32 height) = 0;
    // The largest side of a texture the graphics hardware takes: a clip
    // stating more gets no picture memory at all.
    static constexpr s32 MaxPictureSide = 1024;
    static bool acceptsPictureSize(s32 width, s32 height)
    {
        return width <= MaxPictureSide && height <= MaxPictureSide;
    }
    virtual void destroyTextureDyn() = 0;
    virtual void bindTextureDynAsRenderTarget() = 0;
    virtual void unbindTextureDynAsRenderTarget(void* handle) = 0;

    void setReady(bool ready) { m_ready = ready; }
    // The last ready query is answered and, when the sound is heard, the
    // sound source holds enough to start.
    bool isReady() const;
    bool hasEnded() const { return m_ended; }
    bool hasReachedStreamEnd() const { return m_reachedStreamEnd; }
    void startAudio();
    void stopAudio();
    void pauseAudio();
    void resumeAudio();
    bool isAudioStarted() const { return m_audioStarted; }

    String8 getTexturedynName() const;
    // Images worth decoding ahead at 25 images a second, at most n; fewer
    // near the clip's end.
    u32 computePredecodeSize(u32 n) const;

    // The image-slot operations of the channel's group.
    bool initImage(VexoOutputImage& slot);
    bool allocateTexture(VexoOutputImage& slot, u32 width, u32 height, vexo::ImageFormat format, u32 plane);
    void shutdownImage(VexoOutputImage& slot);
    void pushToEmptyImageQueue(VexoOutputImage& slot);
    VexoOutputImage* popFromRecycleImageQueue();
    // The displayed and ready images go to the recycle queue.
    void flushLocalImages();
    void selectImageToDisplay();

    const String8& getTitle() const { return m_title; }
    const VexoConsumerConfig& getConfig() const { return m_config; }
    f64 getClipStart() const { return m_clipStart; }
    f64 getClipDuration() const { return m_clipDuration; }
    vexo::ImageFormat getFormat() const { return m_format; }
    const vexo::ImageDesc& getImageDesc() const { return m_imageDesc; }
    const vexo::AudioDesc& getAudioDesc() const { return m_audioDesc; }
    TextureDyn* getTargetTexture() const { return m_targetTexture; }
    VexoOutputImage* getCurrentlyDisplayed() const { return m_currentlyDisplayed; }
    u32 getReadyImageCount() const { return m_readyForDisplayQueue.size(); }
    u32 getRecycleImageCount() const { return m_recycleQueue.size(); }
    // Slots handed to the decoder and not yet back.
    u32 getImagesAtDecoder() const { return m_imagesAtDecoder; }
    WebMAudioSource* getAudioSource() const { return m_audioConsumer; }
    s32 getAudioPacketsInFlight() const { return m_currentAudioPacketCount; }
    s32 getMaxSampleCountInPacket() const { return m_maxSampleCountInPacket; }
    bool isRendered() const { return m_rendered; }

    // The pixel format of a plane's texture; false for formats without one.
    static bool texturePixFormatOf(vexo::ImageFormat format, TexturePixFormat& out);

protected:
    // What of a plane both images hold: the smaller of the two sizes.
    struct CopyRegion
    {
        const u8* from = nullptr;
        u8* to = nullptr;
        vexo::ImageBufferDesc source, target;
        s32 width = 0, height = 0;
    };
    // False when the plane has nothing to copy.
    static bool copyRegionOf(const vexo::Image& source, const vexo::Image& destination, u32 plane,
                             CopyRegion& region);
    f64 clockTime() const;
    // Takes the decoder's filled images into the ready queue.
    void takeFilledImages();
    void createAudioSource();
    void destroyAudioSource();
    void prepareEmptyAudioPackets();
    void updateAudio();
    // Pushes up to `count` empty packets while the library's queue has room.
    void grantAudioPackets(s32 count);
    // The slot an image's user word names; null for a word we never gave.
    VexoOutputImage* slotOf(u32 userData) const;
    void recycle(VexoOutputImage* slot);

    std::atomic<uintptr_t> m_boundDecoder{0};
    std::atomic<const vexo::Clock*> m_clock{nullptr};
    f64 m_clipStart = 0.0;
    f64 m_clipDuration = 0.0;
    bool m_ready = false;
    bool m_reachedStreamEnd = false;
    bool m_ended = false;
    bool m_rendered = false;
    bool m_audioStarted = false;
    String8 m_title;
    vexo::ImageFormat m_format = vexo::ImageFormat_Invalid;
    vexo::ImageDesc m_imageDesc = vexo::ImageDesc::Invalid;
    VexoOutputImage* m_currentlyDisplayed = nullptr;
    vector<VexoOutputImage*> m_readyForDisplayQueue;
    vector<VexoOutputImage*> m_recycleQueue;
    TextureDyn* m_targetTexture = nullptr;
    VexoConsumerConfig m_config;
    VexoConsumerStats m_stats;
    vexo::AudioDesc m_audioDesc = vexo::AudioDesc::Invalid;
    WebMAudioSource* m_audioConsumer = nullptr;
    vector<u32> m_writtenSampleSizes;
    s32 m_maxSampleCountInPacket = 0;
    s32 m_currentAudioPacketCount = 0;
    // The image user word is 32 bits and cannot hold a host address: it is
    // an index (plus one) into the slots this consumer was ever lent.
    vector<VexoOutputImage*> m_slotTable;
    u32 m_imagesAtDecoder = 0;
    std::atomic<bool> m_soundTaken{false};
    // Images and packets the decoder has handed back, ever.
    u32 m_deliveries = 0;
};

class VexoConsumerFactory
{
public:
    // Null when the library's services are not installed (its queues come
    // from the library's allocator).
    static VexoConsumer* createConsumer(const VexoConsumerConfig& config);
    static void destroyConsumer(VexoConsumer* consumer);
};

} // namespace QAN
