/*
 * Builds and draws a box cut into three by three parts, whose borders keep their size while the
 * middle takes up the rest. Loading creates the buffers, then computeBox writes the vertices, sets
 * m_trueSize and refreshes the uv animation and the shadow mesh. Size and property changes run
 * computeBox again, followed by computeAMV, which picks and places the anchored animations by
 * m_trueSize and so must come second. Position, offset, angle and alpha are not in the vertices:
 * updateMeshInfo applies them at each draw. The shadow shares the box's vertex and index buffers,
 * which the box owns.
 */
#include "gameplay/Components/UI/RenderBoxComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/VertexFormats.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(RenderBoxComponent)
QAN_IMPLEMENT_CREATION(RenderBoxComponent, mId_Serialization)

namespace RenderBoxImpl
{
// One 2D world unit in 2D pixels.
constexpr f32 k2DUnit = 64.0f;
// Three parts per axis with two vertices each. Neighbouring parts don't share vertices, so the
// same grid line can carry different texture coordinates on its two sides.
constexpr u32 kGrid = 6;

// The texture in a slot, or null when the slot holds none.
Texture* textureIn(const GFX_MATERIAL& material, TextureSetSubID slot)
{
    return material.getTextureResID(slot).isValid() ? material.getTexture(slot) : nullptr;
}

// Grid vertex (row, column) within its part: corner 0 top-left, 1
// bottom-left, 2 bottom-right, 3 top-right.
u32 cornerOf(u32 row, u32 column)
{
    // The parity gives the side within a part: row 3, column 2 is an odd row and an even column,
    // so bottom-left, corner 1.
    const bool bottom = row % 2 == 1;
    const bool right = column % 2 == 1;
    return bottom ? (right ? 2u : 1u) : (right ? 3u : 0u);
}

// Times an edge's cell fits its length: rounded, at least once, at most the
// cap; a cell of no extent (or a distance of 0) shows once.
u32 repeatCount(f32 length, f32 cell, f32 uvToDistance)
{
    // For a length of 5, a cell of 0.25 and a factor of 8, the divisor is 2; 5 / 2 = 2.5, and
    // rounding gives 3 repeats. A turned part can have a negative cell, which is why the absolute
    // value is taken below.
    const f32 divisor = cell * uvToDistance;
    if (divisor == 0.0f || !std::isfinite(divisor))
        return 1;
    const f32 n = std::floor(std::fabs(length / divisor) + 0.5f);
    // Written as a negated test so that a NaN length also ends up at one repeat.
    if (!(n >= 1.0f))
        return 1;
    // Compared as a float before the conversion, so the cast below stays within the range of u32.
    if (n > f32(RenderBoxComponent::MaxTileRepeat))
    {
        QAN_LOG_ERROR_ONCE("RenderBoxComponent: an edge repeats its cell too often; the count is capped");
        return RenderBoxComponent::MaxTileRepeat;
    }
    return u32(n);
}
} // namespace RenderBoxImpl

RenderBoxComponent::RenderBoxComponent() = default;

RenderBoxComponent::~RenderBoxComponent() { releaseBuffers(); }

void RenderBoxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    QAN_SERIALIZE_MEMBER(m_size);
    QAN_SERIALIZE_MEMBER(m_offset);
    QAN_SERIALIZE_MEMBER(m_uvRatio);
    QAN_SERIALIZE_MEMBER(m_uvTranslation);
    QAN_SERIALIZE_MEMBER(m_uvRotation);
    QAN_SERIALIZE_MEMBER(m_uvTranslationSpeed);
    QAN_SERIALIZE_MEMBER(m_uvRotationSpeed);
    QAN_SERIALIZE_MEMBER(m_uvPivot);
    // A NaN size would pass the clamps in computeBox and reach the vertex positions, so it is
    // refused while reading.
    if (serializer->isReading() && !serializer->hasError() &&
        !(std::isfinite(m_size.m_x) && std::isfinite(m_size.m_y) && std::isfinite(m_offset.m_x) &&
          std::isfinite(m_offset.m_y)))
        serializer->rejectValue("render box size or offset not a number");
    // Rebuilds the box from the values just read, unless post-load work is turned off or reading
    // failed.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        postChangeProperties();
}

const RenderBoxComponent_Template* RenderBoxComponent::getBoxTemplate() const
{
    // Gives null when the template is missing or of another type; callers test for it.
    return DynamicCast<RenderBoxComponent_Template>(m_template);
}

bool RenderBoxComponent::is2D() const
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    // Without a template the box counts as a world box, yet batchPrimitives then draws nothing.
    return t && t->m_is2D;
}

bool RenderBoxComponent::needsDraw() const { return !is2D(); }

bool RenderBoxComponent::needsDraw2D() const { return is2D(); }

// ---------------------------------------------------------------- loading

void RenderBoxComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!m_actor || !t)
        return;
    if (t->getUseAnimMeshVertex())
        m_amvComponent = m_actor->GetComponent<AnimMeshVertexComponent>();
    // The second layer exists only if the front material has a diffuse texture. This must be
    // settled before createBuffers, which sizes the vertex buffer by it.
    m_useFrontTexture = RenderBoxImpl::textureIn(t->m_frontMaterial, TEXSET_ID_DIFFUSE) ? 1 : 0;
    m_shadowOffset = t->m_shadowOffset;
    m_shadowAlpha = t->getShadowAlpha();
    const bool noOffset = m_shadowOffset.m_x == 0.0f && m_shadowOffset.m_y == 0.0f && m_shadowOffset.m_z == 0.0f;
    // A shadow with no offset would lie right under the box and one with alpha 0 would not show,
    // so either case turns it off.
    m_useShadow = (!noOffset && m_shadowAlpha != 0.0f) ? 1 : 0;
    // computeAMVPositions works out the transforms of the instances and hands them over itself.
    if (m_amvComponent)
        m_amvComponent->setUseActorTransform(false);
    // The order matters: computeBox writes into the vertex buffer made here and lets the shadow
    // borrow the buffers.
    createBuffers();
    computeBox();
}

void RenderBoxComponent::createBuffers()
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    GFXAdapter* adapter = GFXAdapter::getptr();
    // An existing vertex buffer means the work is done, so a second call doesn't create the
    // buffers twice.
    if (!t || !adapter || m_boxMesh.m_vtxBuffer)
        return;
    const u32 layers = m_useFrontTexture ? 2 : 1;
    // Both layers sit in one vertex buffer, the front layer's vertices after the back layer's.
    // Each layer has its own index buffer and mesh element, in the same order: 0 back, 1 front.
    m_boxMesh.createVertexBuffer(LayerVertices * layers, VertexFormat_PC2T, sizeof(VertexPC2T), vbLockType_static,
                                 VB_T_MESH);
    m_boxMesh.addElementAndMaterial(t->m_backMaterial);
    m_indexBuffer = adapter->createIndexBuffer(LayerIndices, 0);
    if (m_useFrontTexture)
    {
        m_boxMesh.addElementAndMaterial(t->m_frontMaterial);
        m_indexBuffer2 = adapter->createIndexBuffer(LayerIndices, 0);
    }
    QAN_IndexBuffer* buffers[2] = {m_indexBuffer, m_indexBuffer2};
    for (u32 layer = 0; layer < layers; ++layer)
    {
        QAN_IndexBuffer* ib = buffers[layer];
        void* data = nullptr;
        if (ib)
            adapter->LockIndexBuffer(ib, &data);
        // If there is no buffer or the lock fails, the element is left without an index buffer;
        // the other layer is still filled.
        if (!data)
            continue;
        u16* out = static_cast<u16*>(data);
        const u32 base = LayerVertices * layer;
        // Steps by two to visit the nine parts and skip the empty gaps between doubled grid lines.
        // For r = 2, c = 2 in the back layer, the corners are 14, 15, 20 and 21, giving the
        // triangles 14, 15, 20 and 15, 20, 21.
        for (u32 r = 0; r < RenderBoxImpl::kGrid; r += 2)
            for (u32 c = 0; c < RenderBoxImpl::kGrid; c += 2)
            {
                const u16 a = u16(base + RenderBoxImpl::kGrid * r + c);
                const u16 b = u16(a + 1);
                const u16 d = u16(base + RenderBoxImpl::kGrid * (r + 1) + c);
                const u16 e = u16(d + 1);
                const u16 tri[6] = {a, b, d, b, d, e};
                for (u16 index : tri)
                    *out++ = index;
            }
        adapter->UnlockIndexBuffer(ib);
        QAN_MeshElement& element = m_boxMesh.getMeshElement(layer);
        element.m_indexBuffer = ib;
        element.m_count = LayerIndices;
    }
}

void RenderBoxComponent::releaseBuffers()
{
    // The shadow only borrowed the box's vertex buffer.
    m_shadowMesh.m_vtxBuffer = nullptr;
    // These have to be dropped as well, before the box gives up the buffer they may point to.
    m_shadowMesh.m_vtxBufferBuffered[0] = m_shadowMesh.m_vtxBufferBuffered[1] = nullptr;
    m_shadowMesh.clearMeshElementList();
    m_boxMesh.removeVertexBuffer(1);
    // The elements hold pointers to the index buffers removed below, so they are cleared first.
    m_boxMesh.clearMeshElementList();
    if (GFXAdapter* adapter = GFXAdapter::getptr())
    {
        adapter->removeIndexBuffer(m_indexBuffer);
        adapter->removeIndexBuffer(m_indexBuffer2);
    }
    // Reset because this runs from onStartDestroy and again from the destructor; the old pointers
    // must not be handed to the adapter twice.
    m_indexBuffer = m_indexBuffer2 = nullptr;
}

void RenderBoxComponent::onStartDestroy() { releaseBuffers(); }

void RenderBoxComponent::postChangeProperties()
{
    computeBox();
    computeAMV();
}

void RenderBoxComponent::onEvent(Event* event)
{
    GraphicComponent::onEvent(event);
    // Only stored here; updateMeshInfo multiplies it into the box and the shadow at the next draw.
    if (const auto* show = DynamicCast<EventShow>(event))
        m_alpha = show->m_alpha;
}

// ---------------------------------------------------------------- size

void RenderBoxComponent::setSize(Vec2d size)
{
    // 2D callers give pixels of the current resolution. They are brought to the reference
    // resolution and then to box units: with a factor of 1, 640 pixels become 10 units.
    if (is2D())
        size = size * (Pickable::currentResolutionToReferenceFactor() / RenderBoxImpl::k2DUnit);
    // With this option the caller's size is that of the content, and the borders go around it: 10
    // units with borders of 0.5 left and right make a box 11 wide.
    if (const RenderBoxComponent_Template* t = getBoxTemplate(); t && t->addBordersOnSetSize())
    {
        size.m_x += t->getLeftWidth() + t->getRightWidth();
        size.m_y += t->getTopHeight() + t->getBottomHeight();
    }
    // Compared after the conversions, against the stored size, so that setting the same size every
    // frame doesn't rebuild the mesh.
    if (std::fabs(size.m_x - m_size.m_x) <= 0.00001f && std::fabs(size.m_y - m_size.m_y) <= 0.00001f)
        return;
    m_size = size;
    computeBox();
    computeAMV();
}

void RenderBoxComponent::setOffset(const Vec2d& offset)
{
    // Needs no rebuild, since the vertices don't contain the offset; it is read again at the next
    // draw.
    m_offset = is2D() ? Pickable::currentResolution2dPosToReference(offset) : offset;
}

void RenderBoxComponent::setShadowOffset(const Vec3d& offset)
{
    // Whether there is a shadow is decided at load. A box without one ignores the call, and an
    // offset of zero given later doesn't turn an existing shadow off.
    if (!m_useShadow)
        return;
    if (offset.m_x != m_shadowOffset.m_x || offset.m_y != m_shadowOffset.m_y || offset.m_z != m_shadowOffset.m_z)
        m_shadowOffset = offset;
}

Vec3d RenderBoxComponent::getFinalShadowOffset() const
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    // Together with getFinalInvShadowOffset this splits the offset between the two meshes. For (2,
    // 3), the shadow normally moves by (2, 3) and the box stays; inverted, the box moves by (-2,
    // -3) and the shadow stays. The distance between them is the same.
    return (t && t->m_invertShadowOffset) ? Vec3d(0.0f, 0.0f, 0.0f) : m_shadowOffset;
}

Vec3d RenderBoxComponent::getFinalInvShadowOffset() const
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    return (t && t->m_invertShadowOffset) ? Vec3d(-m_shadowOffset.m_x, -m_shadowOffset.m_y, -m_shadowOffset.m_z)
                                          : Vec3d(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------- mesh

bool RenderBoxComponent::atlasCovers(const UVAtlas* atlas, const u32 indices[9])
{
    if (!atlas)
        return false;
    // One index out of range rejects the whole atlas, and computeBox then spreads the plain
    // texture over the box rather than mixing both kinds of coordinates.
    for (u32 p = 0; p < RenderBoxComponent_Template::PartCount; ++p)
        if (indices[p] >= atlas->getNumberUV())
            return false;
    return true;
}

void RenderBoxComponent::processRotate(Vec2d pt[4], s32 rotate)
{
    const Vec2d old[4] = {pt[0], pt[1], pt[2], pt[3]};
    // Shifts the corners around the ring top-left, bottom-left, bottom-right, top-right. For 90,
    // the top-left takes the old top-right and the bottom-left the old top-left. Angles not
    // listed, such as 0, 360 or -90, leave the corners as they are.
    switch (rotate)
    {
    case 90:
        for (u32 i = 0; i < 4; ++i)
            pt[i] = old[(i + 3) % 4];
        break;
    case 180:
        for (u32 i = 0; i < 4; ++i)
            pt[i] = old[(i + 2) % 4];
        break;
    case 270:
        for (u32 i = 0; i < 4; ++i)
            pt[i] = old[(i + 1) % 4];
        break;
    default: break;
    }
}

void RenderBoxComponent::processTile(Vec2d* uvTab, u32 column, u32 row, f32 midWidth, f32 midHeight, bool alongU,
                                     bool exchange, f32 uvToDistance)
{
    using RenderBoxImpl::kGrid;
    // A is the part's top-left vertex, B lies to its right, C below it and D opposite.
    Vec2d& A = uvTab[row * kGrid + column];
    Vec2d* B = &uvTab[row * kGrid + column + 1];
    Vec2d* C = &uvTab[(row + 1) * kGrid + column];
    Vec2d& D = uvTab[(row + 1) * kGrid + column + 1];
    // In a part turned by a quarter, the neighbour along u lies below A instead of to its right.
    // Swapping B with C, and the two lengths with them, lets the code below treat both cases
    // alike.
    if (exchange)
    {
        Vec2d* swap = B;
        B = C;
        C = swap;
        const f32 w = midWidth;
        midWidth = midHeight;
        midHeight = w;
    }
    if (alongU)
    {
        const f32 cell = B->m_x - A.m_x;
        const u32 n = RenderBoxImpl::repeatCount(midWidth, cell, uvToDistance);
        // Widens the span to whole cells: from 0.25 with a cell of 0.125 and 3 repeats, B ends at
        // 0.625. D is moved from C by the same amount, so both sides of the strip stay in step.
        B->m_x = A.m_x + f32(n) * cell;
        D.m_x = C->m_x + f32(n) * cell;
    }
    else
    {
        const f32 cell = C->m_y - A.m_y;
        const u32 n = RenderBoxImpl::repeatCount(midHeight, cell, uvToDistance);
        C->m_y = A.m_y + f32(n) * cell;
        D.m_y = B->m_y + f32(n) * cell;
    }
}

void RenderBoxComponent::computeBox()
{
    using RenderBoxImpl::kGrid;
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!t)
        return;
    const GFX_MATERIAL& back = t->m_backMaterial;
    Texture* diffuse = RenderBoxImpl::textureIn(back, TEXSET_ID_DIFFUSE);
    // Without a back texture nothing is rebuilt, and m_trueSize keeps its former value.
    if (!diffuse)
        return;
    Texture* alpha = RenderBoxImpl::textureIn(back, TEXSET_ID_SEPARATE_ALPHA);
    // When alpha comes from a separate texture, that texture's atlas supplies the cells, not the
    // one of the diffuse texture.
    const Texture* frame = alpha ? alpha : diffuse;

    const f32 left = t->getLeftWidth();
    const f32 right = t->getRightWidth();
    const f32 top = t->getTopHeight();
    const f32 bottom = t->getBottomHeight();
    f32 midWidth = m_size.m_x - left - right;
    f32 midHeight = m_size.m_y - top - bottom;
    // Borders don't shrink, so a box can end up larger than asked: borders of 2 and 2 in a size of
    // 3 leave a middle of 0 and a true size of 4. Code that places things must therefore use
    // m_trueSize, not m_size.
    if (midWidth < 0.0f)
        midWidth = 0.0f;
    if (midHeight < 0.0f)
        midHeight = 0.0f;
    m_trueSize = Vec2d(left + midWidth + right, top + midHeight + bottom);

    // Grid lines in box sizes; a box of no extent keeps them all at 0.
    const f32 w1 = m_trueSize.m_x > 0.0f ? left / m_trueSize.m_x : 0.0f;
    const f32 w2 = m_trueSize.m_x > 0.0f ? (left + midWidth) / m_trueSize.m_x : 0.0f;
    const f32 h1 = m_trueSize.m_y > 0.0f ? top / m_trueSize.m_y : 0.0f;
    const f32 h2 = m_trueSize.m_y > 0.0f ? (top + midHeight) / m_trueSize.m_y : 0.0f;
    // Inner lines appear twice, once for each part they touch. With borders of 1 and a true width
    // of 4, the columns are 0, 0.25, 0.25, 0.75, 0.75 and 1.
    const f32 xs[kGrid] = {0.0f, w1, w1, w2, w2, 1.0f};
    const f32 ys[kGrid] = {0.0f, h1, h1, h2, h2, 1.0f};

    const UVAtlas* atlas = frame->getUVAtlas();
    const bool useAtlas = atlasCovers(atlas, t->m_atlasIndex);
    Vec2d uvTab[LayerVertices];
    // The fallback without an atlas: texture coordinates equal the place in the box, so one
    // texture stretches over all nine parts.
    for (u32 r = 0; r < kGrid; ++r)
        for (u32 c = 0; c < kGrid; ++c)
            uvTab[r * kGrid + c] = Vec2d(xs[c], ys[r]);
    if (useAtlas)
    {
        for (u32 p = 0; p < RenderBoxComponent_Template::PartCount; ++p)
        {
            Vec2d corners[4];
            for (Vec2d& corner : corners)
                corner = Vec2d(0.0f, 0.0f);
            atlas->get4UVAt(int(t->m_atlasIndex[p]), corners);
            processRotate(corners, t->getPartRotate(p));
            // Parts are numbered row by row from the top left. Part 5 is row 1, column 2, and
            // fills grid rows 2 and 3, columns 4 and 5.
            const u32 R = p / 3;
            const u32 C = p % 3;
            for (u32 r = 2 * R; r < 2 * R + 2; ++r)
                for (u32 c = 2 * C; c < 2 * C + 2; ++c)
                    uvTab[r * kGrid + c] = corners[RenderBoxImpl::cornerOf(r, c)];
        }
        // Edge repetition: top and bottom run along u unless turned a
        // quarter; left and right along v unless turned a quarter.
        struct Edge
        {
            bbool tile;
            u32 part, column, row;
            bool horizontal;
        };
        // The columns are the tile flag, the part number, the part's first grid column and row,
        // and whether the edge is horizontal. The corners and the centre are not listed and so
        // don't repeat.
        const Edge edges[4] = {{t->m_backTopMiddleCornerAtlasTile, 1, 2, 0, true},
                               {t->m_backBottomMiddleCornerAtlasTile, 7, 2, 4, true},
                               {t->m_backMiddleLeftCornerAtlasTile, 3, 0, 2, false},
                               {t->m_backMiddleRightCornerAtlasTile, 5, 4, 2, false}};
        for (const Edge& e : edges)
        {
            if (!e.tile)
                continue;
            // True for 90 and 270. The texture's other axis then runs along the edge, which
            // decides both the coordinate to stretch and the uv-to-distance factor to use.
            const bool quarter = t->getPartRotate(e.part) % 180 != 0;
            const bool alongU = e.horizontal ? !quarter : quarter;
            processTile(uvTab, e.column, e.row, midWidth, midHeight, alongU, quarter,
                        alongU ? t->getXUVToDistance() : t->getYUVToDistance());
        }
    }

    void* data = nullptr;
    m_boxMesh.LockVertexBuffer(&data);
    // If the lock gives no memory, as before the buffers exist, the vertices are skipped but the
    // sizes and materials are still brought up to date.
    if (data && m_boxMesh.m_vtxBuffer)
    {
        // The layer count is read back from the buffer, so the loop can't write past what
        // createBuffers allocated.
        const u32 layers = m_boxMesh.m_vtxBuffer->m_nVertex / LayerVertices;
        VertexPC2T* out = static_cast<VertexPC2T*>(data);
        for (u32 layer = 0; layer < layers && layer < 2; ++layer)
            for (u32 r = 0; r < kGrid; ++r)
                for (u32 c = 0; c < kGrid; ++c)
                {
                    const Vec2d whole(xs[c], ys[r]);
                    // Centred on the origin with y pointing down: for a true width of 4, a grid
                    // line at 0.25 lands at x = -1.
                    const Vec3d pos((xs[c] - 0.5f) * m_trueSize.m_x, (ys[r] - 0.5f) * m_trueSize.m_y, 0.0f);
                    const Vec2d& cell = uvTab[r * kGrid + c];
                    // The back layer gets two different coordinate sets, the place in the whole
                    // box and the place in the part's cell; the front layer gets its cell in both.
                    out[layer * LayerVertices + r * kGrid + c].setData(pos, layer == 0 ? whole : cell, cell,
                                                                       0xFFFFFFFFu);
                }
        m_boxMesh.UnlockVertexBuffer();
    }
    m_boxMesh.setCommonParam(m_primitiveParam);
    // Needs the new m_trueSize, as the texture scale depends on it.
    updateAnimMaterial();
    computeShadowMesh();
    ++m_buildCount;
}

void RenderBoxComponent::computeShadowMesh()
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!m_useShadow || !t)
        return;
    // Emptied first, since this runs at each rebuild and would otherwise add its elements again.
    m_shadowMesh.clearMeshElementList();
    m_shadowMesh.clearMaterialList();
    m_shadowMesh.copyVBFromMesh(m_boxMesh);
    const u32 ranks = (m_useFrontTexture && t->shadowUseFrontTexture()) ? 2 : 1;
    for (u32 rank = 0; rank < ranks && rank < m_boxMesh.getNbMeshElement(); ++rank)
    {
        const u32 i = m_shadowMesh.addElementAndMaterial(rank == 0 ? t->m_backMaterial : t->m_frontMaterial);
        // Shared with the box rather than copied, so releaseBuffers clears the shadow's elements
        // without removing their buffers a second time.
        m_shadowMesh.getMeshElement(i).m_indexBuffer = m_boxMesh.getMeshElement(rank).m_indexBuffer;
        m_shadowMesh.getMeshElement(i).m_count = m_boxMesh.getMeshElement(rank).m_count;
    }
    // Works on a copy, so the black shadow colour doesn't reach the box's own parameters.
    GFXPrimitiveParam param = m_primitiveParam;
    // Colours take alpha first.
    param.m_colorFactor = Color(m_shadowAlpha, 0.0f, 0.0f, 0.0f);
    m_shadowMesh.setCommonParam(param);
}

void RenderBoxComponent::updateAnimMaterial()
{
    m_needRefreshUvMatrix = 0;
    if (m_boxMesh.getNbMaterial() == 0)
        return;
    // Only the first material, the back layer's, is animated.
    GFX_UVANIM& anim = m_boxMesh.getMaterial(0).getUVAnim(0);
    anim.m_pivot = m_uvPivot;
    // Scaling by the box size keeps the texture's density constant as the box grows: a ratio of
    // 0.5 on a width of 4 gives 2, on a width of 8 gives 4.
    anim.m_scale = Vec2d(m_uvRatio.m_x * m_trueSize.m_x, m_uvRatio.m_y * m_trueSize.m_y);
    anim.m_currentangle = m_uvRotation;
    anim.m_pos = m_uvTranslation;
    // Rebuilt from 0 so that a speed set back to zero also stops its movement.
    anim.m_uvFlagAnim = 0;
    if (m_uvTranslationSpeed.m_x != 0.0f || m_uvTranslationSpeed.m_y != 0.0f)
    {
        anim.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_TRANS;
        anim.m_speedTrans = m_uvTranslationSpeed;
    }
    if (m_uvRotationSpeed != 0.0f)
    {
        anim.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_ROTATE;
        anim.m_speedRotate = m_uvRotationSpeed;
    }
    if (anim.m_uvFlagAnim == 0)
        anim.m_uvFlagAnim = GFX_UVANIM::UVANIM_F_FIXED_ANGLE;
}

// ---------------------------------------------------------------- anchored meshes

void RenderBoxComponent::computeAMV()
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!m_amvComponent || !t)
        return;
    AnimMeshVertex* amv = m_amvComponent->getAnimMeshVertex();
    if (!amv)
        return;
    // Maps the component's instance slots to template entries. If entries 0 and 2 of three fit,
    // the list is {0, 2} and slot 1 plays entry 2.
    m_usedAmvList.clear();
    if (t->m_amvList.empty())
    {
        m_amvComponent->resizeAMVList(0, true);
        return;
    }
    for (u32 i = 0; i < t->m_amvList.size(); ++i)
    {
        const RenderSingleAnimData& entry = t->m_amvList[i];
        // An entry appears only once the box reaches its minimum in both directions; one with a
        // minimum width of 3 is left out of a box 2.5 wide.
        if (entry.m_xMin <= m_trueSize.m_x && entry.m_yMin <= m_trueSize.m_y)
            m_usedAmvList.push_back(i);
    }
    m_amvComponent->resizeAMVList(m_usedAmvList.size(), true);
    for (u32 j = 0; j < m_usedAmvList.size(); ++j)
    {
        const RenderSingleAnimData& entry = t->m_amvList[m_usedAmvList[j]];
        if (SingleAnimDataRuntime* instance = m_amvComponent->getAMV(j))
            instance->setAnimByName(amv, entry.m_animName);
        m_amvComponent->setAMVColor(j, entry.m_color);
        m_amvComponent->setAMVFrame(j, 0);
    }
    computeAMVPositions();
}

void RenderBoxComponent::computeAMVPositions()
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!m_amvComponent || !t || !m_actor)
        return;
    const Vec2d scale = m_actor->getScale();
    for (u32 j = 0; j < m_usedAmvList.size(); ++j)
    {
        // The list was made in an earlier computeAMV, so its indices are checked against the
        // template's present entries.
        if (m_usedAmvList[j] >= t->m_amvList.size())
            continue;
        const RenderSingleAnimData& entry = t->m_amvList[m_usedAmvList[j]];
        // The placement code is rounded; a negative one means the top-left
        // part rather than a conversion of a negative value.
        const f32 code = entry.m_pos.m_z + 0.5f;
        // A code of 4 becomes 4.5 and is cut to 4: column 1, row 1, the centre part. The upper
        // bound keeps the conversion in range, and a NaN fails the test and gives part 0.
        const u32 placement = (code > 0.0f && code < 4294967040.0f) ? u32(code) : 0u;
        const u32 column = placement % 3;
        const u32 row = placement / 3;
        f32 x = 0.0f;
        // The entry's position is a fraction of its part. In a box 10 wide with borders of 2, a
        // fraction of 0.5 gives -5 + 1 = -4 in the left part, 0 in the middle and 5 - 1 = 4 in the
        // right.
        if (column == 0)
            x = -m_trueSize.m_x * 0.5f + entry.m_pos.m_x * t->getLeftWidth();
        else if (column == 2)
            x = m_trueSize.m_x * 0.5f - (1.0f - entry.m_pos.m_x) * t->getRightWidth();
        else
            x = (entry.m_pos.m_x - 0.5f) * (m_trueSize.m_x - t->getLeftWidth() - t->getRightWidth());
        f32 y = 0.0f;
        if (row == 0)
            y = -m_trueSize.m_y * 0.5f + entry.m_pos.m_y * t->getTopHeight();
        else if (row == 2)
            y = m_trueSize.m_y * 0.5f - (1.0f - entry.m_pos.m_y) * t->getBottomHeight();
        else
            y = (entry.m_pos.m_y - 0.5f) * (m_trueSize.m_y - t->getTopHeight() - t->getBottomHeight());
        Vec3d pos;
        Vec2d instanceScale;
        if (t->m_is2D)
        {
            const Vec2d p = m_actor->get2DPos();
            // x and y are in box units and need the factor 64, while m_offset is already in 2D
            // pixels. With an actor scale of 0.5 and no offset, x = -4 lands 128 pixels left of
            // the actor.
            pos = Vec3d(p.m_x + (m_offset.m_x + x * RenderBoxImpl::k2DUnit) * scale.m_x,
                        p.m_y + (m_offset.m_y + y * RenderBoxImpl::k2DUnit) * scale.m_y, 0.0f);
            // y runs down here as in the box, so the position is kept and the instance is
            // mirrored; the world branch flips the position's y instead.
            instanceScale = Vec2d(entry.m_scale.m_x * scale.m_x * RenderBoxImpl::k2DUnit,
                                  -entry.m_scale.m_y * scale.m_y * RenderBoxImpl::k2DUnit);
        }
        else
        {
            pos = Vec3d(x + m_offset.m_x * scale.m_x, -y + m_offset.m_y * scale.m_y, 0.0f);
            instanceScale = entry.m_scale;
        }
        m_amvComponent->setAMVTransformFrom(j, pos, entry.m_angle.ToRadians(), instanceScale, entry.m_flip);
    }
}

// ---------------------------------------------------------------- drawing

void RenderBoxComponent::updateMeshInfo(bool for2D)
{
    if (!m_actor)
        return;
    const Vec2d scale = m_actor->getScale();
    const f32 angle = m_actor->getAngle();
    const Vec3d inv = getFinalInvShadowOffset();
    const Vec3d shadow = getFinalShadowOffset();
    if (for2D)
    {
        const Vec2d p = m_actor->get2DPos();
        // The mesh is built in box units, so 2D drawing enlarges it by 64; the offsets added to
        // the position are in pixels and are not.
        const Vec2d meshScale = scale * RenderBoxImpl::k2DUnit;
        m_boxMesh.set2DPosAndScale(Vec2d(p.m_x + (m_offset.m_x + inv.m_x) * scale.m_x,
                                         p.m_y + (m_offset.m_y + inv.m_y) * scale.m_y),
                                   meshScale);
        m_boxMesh.set2DRotation(angle);
        if (m_useShadow)
        {
            m_shadowMesh.set2DPosAndScale(Vec2d(p.m_x + (m_offset.m_x + shadow.m_x) * scale.m_x,
                                                p.m_y + (m_offset.m_y + shadow.m_y) * scale.m_y),
                                          meshScale);
            m_shadowMesh.set2DRotation(angle);
        }
    }
    else
    {
        const Vec3d p = m_actor->getPos();
        // Built with y down: mirrored so that its top is up in the world.
        auto place = [&](const Vec3d& extra) {
            QAN_Mesh::Matrix44 m;
            m.setRotationZ(angle);
            m.mulScale(Vec3d(scale.m_x, -scale.m_y, 1.0f));
            // The translation is set apart from rotation and scale: m_offset is multiplied by the
            // actor's scale but not turned by its angle, and the shadow's share is added unscaled.
            m.setTranslation(Vec3d(p.m_x + m_offset.m_x * scale.m_x + extra.m_x,
                                   p.m_y + m_offset.m_y * scale.m_y + extra.m_y, p.m_z + extra.m_z));
            return m;
        };
        m_boxMesh.setMatrix(place(inv));
        if (m_useShadow)
            m_shadowMesh.setMatrix(place(shadow));
    }
    // Repeated at each draw so that the anchored animations follow the actor's present position
    // and scale.
    computeAMVPositions();
    GFXPrimitiveParam param = m_primitiveParam;
    // The fade goes into a copy. Written back to m_primitiveParam, it would build up from draw to
    // draw; this way a base alpha of 0.8 with m_alpha 0.5 stays at 0.4.
    param.m_colorFactor.m_a = m_primitiveParam.m_colorFactor.m_a * m_alpha;
    m_boxMesh.setCommonParam(param);
    if (m_useShadow)
    {
        GFXPrimitiveParam shadowParam = m_shadowMesh.getCommonParam();
        shadowParam.m_colorFactor.m_a = m_shadowAlpha * m_alpha;
        m_shadowMesh.setCommonParam(shadowParam);
    }
    // The flag puts off uv changes until the next draw, where several of them cost one update.
    if (m_needRefreshUvMatrix)
        updateAnimMaterial();
}

void RenderBoxComponent::batchPrimitives(const vector<View*>& views)
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    // The vertex buffer is absent before loading and after releaseBuffers, and nothing can be
    // drawn then.
    if (!m_drawEnabled || !m_actor || !t || !m_boxMesh.m_vtxBuffer)
        return;
    // Has to come before the meshes are queued, as it sets their transforms and colours for this
    // draw.
    updateMeshInfo(false);
    const f32 depth = m_actor->getDepth() + t->getZOffset();
    // The shadow's depth uses the plain m_shadowOffset, even when the template inverts the offset
    // and moves the box instead.
    if (m_useShadow)
        AddPrimitiveInZList<0>(views, &m_shadowMesh, depth + m_shadowOffset.m_z, m_actor->getRef());
    AddPrimitiveInZList<0>(views, &m_boxMesh, depth, m_actor->getRef());
}

void RenderBoxComponent::batchPrimitives2D(const vector<View*>& views)
{
    const RenderBoxComponent_Template* t = getBoxTemplate();
    if (!m_drawEnabled || !m_actor || !t || !m_boxMesh.m_vtxBuffer)
        return;
    // Same steps as in batchPrimitives, but with pixel placement and the list number used for 2D.
    updateMeshInfo(true);
    const f32 depth = m_actor->getDepth() + t->getZOffset();
    if (m_useShadow)
        AddPrimitiveInZList<4>(views, &m_shadowMesh, depth + m_shadowOffset.m_z, m_actor->getRef());
    AddPrimitiveInZList<4>(views, &m_boxMesh, depth, m_actor->getRef());
}

void RenderBoxComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    updateAABB();
}

void RenderBoxComponent::updateAABB()
{
    if (!m_actor)
        return;
    Vec2d scale = m_actor->getScale();
    // Brings the box units to 2D pixels, matching the mesh scale in updateMeshInfo.
    if (is2D())
        scale = scale * RenderBoxImpl::k2DUnit;
    // Starts as a single point at one corner and grows to the opposite one, centred like the
    // vertices.
    AABB box(Vec2d(-m_trueSize.m_x * 0.5f, -m_trueSize.m_y * 0.5f));
    box.grow(Vec2d(m_trueSize.m_x * 0.5f, m_trueSize.m_y * 0.5f));
    box.Scale(scale);
    // A negative scale leaves the corners swapped.
    AABB sorted(Vec2d(std::fmin(box.m_Min.m_x, box.m_Max.m_x), std::fmin(box.m_Min.m_y, box.m_Max.m_y)));
    // With a true width of 4 and an x scale of -1, the corners come out as 2 and -2; sorting
    // restores -2 to 2 before the rotation.
    sorted.grow(Vec2d(std::fmax(box.m_Min.m_x, box.m_Max.m_x), std::fmax(box.m_Min.m_y, box.m_Max.m_y)));
    sorted.Rotate(m_actor->getAngle());
    // Moved last, so that the rotation above turns the bounds about the box's own centre.
    sorted.Translate(m_actor->get2DPos());
    m_actor->growAABB(sorted);
}

} // namespace QAN
