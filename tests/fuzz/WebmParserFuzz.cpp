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
#include "VexoFuzzKit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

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
    static vexofuzz::Allocator allocator;
    static vexofuzz::SilentHandler handler;
    vexo::MemoryInterface::m_allocator = &allocator;
    vexo::Error::m_handler = &handler;

    vexofuzz::MemoryStream stream(data, size);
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
