#pragma once

// vexoplay: plays a WebM file through the video library's facade into a
// simple consumer that keeps every picture and every sound sample it gets,
// and writes them out (pictures as Y4M, sound as a float WAV).

#include "vexo/Consumer.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace vexoplay
{

// The library's memory from the host heap, aligned to at least 16 bytes.
class HostAllocator : public vexo::MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal) override;
    void* Reallocate(void*, size_t, size_t, const char*, uint32_t) override { return nullptr; }
    void Free(void* pointer, const char*, uint32_t) override;
    size_t GetDefaultAlignment() const override { return 16; }
};

// One received picture, its planes packed at their visible sizes.
struct Frame
{
    double time = 0.0;
    int width[3] = {0, 0, 0};
    int height[3] = {0, 0, 0};
    std::vector<uint8_t> plane[3];
};

// Everything a consumer received.
struct Received
{
    std::vector<Frame> frames;
    // Interleaved samples, with the time stamp of each packet and its size.
    std::vector<float> pcm;
    std::vector<double> packetTimes;
    std::vector<int32_t> packetSamples;
    vexo::ImageDesc imageDesc;
    vexo::ImageFormat imageFormat = vexo::ImageFormat_Invalid;
    vexo::AudioDesc audioDesc;
    double clipStart = 0.0;
    double clipDuration = 0.0;
    int binds = 0;
    // Binds whose picture was too large for any buffer.
    int refusedPictures = 0;
    int unbinds = 0;
    int seeks = 0;
    // The last QueryTitle answer as text, the last QueryReady value.
    std::string title;
    bool titleAnswered = false;
    uintptr_t readyValue = 0;
};

// Keeps what the decoder hands over. Make it once the library's services are
// installed: its queues come from the library's allocator. Decoder-thread calls touch only the
// buffers the decoder popped; Drain (client thread) moves the filled ones
// into the record and hands the buffers back.
class CollectingConsumer : public vexo::Consumer
{
public:
    explicit CollectingConsumer(bool takesAudio = true, int imageSlots = 8, int packetSlots = 16,
                                int packetSamples = 4096, bool keepPlanes = true);

    bool IsBound(uintptr_t decoder) const override { return decoder != 0 && m_bound.load() == decoder; }
    bool IsBound() const override { return m_bound.load() != 0; }
    bool SupportsAudio() const override { return m_takesAudio; }
    void CopyImage(const vexo::Image& source, const vexo::Image& destination) const override;
    int32_t CopyAudioPacket(const vexo::AudioPacket& source, vexo::AudioPacket& destination) override;
    void OnBindConsumer(const vexo::ImageDesc& imageDesc, vexo::ImageFormat format, const vexo::AudioDesc& audioDesc,
                        uintptr_t decoder, const vexo::Clock* clock, double clipStart, double clipDuration) override;
    void OnUnbindConsumer() override;
    void OnSeek() override;
    void OnQuery(vexo::QuerySubject subject, uintptr_t value) override;

    // Client thread: delivers notices, then takes every filled picture and
    // packet.
    void Drain();

    Received received;

private:
    bool m_takesAudio;
    bool m_keepPlanes;
    int m_imageSlots;
    int m_packetSlots;
    int m_packetSamples;
    std::atomic<uintptr_t> m_bound{0};
    std::deque<std::vector<uint8_t>> m_imageStore;
    std::deque<std::vector<float>> m_packetStore;
};

struct Options
{
    std::string input;
    std::string y4mOutput;
    std::string wavOutput;
    bool audio = true;
    int imageSlots = 8;
    int packetSlots = 16;
    int packetSamples = 4096;
    // False: pictures are counted and time-stamped, their planes not kept.
    bool keepPlanes = true;
    // Gives up when nothing arrives for this long (host time).
    double idleSeconds = 10.0;
};

struct Result
{
    bool ok = false;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    Received received;
};

// Plays options.input from its start to its end with a clock that stands at
// 0, so every picture is handed over, into a CollectingConsumer.
Result play(const Options& options);

// Y4M 4:2:0 at the given rate; chroma narrower than (w + 1) / 2 repeats its
// last column.
bool writeY4m(const std::string& path, const std::vector<Frame>& frames, int rateNumerator, int rateDenominator);
bool writeWavFloat(const std::string& path, const std::vector<float>& pcm, unsigned channels, unsigned rate);
// The 44-byte RIFF header of a WAV whose data follows.
constexpr unsigned WAV_FORMAT_PCM = 1;
constexpr unsigned WAV_FORMAT_FLOAT = 3;
void writeWavHeader(std::FILE* file, unsigned format, unsigned channels, unsigned rate, unsigned bits,
                    uint32_t dataBytes);

} // namespace vexoplay
