/*
 * Turns one run of text into textured quads and draws them, with one vertex buffer per font page.
 * Setters store a value and mark the run dirty when it differs; computeMeshByPage does the costly
 * work later, and repeats it on each call while an effect chain is attached. drawMesh draws what
 * the last meshing left and does not mesh by itself, so computeMeshByPage has to come first, as in
 * directDraw. Meshes are laid out around the pivot with y up, and the matrix made at draw time
 * adds the run's scale, angle and position.
 */
#include "engine/display/FontText.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/FontEffect.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

namespace QAN
{

// The text meshes are vertex format 7: position, the colour as one u32
// value (red in the top byte), texture coordinates.
static_assert(sizeof(VertexPCT) == 24, "text vertices are 24 bytes");

namespace
{
using SIMDSoftware::simd::loadXYZW;

// The corner colours of a glyph start as opaque white and are handed to the effect chain before
// the quad is written.
constexpr u32 kWhite = 0xFFFFFFFFu;

// Writes one vertex and moves the caller's pointer on, so successive calls fill the buffer in
// order. The caller must have sized the buffer for them.
inline void putVertex(VertexPCT*& out, const Vec3d& p, u32 color, const Vec2d& uv)
{
    out->m_pos = p;
    out->m_color = color;
    out->m_uv = uv;
    ++out;
}

// Two triangles: top-left, top-right, bottom-right, bottom-left, top-left,
// bottom-right; the left corners take the left colour.
inline void putQuad(VertexPCT*& out, const Vec3d* p, const Vec2d* uv, u32 left, u32 right)
{
    putVertex(out, p[0], left, uv[0]);
    putVertex(out, p[1], right, uv[1]);
    putVertex(out, p[2], right, uv[2]);
    putVertex(out, p[3], left, uv[3]);
    putVertex(out, p[0], left, uv[0]);
    putVertex(out, p[2], right, uv[2]);
}

// Answers null for a page beyond the font's textures, for an empty slot and for a texture that is
// not loaded yet. drawMesh then skips the page and asks again at the next draw.
const Texture* pageTexture(const FontTemplate& font, u32 page)
{
    if (page >= font.m_textures.size())
        return nullptr;
    const Resource* resource = font.m_textures[page].getResource();
    if (!resource || !resource->isPhysicallyLoaded())
        return nullptr;
    return static_cast<const Texture*>(resource);
}
} // namespace

// The clipping rectangle starts with its minimum above its maximum, which isClipping reads as no
// clipping at all.
FontText::FontText()
    : GFXPrimitive(TYPE_REGULAR), m_color(Color::white()), m_shadowOffset(0.0f, 0.0f), m_shadowColor(Color::black()),
      m_position(0.0f, 0.0f, 0.0f), m_localPivot(0.0f, 0.0f), m_localScale(1.0f, 1.0f), m_offset(0.0f, 0.0f, 0.0f),
      m_gradientColor(Color::black()), m_area(0.0f, 0.0f),
      m_clippingRect(Vec2d(FLT_MAX, FLT_MAX), Vec2d(-FLT_MAX, -FLT_MAX)), m_ProgressiveColor(Color::white())
{
}

FontText::FontText(const FontText& other) : GFXPrimitive(other)
{
    copyAttributes(other);
}

FontText& FontText::operator=(const FontText& other)
{
    if (this != &other)
    {
        GFXPrimitive::operator=(other);
        freeMesh();
        copyAttributes(other);
    }
    return *this;
}

// Inside the constructor the parameter is an lvalue, so the base part is copied. The meshes come
// last: copyAttributes marks this run dirty, and takeMeshes then restores the dirty flag and
// thinnest glyph that belong to the meshes taken over.
FontText::FontText(FontText&& other) noexcept : GFXPrimitive(other)
{
    copyAttributes(other);
    takeMeshes(other);
}

FontText& FontText::operator=(FontText&& other) noexcept
{
    if (this != &other)
    {
        GFXPrimitive::operator=(other);
        // The old buffers are released before the swap, so the other run receives empty lists
        // instead of this run's buffers.
        freeMesh();
        copyAttributes(other);
        takeMeshes(other);
    }
    return *this;
}

FontText::~FontText()
{
    freeMesh();
}

// The font and the effect chain are copied as plain pointers. Both runs then refer to the same
// objects, which neither of them deletes, so these must outlive both runs.
void FontText::copyAttributes(const FontText& o)
{
    m_text = o.m_text;
    m_font = o.m_font;
    m_size = o.m_size;
    m_color = o.m_color;
    m_shadowOffset = o.m_shadowOffset;
    m_shadowColor = o.m_shadowColor;
    m_is2D = o.m_is2D;
    m_position = o.m_position;
    m_localPivot = o.m_localPivot;
    m_localScale = o.m_localScale;
    m_offset = o.m_offset;
    m_localAngle = o.m_localAngle;
    m_constAdvanceChar_Size = o.m_constAdvanceChar_Size;
    m_constAdvanceChar_Min = o.m_constAdvanceChar_Min;
    m_constAdvanceChar_Max = o.m_constAdvanceChar_Max;
    m_useGradient = o.m_useGradient;
    m_gradientScale = o.m_gradientScale;
    m_gradientColor = o.m_gradientColor;
    m_effectChain = o.m_effectChain;
    m_area = o.m_area;
    m_clippingRect = o.m_clippingRect;
    m_currentColorisationRatio = o.m_currentColorisationRatio;
    m_useProgressiveColor = o.m_useProgressiveColor;
    m_ProgressiveColor = o.m_ProgressiveColor;
    m_BlendMode = o.m_BlendMode;
    m_minGlyphSize = o.m_minGlyphSize;
    // The meshes stay with their owner: this run builds its own.
    m_thinnestGlyph = Vec2d(FLT_MAX, FLT_MAX);
    m_bIsDirty = 1;
}

// Expects this run's mesh lists to be empty. The other run keeps its text and attributes, so
// marking it dirty lets it build new meshes if it is drawn again.
void FontText::takeMeshes(FontText& other)
{
    m_meshByPage.swap(other.m_meshByPage);
    m_glyphEdges.swap(other.m_glyphEdges);
    std::swap(m_thinnestGlyph, other.m_thinnestGlyph);
    m_bIsDirty = other.m_bIsDirty;
    other.m_bIsDirty = 1;
}

void FontText::setText(const String8& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_bIsDirty = 1;
    // New text starts unfilled. There is one ratio per byte, so text with multi-byte characters
    // has more ratios than glyphs, but not fewer.
    m_currentColorisationRatio.clear();
    for (u32 i = 0; i < m_text.getLen(); ++i)
        m_currentColorisationRatio.push_back(0.0f);
}

void FontText::appendText(const String8& text)
{
    if (text.getLen() == 0)
        return;
    m_text += text;
    m_bIsDirty = 1;
    // Ratios already set are kept, so a fill in progress goes on; just the added bytes start at
    // zero.
    while (m_currentColorisationRatio.size() < m_text.getLen())
        m_currentColorisationRatio.push_back(0.0f);
}

void FontText::setFontTemplate(const FontTemplate& font)
{
    if (m_font == &font)
        return;
    m_font = &font;
    m_bIsDirty = 1;
}

void FontText::setLocalPivot(const Vec2d& pivot)
{
    if (pivot.m_x == m_localPivot.m_x && pivot.m_y == m_localPivot.m_y)
        return;
    m_localPivot = pivot;
    m_bIsDirty = 1;
}

void FontText::setAdvanceCharSize(char c)
{
    if (c != m_constAdvanceChar_Size)
        m_constAdvanceChar_Size = c, m_bIsDirty = 1;
}

void FontText::setAdvanceCharMin(char c)
{
    if (c != m_constAdvanceChar_Min)
        m_constAdvanceChar_Min = c, m_bIsDirty = 1;
}

void FontText::setAdvanceCharMax(char c)
{
    if (c != m_constAdvanceChar_Max)
        m_constAdvanceChar_Max = c, m_bIsDirty = 1;
}

void FontText::setCurrentColorisationRatio(u32 index, f32 ratio)
{
    if (index >= m_currentColorisationRatio.size())
        return;
    m_currentColorisationRatio[index] = ratio;
    m_bIsDirty = 1;
}

// Dividing by the scale gives the least size in mesh units: one pixel at scale 0.5 asks for 2
// units, which cover one pixel again once drawn. A zero scale gives zero, which turns the growth
// off.
void FontText::setMinGlyphSize(const Vec2d& pixel)
{
    const f32 sx = std::fabs(m_localScale.m_x);
    const f32 sy = std::fabs(m_localScale.m_y);
    const Vec2d least(sx > 0.0f ? pixel.m_x / sx : 0.0f, sy > 0.0f ? pixel.m_y / sy : 0.0f);
    // The mesh changes only if the least size changed and the thinnest glyph lies below the old or
    // the new one. With a thinnest glyph of 3, going from 1 to 2 needs no new mesh; with one of
    // 1.5 it does.
    const auto grows = [](f32 thinnest, f32 before, f32 now) {
        return before != now && (thinnest < before || thinnest < now);
    };
    if (grows(m_thinnestGlyph.m_x, m_minGlyphSize.m_x, least.m_x) ||
        grows(m_thinnestGlyph.m_y, m_minGlyphSize.m_y, least.m_y))
        m_bIsDirty = 1;
    m_minGlyphSize = least;
}

void FontText::freeMesh()
{
    for (QAN_Mesh& mesh : m_meshByPage)
        mesh.removeVertexBuffer(1);
    m_meshByPage.clear();
    m_glyphEdges.clear();
}

void FontText::computeMeshByPage()
{
    // Finished effects are dropped from the front of the chain. One that sits behind a running
    // effect stays until it reaches the front. The links themselves are not changed, just the
    // pointer to the first.
    while (m_effectChain && m_effectChain->m_fontEffect && m_effectChain->m_fontEffect->m_finished)
        m_effectChain = m_effectChain->m_next;
    if (!m_bIsDirty && !m_effectChain)
        return;
    // Cleared before the checks below, so a run without font or glyphs counts as clean too and is
    // not tried again on each call; setFontTemplate or setText marks it dirty later.
    m_bIsDirty = 0;
    freeMesh();
    m_thinnestGlyph = Vec2d(FLT_MAX, FLT_MAX);
    if (!m_font)
        return;
    const FontTemplate& font = *m_font;
    const f32 scale = font.getScale(m_size);
    const f32 texW = f32(font.m_common.m_scaleW);
    const f32 texH = f32(font.m_common.m_scaleH);
    const u32 pageCount = font.m_pages.size();
    const char* bytes = m_text.cStr();
    const u32 length = m_text.getLen();

    // First of two passes over the text: it counts the glyphs of each page so that the buffers can
    // be created at their final size. The second pass must skip the same glyphs as this one, or
    // its writes would run past the end of a buffer.
    vector<u32> perPage;
    perPage.resize(pageCount);
    for (u32& n : perPage)
        n = 0;
    u32 total = 0;
    u32 code = 0;
    for (u32 pos = 0; FontTemplate::decodeNext(bytes, length, pos, code);)
        if (const FontTemplate::Char* g = font.getCharDesc(int(code)))
            if (u32(g->m_page) < pageCount)
                ++perPage[u32(g->m_page)], ++total;
    if (total == 0)
        return;

    m_meshByPage.resize(pageCount);
    m_glyphEdges.resize(pageCount);
    vector<VertexPCT*> writers;
    writers.resize(pageCount);
    for (u32 page = 0; page < pageCount; ++page)
    {
        writers[page] = nullptr;
        if (perPage[page] == 0)
            continue;
        QAN_Mesh& mesh = m_meshByPage[page];
        mesh.createVertexBuffer(perPage[page] * 6, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_static, VB_T_FONT);
        // Without a buffer, or when the lock yields no memory, the page's writer stays null. The
        // glyph loop then writes no vertices for the page but still records the glyph edges.
        void* data = nullptr;
        if (mesh.m_vtxBuffer)
            mesh.LockVertexBuffer(&data);
        writers[page] = static_cast<VertexPCT*>(data);
    }

    // Starting the pen at minus the pivot puts the pivot at x zero, the point about which the
    // matrix scales and turns.
    f32 x = -m_localPivot.m_x;
    const f32 lineTop = scale * f32(font.m_common.m_lineHeight);
    // The pivot's y counts downwards in 2D while the mesh has y up, hence the opposite signs.
    const f32 top = m_is2D ? lineTop + m_localPivot.m_y : lineTop - m_localPivot.m_y;
    f32 fixed = 0.0f;
    // The fixed cell is as wide as the advance of the glyph for this character. Zero, or a
    // character the font lacks, leaves the glyphs with their own advances.
    if (m_constAdvanceChar_Size != 0)
        if (const FontTemplate::Char* g = font.getCharDesc(int(static_cast<int8_t>(m_constAdvanceChar_Size))))
            fixed = scale * f32(g->m_advanceX);
    const f32 outline = scale * f32(font.m_info.m_outline);

    // Where the glyphs lie inside the clipping area, for edge fades.
    Vec3d clipOffset = m_offset;
    if (isClipping())
    {
        clipOffset.m_x = m_position.m_x + m_offset.m_x - m_clippingRect.m_Min.m_x;
        clipOffset.m_y = m_position.m_y + m_offset.m_y - m_clippingRect.m_Min.m_y;
        // The division brings the distance into mesh units, in which the corners are given. It is
        // left out for a zero scale and for a negative x scale.
        if (m_localScale.m_x > 0.0f && m_localScale.m_y != 0.0f)
        {
            clipOffset.m_x /= m_localScale.m_x;
            clipOffset.m_y /= m_localScale.m_y;
        }
    }

    for (u32 pos = 0; FontTemplate::decodeNext(bytes, length, pos, code);)
    {
        const FontTemplate::Char* g = font.getCharDesc(int(code));
        if (!g || u32(g->m_page) >= pageCount)
            continue;
        const u32 page = u32(g->m_page);
        // Both edges are shifted by half a texel: x 10 and width 20 in a texture 256 wide give
        // 10.5/256 to 30.5/256.
        const f32 uL = (f32(g->m_x) + 0.5f) / texW;
        const f32 vT = (f32(g->m_y) + 0.5f) / texH;
        const f32 uR = uL + f32(g->m_width) / texW;
        const f32 vB = vT + f32(g->m_height) / texH;
        f32 advance = scale * f32(g->m_advanceX);
        f32 w = scale * f32(g->m_width);
        f32 h = scale * f32(g->m_height);
        f32 ox = scale * f32(g->m_offsetX);
        f32 oy = scale * f32(g->m_offsetY);
        // Taken before any growth, because setMinGlyphSize compares against the natural sizes.
        // Glyphs without width or height have nothing to grow and are left out.
        if (w > 0.0f && w < m_thinnestGlyph.m_x)
            m_thinnestGlyph.m_x = w;
        if (h > 0.0f && h < m_thinnestGlyph.m_y)
            m_thinnestGlyph.m_y = h;
        // A glyph thinner than a pixel of the frame may cover no pixel centre
        // and vanish: it grows about its middle to one pixel, over the same
        // texels.
        if (w > 0.0f && w < m_minGlyphSize.m_x)
        {
            // With w 0.4 and a least width of 1, the glyph moves left by 0.3 and becomes 1 wide,
            // so its middle stays put. The advance is untouched, so the text keeps its spacing.
            ox -= 0.5f * (m_minGlyphSize.m_x - w);
            w = m_minGlyphSize.m_x;
        }
        if (h > 0.0f && h < m_minGlyphSize.m_y)
        {
            oy -= 0.5f * (m_minGlyphSize.m_y - h);
            h = m_minGlyphSize.m_y;
        }
        if (fixed != 0.0f && FontTemplate::usesFixedAdvance(code, m_constAdvanceChar_Min, m_constAdvanceChar_Max))
        {
            // Centred in the fixed cell; a wider glyph keeps its offset.
            const f32 spare = (fixed - advance) * 0.5f;
            // In a cell of 10 a glyph with an advance of 6 moves right by 2, and the pen then goes
            // on by the full 10.
            ox += spare > 0.0f ? spare : 0.0f;
            advance = fixed;
        }
        Vec3d p[4] = {Vec3d(x + ox, top - oy, 0.0f), Vec3d(x + ox + w, top - oy, 0.0f),
                      Vec3d(x + ox + w, top - oy - h, 0.0f), Vec3d(x + ox, top - oy - h, 0.0f)};
        Vec2d uv[4] = {Vec2d(uL, vT), Vec2d(uR, vT), Vec2d(uR, vB), Vec2d(uL, vB)};
        u32 left = kWhite, right = kWhite;
        if (m_effectChain)
        {
            // The seed comes from the glyph's place, size and id, so meshing unchanged text again
            // gives the same seed and an effect does not jump between rebuilds. The mask and the
            // division bring it into 0 to 1.
            const u32 bits = std::bit_cast<u32>(x + top + w + h);
            const f32 seed = f32((bits | u32(g->m_id)) & 0xFFu) / 255.0f;
            for (FontEffectChain* link = m_effectChain; link; link = link->m_next)
                if (link->m_fontEffect)
                    link->m_fontEffect->apply(p[0], p[1], p[2], p[3], uv[0], uv[1], uv[2], uv[3], left, right, seed,
                                              m_area, clipOffset);
        }
        if (writers[page])
            putQuad(writers[page], p, uv, left, right);
        // Read from the corners after the effect chain has run, so the edges match the quad that
        // was written.
        m_glyphEdges[page].push_back(Vec2d(p[0].m_x, p[2].m_x));
        x += advance + outline;
    }

    if (m_effectChain)
    {
        // Once the chain is dropped, later calls return early until something marks the run dirty.
        // A single animated or incomplete link keeps the chain, and with it the rebuild on each
        // call.
        bool allStatic = true;
        for (FontEffectChain* link = m_effectChain; link; link = link->m_next)
            if (!link->m_fontEffect || !link->m_fontEffect->m_params || !link->m_fontEffect->m_params->m_static)
                allStatic = false;
        // Baked into the mesh once.
        if (allStatic)
            m_effectChain = nullptr;
    }
    for (QAN_Mesh& mesh : m_meshByPage)
        if (mesh.m_vtxBuffer)
            mesh.UnlockVertexBuffer();
}

// Scale is applied before rotation: the rows hold the turned axes multiplied by sx and sy, and at
// angle zero these are simply the diagonal. In 2D the depth is left out of the translation.
void FontText::computeFinalMatrix(Matrix44& out) const
{
    const f32 c = std::cos(m_localAngle);
    const f32 s = std::sin(m_localAngle);
    const f32 sx = m_localScale.m_x;
    const f32 sy = m_localScale.m_y;
    out.setI(loadXYZW(sx * c, sx * s, 0.0f, 0.0f));
    out.setJ(loadXYZW(-sy * s, sy * c, 0.0f, 0.0f));
    out.setK(loadXYZW(0.0f, 0.0f, 1.0f, 0.0f));
    out.setT(loadXYZW(m_position.m_x + m_offset.m_x, m_position.m_y + m_offset.m_y,
                      m_is2D ? 0.0f : m_position.m_z + m_offset.m_z, 1.0f));
}

void FontText::setupScissor(GFXAdapter* adapter, const Vec2d& offset) const
{
    if (isClipping())
        QAN_ClippingMesh::setClipScissor(adapter, m_clippingRect, m_position.m_z, m_is2D != 0, offset);
}

void FontText::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    computeMeshByPage();
    drawMesh(context, adapter);
}

void FontText::drawMesh(const RenderPassContext& context, GFXAdapter* adapter)
{
    if (!m_font || !adapter)
        return;
    const FontTemplate& font = *m_font;
    const f32 scale = font.getScale(m_size);
    Matrix44 matrix;
    computeFinalMatrix(matrix);
    const f32 tx = m_position.m_x + m_offset.m_x;
    f32 ty = m_position.m_y + m_offset.m_y;
    const f32 tz = m_is2D ? 0.0f : m_position.m_z + m_offset.m_z;
    if (m_is2D)
    {
        // 2D positions count y down from the top, while the mesh has y up: on a target 720 high, y
        // 100 becomes 620.
        ty = context.m_passRenderTargetSize.m_y - ty;
        matrix.setT(loadXYZW(tx, ty, tz, 1.0f));
    }
    GFX_Vector4 gradient;
    gradient.x = m_useGradient ? 1.0f / m_gradientScale : 0.0f;
    for (u32 page = 0; page < m_meshByPage.size(); ++page)
    {
        QAN_VertexBuffer* buffer = m_meshByPage[page].m_vtxBuffer;
        const Texture* texture = pageTexture(font, page);
        if (!buffer || !texture)
            continue;
        if (!adapter->setGfxMatDefault())
            continue;
        const u32 vertexCount = buffer->m_nVertex;
        adapter->setAlphaBlend(m_BlendMode);
        // The shadow goes first so that the text covers it. Offsets close to zero skip the extra
        // draw.
        if (std::fabs(m_shadowOffset.m_x) > 0.00001f || std::fabs(m_shadowOffset.m_y) > 0.00001f)
        {
            // The offset is in 1/50 of the drawn font size.
            const f32 k = 3.0f * scale * f32(font.m_common.m_lineHeight) / 150.0f;
            setupScissor(adapter, m_shadowOffset);
            Matrix44 shadow = matrix;
            // A drawn line height of 100 gives k = 2, so an offset of 3 moves the shadow by 6. A
            // positive y offset moves it down.
            shadow.setT(loadXYZW(tx + k * m_shadowOffset.m_x, ty - k * m_shadowOffset.m_y, tz, 1.0f));
            adapter->setMatrixTransform(MATRIXMODE(3), &shadow);
            adapter->SetTexture(0, texture, 1);
            // The gradient switch is zero here, whatever the run uses, so the shadow is drawn
            // without gradient.
            adapter->setShaderForFont(0, 0, gradient, m_gradientColor, m_useProgressiveColor, m_ProgressiveColor);
            adapter->setGlobalColor(m_shadowColor);
            adapter->setVertexBuffer(buffer);
            adapter->DrawVertexBuffer(GFX_TRIANGLES, 0, vertexCount);
        }
        setupScissor(adapter, Vec2d(0.0f, 0.0f));
        adapter->SetTexture(0, texture, 1);
        adapter->setShaderForFont(0, m_useGradient, gradient, m_gradientColor, m_useProgressiveColor,
                                  m_ProgressiveColor);
        adapter->setGlobalColor(m_color);
        adapter->setMatrixTransform(MATRIXMODE(3), &matrix);
        adapter->setVertexBuffer(buffer);
        adapter->DrawVertexBuffer(GFX_TRIANGLES, 0, vertexCount);
        if (m_useProgressiveColor)
            drawProgressive(adapter, page, vertexCount, scale);
    }
    if (isClipping())
        adapter->setScissorRect(nullptr);
}

// Draws the page again in the fill colour behind a scissor that ends at the fill's edge. It relies
// on the buffer, texture, shader and matrix that drawMesh has just set. Nothing is filled while
// the first ratio is zero.
void FontText::drawProgressive(GFXAdapter* adapter, u32 page, u32 vertexCount, f32 scale)
{
    const u32 glyphs = getGlyphCount(page);
    if (glyphs == 0 || m_currentColorisationRatio.size() == 0 || m_currentColorisationRatio[0] == 0.0f)
        return;
    const auto ratio = [this](u32 i) { return i < m_currentColorisationRatio.size() ? m_currentColorisationRatio[i] : 0.0f; };
    // Finds the first glyph that is not completely filled, or the last one when all are. The early
    // return for zero glyphs keeps glyphs - 1 from wrapping.
    u32 k = 0;
    while (k < glyphs && ratio(k) >= 1.0f)
        ++k;
    if (k > glyphs - 1)
        k = glyphs - 1;
    const f32 sx = m_localScale.m_x;
    const f32 right = m_glyphEdges[page][k].m_y * sx;
    // The first glyph fills from its own left edge.
    const f32 previous = k > 0 ? m_glyphEdges[page][k - 1].m_y * sx : m_glyphEdges[page][0].m_x * sx;
    // With right edges at 10 and 22, scale 1, position 0 and ratios 1 and 0.5, k is 1 and the edge
    // lies at 10 + 0.5 * 12 = 16.
    f32 edge = m_position.m_x + previous + ratio(k) * std::fabs(right - previous);
    // The extra unit makes up for the truncation to int below, which could leave the last column
    // of the text unfilled.
    if (k == glyphs - 1)
        edge += 1.0f;
    GFX_RECT rect;
    rect.left = int(m_position.m_x);
    rect.top = int(m_position.m_y - scale * f32(m_font->m_common.m_lineHeight));
    rect.right = int(edge);
    rect.bottom = int(m_position.m_y + 1.0f);
    adapter->setScissorRect(&rect);
    Color fill = m_ProgressiveColor;
    // The fill takes the alpha of the text, so both fade together.
    fill.setAlpha(m_color.getAlpha());
    adapter->setGlobalColor(fill);
    adapter->DrawVertexBuffer(GFX_TRIANGLES, 0, vertexCount);
    // The colour and the scissor are put back, the latter to the whole screen area, so the narrow
    // fill rectangle does not cut what is drawn next.
    adapter->setGlobalColor(m_color);
    GFX_Viewport viewport;
    adapter->getViewport(viewport);
    GFX_RECT whole;
    whole.left = int(viewport.m_x);
    whole.top = int(viewport.m_y);
    whole.right = whole.left + int(adapter->getScreenWidth());
    whole.bottom = whole.top + int(adapter->getScreenHeight());
    adapter->setScissorRect(&whole);
}

} // namespace QAN
