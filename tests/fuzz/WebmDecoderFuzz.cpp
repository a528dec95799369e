// Fuzz entry point of the WebM decoder over arbitrary bytes: open, run a
// bounded number of decoder steps with a consumer that takes pictures and
// sound, seek, run again, close. Whatever the bytes, the decoder either fails
// to open or every step returns; pictures handed over have the file's size.
//
// Seeds in corpus/webm_decoder are the webm_parser seeds (see
// WebmParserFuzz.cpp for the commands that made them).

#include "VexoPlay.h"
#include "private/decoder/webm/DecoderWebM.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"
#include "private/system/Thread.h"
#include "VexoFuzzKit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// Sleeps only; the in-memory stream needs no streamer thread.
class DecoderFuzzThreads : public vexo::ThreadPool
{
public:
    Handle Create(EntryPoint, void*, const Settings&) override { return 0; }
    void Destroy(Handle) override {}
    void Join(Handle) override {}
    void Sleep(uint32_t) override {}
    Affinity GetAffinity(Handle) const override { return Aff_HwThread0; }
    void SetAffinity(Handle, Affinity) override {}
    Priority GetPriority(Handle) const override { return Prio_Normal; }
    void SetPriority(Handle, Priority) override {}
};

class DecoderFuzzClock : public vexo::Clock
{
public:
    void Destroy() override {}
    double GetTime() const override { return m_time; }
    double m_time = 0.0;
};

void decoderFuzzRun(vexo::DecoderWebM& decoder, vexoplay::CollectingConsumer& consumer, int steps)
{
    for (int i = 0; i < steps && decoder.GetState() == vexo::Decoder::State_Running; ++i)
    {
        decoder.Update();
        if (decoder.CanDecodeNextFrame())
            decoder.Decode();
        consumer.Drain();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vexofuzz::Allocator allocator;
    static vexofuzz::SilentHandler handler;
    static DecoderFuzzThreads threads;
    vexo::MemoryInterface::m_allocator = &allocator;
    vexo::Error::m_handler = &handler;
    vexo::Thread::m_threadPool = &threads;

    vexofuzz::MemoryStream stream(data, size);
    DecoderFuzzClock clock;
    vexo::CodecConfig config;
    config.m_loadBuffering.m_bufferSize = 0x1000;
    config.m_loadBuffering.m_bufferCount = 6;
    {
        vexoplay::CollectingConsumer consumer(true, 4, 8, 2048);
        vexo::DecoderWebM decoder(&clock, &stream, 0.0, 0.0, &config);
        decoder.BindConsumer(&consumer);
        decoder.Open();
        consumer.Drain();
        if (decoder.GetState() == vexo::Decoder::State_Open)
        {
            decoder.Resume();
            decoderFuzzRun(decoder, consumer, 400);
            decoder.Seek(0.2);
            clock.m_time = 5.0;
            decoder.Resume();
            decoderFuzzRun(decoder, consumer, 400);
            for (const vexoplay::Frame& frame : consumer.received.frames)
            {
                if (frame.width[0] != decoder.GetInfos().m_video.m_width ||
                    frame.height[0] != decoder.GetInfos().m_video.m_height)
                    abort();
            }
        }
        decoder.Close();
        consumer.Drain();
    }
    return 0;
}
