// Fuzz entry point of the video library's WebM parser layer over an input
// held in memory (copy-less reads, served inline). Whatever the bytes, Init
// either fails cleanly or the walk ends within a bounded number of steps,
// every frame handed over holds the input's bytes at its place and size, and
// seeks either fail or land on a video frame.
//
// Seeds in corpus/webm_parser are made by the tools the tests use:
//   ffmpeg -f lavfi -i testsrc=size=32x32:rate=25 -f lavfi -i sine=frequency=440:sample_rate=8000
//          -t 0.4 -c:v libvpx -g 4 -c:a libvorbis plain.webm
//   mkvmerge -o laced.webm plain.webm
//   mkvmerge --no-cues -o nocues.webm plain.webm

#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"
#include "vexo/InStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

class FuzzAllocator : public vexo::MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Reallocate(void*, size_t, size_t, const char*, uint32_t) override { return nullptr; }
    void Free(void* pointer, const char*, uint32_t) override { std::free(pointer); }
    size_t GetDefaultAlignment() const override { return 8; }
};

class FuzzSilentHandler : public vexo::ErrorHandler
{
public:
    bool ShouldBreak() override { return false; }
    void OnErrorV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnWarningV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnMessageV(const char*, const char*, uint32_t, const char*, va_list) override {}
};

class FuzzMemoryStream : public vexo::InStream
{
public:
    FuzzMemoryStream(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(static_cast<long long>(size))
    {
    }
    bool Destroy() override { return true; }
    bool Open() override { return !m_open && m_size > 0 && (m_open = true); }
    bool Close() override { return !(m_open = false); }
    bool IsOpened() const override { return m_open; }
    long long GetSize() const override { return m_open ? m_size : 0; }
    bool Seek(long long position) override
    {
        if (position < 0 || position > m_size)
            return false;
        m_pos = position;
        return true;
    }
    bool Read(void* buffer, long long size, long long* read) override
    {
        const long long n = size < m_size - m_pos ? size : m_size - m_pos;
        std::memcpy(buffer, m_data + m_pos, static_cast<size_t>(n));
        m_pos += n;
        *read = n;
        return true;
    }
    const char* GetName() const override { return "fuzz.webm"; }
    bool SupportsCopyLessRead() const override { return true; }
    bool CopyLessRead(long long size, vexo::FBuff*& out) override
    {
        const long long n = size < m_size - m_pos ? size : m_size - m_pos;
        out = vexo::FBuff::Create(const_cast<uint8_t*>(m_data) + m_pos, n, nullptr);
        return out != nullptr;
    }
    bool IsInMemory() const override { return true; }

private:
    const uint8_t* m_data;
    long long m_size;
    long long m_pos = 0;
    bool m_open = false;
};

void fuzzTakeFrame(vexo::Decoder_WebM_Parser& parser, const uint8_t* data, size_t size, long label)
{
    const auto tt = parser.m_state.m_currentFrame.m_type;
    if (tt == vexo::Decoder_WebM_Parser::TT_Unknown)
        abort();
    const unsigned char* bytes = nullptr;
    unsigned long length = 0;
    if (!parser.AcquireFrame(tt, label, bytes, length))
        return;
    // In place or, across two cache lines, a copy: the bytes of the input
    // either way.
    const vexo::Decoder_WebM_Parser::FrameRef& frame = parser.m_tracks[tt].m_frame;
    if (!bytes || frame.m_pos < 0 || static_cast<unsigned long long>(frame.m_pos) + length > size ||
        static_cast<long long>(length) != frame.m_size || std::memcmp(bytes, data + frame.m_pos, length) != 0)
        abort();
    parser.DiscardFrame(tt, label);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzAllocator allocator;
    static FuzzSilentHandler handler;
    vexo::MemoryInterface::m_allocator = &allocator;
    vexo::Error::m_handler = &handler;

    FuzzMemoryStream stream(data, size);
    vexo::CodecConfig config;
    config.m_loadBuffering.m_bufferSize = 0x1000;
    config.m_loadBuffering.m_bufferCount = 6;
    vexo::Decoder_WebM_Parser parser;
    if (!parser.Init(&stream, config))
        return 0;
    int video = 0;
    int audio = 0;
    if (!parser.InitVideo(&video) || !parser.InitAudio(&audio))
        return 0;
    parser.m_reader.StartStream();
    long label = 0;
    for (int step = 0; step < 4096 && !parser.m_state.m_eof; ++step)
    {
        if (parser.AdvanceToNextFrame())
            fuzzTakeFrame(parser, data, size, label++);
        else
            parser.m_reader.Update();
    }
    if (parser.SeekAllowed())
    {
        const long maxFrame =
            static_cast<long>(parser.m_infos.m_segment.m_duration * parser.m_infos.m_video.m_frameRate);
        for (long request : {0L, maxFrame / 2, maxFrame - 1})
        {
            long result = -1;
            if (request >= 0 && parser.SeekRequest(request, result, (request & 1) != 0))
            {
                if (parser.m_state.m_currentFrame.m_type != vexo::Decoder_WebM_Parser::TT_Video)
                    abort();
                fuzzTakeFrame(parser, data, size, label++);
            }
        }
    }
    parser.Shutdown();
    return 0;
}
