/*
 * Resamples decoded float stereo to the mixer rate and passes it through a ring of 16-bit frames
 * to the audio callback. A frame moves through two counts: writeAudioData stores it and raises the
 * unannounced count, update shifts it to the readable count, and pullSourceBuffer copies it out
 * and lowers that one. Both counts occupy ring space, so their sum limits the writer. create must
 * succeed before frames can be stored or pulled, and destroy detaches the voice before the ring is
 * freed.
 */
#include "engine/sound/WebMAudioSource.h"

#include "AuloEngine/Data/AudioBuffer.h"
#include "core/memory/Memory.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoundManager.h"

#include <cmath>
#include <cstring>

namespace QAN
{

const StringID WebMAudioSource::m_videoStringID("video");

WebMAudioSource::WebMAudioSource()
    : aulo::PCMStreamSource(CHANNELS)
{
}

WebMAudioSource::~WebMAudioSource()
{
    destroy();
}

s16 WebMAudioSource::toSample(f32 v)
{
    // NaN fails both range tests below and would reach the integer cast, whose result is then
    // undefined.
    if (std::isnan(v))
        return 0;
    // Truncation goes towards zero: 0.5 gives 16383.5 and so 16383, and -0.5 gives -16383.
    // Clamping happens while the value is still a float, since casting one out of range is
    // undefined.
    const f32 scaled = std::trunc(32767.0f * v);
    if (scaled < -32767.0f)
        return -32767;
    if (scaled > 32767.0f)
        return 32767;
    return static_cast<s16>(scaled);
}

bool WebMAudioSource::create(u32 samplingRate, PCMSourceManager* sources)
{
    // A second create starts afresh; with a rate of 0 it leaves the source without ring or voice.
    destroy();
    if (samplingRate == 0)
        return false;
    // Input frames per output frame: a 48000 Hz clip on the 32000 Hz mixer gives 1.5.
    m_conversionPitch = static_cast<f32>(samplingRate) / static_cast<f32>(PCMSourceInstance::MIXER_RATE);
    // 128000 stereo frames of 16 bits take 512000 bytes and hold four seconds at 32 kHz.
    m_circularBuffer = static_cast<s16*>(
        Memory::mallocCategory(size_t(RING_FRAMES) * CHANNELS * sizeof(s16), MemoryId::mId_AudioStreamBuffers));
    if (!m_circularBuffer)
        return false;
    m_circularBufferSampleSize = RING_FRAMES;
    m_readSamplePosition = 0;
    m_writeSamplePosition.store(0, std::memory_order_relaxed);
    m_readSampleSize.store(0, std::memory_order_release);
    m_unannouncedSampleSize.store(0, std::memory_order_release);
    m_twoBuffersHaveBeenFilled = false;
    m_readyToPlay = false;
    m_pitchInterpolationPosition = 0.0;
    m_lastSampleValue[0] = m_lastSampleValue[1] = 0.0f;
    m_lastSampleEmpty = true;
    m_currentSamplePosition = 0;

    // The voice is attached last, when the ring and its counters are already set for the first
    // pull.
    if (!sources)
        if (const SoundManager* sound = SoundManager::getptr())
            sources = sound->getPCMSourceManager();
    m_pcmSourceInstance = sources ? sources->getInstance(m_videoStringID) : nullptr;
    // Without a voice (no audio engine) the sound is still buffered and
    // can be pulled; it is just never heard.
    if (m_pcmSourceInstance)
        m_pcmSourceInstance->create(this);
    return true;
}

void WebMAudioSource::destroy()
{
    if (m_pcmSourceInstance)
    {
        // The voice goes before the ring, because its pulls read from that memory.
        m_pcmSourceInstance->stop();
        m_pcmSourceInstance->destroy();
        m_pcmSourceInstance = nullptr;
    }
    if (m_circularBuffer)
        Memory::free(m_circularBuffer);
    m_circularBuffer = nullptr;
    // With a capacity of 0 getFreeSampleSize answers 0, so emitFrame drops frames before it
    // touches the null ring or takes a remainder by zero.
    m_circularBufferSampleSize = 0;
    m_readSamplePosition = 0;
    m_writeSamplePosition.store(0, std::memory_order_relaxed);
    m_readSampleSize.store(0, std::memory_order_release);
    m_unannouncedSampleSize.store(0, std::memory_order_release);
}

void WebMAudioSource::start()
{
    if (m_pcmSourceInstance)
        m_pcmSourceInstance->start();
}

void WebMAudioSource::stop()
{
    if (m_pcmSourceInstance)
        m_pcmSourceInstance->stop();
}

void WebMAudioSource::pause()
{
    if (m_pcmSourceInstance)
        m_pcmSourceInstance->pause();
}

void WebMAudioSource::resume()
{
    if (m_pcmSourceInstance)
        m_pcmSourceInstance->resume();
}

u32 WebMAudioSource::getFreeSampleSize() const
{
    // Unannounced frames already sit in the ring and must not be overwritten: 1000 readable and
    // 500 unannounced leave 126500 free.
    const u64 used = u64(m_readSampleSize.load(std::memory_order_acquire)) +
                     m_unannouncedSampleSize.load(std::memory_order_acquire);
    return used >= m_circularBufferSampleSize ? 0 : static_cast<u32>(m_circularBufferSampleSize - used);
}

void WebMAudioSource::update(const vector<u32>& writtenSizes)
{
    for (u32 size : writtenSizes)
    {
        // Announce no more than the decoder wrote, whatever the caller says,
        // so the reader never plays frames that are not there.
        u32 pending = m_unannouncedSampleSize.load(std::memory_order_acquire);
        // With 1000 frames pending, sizes of 600 and 600 announce 600 and then 400.
        const u32 take = size < pending ? size : pending;
        m_unannouncedSampleSize.fetch_sub(take, std::memory_order_acq_rel);
        m_readSampleSize.fetch_add(take, std::memory_order_acq_rel);
    }
}

bool WebMAudioSource::emitFrame(f32 left, f32 right)
{
    if (getFreeSampleSize() == 0)
    {
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Relaxed order is enough here, since the position is advanced by this writer alone and the
    // counts carry the synchronisation with the reader.
    const u32 position = m_writeSamplePosition.load(std::memory_order_relaxed);
    s16* frame = m_circularBuffer + size_t(position) * CHANNELS;
    frame[0] = toSample(left);
    frame[1] = toSample(right);
    m_writeSamplePosition.store((position + 1) % m_circularBufferSampleSize, std::memory_order_relaxed);
    // Raised only after both samples are stored, so that a thread seeing the new count also sees
    // the frame.
    m_unannouncedSampleSize.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

u32 WebMAudioSource::writeAudioData(const f32* const* channels, u32 frameCount)
{
    if (!m_circularBuffer || !channels || !channels[0] || !channels[1])
        return 0;
    // Counted here, not read off the shared count: the main thread
    // announces earlier frames (and lowers that count) while this runs.
    u32 written = 0;
    // At pitch 1.5 the first input frame is emitted as it is and p becomes 1.5. The second emits
    // nothing and leaves p at 0.5; the third emits the midpoint of the second and third, which is
    // input position 1.5, and leaves p at 1.0; the fourth is then emitted exactly, at position 3.
    const f64 pitch = m_conversionPitch;
    // Output frame k lies at input position k x pitch; it is emitted once the
    // input frame after that position has arrived, so the result does not
    // depend on how the decoder cuts the stream into calls.
    for (u32 i = 0; i < frameCount; ++i)
    {
        const f32 current[CHANNELS] = {channels[0][i], channels[1][i]};
        if (m_lastSampleEmpty)
        {
            written += emitFrame(current[0], current[1]) ? 1 : 0;
            m_lastSampleEmpty = false;
            m_pitchInterpolationPosition = pitch;
        }
        else
        {
            f64& p = m_pitchInterpolationPosition;
            while (p <= 1.0)
            {
                const f32 w = static_cast<f32>(p);
                written += emitFrame((1.0f - w) * m_lastSampleValue[0] + w * current[0],
                                     (1.0f - w) * m_lastSampleValue[1] + w * current[1])
                               ? 1
                               : 0;
                // The position advances even when emitFrame dropped the frame, so later output
                // keeps its place in the input.
                p += pitch;
            }
            // The current frame becomes the previous one below, so the position is rebased by one
            // input frame.
            p -= 1.0;
        }
        m_lastSampleValue[0] = current[0];
        m_lastSampleValue[1] = current[1];
    }
    return written;
}

u64 WebMAudioSource::pullSourceBuffer(aulo::AudioBuffer& buffer)
{
    const u64 requested = buffer.m_sampleSize;
    if (!m_circularBuffer || !buffer.m_buffer || buffer.m_nbChannels != CHANNELS || requested == 0 ||
        requested > m_circularBufferSampleSize)
        return 0;
    const u32 n = static_cast<u32>(requested);
    // One reading serves the whole pull: the writer side only adds to this count, so the frames
    // seen here stay available.
    const u32 waiting = m_readSampleSize.load(std::memory_order_acquire);
    if (!m_twoBuffersHaveBeenFilled)
    {
        // Two requests of pre-roll, so the first pulls after start cannot
        // starve while the decoder catches up.
        m_readyToPlay = waiting > n;
        if (u64(waiting) < 2 * u64(n))
            return 0;
        // Stays set until the next create, so a later underrun is not followed by a new pre-roll.
        m_twoBuffersHaveBeenFilled = true;
    }
    else if (waiting < n)
        return 0; // underrun: the waiting frames stay for a later pull
    s16* out = static_cast<s16*>(buffer.m_buffer);
    // A request may run past the end of the ring: reading 1000 frames from position 127500 takes
    // 500 there and 500 from the start.
    const u32 first = m_circularBufferSampleSize - m_readSamplePosition < n ? m_circularBufferSampleSize - m_readSamplePosition : n;
    std::memcpy(out, m_circularBuffer + size_t(m_readSamplePosition) * CHANNELS, size_t(first) * CHANNELS * sizeof(s16));
    if (first < n)
        std::memcpy(out + size_t(first) * CHANNELS, m_circularBuffer, size_t(n - first) * CHANNELS * sizeof(s16));
    m_readSamplePosition = (m_readSamplePosition + n) % m_circularBufferSampleSize;
    // Lowered after the copy, because this gives the slots back to the writer.
    m_readSampleSize.fetch_sub(n, std::memory_order_acq_rel);
    return u64(n) * CHANNELS * sizeof(s16);
}

} // namespace QAN
