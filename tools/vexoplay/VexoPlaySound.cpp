/*
 * Feeds recorded packets into the engine's video audio source and pulls them back in voice-sized
 * requests, collecting 16-bit stereo. For each packet, requests are pulled until there is room,
 * then the packet is written and its count announced. Once the packets run out, pulling goes on
 * until the source has nothing left.
 */
#include "VexoPlaySound.h"

#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/WebMAudioSource.h"

#include <algorithm>
#include <cstdio>

namespace vexoplay
{

namespace
{

// Announces what one packet wrote, as the consumer does once the decoder's
// packet is back on the main thread.
void announce(QAN::WebMAudioSource& source, u32 written)
{
    QAN::vector<u32> sizes;
    sizes.push_back(written);
    source.update(sizes);
}

} // namespace

// Appends at most `requestFrames` stereo frames and tells whether any came. A frame is 4 bytes, so
// 512 frames ask for 2048 bytes; if 1024 arrive, the buffer is trimmed to 512 new samples. If none
// arrive, it returns to its old length.
bool pullVoiceRequest(QAN::WebMAudioSource& source, uint32_t requestFrames, std::vector<int16_t>& pcm)
{
    const size_t at = pcm.size();
    pcm.resize(at + size_t(requestFrames) * 2);
    const uint64_t bytes = source.pullData(pcm.data() + at, uint64_t(requestFrames) * 4);
    pcm.resize(at + size_t(bytes / 2));
    return bytes != 0;
}

bool pullThroughVideoSource(const Received& received, uint32_t requestFrames, SourceSound& out, std::string& error)
{
    out = SourceSound();
    const unsigned channels = received.audioDesc.m_channels;
    const unsigned rate = received.audioDesc.m_samplingRate;
    if (channels != QAN::WebMAudioSource::CHANNELS || rate == 0 || requestFrames == 0)
    {
        error = "the video audio source takes stereo sound only (clip has " + std::to_string(channels) + " channels at " +
                std::to_string(rate) + " Hz)";
        return false;
    }
    QAN::SoundConfig_Template config;
    QAN::PCMSourceDef video;
    video.m_name = QAN::WebMAudioSource::m_videoStringID;
    video.m_nbChannels = 2;
    // The definition must be in the configuration before the manager is initialised from it.
    config.m_pcmSourceDefs.push_back(video);
    QAN::SoundManager sound;
    QAN::PCMSourceManager sources;
    sources.init(&config, sound);
    QAN::WebMAudioSource source;
    if (!source.create(rate, &sources))
    {
        error = "the video audio source could not be made";
        return false;
    }

    const auto pullRequest = [&] { return pullVoiceRequest(source, requestFrames, out.pcm); };
    // De-interleaved packet by packet, as the decoder hands them over.
    std::vector<float> left, right;
    // Counts frames, not samples: after a first packet of 960 frames, the next left sample is at
    // index 1920 and the right at 1921.
    size_t at = 0;
    for (int32_t frames : received.packetSamples)
    {
        left.resize(size_t(frames));
        right.resize(size_t(frames));
        for (int32_t i = 0; i < frames; ++i)
        {
            left[size_t(i)] = received.pcm[2 * (at + size_t(i))];
            right[size_t(i)] = received.pcm[2 * (at + size_t(i)) + 1];
        }
        at += size_t(frames);
        // Room for the packet at 32 kHz, plus a frame for rounding.
        const uint64_t needed = uint64_t(frames) * 32000 / rate + 2;
        // A packet of 1024 frames at 44100 Hz needs 743 + 2 = 745. The loop also ends when a pull
        // yields nothing, so a packet that can never fit does not hang it.
        while (source.getFreeSampleSize() < needed && pullRequest())
        {
        }
        const float* data[2] = {left.data(), right.data()};
        announce(source, source.writeAudioData(data, u32(frames)));
    }
    while (pullRequest())
    {
    }
    out.dropped = uint32_t(source.getDroppedFrames());
    source.destroy();
    return true;
}

bool writeWav16(const std::string& path, const std::vector<int16_t>& pcm, unsigned channels, unsigned rate)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    writeWavHeader(file, WAV_FORMAT_PCM, channels, rate, 16, uint32_t(pcm.size() * 2));
    for (int16_t sample : pcm)
    {
        // Written low byte first whatever the host's byte order: -2 becomes FE, then FF.
        const uint16_t bits = uint16_t(sample);
        std::fputc(bits & 0xFF, file);
        std::fputc(bits >> 8, file);
    }
    return std::fclose(file) == 0;
}

} // namespace vexoplay
