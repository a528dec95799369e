#pragma once

// Thin wrapper over libvpx's VP8 decoder: one context per clip, pictures
// handed out in place.

#include "vexo/Types.h"

#include <vpx/vpx_decoder.h>

namespace vexo
{

class Decoder_WebM_Codec_VP8
{
public:
    Decoder_WebM_Codec_VP8();
    ~Decoder_WebM_Codec_VP8();
    Decoder_WebM_Codec_VP8(const Decoder_WebM_Codec_VP8&) = delete;
    Decoder_WebM_Codec_VP8& operator=(const Decoder_WebM_Codec_VP8&) = delete;

    // Null: libvpx's defaults (one thread, size from the stream).
    bool Init(const vpx_codec_dec_cfg* cfg);
    void Shutdown();
    // A key frame whose own size differs from the expected one (when set)
    // is refused before it is decoded: its header alone can ask for a
    // picture hundreds of times the track's.
    bool Decode(const unsigned char* data, unsigned long size);
    void SetExpectedSize(int32_t width, int32_t height)
    {
        m_expectedWidth = width;
        m_expectedHeight = height;
    }
    // The first picture of the last Decode, without copying: the planes stay
    // the decoder's and are valid until the next Decode.
    bool GetFrame(Image& out);
    bool IsInitialized() const { return m_initialized; }

    // Process-wide set-up and release of the VP8 interface. The installed
    // libvpx has neither, so both do nothing; the factory still calls them
    // at its start and end.
    static void StaticInit();
    static void StaticShutdown();

private:
    vpx_codec_ctx_t m_context;
    bool m_initialized = false;
    int32_t m_expectedWidth = 0;
    int32_t m_expectedHeight = 0;
};

} // namespace vexo
