#include "private/Factory.h"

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

// The WebM codecs' one-time set-up and tear-down join here with the decoder.
Factory::Factory() = default;
Factory::~Factory() = default;

Decoder* Factory::CreateDecoder(const ClipOptions& clipOptions, const CodecConfig& codecConfig, Clock* clock,
                                InStream* inStream) const
{
    if (clipOptions.m_videoFormat != WebM)
        return nullptr;
    if (s_factoryMaker.m_make)
        return s_factoryMaker.m_make(clipOptions, codecConfig, clock, inStream, s_factoryMaker.m_context);
    return nullptr;
}

} // namespace vexo
