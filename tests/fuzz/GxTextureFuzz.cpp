// Fuzz entry point of the graphics stand-in's texture sampling: texels come
// from outside (cooked texture files, palettes), so every fetch must stay in
// the buffer the caller declared, whatever the sizes, format and filters say.
// Input: 8 bytes of settings, then the texel buffer (its exact length is the
// declared size, so a read past it is caught by the sanitizer):
//   0 width - 1 (low 6 bits), 1 height - 1 (low 6 bits), 2 format (mod 5),
//   3 wrap S (mod 3) and wrap T (bits 2-3, mod 3), 4 flags (bit 0 mipmaps,
//   bits 1-3 minification filter mod 6, bit 4 linear magnification, bit 5
//   the texture also drives an indirect stage), 5 maximum LOD (mod 11),
//   6 LOD bias in sixteenths (signed), 7 quad side in pixels (0 = 1) and the
//   coordinate range (side / 8 repeats, negative start).
// Seeds in corpus/gx_texture were written by printf, e.g. an 8 x 8 CMPR image:
//   { printf '\x07\x07\x04\x05\x11\x00\x00\x40'; head -c 32 /dev/zero; } > cmpr_8x8

#include "platform/gx/gx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const u32 w = (data[0] & 63u) + 1;
    const u32 h = (data[1] & 63u) + 1;
    const auto format = static_cast<gx::TexFormat>(data[2] % 5);
    const auto wrapS = static_cast<gx::WrapMode>(data[3] % 3);
    const auto wrapT = static_cast<gx::WrapMode>((data[3] >> 2) % 3);
    const bool mipmap = (data[4] & 1) != 0;
    const auto minFilter = static_cast<gx::TexFilter>(((data[4] >> 1) & 7) % 6);
    const auto magFilter = (data[4] & 16) != 0 ? gx::Filter_Linear : gx::Filter_Near;
    const bool indirect = (data[4] & 32) != 0;
    const f32 maxLod = f32(data[5] % 11);
    const f32 bias = f32(static_cast<s8>(data[6])) / 16.0f;
    const f32 side = data[7] == 0 ? 1.0f : f32(data[7]);
    const f32 repeats = side / 8.0f;
    const std::vector<u8> texels(data + 8, data + size);

    // The frame buffer is cleared once: clearing it for every input was most
    // of an input's time. The state goes back to power-on for each.
    static const bool s_framebufferReady = (gx::init(), true);
    (void)s_framebufferReady;
    gx::resetState();
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);

    gx::TexObject tex;
    gx::initTexObject(tex, texels.empty() ? nullptr : texels.data(), u32(texels.size()), w, h, format, wrapS, wrapT, mipmap);
    gx::initTexObjectLod(tex, minFilter, magFilter, 0.0f, maxLod, bias);
    gx::loadTexObject(tex, 0);
    gx::loadTexObject(tex, 1);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevOrder(0, 0, 0, gx::Channel_None);
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
    if (indirect)
    {
        const f32 m[2][3] = {{1, 0, 0.5f}, {0, 1, -0.5f}};
        gx::setIndStageCount(1);
        gx::setIndTexOrder(0, 1);
        gx::setIndTexMatrix(m, 3);
        gx::setTevIndirect(0, true);
    }
    const f32 s0 = -repeats, s1 = repeats;
    const f32 c[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    const f32 uv[4][2] = {{s0, s0}, {s1, s0}, {s1, s1}, {s0, s1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(c[i][0], c[i][1], 0.5f);
        gx::vertexTexCoord(uv[i][0], uv[i][1]);
    }
    return 0;
}
