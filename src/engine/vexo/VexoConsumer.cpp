/*
 * Passes decoded pictures and sound from the decoder to the engine. Texture slots circulate: a
 * slot is locked and queued empty for the decoder, comes back filled in update(), is unlocked, and
 * waits until render() picks the picture nearest the clock; replaced slots go to the recycle
 * queue. Sound enters the audio source while packets are copied, so the packet queues carry sample
 * counts and act as credits that limit what the decoder may send. OnBindConsumer() sets the
 * formats that slots and audio source are built from, and OnUnbindConsumer() drains the queues.
 */
#include "engine/vexo/VexoConsumer.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Texture.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/WebMAudioSource.h"

#include "vexo/Facade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace vexoconsumer
{
Texture* textureOf(const ResourceID& id) { return static_cast<Texture*>(id.getResource()); }

// Bytes per texel of a plane in the decoder's linear layout.
u32 bytesPerTexel(vexo::ImageFormat format, u32 plane)
{
    switch (format)
    {
    case vexo::ImageFormat_YCbCr420:
    case vexo::ImageFormat_YCbCr420A:
    case vexo::ImageFormat_YCbCr420_Swizzled_Wii: return 1;
    case vexo::ImageFormat_UYVY: return 2;
    case vexo::ImageFormat_Y8CbCr8: return plane == 0 ? 1 : 2;
    default: return 4;
    }
}
} // namespace vexoconsumer

VexoConsumer::VexoConsumer(const VexoConsumerConfig& config)
    : m_config(config)
{
    // Granted packets in flight stay within AUDIO_PACKET_COUNT, so the sizes collected by one
    // drain in updateAudio() fit in this reservation.
    m_writtenSampleSizes.reserve(AUDIO_PACKET_COUNT);
}

VexoConsumer::~VexoConsumer()
{
    destroyAudioSource();
}

bool VexoConsumer::IsBound(uintptr_t decoder) const
{
    // Zero is the value stored while unbound, so it is turned away first; otherwise an unbound
    // consumer would match a decoder of 0.
    return decoder != 0 && m_boundDecoder.load(std::memory_order_acquire) == decoder;
}

bool VexoConsumer::IsBound() const { return m_boundDecoder.load(std::memory_order_acquire) != 0; }

bool VexoConsumer::texturePixFormatOf(vexo::ImageFormat format, TexturePixFormat& out)
{
    switch (format)
    {
    case vexo::ImageFormat_YCbCr420:
    case vexo::ImageFormat_YCbCr420A: out = TexturePixFormat::PF_L8; return true;
    case vexo::ImageFormat_RGBA: out = TexturePixFormat::PF_RGBA; return true;
    default: return false;
    }
}

bool VexoConsumer::copyRegionOf(const vexo::Image& source, const vexo::Image& destination, u32 plane,
                                CopyRegion& region)
{
    region.from = source.m_buffers[plane];
    region.to = destination.m_buffers[plane];
    region.source = source.m_description.m_bufferDesc[plane];
    region.target = destination.m_description.m_bufferDesc[plane];
    // Only the area common to both planes is copied: a 1920 x 1088 source and a 1920 x 1080 target
    // give 1920 x 1080. The result is false for a plane that either side lacks, which lets
    // CopyImage() walk all four planes whatever the format.
    region.width = std::min(region.source.m_width, region.target.m_width);
    region.height = std::min(region.source.m_height, region.target.m_height);
    return region.from && region.to && region.width > 0 && region.height > 0 &&
           region.source.m_stride >= region.source.m_width;
}

// The platform-neutral copy: linear rows, plane by plane.
void VexoConsumer::CopyImage(const vexo::Image& source, const vexo::Image& destination) const
{
    for (u32 plane = 0; plane < 4; ++plane)
    {
        CopyRegion r;
        if (!copyRegionOf(source, destination, plane, r))
            continue;
        const size_t rowBytes = size_t(r.width) * vexoconsumer::bytesPerTexel(m_format, plane);
        for (s32 row = 0; row < r.height; ++row)
            std::memcpy(r.to + size_t(row) * size_t(r.target.m_stride), r.from + size_t(row) * size_t(r.source.m_stride),
                        rowBytes);
    }
}

int32_t VexoConsumer::CopyAudioPacket(const vexo::AudioPacket& source, vexo::AudioPacket& destination)
{
    // The sound goes straight into the audio source below, so the destination packet carries no
    // data, just the count the writer returned, for updateAudio() to collect later. Without a
    // source or data the count stays 0.
    destination.m_data = nullptr;
    destination.m_sampleCount = 0;
    destination.m_stride = 0;
    if (m_audioConsumer && source.m_data && source.m_sampleCount > 0)
        destination.m_sampleCount = static_cast<int32_t>(m_audioConsumer->writeAudioData(
            static_cast<const f32* const*>(source.m_data), static_cast<u32>(source.m_sampleCount)));
    // The source's frames are all taken: what did not fit was dropped by the
    // writer rather than written over unplayed sound.
    return source.m_sampleCount;
}

void VexoConsumer::OnBindConsumer(const vexo::ImageDesc& imageDesc, vexo::ImageFormat format,
                                  const vexo::AudioDesc& audioDesc, uintptr_t decoder, const vexo::Clock* clock,
                                  f64 clipStart, f64 clipDuration)
{
    m_clock.store(clock, std::memory_order_release);
    m_clipStart = clipStart;
    m_clipDuration = clipDuration;
    m_ended = false;
    m_rendered = false;
    if (format != m_format || imageDesc != m_imageDesc)
    {
        m_format = format;
        m_imageDesc = imageDesc;
        // The texture outlives an unbinding; a clip of the same size shows in
        // the one the channel already holds.
        const vexo::ImageBufferDesc& plane0 = imageDesc.m_bufferDesc[0];
        if (!m_targetTexture || s32(m_targetTexture->getSizeX()) != plane0.m_width ||
            s32(m_targetTexture->getSizeY()) != plane0.m_height)
        {
            destroyTextureDyn();
            if (!acceptsPictureSize(plane0.m_width, plane0.m_height))
                QAN_LOG_ERROR("VexoConsumer: a video picture of %d x %d is larger than a texture can be",
                              int(plane0.m_width), int(plane0.m_height));
            else if (plane0.m_width > 0 && plane0.m_height > 0)
                createTextureDyn(u32(plane0.m_width), u32(plane0.m_height));
        }
    }
    if (audioDesc != m_audioDesc)
    {
        destroyAudioSource();
        m_audioDesc = audioDesc;
        createAudioSource();
    }
    // Stored after the settings above and with release order, so a thread that sees this decoder
    // through IsBound() also sees the format, the sizes and the audio source.
    m_boundDecoder.store(decoder, std::memory_order_release);
    prepareEmptyAudioPackets();
}

void VexoConsumer::OnUnbindConsumer()
{
    m_clock.store(nullptr, std::memory_order_release);
    m_boundDecoder.store(0, std::memory_order_release);
    m_title.clear();
    GFXAdapter* adapter = GFXAdapter::getptr();
    const auto takeBack = [&](vexo::Image image) {
        VexoOutputImage* slot = slotOf(image.m_userData);
        if (!slot)
            return;
        // A non-null buffer in the slot marks a plane that pushToEmptyImageQueue() locked and that
        // has not been unlocked since. Clearing the pointers afterwards keeps a plane from being
        // unlocked twice.
        for (u32 plane = 0; plane < 4; ++plane)
            if (Texture* texture = vexoconsumer::textureOf(slot->m_textureData[plane]))
                if (adapter && slot->m_image.m_buffers[plane])
                    adapter->unlockTexture(texture);
        for (u8*& buffer : slot->m_image.m_buffers)
            buffer = nullptr;
        if (m_imagesAtDecoder > 0)
            --m_imagesAtDecoder;
        m_recycleQueue.push_back(slot);
    };
    while (!IsFilledImageQueueEmpty())
        takeBack(PopFromFilledImageQueue());
    // The decoder thread only pops the empty queue while bound, and it no
    // longer is; the client side may drain it.
    while (!IsEmptyImageQueueEmpty())
        takeBack(PopFromEmptyImageQueue());
    // Packets in either queue are credits still counted as granted, so each one popped lowers the
    // count.
    while (!IsFilledAudioPacketQueueEmpty())
    {
        PopFromFilledAudioPacketQueue();
        --m_currentAudioPacketCount;
    }
    while (!IsEmptyAudioPacketQueueEmpty())
    {
        PopFromEmptyAudioPacketQueue();
        --m_currentAudioPacketCount;
    }
    flushLocalImages();
    destroyAudioSource();
    // Forgetting the sound and picture formats makes the next bind see a change even for an
    // identical clip. Without it, the comparison in OnBindConsumer() would skip
    // createAudioSource() and the clip would play without the source destroyed above.
    m_audioDesc = vexo::AudioDesc::Invalid;
    m_format = vexo::ImageFormat_Invalid;
    m_writtenSampleSizes.clear();
}

void VexoConsumer::OnSeek()
{
    // Pictures already taken over belong to the old position. Left in place, they would still
    // compete by timestamp in selectImageToDisplay().
    flushLocalImages();
    m_reachedStreamEnd = false;
}

void VexoConsumer::OnQuery(vexo::QuerySubject subject, uintptr_t value)
{
    // The value matters only for the title, where it is read as a pointer to a C string; 0 empties
    // the title.
    if (subject == vexo::QueryReady)
        m_ready = true;
    else if (subject == vexo::QueryTitle)
        m_title = value ? String8(reinterpret_cast<const char*>(value)) : String8();
}

bool VexoConsumer::isReady() const
{
    if (!m_ready)
        return false;
    // Sound nobody hears (no "video" source or no voice) is not waited for.
    if (!m_audioConsumer)
        return true;
    const PCMSourceInstance* instance = m_audioConsumer->getPCMSourceInstance();
    return !instance || !instance->hasVoice() || m_audioConsumer->isReadyToPlay();
}

f64 VexoConsumer::clockTime() const
{
    // The pointer is loaded once, so the null test and the call use the same clock even if the
    // member is cleared in between.
    const vexo::Clock* clock = m_clock.load(std::memory_order_acquire);
    return clock ? clock->GetTime() : 0.0;
}

void VexoConsumer::update()
{
    ProcessCommands();
    if (IsBound())
    {
        takeFilledImages();
        if (m_audioConsumer)
            updateAudio();
    }
    // Without a clock the flag keeps its last value, so a clip that ended still counts as ended
    // after an unbind; the next bind resets it.
    if (m_clock.load(std::memory_order_acquire))
        m_ended = clockTime() >= m_clipDuration;
}

void VexoConsumer::takeFilledImages()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    // A picture's timestamp lies before the clip's end, so one that comes within STREAM_END_MARGIN
    // of it already counts as the last.
    const f64 streamEnd = m_clipStart + m_clipDuration - STREAM_END_MARGIN;
    while (!IsFilledImageQueueEmpty())
    {
        const vexo::Image image = PopFromFilledImageQueue();
        VexoOutputImage* slot = slotOf(image.m_userData);
        if (!slot)
            continue;
        if (m_imagesAtDecoder > 0)
            --m_imagesAtDecoder;
        ++m_deliveries;
        slot->m_image = image;
        // Planes are unlocked before the slot joins the display queue. render() draws only slots
        // from that queue, so no texture is drawn while it is still locked for the decoder.
        for (u32 plane = 0; plane < 4; ++plane)
        {
            if (!slot->m_image.m_buffers[plane])
                continue;
            if (Texture* texture = vexoconsumer::textureOf(slot->m_textureData[plane]))
                if (adapter)
                    adapter->unlockTexture(texture);
            slot->m_image.m_buffers[plane] = nullptr;
        }
        if (image.m_timeStamp >= streamEnd)
            m_reachedStreamEnd = true;
        m_readyForDisplayQueue.push_back(slot);
    }
}

// The platform-neutral drawing: the planes through the colour conversion
// into the target bound as render target.
void VexoConsumer::render()
{
    if (!IsBound())
        return;
    selectImageToDisplay();
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!m_currentlyDisplayed || !m_targetTexture || !adapter)
        return;
    bindTextureDynAsRenderTarget();
    adapter->setCullMode(GFX_CULLMODE(0));
    adapter->depthTest(0);
    adapter->depthMask(0);
    // The order is plane 0, plane 2, plane 1 and then the target, not the planes' own numbering;
    // plane 3 is not passed on.
    Texture* textures[4] = {vexoconsumer::textureOf(m_currentlyDisplayed->m_textureData[0]),
                            vexoconsumer::textureOf(m_currentlyDisplayed->m_textureData[2]),
                            vexoconsumer::textureOf(m_currentlyDisplayed->m_textureData[1]), m_targetTexture};
    adapter->drawVexo(textures, 4);
    unbindTextureDynAsRenderTarget(nullptr);
    m_rendered = true;
}

void VexoConsumer::startAudio()
{
    m_audioStarted = true;
    if (m_audioConsumer)
        m_audioConsumer->start();
}

void VexoConsumer::stopAudio()
{
    m_audioStarted = false;
    if (m_audioConsumer)
        m_audioConsumer->stop();
}

void VexoConsumer::pauseAudio()
{
    if (m_audioConsumer)
        m_audioConsumer->pause();
}

void VexoConsumer::resumeAudio()
{
    if (m_audioConsumer)
        m_audioConsumer->resume();
}

String8 VexoConsumer::getTexturedynName() const
{
    char name[160];
    // The name is cut at 159 characters, 15 of them the prefix, so channel ids that differ only
    // after their first 144 characters would share a name.
    std::snprintf(name, sizeof(name), "VexoTextureDyn/%s", m_config.m_channelID.cStr());
    return String8(name);
}

u32 VexoConsumer::computePredecodeSize(u32 n) const
{
    if (m_clipDuration == 0.0)
        return n;
    const f64 t = clockTime();
    // The count shrinks before the clip starts and near its end. With n = 20, half a second before
    // the start gives 20 - 12.5 = 7.5, so 7; half a second before the end of a long clip gives
    // 12.5, so 12. Past the end the value is negative, and it is raised to 0 before the cast
    // because a negative double has no defined conversion to u32.
    const f64 ahead = std::min(25.0 * (t - m_clipStart) + f64(n), 25.0 * (m_clipStart + m_clipDuration - t));
    const f64 size = std::min(f64(n), std::max(0.0, ahead));
    return static_cast<u32>(size);
}

bool VexoConsumer::allocateTexture(VexoOutputImage& slot, u32 width, u32 height, vexo::ImageFormat format, u32 plane)
{
    TexturePixFormat pixFormat;
    if (plane >= 4 || !texturePixFormatOf(format, pixFormat) || !acceptsPictureSize(s32(width), s32(height)))
        return false;
    ResourceManager* resources = ResourceManager::getptr();
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!resources || !adapter)
        return false;
    Resource* resource = resources->newEmptyResource(ResourceType_Texture, URI());
    Texture* texture = dynamic_cast<Texture*>(resource);
    if (!texture)
    {
        if (resource)
            resources->releaseEmptyResource(resource);
        return false;
    }
    adapter->createTexture(texture, width, height, 1, pixFormat, 0, 1);
    // The adapter's own data on the texture is what tells whether creation worked; without it the
    // empty resource is handed back.
    if (!texture->m_adapterimplementationData)
    {
        resources->releaseEmptyResource(resource);
        return false;
    }
    slot.m_textureData[plane] = ResourceID(resource);
    // The size is read back from the texture. The stride stays 0 until pushToEmptyImageQueue()
    // locks the texture and learns its pitch.
    slot.m_image.m_description.m_bufferDesc[plane] = {0, s32(texture->getSizeX()), s32(texture->getSizeY())};
    return true;
}

bool VexoConsumer::initImage(VexoOutputImage& slot)
{
    // This relies on the format and plane sizes that OnBindConsumer() stored. After an unbind the
    // format is invalid, so no case below matches and the call fails.
    slot.m_image = vexo::Image();
    const auto planeOf = [&](u32 plane) {
        const vexo::ImageBufferDesc& desc = m_imageDesc.m_bufferDesc[plane];
        return desc.m_width > 0 && desc.m_height > 0 &&
               allocateTexture(slot, u32(desc.m_width), u32(desc.m_height), m_format, plane);
    };
    bool ok = false;
    switch (m_format)
    {
    case vexo::ImageFormat_RGBA: ok = planeOf(0); break;
    case vexo::ImageFormat_YCbCr420A: ok = planeOf(3) && planeOf(0) && planeOf(2) && planeOf(1); break;
    case vexo::ImageFormat_YCbCr420: ok = planeOf(0) && planeOf(2) && planeOf(1); break;
    default: break;
    }
    if (!ok)
    {
        // Half-made slots give back what they took.
        shutdownImage(slot);
        return false;
    }
    const s32 index = m_slotTable.find(&slot);
    if (index < 0)
        m_slotTable.push_back(&slot);
    // The user word is the table index plus one, since slotOf() takes 0 as "no slot": the slot at
    // index 2 gets 3. A slot already in the table keeps its index, so initialising it again does
    // not add a second entry.
    slot.m_image.m_userData = u32((index < 0 ? m_slotTable.size() - 1 : u32(index)) + 1);
    return true;
}

void VexoConsumer::shutdownImage(VexoOutputImage& slot)
{
    ResourceManager* resources = ResourceManager::getptr();
    GFXAdapter* adapter = GFXAdapter::getptr();
    for (ResourceID& id : slot.m_textureData)
    {
        if (!id.isValid())
            continue;
        // The adapter's side goes first, while the id still leads to the texture. Clearing the id
        // afterwards means that a second call finds nothing left to release.
        if (adapter)
            adapter->cleanupTexture(vexoconsumer::textureOf(id));
        if (resources)
            resources->releaseEmptyResource(id.getResource());
        id = ResourceID();
    }
    slot.m_image = vexo::Image();
}

VexoOutputImage* VexoConsumer::slotOf(u32 userData) const
{
    if (userData == 0 || userData > m_slotTable.size())
        return nullptr;
    return m_slotTable[userData - 1];
}

void VexoConsumer::pushToEmptyImageQueue(VexoOutputImage& slot)
{
    // The user word names the slot in this consumer's table; a slot made by
    // another consumer of the channel joins it here.
    s32 index = m_slotTable.find(&slot);
    if (index < 0)
    {
        m_slotTable.push_back(&slot);
        index = s32(m_slotTable.size() - 1);
    }
    slot.m_image.m_userData = u32(index + 1);
    // The decoder writes directly into the locked textures, so buffers and strides must be in
    // place before the image is queued. The stride is the pitch of this lock, not the picture's
    // width.
    if (GFXAdapter* adapter = GFXAdapter::getptr())
    {
        for (u32 plane = 0; plane < 4; ++plane)
        {
            Texture* texture = vexoconsumer::textureOf(slot.m_textureData[plane]);
            if (!texture)
                continue;
            LOCKED_TEXTURE locked;
            adapter->lockTexture(texture, &locked, 0);
            slot.m_image.m_buffers[plane] = static_cast<u8*>(locked.mp_Bits);
            slot.m_image.m_description.m_bufferDesc[plane].m_stride = s32(locked.m_pitch);
        }
    }
    if (!IsEmptyImageQueueFull())
    {
        PushToEmptyImageQueue(slot.m_image);
        ++m_imagesAtDecoder;
    }
    else
        m_recycleQueue.push_back(&slot);
}

VexoOutputImage* VexoConsumer::popFromRecycleImageQueue()
{
    if (m_recycleQueue.empty())
        return nullptr;
    // The oldest slot is taken first, so the one most recently given back waits longest before it
    // is reused.
    VexoOutputImage* slot = m_recycleQueue.front();
    m_recycleQueue.removeAt(0);
    return slot;
}

void VexoConsumer::recycle(VexoOutputImage* slot)
{
    if (slot)
        m_recycleQueue.push_back(slot);
}

void VexoConsumer::flushLocalImages()
{
    // Only slots held on this side are recycled; images still queued for or held by the decoder
    // are untouched. recycle() ignores null, so nothing needs to be on display.
    recycle(m_currentlyDisplayed);
    m_currentlyDisplayed = nullptr;
    for (VexoOutputImage* slot : m_readyForDisplayQueue)
        recycle(slot);
    m_readyForDisplayQueue.clear();
}

void VexoConsumer::selectImageToDisplay()
{
    if (m_readyForDisplayQueue.empty())
        return;
    // The queue is taken to be in time order, so the search stops at the first picture farther
    // from the clock than the current one. With 1.00 on display, 1.04 and 1.08 queued and the
    // clock at 1.05, 1.04 replaces 1.00 and 1.08 waits. Pictures passed over are recycled without
    // being drawn, and with an empty queue the current one stays.
    const f64 t = clockTime();
    if (!m_currentlyDisplayed)
    {
        m_currentlyDisplayed = m_readyForDisplayQueue.front();
        m_readyForDisplayQueue.removeAt(0);
    }
    // Ties go to the newer image.
    while (!m_readyForDisplayQueue.empty() &&
           std::fabs(m_readyForDisplayQueue.front()->m_image.m_timeStamp - t) <=
               std::fabs(m_currentlyDisplayed->m_image.m_timeStamp - t))
    {
        recycle(m_currentlyDisplayed);
        m_currentlyDisplayed = m_readyForDisplayQueue.front();
        m_readyForDisplayQueue.removeAt(0);
    }
}

void VexoConsumer::createAudioSource()
{
    // Only float stereo sound is taken, and only when the configuration asks for it. In the other
    // cases m_audioConsumer stays null, which the rest of the class treats as a clip without
    // sound.
    if (m_audioDesc == vexo::AudioDesc::Invalid || m_config.m_sound != 1 ||
        m_audioDesc.m_format != vexo::AudioPacketFormat_PCM_Float || m_audioDesc.m_channels != 2)
        return;
    WebMAudioSource* source = new (MemoryId::mId_AudioEngine) WebMAudioSource();
    if (!source)
        return;
    if (!source->create(m_audioDesc.m_samplingRate))
    {
        deleteCategory(source);
        return;
    }
    m_audioConsumer = source;
    // The flag is raised after the pointer is set, and destroyAudioSource() lowers it before
    // touching the source, so it does not announce a source that is not yet in place.
    m_soundTaken.store(true, std::memory_order_release);
}

void VexoConsumer::destroyAudioSource()
{
    m_soundTaken.store(false, std::memory_order_release);
    if (!m_audioConsumer)
        return;
    m_audioConsumer->destroy();
    deleteCategory(m_audioConsumer);
    m_audioConsumer = nullptr;
}

void VexoConsumer::grantAudioPackets(s32 count)
{
    // Each empty packet is one credit for the decoder. Only packets really pushed are counted, so
    // a full queue cuts the grant short without upsetting the count.
    for (s32 i = 0; i < count && !IsEmptyAudioPacketQueueFull(); ++i)
    {
        PushToEmptyAudioPacketQueue(vexo::AudioPacket());
        ++m_currentAudioPacketCount;
    }
}

void VexoConsumer::prepareEmptyAudioPackets()
{
    m_currentAudioPacketCount = 0;
    // Nothing reads these packets' sound: no credits, so the decoder passes
    // the sound over (it asks SupportsAudio first).
    if (!m_audioConsumer)
        return;
    // The first credits come before any packet size is known: sized so that
    // even packets of the largest Vorbis block (4096 frames at the clip's
    // rate) all fit in the ring at once.
    const u64 rate = m_audioDesc.m_samplingRate ? m_audioDesc.m_samplingRate : 1;
    // The division rounds up and one more is added as a margin. A clip at the mixer's rate gives
    // 4097, and one at half that rate 8193; a ring of 65536 then has room for 15 or 7 packets. The
    // rate of 1 used for an unknown rate avoids dividing by zero.
    const u64 largestPacket = (4096ull * PCMSourceInstance::MIXER_RATE + rate - 1) / rate + 1;
    const u64 fit = m_audioConsumer->getCapacity() / largestPacket;
    grantAudioPackets(s32(std::min<u64>(AUDIO_PACKET_COUNT, fit)));
}

void VexoConsumer::updateAudio()
{
    while (!IsFilledAudioPacketQueueEmpty())
    {
        const vexo::AudioPacket packet = PopFromFilledAudioPacketQueue();
        const s32 count = std::max<s32>(packet.m_sampleCount, 0);
        m_writtenSampleSizes.push_back(u32(count));
        ++m_deliveries;
        // The credit is returned before the new grant is worked out below, or this packet would be
        // counted as still to come.
        --m_currentAudioPacketCount;
        m_maxSampleCountInPacket = std::max(m_maxSampleCountInPacket, count);
    }
    m_audioConsumer->update(m_writtenSampleSizes);
    m_writtenSampleSizes.clear();
    const s32 free = AUDIO_PACKET_COUNT - m_currentAudioPacketCount;
    // Until a packet with sound has arrived there is no size to divide by, so the first credits
    // must do. Leaving when nothing is free also keeps the clamp's upper bound above its lower
    // one.
    if (free <= 0 || m_maxSampleCountInPacket <= 0)
        return;
    const s64 room = s64(m_audioConsumer->getCapacity()) - s64(m_audioConsumer->getReadSampleSize());
    // Credits already out may still arrive at the largest size seen, so they are taken off the
    // room. With a capacity of 10000, 4000 in use, packets of up to 1000 and 3 credits out, 6 - 3
    // = 3 more are granted if that many are free.
    const s64 fit = room / m_maxSampleCountInPacket - m_currentAudioPacketCount;
    grantAudioPackets(s32(std::clamp<s64>(fit, 0, free)));
}

} // namespace QAN
