/*
 * Makes the decoder for a WebM clip, through a process-wide maker function if one is installed,
 * else as a DecoderWebM object. Building a Factory sets up the memory hooks and then the VP8
 * codec, and destroying it undoes both in reverse.
 */
#include "private/Factory.h"

#include "private/decoder/webm/DecoderWebM.h"
#include "private/decoder/webm/DecoderWebM_Memory.h"
#include "vexo/Decoder.h"

namespace vexo
{

namespace
{
struct FactoryMaker
{
    DecoderMakeFunction m_make = nullptr;
    void* m_context = nullptr;
};
FactoryMaker s_factoryMaker;
} // namespace

void SetDecoderMaker(DecoderMakeFunction make, void* context)
{
    s_factoryMaker.m_make = make;
    s_factoryMaker.m_context = context;
}

// The codecs' process-wide set-up comes after the memory hooks and their
// release before the hooks go.
Factory::Factory()
{
    DecoderWebM_Memory::InitializeMemoryInterface();
    Decoder_WebM_Codec_VP8::StaticInit();
}

Factory::~Factory()
{
    Decoder_WebM_Codec_VP8::StaticShutdown();
    DecoderWebM_Memory::ShutdownMemoryInterface();
}

Decoder* Factory::CreateDecoder(const ClipOptions& clipOptions, const CodecConfig& codecConfig, Clock* clock,
                                InStream* inStream) const
{
    if (clipOptions.m_videoFormat != WebM)
        return nullptr;
    // An installed maker replaces the built-in decoder: its result is returned as it is, null
    // included, with no fallback to DecoderWebM.
    if (s_factoryMaker.m_make)
        return s_factoryMaker.m_make(clipOptions, codecConfig, clock, inStream, s_factoryMaker.m_context);
    return CreateDecoderObject<DecoderWebM>(clock, inStream, clipOptions.m_clipStart, clipOptions.m_clipDuration,
                                            &codecConfig);
}

} // namespace vexo
