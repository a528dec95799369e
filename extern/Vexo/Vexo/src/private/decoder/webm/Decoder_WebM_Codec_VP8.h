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
    bool Decode(const unsigned char* data, unsigned long size);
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
};

} // namespace vexo
