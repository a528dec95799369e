#pragma once

// Thin wrapper over libvorbis: the three header packets a WebM audio track
// carries in its codec private data, then one packet per audio frame, the
// decoded PCM handed out planar and in place.

#include "vexo/Types.h"

#include <vorbis/codec.h>

namespace vexo
{

class Decoder_WebM_Codec_Vorbis
{
public:
    // One header packet, pointing into the codec private data.
    struct HeaderPacket
    {
        const unsigned char* m_data = nullptr;
        long m_size = 0;
    };

    Decoder_WebM_Codec_Vorbis();
    ~Decoder_WebM_Codec_Vorbis();
    Decoder_WebM_Codec_Vorbis(const Decoder_WebM_Codec_Vorbis&) = delete;
    Decoder_WebM_Codec_Vorbis& operator=(const Decoder_WebM_Codec_Vorbis&) = delete;

    bool Init(const unsigned char* header, unsigned long size);
    // The stream's own channel count, once initialised.
    int GetChannelCount() const { return m_initialized ? m_info.channels : 0; }
    void Shutdown();
    bool Decode(const unsigned char* data, unsigned long size);
    // m_data: one float array per channel; m_sampleCount: samples per channel.
    bool GetPacket(AudioPacket& out);
    // Tells the decoder that in.m_sampleCount samples were taken.
    bool ConsumePacket(const AudioPacket& in);
    void OnSeek();

    bool IsInitialized() const { return m_initialized; }
    // Packets fed so far, the three headers included: the number of the next
    // audio frame.
    unsigned long GetPacketCounter() const { return m_packetCounter; }
    const vorbis_info& GetInfo() const { return m_info; }

    // Splits Xiph-laced codec private data into its three packets. Every
    // length is checked against the bytes left, so a damaged header fails
    // here instead of reaching libvorbis.
    static bool UnpackHeaders(const unsigned char* header, unsigned long size, HeaderPacket (&packets)[3]);

private:
    ogg_packet m_packet;
    unsigned long m_packetCounter = 0;
    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_state;
    vorbis_block m_block;
    bool m_initialized = false;
    // Which of the libvorbis structures hold something to clear.
    bool m_infoReady = false;
    bool m_stateReady = false;
    bool m_blockReady = false;
};

} // namespace vexo
