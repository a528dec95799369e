// Video frames into textures on the graphics processor: the three 8-bit
// planes of a decoded frame (luma, red and blue difference) are turned into
// RGB by four texture-environment stages evaluating the limited-range BT.601
// conversion, drawn into the embedded frame buffer and copied straight into
// the output texture's tiled texels. No processor loop touches the pixels.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/Log.h"
#include "engine/display/Texture.h"

namespace QAN
{

namespace gfxwii_vexo
{
// Conversion constants in TEV units of 1/255. With Y, Cb, Cr in 0..1:
//   R = 2 (149 Y + 204 Cr - 111) / 255
//   G = 2 (149 Y - 50 Cb - 104 Cr + 68) / 255
//   B = 2 (149 Y + 255 Cb - 137) / 255
// Red and blue travel in their own lanes; green is worked out in the alpha
// lane (the only lane left free) and moved into green by the last stage.
struct SignedColor
{
    s16 r, g, b, a;
};
constexpr SignedColor colorBase = {-111, 0, -137, 68};
constexpr u32 colorCb = 0x0000FF32u;
constexpr u32 colorCr = 0xCC000068u;
constexpr u32 colorY = 0x95009595u;
constexpr SignedColor colorSwizzle = {0, 255, 0, -8};

// The plane bindings: luma, then the blue difference, then the red one.
constexpr u32 MapLuma = 0;
constexpr u32 MapCb = 1;
constexpr u32 MapCr = 2;

// The copy format that writes the texels of a texture of this pixel format.
gx::CopyFormat copyFormatFor(TexturePixFormat format)
{
    switch (format)
    {
    case TexturePixFormat::PF_CMPA: return gx::CopyFmt_RGB565;
    case TexturePixFormat::PF_LA8: return gx::CopyFmt_RG8;
    default: return gx::CopyFmt_RGBA8;
    }
}

gx::TexFormat tiledFormatOf(gx::CopyFormat format)
{
    switch (format)
    {
    case gx::CopyFmt_RGB565: return gx::TexFmt_RGB565;
    case gx::CopyFmt_G8: return gx::TexFmt_I8;
    case gx::CopyFmt_RG8: return gx::TexFmt_IA8;
    default: return gx::TexFmt_RGBA8;
    }
}

void vertex(f32 x, f32 y, f32 u, f32 v)
{
    gx::vertexPosition(x, y, 0.0f);
    gx::vertexColor(0xFFFFFFFFu);
    gx::vertexTexCoord(u, v);
}

// One region of the frame: a quad over the top `height` rows and the left
// `width` columns of a viewport `viewHeight` rows high (y grows upwards),
// showing the plane window [u0, u1] x [v0, v1], row v0 at its top.
void drawRegion(f32 width, f32 height, f32 viewHeight, f32 u0, f32 u1, f32 v0, f32 v1)
{
    const f32 bottom = viewHeight - height;
    gx::begin(gx::Primitive_Quads, 4);
    vertex(0.0f, bottom, u0, v1);
    vertex(0.0f, viewHeight, u0, v0);
    vertex(width, viewHeight, u1, v0);
    vertex(width, bottom, u1, v1);
    gx::end();
}

// The copy set-up shared by every copy of a frame: depth and colour
// written (the copy clears both behind it), no anti-aliasing or filter.
void setUpCopy()
{
    gx::setZMode(true, gx::Compare_Always, true);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);
    const u8 samples[12][2] = {};
    const u8 noTaps[7] = {0, 0, 21, 22, 21, 0, 0};
    gx::setCopyFilter(false, samples, false, noTaps);
}

// Frame-buffer rows [y, y + height) of the left `width` columns into `dest`
// (`size` bytes), clearing them behind. No sync between the copies: the
// library may make them with the draws around them, and the texture is read
// only after the texture-cache invalidation that ends the frame.
void copyRect(u32 y, u32 width, u32 height, gx::CopyFormat format, u8* dest, u32 size)
{
    gx::setTexCopySrc(0, y, width, height);
    gx::setTexCopyDst(width, height, format, false);
    gx::copyTex(dest, size, true);
}
} // namespace gfxwii_vexo

void GFXAdapter_WII::SetupYCbCrShader(Texture** textures, u32)
{
    using namespace gfxwii_vexo;
    gx::loadTexObject(textures[0]->m_TexObj, MapLuma);
    gx::loadTexObject(textures[2]->m_TexObj, MapCb);
    gx::loadTexObject(textures[1]->m_TexObj, MapCr);
    // Both coordinates come from the vertex's first set: the chroma planes
    // may be smaller than the luma plane and are sampled at the same
    // normalised place.
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevColorS10(gx::Reg_0, colorBase.r, colorBase.g, colorBase.b, colorBase.a);

    // Stages 0 to 2, in the red and blue lanes: base + Cb x K0 + Cr x K1,
    // then 2 (that + Y x K2) clamped. In the alpha lane (green): base -
    // Cb x K0a - Cr x K1a, then 2 (that + Y x K2a) clamped.
    struct Stage
    {
        u32 konst;
        u32 coord, map;
        gx::TevColorArg colorBase;
        gx::TevAlphaArg alphaBase;
        gx::TevOp alphaOp;
        gx::TevScale scale;
        bool clamp;
    };
    const Stage stages[3] = {
        {colorCb, 1, MapCb, gx::CC_C0, gx::CA_A0, gx::TevOp_Sub, gx::Scale_1, false},
        {colorCr, 1, MapCr, gx::CC_CPrev, gx::CA_APrev, gx::TevOp_Sub, gx::Scale_1, false},
        {colorY, 0, MapLuma, gx::CC_CPrev, gx::CA_APrev, gx::TevOp_Add, gx::Scale_2, true},
    };
    for (u32 i = 0; i < 3; ++i)
    {
        const Stage& st = stages[i];
        gx::setTevKonstColor(i, st.konst);
        gx::setTevKonstColorSel(i, gx::KonstSel(gx::KSel_K0 + i));
        gx::setTevKonstAlphaSel(i, gx::KonstSel(gx::KSel_K0_A + i));
        gx::setTevOrder(i, st.coord, st.map, gx::Channel_None);
        gx::setTevColorIn(i, gx::CC_Zero, gx::CC_TexC, gx::CC_Konst, st.colorBase);
        gx::setTevColorOp(i, gx::TevOp_Add, gx::Bias_Zero, st.scale, st.clamp, gx::Reg_Prev);
        gx::setTevAlphaIn(i, gx::CA_Zero, gx::CA_TexA, gx::CA_Konst, st.alphaBase);
        gx::setTevAlphaOp(i, st.alphaOp, gx::Bias_Zero, st.scale, st.clamp, gx::Reg_Prev);
        gx::setTevSwapMode(i, 0, 0);
    }

    // Stage 3: the alpha lane's result added to green only; alpha one half.
    gx::setTevColorS10(gx::Reg_1, colorSwizzle.r, colorSwizzle.g, colorSwizzle.b, colorSwizzle.a);
    gx::setTevColorIn(3, gx::CC_Zero, gx::CC_APrev, gx::CC_C1, gx::CC_CPrev);
    gx::setTevColorOp(3, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
    gx::setTevSwapMode(3, 0, 0);
    gx::setTevOrder(3, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
    gx::setTevAlphaIn(3, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero);
    gx::setTevAlphaOp(3, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, true, gx::Reg_Prev);

    gx::setChannelCount(0);
    gx::setTexGenCount(2);
    gx::setIndStageCount(0);
    gx::setTevStageCount(4);
}

void GFXAdapter_WII::ResetYCbCrShader()
{
    gx::setChannelCount(1);
    gx::setTexGenCount(1);
    gx::setIndStageCount(0);
    gx::setTevStageCount(1);
    for (u32 stage = 0; stage < 4; ++stage)
    {
        gx::setTevIndirect(stage, false);
        gx::setTevOrder(stage, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(stage, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero);
        gx::setTevAlphaIn(stage, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero);
        gx::setTevColorOp(stage, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::Reg_Prev);
        gx::setTevAlphaOp(stage, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::Reg_Prev);
        gx::setTevSwapMode(stage, 0, 0);
    }
    for (u32 coord = 0; coord < 5; ++coord)
        gx::setTexCoordGen(coord, gx::TexGen_Mtx2x4, gx::TexGenSource(gx::TexGenSrc_Tex0 + coord),
                           gx::TEX_MATRIX_IDENTITY);
    for (u32 konst = 0; konst < 4; ++konst)
        gx::setTevKonstColor(konst, 0);
    gx::setTevColorS10(gx::Reg_0, 0, 0, 0, 0);
    gx::setTevColorS10(gx::Reg_1, 0, 0, 0, 0);
    gx::setTevColorS10(gx::Reg_2, 0, 0, 0, 0);
}

bool GFXAdapter_WII::vexoBands(u32 width, u32 height, VexoBands& bands) const
{
    const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
    bands = VexoBands{};
    // Regions start on whole tiles (4 x 4 texels) of the output, so that each
    // copy lands on its own texels.
    const u32 maxWidth = mode.fbWidth & ~3u;
    const u32 maxHeight = mode.efbHeight & ~3u;
    if (width == 0 || height == 0 || width > MAX_VEXO_SIDE || height > MAX_VEXO_SIDE || maxWidth == 0 ||
        maxHeight == 0)
        return false;
    bands.width = width < mode.fbWidth ? width : mode.fbWidth;
    bands.main = height < mode.efbHeight ? height : mode.efbHeight;
    if (width > bands.width)
        bands.width = maxWidth;
    if (height > bands.main)
        bands.main = maxHeight;
    bands.columns = (width + bands.width - 1) / bands.width;
    bands.rows = (height + bands.main - 1) / bands.main;
    bands.lower = bands.rows > 1 ? height - bands.main : 0;
    return true;
}

void GFXAdapter_WII::drawVexo(Texture** textures, u32 count)
{
    using namespace gfxwii_vexo;
    if (!textures || count < 4)
        return;
    Texture* out = textures[count - 1];
    if (!out || !out->m_adapterimplementationData || !out->m_TexObj.data)
        return;
    for (u32 plane = 0; plane < 3; ++plane)
        if (!textures[plane] || !textures[plane]->m_TexObj.valid)
            return;
    VexoBands bands;
    if (!vexoBands(out->m_sizeX, out->m_sizeY, bands))
    {
        QAN_LOG_ERROR("video frame of %u x %u refused: sides of 1 to %u texels", out->m_sizeX, out->m_sizeY,
                      MAX_VEXO_SIDE);
        return;
    }
    const u32 w = bands.width;
    const u32 h = bands.main;
    const f32 fw = f32(w);
    const gx::CopyFormat format = copyFormatFor(out->m_pixFormat);
    u8* texels = const_cast<u8*>(out->m_TexObj.data);
    const u32 texelBytes = out->m_TexObj.dataSize;

    LockRendering();
    setCullMode(GFX_CULLMODE(0));
    depthMask(0);
    depthTest(0);
    setAlphaBlend(GFX_BLEND_COPY);
    const u32 saved = mu32_CurClearColor;
    clear(1u, 0x000000FFu);

    m_worldViewProj.push();
    setOrthoView(0.0f, fw, 0.0f, f32(h));
    gx::setViewport(0.0f, 0.0f, fw, f32(h), -1.0f, 1.0f);
    gx::setScissor(0, 0, w, h);

    SetupYCbCrShader(textures, count - 1);

    beginQuadVertices(true);

    // Regions of at most w x h texels, left to right and top to bottom. The
    // top row of the frame buffer shows the region's first plane row, so
    // each copy is upright.
    const u32 sizeX = out->m_sizeX, sizeY = out->m_sizeY;
    const u32 tileBytes = gx::getTexBufferSize(4, 4, tiledFormatOf(format), false, 0);
    const u32 tilesX = (sizeX + 3) / 4;
    for (u32 y0 = 0; y0 < sizeY; y0 += h)
    {
        const u32 ch = sizeY - y0 < h ? sizeY - y0 : h;
        for (u32 x0 = 0; x0 < sizeX; x0 += w)
        {
            const u32 cw = sizeX - x0 < w ? sizeX - x0 : w;
            // The region's pixels write no depth (the copy set-up of the
            // region before turns depth writes on for its clear).
            gx::setZMode(true, gx::Compare_Always, false);
            drawRegion(f32(cw), f32(ch), f32(h), f32(x0) / f32(sizeX), f32(x0 + cw) / f32(sizeX),
                       f32(y0) / f32(sizeY), f32(y0 + ch) / f32(sizeY));
            setUpCopy();
            if (cw == sizeX)
            {
                // Whole texture rows: one copy from the region's first row of tiles.
                const u32 offset = (y0 / 4) * tilesX * tileBytes;
                if (offset < texelBytes)
                    copyRect(0, cw, ch, format, texels + offset, texelBytes - offset);
                continue;
            }
            // Part of each texture row: its tiles are only contiguous within
            // one row of tiles, so one copy per four rows.
            for (u32 y = 0; y < ch; y += 4)
            {
                const u32 offset = ((y0 + y) / 4 * tilesX + x0 / 4) * tileBytes;
                if (offset < texelBytes)
                    copyRect(y, cw, ch - y < 4 ? ch - y : 4, format, texels + offset, texelBytes - offset);
            }
        }
    }

    gx::invalidateTexAll();
    const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
    gx::setCopyFilter(mode.aa != 0, mode.samplePattern, m_VFilterEnable != 0, mode.vfilter);
    colorMask(1, 0);
    ResetYCbCrShader();
    renderContext_SetDefault();

    clear(1u, saved);
    m_worldViewProj.pop();
    // Forces the second clear through even where an unchanged colour is skipped.
    mu32_CurClearColor = 0x00006666u;
    clear(1u, saved);
    UnlockRendering();
}

} // namespace QAN
