/*
 * Decodes one clip's VP8 frames through a libvpx context and exposes the resulting planes without
 * copying them. Init creates the context; after that Decode feeds one compressed frame at a time
 * and GetFrame describes the picture it produced. Both turn calls away until Init has succeeded,
 * and m_initialized also tells Shutdown whether there is a context to destroy.
 */
#include "private/decoder/webm/Decoder_WebM_Codec_VP8.h"

#include "private/system/Error.h"

#include <cstring>
#include <vpx/vp8dx.h>

namespace vexo
{

Decoder_WebM_Codec_VP8::Decoder_WebM_Codec_VP8() { std::memset(&m_context, 0, sizeof m_context); }

Decoder_WebM_Codec_VP8::~Decoder_WebM_Codec_VP8() { Shutdown(); }

bool Decoder_WebM_Codec_VP8::Init(const vpx_codec_dec_cfg* cfg)
{
    // A second Init without a Shutdown between is refused, since it would overwrite a live context
    // and leak what libvpx allocated for it.
    if (m_initialized)
        return false;
    vpx_codec_dec_cfg_t copy;
    std::memset(&copy, 0, sizeof copy);
    if (cfg)
        copy = *cfg;
    // The installed library checks its own ABI version through the macro.
    const vpx_codec_err_t error = vpx_codec_dec_init(&m_context, vpx_codec_vp8_dx(), &copy, 0);
    if (error != VPX_CODEC_OK)
    {
        VEXO_REPORT_ERROR("WebM vpx error: %s", vpx_codec_err_to_string(error));
        // The failed context is wiped and m_initialized stays false, so Shutdown will not destroy
        // it and Init may be tried again.
        std::memset(&m_context, 0, sizeof m_context);
        return false;
    }
    m_initialized = true;
    return true;
}

void Decoder_WebM_Codec_VP8::Shutdown()
{
    if (m_initialized)
    {
        const vpx_codec_err_t error = vpx_codec_destroy(&m_context);
        if (error != VPX_CODEC_OK)
            VEXO_REPORT_ERROR("WebM vpx error: %s", vpx_codec_err_to_string(error));
        std::memset(&m_context, 0, sizeof m_context);
    }
    m_initialized = false;
}

bool Decoder_WebM_Codec_VP8::Decode(const unsigned char* data, unsigned long size)
{
    if (!m_initialized)
        return false;
    // libvpx takes a 32-bit size; a larger frame is not a VP8 frame.
    if (size > 0xFFFFFFFFul)
    {
        VEXO_REPORT_ERROR("WebM vpx error: %s", vpx_codec_err_to_string(VPX_CODEC_CORRUPT_FRAME));
        return false;
    }
    if (m_expectedWidth > 0)
    {
        vpx_codec_stream_info_t info;
        std::memset(&info, 0, sizeof info);
        info.sz = sizeof info;
        // With 640 x 360 expected, a key frame of 8000 x 8000 stops here. Inter frames carry no
        // size and pass, and data that cannot be peeked goes on to vpx_codec_decode, which reports
        // its own error.
        if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data, static_cast<unsigned int>(size), &info) ==
                VPX_CODEC_OK &&
            info.is_kf &&
            (static_cast<int32_t>(info.w) != m_expectedWidth || static_cast<int32_t>(info.h) != m_expectedHeight))
        {
            VEXO_REPORT_ERROR("WebM vpx error: a key frame of %u x %u in a track of %d x %d", info.w, info.h,
                              static_cast<int>(m_expectedWidth), static_cast<int>(m_expectedHeight));
            return false;
        }
    }
    const vpx_codec_err_t error = vpx_codec_decode(&m_context, data, static_cast<unsigned int>(size), nullptr, 0);
    if (error != VPX_CODEC_OK)
    {
        VEXO_REPORT_ERROR("WebM vpx error: %s", vpx_codec_err_to_string(error));
        return false;
    }
    return true;
}

bool Decoder_WebM_Codec_VP8::GetFrame(Image& out)
{
    if (!m_initialized)
        return false;
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* picture = vpx_codec_get_frame(&m_context, &iter);
    if (!picture)
        return false;
    const int32_t width = static_cast<int32_t>(picture->d_w);
    const int32_t height = static_cast<int32_t>(picture->d_h);
    for (int plane = 0; plane < 3; ++plane)
    {
        out.m_buffers[plane] = picture->planes[plane];
        ImageBufferDesc& desc = out.m_description.m_bufferDesc[plane];
        // Planes 1 and 2 hold chroma at half size both ways: 640 x 360 luma goes with 320 x 180.
        // The stride is kept apart from the width because libvpx rows can be longer than the
        // visible picture.
        desc.m_stride = picture->stride[plane];
        desc.m_width = plane == 0 ? width : static_cast<int32_t>(picture->d_w >> 1);
        desc.m_height = plane == 0 ? height : static_cast<int32_t>(picture->d_h >> 1);
    }
    // The loop fills three planes, so the fourth is cleared to keep a reused Image from carrying
    // an old pointer.
    out.m_buffers[3] = nullptr;
    out.m_description.m_bufferDesc[3] = ImageBufferDesc();
    return true;
}

void Decoder_WebM_Codec_VP8::StaticInit() {}

void Decoder_WebM_Codec_VP8::StaticShutdown() {}

} // namespace vexo
