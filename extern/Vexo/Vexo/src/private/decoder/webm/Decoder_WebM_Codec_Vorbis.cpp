/*
 * Turns a WebM audio track's Vorbis packets into float PCM through libvorbis. Init splits the
 * codec private data, feeds the three headers and sets up synthesis; then an audio frame goes
 * through Decode, its samples are looked at with GetPacket and released with ConsumePacket. One
 * m_packet serves both the headers and the audio, so its number runs on through both. The three
 * ready flags record how far Init got, which lets Shutdown undo a partial set-up.
 */
#include "private/decoder/webm/Decoder_WebM_Codec_Vorbis.h"

#include "private/system/Error.h"

#include <cstring>

namespace vexo
{

Decoder_WebM_Codec_Vorbis::Decoder_WebM_Codec_Vorbis()
{
    std::memset(&m_packet, 0, sizeof m_packet);
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(&m_comment, 0, sizeof m_comment);
    std::memset(&m_state, 0, sizeof m_state);
    std::memset(&m_block, 0, sizeof m_block);
}

Decoder_WebM_Codec_Vorbis::~Decoder_WebM_Codec_Vorbis() { Shutdown(); }

bool Decoder_WebM_Codec_Vorbis::UnpackHeaders(const unsigned char* header, unsigned long size,
                                              HeaderPacket (&packets)[3])
{
    if (!header || size == 0)
        return false;
    const unsigned char* const end = header + size;
    const unsigned char* pos = header;
    // The first byte holds the packet count less one, so 2 stands for three packets.
    if (*pos != 2)
    {
        VEXO_REPORT_ERROR("Unexpected number of header packets in webm file. Expected 2, found %d",
                          static_cast<int>(*pos));
        return false;
    }
    ++pos;
    unsigned long sizes[2] = {0, 0};
    for (unsigned long& packetSize : sizes)
    {
        // A size is a run of bytes added up until one is below 255: 255, 255, 20 gives 530, and
        // 255, 0 gives exactly 255.
        for (;;)
        {
            if (pos == end)
            {
                VEXO_REPORT_ERROR("Vorbis header in webm file ends inside its packet sizes.");
                return false;
            }
            const unsigned char byte = *pos++;
            packetSize += byte;
            if (byte != 255)
                break;
        }
    }
    const unsigned long left = static_cast<unsigned long>(end - pos);
    // The first test guards the subtraction in the second, which would wrap round if sizes[0] were
    // larger than left.
    if (sizes[0] > left || sizes[1] > left - sizes[0])
    {
        VEXO_REPORT_ERROR("Vorbis header packets in webm file run past its end (%lu + %lu bytes, %lu left).",
                          sizes[0], sizes[1], left);
        return false;
    }
    packets[0].m_data = pos;
    packets[0].m_size = static_cast<long>(sizes[0]);
    packets[1].m_data = pos + sizes[0];
    packets[1].m_size = static_cast<long>(sizes[1]);
    packets[2].m_data = pos + sizes[0] + sizes[1];
    packets[2].m_size = static_cast<long>(left - sizes[0] - sizes[1]);
    // The third packet runs to the end by construction.
    return true;
}

bool Decoder_WebM_Codec_Vorbis::Init(const unsigned char* header, unsigned long size)
{
    if (m_initialized)
        return false;
    if (!header || size == 0)
    {
        VEXO_REPORT_ERROR("WebM video contains audio track but no audio header!");
        return false;
    }
    // libvorbis accepts the identification header only in a packet marked as the beginning of the
    // stream; the flag is dropped after the first packet.
    m_packet.b_o_s = 1;
    HeaderPacket packets[3];
    if (!UnpackHeaders(header, size, packets))
        return false;
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    // Set before any header is read, so that Shutdown still clears the info and comment storage
    // when libvorbis refuses a header.
    m_infoReady = true;
    bool ok = true;
    for (const HeaderPacket& packet : packets)
    {
        m_packet.packet = const_cast<unsigned char*>(packet.m_data);
        m_packet.bytes = packet.m_size;
        if (ok)
            ok = vorbis_synthesis_headerin(&m_info, &m_comment, &m_packet) == 0;
        m_packet.b_o_s = 0;
        ++m_packet.packetno;
        ++m_packetCounter;
    }
    m_packet.packet = nullptr;
    m_packet.bytes = 0;
    if (ok)
    {
        ok = vorbis_synthesis_init(&m_state, &m_info) == 0;
        m_stateReady = ok;
        if (ok)
        {
            ok = vorbis_block_init(&m_state, &m_block) == 0;
            m_blockReady = ok;
        }
    }
    m_initialized = ok;
    if (!ok)
        Shutdown();
    return ok;
}

void Decoder_WebM_Codec_Vorbis::Shutdown()
{
    // Teardown runs against the order of Init: the block refers to the state, and the state to the
    // info.
    if (m_blockReady)
        vorbis_block_clear(&m_block);
    if (m_stateReady)
        vorbis_dsp_clear(&m_state);
    if (m_infoReady)
    {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    m_blockReady = m_stateReady = m_infoReady = false;
    std::memset(&m_packet, 0, sizeof m_packet);
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(&m_comment, 0, sizeof m_comment);
    std::memset(&m_state, 0, sizeof m_state);
    std::memset(&m_block, 0, sizeof m_block);
    m_packetCounter = 0;
    m_initialized = false;
}

bool Decoder_WebM_Codec_Vorbis::Decode(const unsigned char* data, unsigned long size)
{
    if (!m_initialized)
        return false;
    m_packet.packet = const_cast<unsigned char*>(data);
    m_packet.bytes = static_cast<long>(size);
    // vorbis_synthesis decodes into the block and blockin then overlaps it into the state's PCM
    // buffer. If either fails, the packet number stays as it was.
    const bool ok = vorbis_synthesis(&m_block, &m_packet) == 0 && vorbis_synthesis_blockin(&m_state, &m_block) == 0;
    if (ok)
    {
        m_packet.b_o_s = 0;
        ++m_packet.packetno;
        ++m_packetCounter;
    }
    m_packet.packet = nullptr;
    m_packet.bytes = 0;
    return ok;
}

bool Decoder_WebM_Codec_Vorbis::GetPacket(AudioPacket& out)
{
    if (!m_initialized)
        return false;
    float** pcm = nullptr;
    // The samples stay in libvorbis until ConsumePacket reports them read; without that, the next
    // call offers them again.
    out.m_sampleCount = vorbis_synthesis_pcmout(&m_state, &pcm);
    out.m_data = pcm;
    out.m_stride = 0;
    return true;
}

bool Decoder_WebM_Codec_Vorbis::ConsumePacket(const AudioPacket& in)
{
    if (!m_initialized)
        return false;
    return vorbis_synthesis_read(&m_state, in.m_sampleCount) == 0;
}

void Decoder_WebM_Codec_Vorbis::OnSeek()
{
    if (!m_initialized)
        return;
    // Drops the PCM held from before the seek while keeping the headers, so Init need not run
    // again.
    if (vorbis_synthesis_restart(&m_state) != 0)
        VEXO_REPORT_ERROR("Couldn't restart vorbis dsp.");
}

} // namespace vexo
