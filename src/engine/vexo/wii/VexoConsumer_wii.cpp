#include "engine/vexo/wii/VexoConsumer_wii.h"

#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Texture.h"
#include "platform/os/os.h"

#include "vexo/Facade.h"

namespace QAN
{

VexoConsumer_wii::VexoConsumer_wii(const VexoConsumerConfig& config)
    : VexoConsumer(config)
{
}

VexoConsumer_wii::~VexoConsumer_wii()
{
    destroyTextureDyn();
    destroyAudioSource();
}

// Decoder thread. Only the 8-bit planes of the YCbCr forms have tiled
// textures here; each is written over the smaller of the two sizes, so a
// slot made for a smaller clip is never overrun.
void VexoConsumer_wii::CopyImage(const vexo::Image& source, const vexo::Image& destination) const
{
    if (m_format != vexo::ImageFormat_YCbCr420 && m_format != vexo::ImageFormat_YCbCr420A)
        return;
    for (u32 plane = 0; plane < 4; ++plane)
    {
        CopyRegion r;
        if (!copyRegionOf(source, destination, plane, r))
            continue;
        // The decoder's description is all we know of its buffer.
        const u64 sourceBytes = u64(r.source.m_stride) * u64(r.source.m_height - 1) + u64(r.source.m_width);
        const u32 targetBytes = GDK_buffer_TiledSize(u32(r.target.m_width), u32(r.target.m_height), 8);
        if (sourceBytes > 0xFFFFFFFFull || targetBytes == 0)
            continue;
        GDK_buffer_TilePlaneI8ForWii(r.to, targetBytes, u32(r.target.m_width), u32(r.target.m_height), r.from,
                                     u32(sourceBytes), u32(r.source.m_stride), u32(r.width), u32(r.height));
    }
}

void VexoConsumer_wii::update()
{
    VexoConsumer::update();
    if (!IsBound())
        return;
    if (os::getClockMode() == os::ClockMode_FixedStep)
    {
        waitForDecoder();
        return;
    }
    if (m_ended || m_reachedStreamEnd)
        return;
    const u32 queued = getReadyImageCount();
    if (computePredecodeSize(8) > 5 && queued < 5)
    {
        const u32 wanted = 5 * (5 - queued);
        os::sleepMilliseconds(wanted < PACED_SLEEP_CAP_MS ? wanted : PACED_SLEEP_CAP_MS);
    }
}

void VexoConsumer_wii::waitForDecoder()
{
    // After a time-out the run is no longer reproducible anyway: a stalled
    // decoder (a broken clip) must not cost every later frame the bound.
    if (m_decoderStalled && m_deliveries == m_deliveriesAtStall)
        return;
    m_decoderStalled = false;
    // The frame goes on only once the decoder has used all the room it was
    // given (image slots, sound packets) or can go no further (the clip's
    // end, an error), and all it delivered is taken. That, and so the
    // pictures shown and the sound handed to the mix, is the same on every
    // run however fast its thread was. Taking a delivery or lending a
    // packet gives room back, so the wait goes on until a take after the
    // decoder came to rest changes nothing.
    const os::Tick limit = os::getRealTime() + os::millisecondsToTicks(FIXED_STEP_WAIT_MS);
    for (;;)
    {
        // Seen before the take: what the decoder delivered up to its report
        // is then in the queues the take empties.
        const bool atRest = IsDecoderAtRest();
        takeFilledImages();
        if (m_audioConsumer)
            updateAudio();
        if (atRest && IsDecoderAtRest())
            return;
        if (os::getRealTime() >= limit)
        {
            ++m_waitTimeouts;
            m_decoderStalled = true;
            m_deliveriesAtStall = m_deliveries;
            QAN_LOG_WARNING("video %s: the decoder did not deliver the image and sound due at %.3f s within %u ms",
                            m_config.m_channelID.cStr(), clockTime(), FIXED_STEP_WAIT_MS);
            return;
        }
        os::sleepMilliseconds(1);
    }
}

void VexoConsumer_wii::render()
{
    if (!IsBound())
        return;
    const VexoOutputImage* before = m_currentlyDisplayed;
    selectImageToDisplay();
    if (!m_currentlyDisplayed || m_currentlyDisplayed == before || !m_targetTexture)
        return;
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return;
    Texture* textures[4] = {static_cast<Texture*>(m_currentlyDisplayed->m_textureData[0].getResource()),
                            static_cast<Texture*>(m_currentlyDisplayed->m_textureData[2].getResource()),
                            static_cast<Texture*>(m_currentlyDisplayed->m_textureData[1].getResource()),
                            m_targetTexture};
    adapter->drawVexo(textures, 4);
}

void VexoConsumer_wii::createTextureDyn(u32 width, u32 height)
{
    TextureDyn::TextureInfo info;
    info.m_width = width;
    info.m_heigth = height;
    info.m_format = TexturePixFormat::PF_RGBA;
    info.m_CpuAccess = TextureDyn::CpuAccess_None;
    m_targetTexture = TextureDyn::createLoadedResource(info, Path(getTexturedynName().cStr()));
}

void VexoConsumer_wii::destroyTextureDyn()
{
    if (!m_targetTexture)
        return;
    TextureDyn::DestroyLoadedResource(m_targetTexture);
    m_targetTexture = nullptr;
}

void VexoConsumer_wii::bindTextureDynAsRenderTarget()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        m_renderTargetHandle = adapter->beginRenderToTexture(m_targetTexture);
}

void VexoConsumer_wii::unbindTextureDynAsRenderTarget(void*)
{
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->endRenderToTexture(m_targetTexture, m_renderTargetHandle);
    m_renderTargetHandle = nullptr;
}

VexoConsumer* VexoConsumerFactory::createConsumer(const VexoConsumerConfig& config)
{
    if (!vexo::Facade::ms_instance)
        return nullptr;
    return new (MemoryId::mId_Vexo) VexoConsumer_wii(config);
}

void VexoConsumerFactory::destroyConsumer(VexoConsumer* consumer) { deleteCategory(consumer); }

} // namespace QAN
