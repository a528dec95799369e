/*
 * Plays a clip through the vexo library without a screen and collects what comes out, optionally
 * saving it as Y4M and WAV files. The play function sets up the facade with host-side memory,
 * threads and error reporting, then pumps it in a loop while the consumer drains its queues.
 * Buffers circulate: binding puts empty ones in, the library fills them through the copy methods,
 * and draining copies the contents out and gives the buffers back. The clip is then removed, the
 * library shut down, and the files are written from the collected data.
 */
#include "VexoPlay.h"

#include "platform/os/os.h"
#include "vexo/Facade.h"
#include "vexo/InStream.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vexoplay
{

namespace
{

// The largest picture side the consumer makes buffers for: a 4K picture fits.
// The size comes from the clip, and at VP8's largest (16383 a side) each slot
// would take 400 MB.
constexpr int32_t kMaxPictureSide = 4096;

// Whether each plane of the description fits the bound, rows included.
bool takesPicture(const vexo::ImageDesc& desc)
{
    // The first plane must hold something; the other two may be empty, as the loop below accepts
    // zero sizes for them.
    if (desc.m_bufferDesc[0].m_width <= 0 || desc.m_bufferDesc[0].m_height <= 0)
        return false;
    for (int plane = 0; plane < 3; ++plane)
    {
        const vexo::ImageBufferDesc& buffer = desc.m_bufferDesc[plane];
        // A stride below the width would make rows overlap, so it is refused. Up to 64 bytes of
        // row padding above the largest side are allowed.
        if (buffer.m_width < 0 || buffer.m_height < 0 || buffer.m_width > kMaxPictureSide ||
            buffer.m_height > kMaxPictureSide || buffer.m_stride < buffer.m_width ||
            buffer.m_stride > kMaxPictureSide + 64)
            return false;
    }
    return true;
}

// The library's threads as threads of the OS stand-in.
class PlayThreadPool : public vexo::ThreadPool
{
public:
    // The handle given to the library is the address of a heap record, and 0 stands for failure.
    // The record is filled before the thread is resumed, because Run reads the entry point from
    // it, and it lives until Destroy.
    Handle Create(EntryPoint entry, void* argument, const Settings& settings) override
    {
        auto* record = new Record{entry, argument, {}};
        if (!os::createThread(record->thread, &PlayThreadPool::Run, record, settings.m_stackSize, 16,
                              settings.m_isDetached))
        {
            delete record;
            return 0;
        }
        os::resumeThread(record->thread);
        return reinterpret_cast<Handle>(record);
    }
    void Destroy(Handle handle) override
    {
        auto* record = reinterpret_cast<Record*>(handle);
        // The thread object sits inside the record, so it must be released before the record is
        // deleted.
        os::releaseThread(record->thread);
        delete record;
    }
    void Join(Handle handle) override { os::joinThread(reinterpret_cast<Record*>(handle)->thread); }
    void Sleep(uint32_t milliseconds) override { os::sleepMilliseconds(milliseconds); }
    Affinity GetAffinity(Handle) const override { return Aff_HwThread0; }
    void SetAffinity(Handle, Affinity) override {}
    Priority GetPriority(Handle) const override { return Prio_Normal; }
    void SetPriority(Handle, Priority) override {}

private:
    struct Record
    {
        EntryPoint entry;
        void* argument;
        os::Thread thread;
    };
    // Thread functions take a single pointer, so the entry point and its argument travel together
    // in the record and are unpacked here.
    static void* Run(void* argument)
    {
        auto* record = static_cast<Record*>(argument);
        record->entry(record->argument);
        return nullptr;
    }
};

// Turns the library's reports into text lists in the result. It keeps a reference, so the result
// must outlive the handler; informational messages are dropped.
class PlayErrorHandler : public vexo::ErrorHandler
{
public:
    explicit PlayErrorHandler(Result& result)
        : m_result(result)
    {
    }
    bool ShouldBreak() override { return false; }
    void OnErrorV(const char*, const char*, uint32_t, const char* format, va_list args) override
    {
        add(m_result.errors, format, args);
    }
    void OnWarningV(const char*, const char*, uint32_t, const char* format, va_list args) override
    {
        add(m_result.warnings, format, args);
    }
    void OnMessageV(const char*, const char*, uint32_t, const char*, va_list) override {}

private:
    // The text is cut at 1023 characters. Formatting uses a stack buffer outside the lock, which
    // guards just the append, so reports from several threads do not corrupt the lists.
    void add(std::vector<std::string>& to, const char* format, va_list args)
    {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> guard(m_lock);
        to.emplace_back(text);
    }
    Result& m_result;
    std::mutex m_lock;
};

class PlayFileStream : public vexo::InStream
{
public:
    explicit PlayFileStream(std::string path)
        : m_path(std::move(path))
    {
    }
    ~PlayFileStream() override { Close(); }
    bool Destroy() override
    {
        // The creator makes streams with new, so the stream frees itself here and must not be
        // touched afterwards.
        delete this;
        return true;
    }
    bool Open() override
    {
        // A second Open without a Close between is refused, which keeps the first descriptor from
        // being lost.
        if (m_fd >= 0)
            return false;
        m_fd = ::open(m_path.c_str(), O_RDONLY);
        if (m_fd < 0)
            return false;
        struct stat info = {};
        ::fstat(m_fd, &info);
        m_size = info.st_size;
        m_pos = 0;
        // Published last: the clip asks from its own thread whether the
        // stream is open, and then reads the size.
        m_open.store(true, std::memory_order_release);
        return true;
    }
    bool Close() override
    {
        // Withdrawn before the descriptor is closed, the reverse of the order in Open, so IsOpened
        // turns false first. Closing twice is harmless, as m_fd is -1 by then.
        m_open.store(false, std::memory_order_release);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return true;
    }
    bool IsOpened() const override { return m_open.load(std::memory_order_acquire); }
    long long GetSize() const override { return IsOpened() ? m_size : 0; }
    bool Seek(long long position) override
    {
        // A position equal to the size is accepted; a read from there succeeds with 0 bytes.
        if (m_fd < 0 || position < 0 || position > m_size)
            return false;
        m_pos = position;
        return true;
    }
    bool Read(void* buffer, long long size, long long* read) override
    {
        *read = 0;
        if (m_fd < 0 || size < 0)
            return false;
        // Reads at the position kept in m_pos, not at the descriptor's own offset, so Seek needs
        // no system call. Near the end fewer bytes than asked may come; that is still a success,
        // and the count tells the caller.
        const ssize_t got = ::pread(m_fd, buffer, static_cast<size_t>(size), m_pos);
        if (got < 0)
            return false;
        m_pos += got;
        *read = got;
        return true;
    }
    const char* GetName() const override { return m_path.c_str(); }

private:
    std::string m_path;
    int m_fd = -1;
    long long m_size = 0;
    long long m_pos = 0;
    std::atomic<bool> m_open{false};
};

class PlayStreamCreator : public vexo::InStreamCreator
{
public:
    explicit PlayStreamCreator(std::string path)
        : m_path(std::move(path))
    {
    }
    vexo::InStream* Create() const override { return new PlayFileStream(m_path); }

private:
    std::string m_path;
};

// Stands at 0: no picture is ever late, so the decoder hands over every one
// as fast as the consumer gives buffers back.
class StillClock : public vexo::Clock
{
public:
    void Destroy() override { delete this; }
    double GetTime() const override { return 0.0; }
};

class StillClockCreator : public vexo::ClockCreator
{
public:
    vexo::Clock* CreateClock() const override { return new StillClock(); }
};

// Writes the low byte first whatever the host's byte order: 0x0102 in 2 bytes gives 02 01.
void putLe(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

} // namespace

void* HostAllocator::Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal)
{
    // Raising small alignments also covers 0, which the rounding below would otherwise divide by.
    if (alignment < alignof(std::max_align_t))
        alignment = alignof(std::max_align_t);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects, and one
    // more unit is added. For 20 bytes at 16 that is 32 + 16 = 48; a request for 0 bytes still
    // asks for one unit.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
}

void HostAllocator::Free(void* pointer, const char*, uint32_t) { std::free(pointer); }

CollectingConsumer::CollectingConsumer(bool takesAudio, int imageSlots, int packetSlots, int packetSamples,
                                       bool keepPlanes)
    : m_takesAudio(takesAudio)
    , m_keepPlanes(keepPlanes)
    , m_imageSlots(imageSlots)
    , m_packetSlots(packetSlots)
    , m_packetSamples(packetSamples)
{
}

void CollectingConsumer::CopyImage(const vexo::Image& source, const vexo::Image& destination) const
{
    // Copies row by row because the two images may have different strides. The smaller of the two
    // sizes is used, so neither buffer is overrun, and a plane without memory on either side is
    // skipped.
    for (int plane = 0; plane < 3; ++plane)
    {
        const vexo::ImageBufferDesc& from = source.m_description.m_bufferDesc[plane];
        const vexo::ImageBufferDesc& to = destination.m_description.m_bufferDesc[plane];
        if (!source.m_buffers[plane] || !destination.m_buffers[plane])
            continue;
        const int width = std::min(from.m_width, to.m_width);
        const int height = std::min(from.m_height, to.m_height);
        for (int row = 0; row < height; ++row)
            std::memcpy(destination.m_buffers[plane] + static_cast<size_t>(row) * to.m_stride,
                        source.m_buffers[plane] + static_cast<ptrdiff_t>(row) * from.m_stride,
                        static_cast<size_t>(width));
    }
}

// Turns one array per channel into interleaved samples: with 2 channels, sample 3 of channel 1
// lands at index 7. The channel count comes from the last bind, so a bind must come first. What
// does not fit in the packet is left out, and the returned count says how much was taken.
int32_t CollectingConsumer::CopyAudioPacket(const vexo::AudioPacket& source, vexo::AudioPacket& destination)
{
    const int channels = static_cast<int>(received.audioDesc.m_channels);
    const auto* planes = static_cast<float* const*>(source.m_data);
    auto* out = static_cast<float*>(destination.m_data);
    const int32_t taken = std::min(source.m_sampleCount, static_cast<int32_t>(m_packetSamples));
    for (int32_t i = 0; i < taken; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] = planes[c][i];
    destination.m_sampleCount = taken;
    return taken;
}

void CollectingConsumer::OnBindConsumer(const vexo::ImageDesc& desc, vexo::ImageFormat format,
                                        const vexo::AudioDesc& audio, uintptr_t decoder, const vexo::Clock*,
                                        double start, double duration)
{
    received.imageDesc = desc;
    received.imageFormat = format;
    received.audioDesc = audio;
    received.clipStart = start;
    received.clipDuration = duration;
    ++received.binds;
    // A refused picture size gets no image buffers, but audio is still set up. The counter makes
    // play report the failure at the end.
    const bool sized = takesPicture(desc);
    if (!sized)
        ++received.refusedPictures;
    // Fresh buffers each bind: the old ones may still sit in the queues.
    for (int i = 0; sized && i < m_imageSlots && !IsEmptyImageQueueFull(); ++i)
    {
        vexo::Image image;
        image.m_description = desc;
        for (int plane = 0; plane < 3; ++plane)
        {
            const vexo::ImageBufferDesc& buffer = desc.m_bufferDesc[plane];
            // The store owns the memory and the queued image just points at it, so the store must
            // keep it for as long as an image may be in use. An empty plane gets zero bytes.
            m_imageStore.emplace_back(static_cast<size_t>(std::max(buffer.m_stride, 0)) *
                                      static_cast<size_t>(std::max(buffer.m_height, 0)));
            image.m_buffers[plane] = m_imageStore.back().data();
        }
        PushToEmptyImageQueue(image);
    }
    if (m_takesAudio && audio.m_channels > 0)
    {
        for (int i = 0; i < m_packetSlots && !IsEmptyAudioPacketQueueFull(); ++i)
        {
            // Room for every channel: 1024 samples of 2 channels take 2048 values, which is the
            // limit CopyAudioPacket keeps to.
            m_packetStore.emplace_back(static_cast<size_t>(m_packetSamples) * audio.m_channels);
            vexo::AudioPacket packet;
            packet.m_data = m_packetStore.back().data();
            PushToEmptyAudioPacketQueue(packet);
        }
    }
    // Set after the queues have their buffers, and put back to 0 on unbind.
    m_bound.store(decoder);
}

void CollectingConsumer::OnUnbindConsumer()
{
    ++received.unbinds;
    m_bound.store(0);
}

void CollectingConsumer::OnSeek() { ++received.seeks; }

void CollectingConsumer::OnQuery(vexo::QuerySubject subject, uintptr_t value)
{
    if (subject == vexo::QueryTitle)
    {
        // Recorded apart from the text, so an answer with no title can be told from no answer. The
        // characters are copied, as the pointer belongs to the caller.
        received.titleAnswered = true;
        const char* text = reinterpret_cast<const char*>(value);
        received.title = text ? text : "";
    }
    else if (subject == vexo::QueryReady)
    {
        received.readyValue = value;
    }
}

// Empties both filled queues into the received data. Each buffer goes back to its empty queue
// after its contents have been copied, because the library may overwrite it from then on.
void CollectingConsumer::Drain()
{
    ProcessCommands();
    while (!IsFilledImageQueueEmpty())
    {
        const vexo::Image image = PopFromFilledImageQueue();
        Frame frame;
        frame.time = image.m_timeStamp;
        for (int plane = 0; plane < 3; ++plane)
        {
            const vexo::ImageBufferDesc& desc = image.m_description.m_bufferDesc[plane];
            frame.width[plane] = desc.m_width;
            frame.height[plane] = desc.m_height;
            // Rows are stored without their padding, so a plane holds exactly width x height
            // bytes, the size writeY4m checks for. Without m_keepPlanes just times and sizes are
            // kept, which is not enough for a Y4M file.
            for (int row = 0; m_keepPlanes && row < desc.m_height; ++row)
            {
                const uint8_t* line = image.m_buffers[plane] + static_cast<size_t>(row) * desc.m_stride;
                frame.plane[plane].insert(frame.plane[plane].end(), line, line + desc.m_width);
            }
        }
        received.frames.push_back(std::move(frame));
        PushToEmptyImageQueue(image);
    }
    while (!IsFilledAudioPacketQueueEmpty())
    {
        vexo::AudioPacket packet = PopFromFilledAudioPacketQueue();
        const auto* samples = static_cast<const float*>(packet.m_data);
        // The packet's count is per channel, so it is multiplied by the channels to get the number
        // of floats.
        received.pcm.insert(received.pcm.end(), samples,
                            samples + static_cast<size_t>(packet.m_sampleCount) * received.audioDesc.m_channels);
        received.packetTimes.push_back(packet.m_timeStamp);
        received.packetSamples.push_back(packet.m_sampleCount);
        packet.m_sampleCount = 0;
        PushToEmptyAudioPacketQueue(packet);
    }
}

Result play(const Options& options)
{
    Result result;
    HostAllocator allocator;
    PlayThreadPool pool;
    PlayErrorHandler handler(result);
    // The library is given pointers to these three locals, so they are declared before it is
    // created and stay alive until it is destroyed near the end.
    vexo::Facade::Create(&allocator, &pool, &handler);
    vexo::Config config;
    // The defaults are filled in first; the other way round they would overwrite the two settings
    // below.
    vexo::InitDefaultConfig(config);
    config.m_codecConfig.m_loadBuffering.m_bufferCount = 8;
    config.m_codecConfig.m_loadBuffering.m_bufferSize = 0x40000;
    vexo::Facade& facade = *vexo::Facade::ms_instance;
    facade.Init(config);

    // Held by pointer so that it can be destroyed at a chosen point, before the library shuts
    // down, and not at the end of the function.
    auto consumerHolder = std::make_unique<CollectingConsumer>(options.audio, options.imageSlots, options.packetSlots,
                                                               options.packetSamples, options.keepPlanes);
    CollectingConsumer& consumer = *consumerHolder;
    const Received& got = consumer.received;
    PlayStreamCreator streams(options.input);
    StillClockCreator clocks;
    vexo::ClipOptions clip;
    const vexo::VideoClipId id =
        facade.AddVideoClip(vexo::VideoClipOptions(clip, vexo::FactoryOptions(streams, clocks)));
    facade.BindConsumer(id, &consumer);

    size_t seen = 0;
    size_t seenPcm = 0;
    os::Tick lastProgress = os::getRealTime();
    for (;;)
    {
        facade.Update();
        consumer.Drain();
        // A clip error ends the loop without setting ok, but the removal and shutdown below still
        // run.
        if (facade.GetVideoClipError(id) != vexo::VideoClipError_None)
            break;
        // New pictures or new samples both count as progress, so a clip whose pictures pause while
        // its sound goes on is not taken for stalled.
        if (got.frames.size() != seen || got.pcm.size() != seenPcm)
        {
            seen = got.frames.size();
            seenPcm = got.pcm.size();
            lastProgress = os::getRealTime();
        }
        // Done once the picture one frame before the clip's end has come.
        if (got.binds > 0 && got.frames.size() >= 2)
        {
            // The first two pictures give the interval, and the extra half interval absorbs
            // rounding in the times. At 0.04 s in a 10 s clip, 9.92 + 0.06 is 9.98 and the loop
            // goes on; 9.96 + 0.06 is 10.02 and it ends.
            const double interval = got.frames[1].time - got.frames[0].time;
            if (interval > 0.0 &&
                got.frames.back().time + 1.5 * interval >= got.clipStart + got.clipDuration)
            {
                result.ok = true;
                break;
            }
        }
        // Measures the time since the last progress, not the whole run, so a long clip is not cut
        // off while data still arrives.
        if (os::ticksToSeconds(os::getRealTime() - lastProgress) > options.idleSeconds)
        {
            // A clip shorter than two pictures ends here too.
            result.ok = got.binds > 0 && !got.frames.empty();
            break;
        }
        os::sleepMilliseconds(1);
    }
    facade.UnbindConsumer(id);
    facade.RemoveVideoClip(id);
    // The loop keeps updating and draining until the library reports the clip gone; the consumer
    // must stay alive throughout.
    while (!facade.IsVideoClipRemoved(id))
    {
        facade.Update();
        consumer.Drain();
        os::sleepMilliseconds(1);
    }
    consumer.Drain();
    facade.Flush();
    // Moved out after the last drain, since the consumer is destroyed next. From here the
    // reference got must not be used for the results.
    result.received = std::move(consumer.received);
    if (result.received.refusedPictures > 0)
    {
        const vexo::ImageBufferDesc& luma = result.received.imageDesc.m_bufferDesc[0];
        result.errors.push_back("a picture of " + std::to_string(luma.m_width) + " x " +
                                std::to_string(luma.m_height) + " is larger than vexoplay takes");
        result.ok = false;
    }
    consumerHolder.reset();
    facade.Shutdown();
    vexo::Facade::Destroy();

    if (result.ok && !options.y4mOutput.empty() && !result.received.frames.empty())
    {
        // A single picture has no interval, so 0.04 s stands in for it.
        const double interval =
            result.received.frames.size() > 1 ? result.received.frames[1].time - result.received.frames[0].time : 0.04;
        const int denominator = 1000;
        // The rate is written in thousandths: 0.04 s gives 25000:1000, and about 0.0333667 s gives
        // 29970:1000. Adding 0.5 rounds to the nearest number, and an interval of zero or less
        // falls back to 25000.
        const int numerator = interval > 0.0 ? static_cast<int>(denominator / interval + 0.5) : 25000;
        result.ok = writeY4m(options.y4mOutput, result.received.frames, numerator, denominator);
    }
    // Skipped when the Y4M file has failed, because ok is false by then.
    if (result.ok && !options.wavOutput.empty())
        result.ok = writeWavFloat(options.wavOutput, result.received.pcm, result.received.audioDesc.m_channels,
                                  result.received.audioDesc.m_samplingRate);
    return result;
}

bool writeY4m(const std::string& path, const std::vector<Frame>& frames, int rateNumerator, int rateDenominator)
{
    if (frames.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const int width = frames[0].width[0];
    const int height = frames[0].height[0];
    // Chroma has half the size of luma, rounded up, so a picture 5 wide has 3 chroma columns.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::fprintf(file, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", width, height, rateNumerator, rateDenominator);
    std::vector<uint8_t> row(static_cast<size_t>(std::max(chromaWidth, 1)));
    for (const Frame& frame : frames)
    {
        // The header states one size for the whole file, so a frame whose luma byte count differs
        // from it ends the writing with false. The frames written before it stay in the file.
        if (frame.plane[0].size() != static_cast<size_t>(width) * height)
        {
            std::fclose(file);
            return false;
        }
        std::fputs("FRAME\n", file);
        std::fwrite(frame.plane[0].data(), 1, frame.plane[0].size(), file);
        for (int plane = 1; plane < 3; ++plane)
        {
            const int w = frame.width[plane];
            const int h = frame.height[plane];
            for (int y = 0; y < chromaHeight; ++y)
            {
                // When a chroma plane is smaller than the file needs, its last row and column are
                // repeated: with 2 columns present and 3 needed, x = 2 reads column 1. An empty
                // plane gives -1 here and is filled with 128, which is neutral chroma.
                const int sourceRow = std::min(y, h - 1);
                for (int x = 0; x < chromaWidth; ++x)
                {
                    const int sourceColumn = std::min(x, w - 1);
                    row[static_cast<size_t>(x)] =
                        sourceRow >= 0 && sourceColumn >= 0
                            ? frame.plane[plane][static_cast<size_t>(sourceRow) * w + sourceColumn]
                            : 128;
                }
                std::fwrite(row.data(), 1, static_cast<size_t>(chromaWidth), file);
            }
        }
    }
    return std::fclose(file) == 0;
}

void writeWavHeader(std::FILE* file, unsigned format, unsigned channels, unsigned rate, unsigned bits,
                    uint32_t dataBytes)
{
    const unsigned frameBytes = channels * bits / 8;
    std::fputs("RIFF", file);
    // The RIFF size leaves out its own tag and size field: the header is 44 bytes, less those 8,
    // plus the samples. The sample size must therefore be known before any sample is written.
    putLe(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    putLe(file, 16, 4);
    putLe(file, format, 2);
    putLe(file, channels, 2);
    putLe(file, rate, 4);
    // Bytes per second: stereo at 48000 with 32 bits has 8-byte frames and gives 384000.
    putLe(file, rate * frameBytes, 4);
    putLe(file, frameBytes, 2);
    putLe(file, bits, 2);
    std::fputs("data", file);
    putLe(file, dataBytes, 4);
}

bool writeWavFloat(const std::string& path, const std::vector<float>& pcm, unsigned channels, unsigned rate)
{
    // A clip without sound has no channels and no valid header, so asking for a WAV file of it
    // fails before a file is created.
    if (channels == 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The vector counts the samples of all channels together, so its size times 4 bytes is already
    // the full data size.
    writeWavHeader(file, WAV_FORMAT_FLOAT, channels, rate, 32, static_cast<uint32_t>(pcm.size() * sizeof(float)));
    std::fwrite(pcm.data(), sizeof(float), pcm.size(), file);
    return std::fclose(file) == 0;
}

} // namespace vexoplay
