#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <cfloat>

namespace QAN
{

class FontTemplate;
struct FontEffectChain;
class GFXAdapter;
class RenderPassContext;

// One run of text in one font with one set of drawing attributes: size,
// colour, shadow, gradient, progressive (karaoke) colour, clipping and an
// optional chain of per-glyph effects. Drawn with the 2D layers when m_is2D
// is set, otherwise in the world at the depth m_position.z. Its meshes, one
// per font page, are rebuilt when something changed or an effect animates.
class FontText : public GFXPrimitive
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;

    FontText();
    // A copy takes the attributes, never the meshes: it starts with none and
    // builds its own, so two runs never free the same buffers.
    FontText(const FontText& other);
    FontText& operator=(const FontText& other);
    FontText(FontText&& other) noexcept;
    FontText& operator=(FontText&& other) noexcept;
    ~FontText();

    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    void setText(const String8& text);
    void appendText(const String8& text);
    void setFontTemplate(const FontTemplate& font);
    void setLocalPivot(const Vec2d& pivot);
    void setAdvanceCharSize(char c);
    void setAdvanceCharMin(char c);
    void setAdvanceCharMax(char c);
    void setEffectChain(FontEffectChain* chain) { m_effectChain = chain; }
    void setCurrentColorisationRatio(u32 index, f32 ratio);
    // One pixel of the frame the run is drawn into (2D pass units, before
    // the run's scale is taken out): glyphs thinner than that grow about
    // their middle to it, so thin strokes (a hyphen, a dot) never fall
    // between the frame's pixels. Marks the run dirty only when the new size
    // changes how far some glyph grows, so a run whose scale animates is not
    // re-meshed every frame for nothing.
    void setMinGlyphSize(const Vec2d& pixel);
    const Vec2d& getMinGlyphSize() const { return m_minGlyphSize; }

    void computeMeshByPage();
    void drawMesh(const RenderPassContext& context, GFXAdapter* adapter);
    void computeFinalMatrix(Matrix44& out) const;
    void setupScissor(GFXAdapter* adapter, const Vec2d& offset) const;
    void freeMesh();

    bool isClipping() const
    {
        return m_clippingRect.m_Min.m_x <= m_clippingRect.m_Max.m_x &&
               m_clippingRect.m_Min.m_y <= m_clippingRect.m_Max.m_y;
    }
    // Glyphs meshed on a page (a sixth of its vertices).
    u32 getGlyphCount(u32 page) const { return page < m_glyphEdges.size() ? m_glyphEdges[page].size() : 0; }
    // Left and right x of a page's glyph as meshed (before the run's scale).
    const Vec2d& getGlyphEdges(u32 page, u32 glyph) const { return m_glyphEdges[page][glyph]; }

    String8 m_text;
    const FontTemplate* m_font = nullptr;
    f32 m_size = -1.0f;
    Color m_color;
    Vec2d m_shadowOffset;
    Color m_shadowColor;
    bbool m_is2D = 1;
    Vec3d m_position;
    Vec2d m_localPivot;
    Vec2d m_localScale;
    Vec3d m_offset;
    f32 m_localAngle = 0.0f;
    char m_constAdvanceChar_Size = 0;
    char m_constAdvanceChar_Min = 0;
    char m_constAdvanceChar_Max = 0;
    bbool m_useGradient = 0;
    f32 m_gradientScale = 1.0f;
    Color m_gradientColor;
    FontEffectChain* m_effectChain = nullptr;
    Vec2d m_area;
    bbool m_bIsDirty = 1;
    AABB m_clippingRect;
    vector<QAN_Mesh> m_meshByPage;
    vector<f32> m_currentColorisationRatio;
    bbool m_useProgressiveColor = 0;
    Color m_ProgressiveColor;
    GFX_BLENDMODE m_BlendMode = GFX_BLEND_ALPHA;

private:
    void copyAttributes(const FontText& other);
    void takeMeshes(FontText& other);
    void drawProgressive(GFXAdapter* adapter, u32 page, u32 vertexCount, f32 scale);

    // The least width and height of a glyph's quad in mesh units; zero: no
    // least.
    Vec2d m_minGlyphSize{0.0f, 0.0f};
    // The narrowest and the lowest glyph of the last meshing, before any
    // growth.
    Vec2d m_thinnestGlyph{FLT_MAX, FLT_MAX};
    // Per page, per glyph: left and right x of the meshed quad; the
    // progressive fill finds its edge here without reading the buffers back.
    vector<vector<Vec2d>> m_glyphEdges;
};

} // namespace QAN
