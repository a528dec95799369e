// Fuzz entry point of the Vorbis wrapper's header unpacking and set-up: the
// codec private data of a WebM audio track, from outside. Whatever the
// bytes, the three packets lie inside the input and end exactly at its end,
// or unpacking fails; Init either fails cleanly or leaves a decoder that
// takes a packet of the same bytes without harm.
//
// Seeds in corpus/vorbis_header are written by make_vorbis_header_seeds.py
// from the webm_parser seeds.

#include "private/decoder/webm/Decoder_WebM_Codec_Vorbis.h"
#include "VexoFuzzKit.h"
#include "private/system/Error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vexofuzz::SilentHandler handler;
    vexo::Error::m_handler = &handler;

    vexo::Decoder_WebM_Codec_Vorbis::HeaderPacket packets[3];
    if (vexo::Decoder_WebM_Codec_Vorbis::UnpackHeaders(data, size, packets))
    {
        const uint8_t* at = data + 1;
        for (const auto& packet : packets)
        {
            if (packet.m_size < 0 || packet.m_data < at || packet.m_data + packet.m_size > data + size)
                abort();
            at = packet.m_data + packet.m_size;
        }
        if (at != data + size)
            abort();
    }

    vexo::Decoder_WebM_Codec_Vorbis codec;
    if (codec.Init(data, size))
    {
        if (codec.GetPacketCounter() != 3)
            abort();
        codec.Decode(data, size);
        vexo::AudioPacket packet;
        if (codec.GetPacket(packet) && packet.m_sampleCount > 0)
            codec.ConsumePacket(packet);
        codec.OnSeek();
    }
    codec.Shutdown();
    return 0;
}
