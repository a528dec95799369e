#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

#include "vexo/Consumer.h"

#include <atomic>

namespace QAN
{

struct VexoConsumerConfig
{
    s32 m_alpha = 0;
    String8 m_channelID;
    s32 m_sound = 1;
};

// The engine's receiver of one clip. This part keeps the clip's control
// state: which decoder it is bound to, whether the clip answered the last
// readiness query, the clip's title and range. It hands the decoder no image
// or sound buffers, so the decoder never copies into it; pictures and sound
// are taken by the channel's image pool and the video sound source.
class VexoConsumer : public vexo::Consumer
{
public:
    explicit VexoConsumer(const VexoConsumerConfig& config);
    ~VexoConsumer() override;

    // Decoder thread.
    bool IsBound(uintptr_t decoder) const override;
    bool SupportsAudio() const override { return false; }
    void CopyImage(const vexo::Image& source, const vexo::Image& destination) const override;
    int32_t CopyAudioPacket(const vexo::AudioPacket& source, vexo::AudioPacket& destination) override;

    // Client thread.
    bool IsBound() const override;
    void OnBindConsumer(const vexo::ImageDesc& imageDesc, vexo::ImageFormat format, const vexo::AudioDesc& audioDesc,
                        uintptr_t decoder, const vexo::Clock* clock, f64 clipStart, f64 clipDuration) override;
    void OnUnbindConsumer() override;
    void OnSeek() override {}
    void OnQuery(vexo::QuerySubject subject, uintptr_t value) override;

    // Delivers the decoder's notices; once per frame from the consumer manager.
    void update();

    bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }
    bool hasEnded() const { return m_ended; }
    void startAudio() { m_audioStarted = true; }
    void stopAudio() { m_audioStarted = false; }
    bool isAudioStarted() const { return m_audioStarted; }
    const String8& getTitle() const { return m_title; }
    const VexoConsumerConfig& getConfig() const { return m_config; }
    f64 getClipStart() const { return m_clipStart; }
    f64 getClipDuration() const { return m_clipDuration; }

private:
    VexoConsumerConfig m_config;
    std::atomic<uintptr_t> m_decoder{0};
    String8 m_title;
    f64 m_clipStart = 0.0;
    f64 m_clipDuration = 0.0;
    bool m_ready = false;
    bool m_ended = false;
    bool m_audioStarted = false;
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
