#pragma once

#include "engine/vexo/VexoConsumer.h"

namespace QAN
{

// The console's consumer: decoded planes go straight into the plane
// textures' 8 x 4 tiles, the colour conversion runs on the graphics
// processor only when the shown image changes, and the main thread gives
// the decoder threads time to keep up.
class VexoConsumer_wii : public VexoConsumer
{
public:
    // At most this long per consumer and frame, paced runs sleep for missing
    // images: the console's 25 ms served one processor and would eat a
    // whole host frame.
    static constexpr u32 PACED_SLEEP_CAP_MS = 2;
    // Fixed-step runs wait for the decoder at most this long (real time)
    // before going on without the image or sound due, and say so.
    static constexpr u32 FIXED_STEP_WAIT_MS = 2000;

    explicit VexoConsumer_wii(const VexoConsumerConfig& config);
    ~VexoConsumer_wii() override;

    void CopyImage(const vexo::Image& source, const vexo::Image& destination) const override;
    void update() override;
    void render() override;
    void createTextureDyn(u32 width, u32 height) override;
    void destroyTextureDyn() override;
    void bindTextureDynAsRenderTarget() override;
    void unbindTextureDynAsRenderTarget(void* handle) override;

    // Fixed-step waits that ended on the time-out.
    u32 getWaitTimeouts() const { return m_waitTimeouts; }

private:
    // Until the decoder is at rest: every slot and packet lent to it is
    // filled, or it can go no further; bounded.
    void waitForDecoder();

    void* m_renderTargetHandle = nullptr;
    u32 m_waitTimeouts = 0;
    // The last wait timed out; no waiting until the decoder delivers again.
    bool m_decoderStalled = false;
    u32 m_deliveriesAtStall = 0;
};

} // namespace QAN
