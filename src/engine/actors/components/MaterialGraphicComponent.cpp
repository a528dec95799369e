/*
 * Draws a textured material on an actor, as a mesh shaped by the texture's UV atlas or as a plain
 * quad when there is no atlas. Loading resolves the material, then builds the buffers; if an atlas
 * turns up later, onResourceLoaded rebuilds them. Each Update refreshes colour and sine settings,
 * moves wobbling vertices, places the mesh from the actor's transform and anchor, and grows the
 * actor's box. The batch methods queue that mesh for 3D or 2D. The build sets m_baseSizeAABB,
 * which the anchor offsets need, so building comes before placing.
 */
#include "engine/actors/components/MaterialGraphicComponent.h"

#include "engine/actors/components/TemplateMaterialResolve.h"

#include "core/file/DynPath.h"
#include "core/file/Path.h"
#include "core/math/Ngon2d.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "core/math/RowMatrix3.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <cstring>
#include <new>

namespace QAN
{

using SIMDSoftware::simd::loadXYZW;

namespace
{

using Mat3 = RowMatrix3;

// Diffuse slot of each atlas layer.
constexpr TextureSetSubID s_layerTextureSlot[4] = {TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE_2, TEXSET_ID_DIFFUSE_3,
                                                   TEXSET_ID_DIFFUSE_4};

} // namespace

QAN_IMPLEMENT_CREATION(MaterialGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(MaterialGraphicComponent)

Vec2d MaterialGraphicComponent::computeAnchorOffset(const Vec2d& size, s32 anchor, const Vec2d& customAnchor,
                                                    bool draw2D)
{
    // The result leads from the anchor point to the middle of the mesh. A size of 4 by 2 has half
    // extents 2 and 1, so the top left anchor gives (2, 1) in 2D and (2, -1) in 3D.
    const Vec2d h(size.m_x * 0.5f, size.m_y * 0.5f);
    Vec2d o(0.0f, 0.0f);
    switch (anchor)
    {
    case TEXTURE_ANCHOR_TOP_LEFT: o = Vec2d(h.m_x, h.m_y); break;
    case TEXTURE_ANCHOR_MIDDLE_LEFT: o = Vec2d(h.m_x, 0.0f); break;
    case TEXTURE_ANCHOR_MIDDLE_RIGHT: o = Vec2d(-h.m_x, 0.0f); break;
    case TEXTURE_ANCHOR_TOP_CENTER: o = Vec2d(0.0f, h.m_y); break;
    case TEXTURE_ANCHOR_TOP_RIGHT: o = Vec2d(-h.m_x, h.m_y); break;
    case TEXTURE_ANCHOR_BOTTOM_CENTER: o = Vec2d(0.0f, -h.m_y); break;
    case TEXTURE_ANCHOR_BOTTOM_LEFT: o = Vec2d(h.m_x, -h.m_y); break;
    case TEXTURE_ANCHOR_BOTTOM_RIGHT: o = Vec2d(-h.m_x, -h.m_y); break;
    // A custom anchor is returned as given: it is not scaled by the size, and its y is not turned
    // over for 3D.
    case TEXTURE_ANCHOR_CUSTOM: return customAnchor;
    // Any other value, the middle included, puts the anchor at the centre.
    default: return Vec2d(0.0f, 0.0f);
    }
    // World y points up, screen y down.
    if (!draw2D)
        o.m_y = -o.m_y;
    return o;
}

MaterialGraphicComponent::MaterialGraphicComponent()
{
    m_mesh.m_clippingAABB.invalidate();
}

MaterialGraphicComponent::~MaterialGraphicComponent()
{
    // Buffers go back to the adapter first; the wobble data is separate memory that releaseMesh
    // does not free.
    releaseMesh();
    if (m_softSinusVertex)
        deleteCategory(m_softSinusVertex);
    m_softSinusVertex = nullptr;
}

void MaterialGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        {
            QAN_SERIALIZE_MEMBER(m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
            serializer->closeCondition();
        }
        QAN_SERIALIZE_MEMBER(m_anchor);
        QAN_SERIALIZE_MEMBER(m_customAnchor);
        QAN_SERIALIZE_OBJECT(m_materialSerializable);
        QAN_SERIALIZE_MEMBER(m_sinusAmplitude);
        QAN_SERIALIZE_MEMBER(m_sinusSpeed);
        QAN_SERIALIZE_MEMBER(m_initialAngleX);
        QAN_SERIALIZE_MEMBER(m_initialAngleY);
        // These bits are a subset of the outer 0xC3, so the old anchor is a narrower case within
        // the fields above.
        if (serializer->meetsConditionFlags(flags, 0xC0))
            QAN_SERIALIZE_MEMBER(m_oldAnchor);
        serializer->closeCondition();
    }
    serializer->closeCondition();
}

const MaterialGraphicComponent_Template* MaterialGraphicComponent::getMaterialTemplate() const
{
    // The result can be null, and the callers in this class test it before use.
    return DynamicCast<MaterialGraphicComponent_Template>(m_template);
}

bool MaterialGraphicComponent::needsDraw2D() const
{
    const MaterialGraphicComponent_Template* t = getMaterialTemplate();
    return (m_actor && m_actor->getIs2D()) || (t && t->m_draw2D);
}

Vec2d MaterialGraphicComponent::computeMiddleCenterOffset(const Vec2d& size, s32 anchor) const
{
    return computeAnchorOffset(size, anchor, m_customAnchor, needsDraw2D());
}

GFX_MATERIAL* MaterialGraphicComponent::getMaterial() const
{
    // The pointer leads into the mesh's material list. rebuildMesh clears that list, so fetch the
    // pointer again after a rebuild instead of keeping it.
    return m_mesh.getNbMaterial() ? const_cast<GFX_MATERIAL*>(&m_mesh.getMaterial(0)) : nullptr;
}

void MaterialGraphicComponent::setMaterial(const GFX_MATERIAL& material)
{
    if (m_mesh.getNbMaterial() == 0)
    {
        // Not built yet: kept as the first material until the mesh is built.
        m_mesh.m_materialList.push_back(material);
        return;
    }
    m_mesh.getMaterial(0) = material;
    // The flags are cleared before the new material's are added, so that none of the old
    // material's passes linger.
    m_mesh.cleanPassFilterFlag();
    m_mesh.addPassFilterFlag(material, m_primitiveParam.m_gfxOccludeInfo);
}

void MaterialGraphicComponent::setTexture(TextureSetSubID slot, const ResourceID& texture)
{
    // The unsigned cast lets one test catch both ends: a slot of -1 becomes 4294967295 and is
    // refused.
    if (u32(slot) >= TEXSET_ID_COUNT)
        return;
    // Gives the texture a material to live in before the mesh exists. A rebuild empties the list,
    // so a texture set through here lasts until the next rebuild.
    if (m_mesh.getNbMaterial() == 0)
        m_mesh.m_materialList.push_back(GFX_MATERIAL());
    m_mesh.getMaterial(0).m_texSet.setTextureResID(slot, texture);
}

void MaterialGraphicComponent::setTextureFile(const Path& path)
{
    DynPath& current = m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE];
    if (current.get() == path)
        return;
    // A refused path leaves the current texture in place. An empty path is accepted and clears it.
    if (!path.isEmpty() && !isConfinedDataPath(path))
        return;
    ResourceContainer* container = m_actor ? &m_actor->getResourceContainer() : nullptr;
    // Must run while the material still holds the old path, since the next step overwrites it.
    // Without an actor only the path changes, and onActorLoaded resolves it later.
    if (container && !current.isEmpty())
        m_materialSerializable.onUnLoaded(container);
    current.set(path);
    if (container && !path.isEmpty())
        m_materialSerializable.onLoaded(container);
    setMaterial(m_materialSerializable);
}

// ----------------------------------------------------------------- loading

void MaterialGraphicComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    // Comes before buildMesh, because findAtlas reaches the atlas through the resolved texture.
    m_materialSerializable.onLoaded(m_actor ? &m_actor->getResourceContainer() : nullptr);
    buildMesh();
    if (hotReload == HotReloadType_DataChanged)
    {
        // After a data change the old pivot is taken from the old anchor, so update3DAnd2DMatrix
        // below sees the difference and moves the actor to suit. The branch for other loads makes
        // old and new equal, so a normal load moves nothing.
        const Vec2d o = computeMiddleCenterOffset(m_baseSizeAABB, m_oldAnchor);
        m_oldLocalPivot = Vec3d(-o.m_x, -o.m_y, 0.0f);
    }
    else
    {
        const Vec2d o = computeMiddleCenterOffset(m_baseSizeAABB, m_anchor);
        m_oldLocalPivot = Vec3d(-o.m_x, -o.m_y, 0.0f);
        m_oldAnchor = m_anchor;
    }
    updateAABB();
    update3DAnd2DMatrix();
    if (m_actor)
        m_actor->registerEvent(EventShow::GetClassCRCStatic(), this);
}

const GFXMaterialSerializable& MaterialGraphicComponent::getDrawnMaterial() const
{
    // One non-empty path in any slot is enough to choose the component's own material; the
    // template's serves only when all are empty. The choice is made for the material as a whole,
    // so the two are not mixed slot by slot.
    for (const DynPath& path : m_materialSerializable.m_texPathSet.m_texturePath)
        if (!path.isEmpty())
            return m_materialSerializable;
    const MaterialGraphicComponent_Template* t = getMaterialTemplate();
    return t ? t->m_material : m_materialSerializable;
}

const UVAtlas* MaterialGraphicComponent::findAtlas() const
{
    const GFXMaterialSerializable& material = getDrawnMaterial();
    // Layers 0 to 3 pick the matching diffuse slot, so layer 2 reads TEXSET_ID_DIFFUSE_3. A larger
    // value falls back to layer 0.
    const u32 layer = material.m_AtlLayer <= 3 ? material.m_AtlLayer : 0;
    const Texture* texture = material.getTexture(s_layerTextureSlot[layer]);
    return texture ? texture->getUVAtlas() : nullptr;
}

void MaterialGraphicComponent::onResourceLoaded()
{
    GraphicComponent::onResourceLoaded();
    const UVAtlas* atlas = findAtlas();
    // Resource notices can come more than once, so the mesh is rebuilt only when the atlas differs
    // from the one last built. Before the actor has finished loading nothing is done here, as
    // onActorLoaded builds the mesh itself.
    if (!m_actor || !m_actor->isLoadedDone() || !atlas || atlas == m_builtAtlas)
        return;
    rebuildMesh(atlas);
    updateAABB();
    update3DAnd2DMatrix();
}

void MaterialGraphicComponent::onActorClearComponents()
{
    // The material is released while the actor's container is still at hand, before the base class
    // clears its part.
    m_materialSerializable.onUnLoaded(m_actor ? &m_actor->getResourceContainer() : nullptr);
    releaseMesh();
    GraphicComponent::onActorClearComponents();
}

void MaterialGraphicComponent::releaseMesh()
{
    // Only the buffers go. Elements and materials stay in their lists, with zero counts and null
    // index buffers, so a second call finds no index buffer to remove.
    m_mesh.removeVertexBuffer(1);
    GFXAdapter* adapter = GFXAdapter::getptr();
    for (u32 i = 0; i < m_mesh.getNbMeshElement(); ++i)
    {
        QAN_MeshElement& element = m_mesh.getMeshElement(i);
        if (adapter && element.m_indexBuffer)
            adapter->removeIndexBufferDelay(element.m_indexBuffer, 1);
        element.m_indexBuffer = nullptr;
        element.m_count = 0;
    }
}

void MaterialGraphicComponent::buildMesh()
{
    rebuildMesh(findAtlas());
}

void MaterialGraphicComponent::rebuildMesh(const UVAtlas* atlas)
{
    // Buffers must be released before the element list is cleared, because the elements hold the
    // only pointers used to remove the index buffers.
    releaseMesh();
    m_mesh.clearMeshElementList();
    m_mesh.clearMaterialList();
    m_mesh.cleanPassFilterFlag();
    // createVertexBuffer allocates a new block when the mesh wobbles, so the old one is freed here
    // first.
    if (m_softSinusVertex)
        deleteCategory(m_softSinusVertex);
    m_softSinusVertex = nullptr;
    m_baseSizeAABB = Vec2d(0.0f, 0.0f);
    // Recorded even when the atlas is null or yields no geometry, so onResourceLoaded does not
    // repeat the same build.
    m_builtAtlas = atlas;
    if (atlas)
        buildMeshFromAtlas(*atlas);
    else
        buildWithoutAtlas();
}

void MaterialGraphicComponent::createIndexBuffer(const u16* indices, u32 count)
{
    if (m_mesh.getNbMeshElement() == 0)
        return;
    // The indices go to the last element, so addElementAndMaterial must have been called before
    // this method. Without an adapter the element keeps a null index buffer.
    QAN_MeshElement& element = m_mesh.getMeshElement(m_mesh.getNbMeshElement() - 1);
    element.m_startVertex = 0;
    element.m_count = count;
    GFXAdapter* adapter = GFXAdapter::getptr();
    QAN_IndexBuffer* ib = adapter ? adapter->createIndexBuffer(count, 0) : nullptr;
    void* data = nullptr;
    if (ib)
        adapter->LockIndexBuffer(ib, &data);
    if (data)
    {
        std::memcpy(data, indices, count * sizeof(u16));
        adapter->UnlockIndexBuffer(ib);
    }
    element.m_indexBuffer = ib;
}

void MaterialGraphicComponent::buildWithoutAtlas()
{
    // The plain quad spans -1 to 1 on both axes, hence a base size of 2 by 2.
    m_baseSizeAABB = Vec2d(2.0f, 2.0f);
    const Vec2d uvs[4] = {Vec2d(0.0f, 0.0f), Vec2d(1.0f, 0.0f), Vec2d(1.0f, 1.0f), Vec2d(0.0f, 1.0f)};
    const Vec2d c(0.5f, 0.5f);
    u16 indices[6];
    const u32 triangles = FillNgon(uvs, 4, indices);
    m_mesh.addElementAndMaterial(getDrawnMaterial());
    m_mesh.createVertexBuffer(4, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_static, VB_T_MESH);
    void* data = nullptr;
    m_mesh.LockVertexBuffer(&data);
    if (data)
    {
        VertexPCT* out = static_cast<VertexPCT*>(data);
        for (u32 i = 0; i < 4; ++i)
        {
            // Centres the UVs and turns y over, as v grows downwards and world y upwards: UV (0,
            // 0) becomes (-1, 1) and UV (1, 1) becomes (1, -1).
            out[i].m_pos = Vec3d((uvs[i].m_x - c.m_x) * 2.0f, (c.m_y - uvs[i].m_y) * 2.0f, 0.0f);
            out[i].m_color = 0xFFFFFFFFu;
            out[i].m_uv = uvs[i];
        }
        m_mesh.UnlockVertexBuffer();
    }
    createIndexBuffer(indices, 3 * triangles);
}

void MaterialGraphicComponent::buildMeshFromAtlas(const UVAtlas& atlas)
{
    m_baseSizeAABB = Vec2d(atlas.m_width, atlas.m_height);
    // The base size is already set at this point, so an atlas without a usable first entry still
    // gives the anchor and box code its dimensions, though no element is added and nothing is
    // drawn.
    if (atlas.getNumberUV() == 0 || !atlas.isIndexValid(0))
        return;
    const UVdata& data = atlas.getUVDatabyIndex(0);
    if (data.m_UV.empty())
        return;
    // Two points are the corners of a rectangle, the usual form of an atlas
    // entry: it is drawn as that rectangle's quad, corner for corner in the
    // plain quad's order. The entry's per-point parameters are for its two
    // points, not the quad's four, so none apply.
    if (data.m_UV.size() == 2)
    {
        // With a = (0, 0) and b = (0.5, 1) the corners run (0, 0), (0.5, 0), (0.5, 1), (0, 1).
        const Vec2d& a = data.m_UV[0];
        const Vec2d& b = data.m_UV[1];
        vector<Vec2d> corners;
        corners.reserve(4);
        corners.push_back(a);
        corners.push_back(Vec2d(b.m_x, a.m_y));
        corners.push_back(b);
        corners.push_back(Vec2d(a.m_x, b.m_y));
        buildMeshFromAtlasListOfPoints(corners, nullptr, atlas.m_width, atlas.m_height);
        return;
    }
    // Entries that bring their own triangles use them as they are; the others are treated as an
    // outline and triangulated.
    const UVparameters* params = atlas.getUvParameterByIndex(0);
    if (params && !params->m_triangles.empty())
        buildMeshFromMesh(data.m_UV, *params, atlas.m_width, atlas.m_height);
    else
        buildMeshFromAtlasListOfPoints(data.m_UV, params, atlas.m_width, atlas.m_height);
}

void MaterialGraphicComponent::buildMeshFromAtlasListOfPoints(const vector<Vec2d>& uvs, const UVparameters* params,
                                                              f32 width, f32 height)
{
    const u32 n = uvs.size();
    if (n < 3 || n > Space_HACH_2DLInes::MaxPoints)
        return;
    // The outline is centred on the average of its points, not on its box. For UVs (0, 0), (1, 0)
    // and (0, 1) that is one third on each axis, so the actor's origin sits nearer the crowded
    // side.
    Vec2d c(0.0f, 0.0f);
    for (const Vec2d& uv : uvs)
        c = c + uv;
    c = Vec2d(c.m_x / f32(n), c.m_y / f32(n));
    vector<Vec2d> positions;
    positions.reserve(n);
    for (const Vec2d& uv : uvs)
        positions.push_back(Vec2d(width * (uv.m_x - c.m_x), height * (c.m_y - uv.m_y)));
    vector<u16> indices;
    // A simple outline of n points splits into n - 2 triangles: 5 points need 3 triangles, or 9
    // indices.
    indices.resize(3 * (n - 2));
    const u32 count = 3 * FillNgon(positions.data(), n, indices.data());
    // Leaving before an element is added keeps the mesh empty, and the batch methods then skip it.
    if (count < 3)
        return;
    m_mesh.addElementAndMaterial(getDrawnMaterial());
    const bool wobble = createVertexBuffer(params, uvs, positions);
    m_mesh.getMaterial(m_mesh.getMeshElement(0).m_materialIdx).m_useSinVertex = wobble ? 1 : 0;
    createIndexBuffer(indices.data(), count);
}

void MaterialGraphicComponent::buildMeshFromMesh(const vector<Vec2d>& uvs, const UVparameters& params, f32 width,
                                                 f32 height)
{
    const u32 n = uvs.size();
    // A triangle naming a point the entry does not have would read past the
    // vertices: such an entry builds nothing.
    for (const UVparameters::Triangle& t : params.m_triangles)
        for (s32 index : t.m_index)
            if (index < 0 || u32(index) >= n || index > 0xFFFF)
                return;
    // The centre of the UV box (not half its extent), so UV sets that do not
    // start at 0 stay centred on the actor.
    Vec2d lo = uvs[0], hi = uvs[0];
    for (const Vec2d& uv : uvs)
    {
        lo = Vec2d(std::fmin(lo.m_x, uv.m_x), std::fmin(lo.m_y, uv.m_y));
        hi = Vec2d(std::fmax(hi.m_x, uv.m_x), std::fmax(hi.m_y, uv.m_y));
    }
    // For u from 0.5 to 1 the centre is 0.75, and with a width of 4 the positions run from -1 to
    // 1.
    const Vec2d c((lo.m_x + hi.m_x) * 0.5f, (lo.m_y + hi.m_y) * 0.5f);
    vector<Vec2d> positions;
    positions.reserve(n);
    for (const Vec2d& uv : uvs)
        positions.push_back(Vec2d(width * (uv.m_x - c.m_x), height * (c.m_y - uv.m_y)));
    m_mesh.addElementAndMaterial(getDrawnMaterial());
    const bool wobble = createVertexBuffer(&params, uvs, positions);
    m_mesh.getMaterial(m_mesh.getMeshElement(0).m_materialIdx).m_useSinVertex = wobble ? 1 : 0;
    vector<u16> indices;
    indices.reserve(3 * params.m_triangles.size());
    // The narrowing to 16 bits loses nothing, since each index was checked above against both the
    // point count and 0xFFFF.
    for (const UVparameters::Triangle& t : params.m_triangles)
        for (s32 index : t.m_index)
            indices.push_back(u16(index));
    createIndexBuffer(indices.data(), indices.size());
}

bool MaterialGraphicComponent::createVertexBuffer(const UVparameters* params, const vector<Vec2d>& uvs,
                                                  const vector<Vec2d>& positions)
{
    const u32 n = positions.size();
    // Per-point parameters only when there is one for every point: a
    // shorter list would be read past its end.
    const bool apply = params && params->m_Params.size() == n;
    const f32 speed = m_materialSerializable.m_sinusSpeed;
    // Wobbling needs usable per-point parameters, a weight among them and a speed that is not
    // practically zero. Otherwise no working copy is kept and the vertices stay fixed.
    const bool wobble = apply && params->m_hasWeight && std::fabs(speed) > 0.00001f;
    vector<VertexPCT> vertices;
    vertices.resize(n);
    for (u32 i = 0; i < n; ++i)
    {
        VertexPCT& v = vertices[i];
        if (apply)
        {
            const UVparameters::Parameters& p = params->m_Params[i];
            v.m_pos = Vec3d(positions[i].m_x + p.m_offsetX, positions[i].m_y + p.m_offsetY, p.m_depth);
            v.m_color = p.m_color;
        }
        else
        {
            v.m_pos = Vec3d(positions[i].m_x, positions[i].m_y, 0.0f);
            v.m_color = 0xFFFFFFFFu;
        }
        v.m_uv = uvs[i];
    }
    if (wobble)
    {
        m_softSinusVertex = new (MemoryId::mId_GfxAdapter) SoftwareSinusVertex();
        // Two sets are kept: m_vtxList is the working copy sent to the buffer, and m_posList holds
        // the rest positions that each frame starts from.
        m_softSinusVertex->m_vtxList = vertices;
        m_softSinusVertex->m_posList.reserve(n);
        m_softSinusVertex->m_weightList.reserve(n);
        m_softSinusVertex->m_OffsetTimeList.reserve(n);
        for (u32 i = 0; i < n; ++i)
        {
            m_softSinusVertex->m_posList.push_back(vertices[i].m_pos);
            m_softSinusVertex->m_weightList.push_back(params->m_Params[i].m_Weight);
            // The stored phase is in half turns: 0.5 becomes a quarter of a cycle, so that point
            // is at its peak when the time term is zero.
            m_softSinusVertex->m_OffsetTimeList.push_back(f32(M_PI) * params->m_Params[i].m_offsetSinus);
        }
    }
    // updateMesh rewrites a wobbling mesh's vertices while it runs, so its buffer is created as
    // dynamic; a fixed mesh is filled once.
    m_mesh.createVertexBuffer(n, VertexFormat_PCT, sizeof(VertexPCT), wobble ? vbLockType_dynKeep : vbLockType_static,
                              VB_T_MESH);
    void* data = nullptr;
    m_mesh.LockVertexBuffer(&data);
    if (data)
    {
        std::memcpy(data, vertices.data(), n * sizeof(VertexPCT));
        m_mesh.UnlockVertexBuffer();
    }
    return wobble;
}

// -------------------------------------------------------------- per frame

void MaterialGraphicComponent::updateMesh()
{
    GFX_MATERIAL* material = getMaterial();
    if (!m_softSinusVertex || !material || !material->m_useSinVertex)
        return;
    SoftwareSinusVertex& s = *m_softSinusVertex;
    const Vec3d& amp = material->m_sinusAmplitude;
    const f32 t = material->m_sinusSpeed * material->m_elapsedTime;
    for (u32 i = 0; i < s.m_vtxList.size(); ++i)
    {
        // Each position is computed from rest, so errors do not build up from frame to frame. With
        // a sine of 1, a weight of 2 and an x amplitude of 0.1, the point sits 0.2 from its rest
        // x. Colour and UV are left alone.
        const f32 k = std::sin(t + s.m_OffsetTimeList[i]) * s.m_weightList[i];
        const Vec3d& rest = s.m_posList[i];
        s.m_vtxList[i].m_pos = Vec3d(rest.m_x + k * amp.m_x, rest.m_y + k * amp.m_y, rest.m_z + k * amp.m_z);
    }
    void* data = nullptr;
    m_mesh.LockVertexBuffer(&data);
    if (!data)
        return;
    std::memcpy(data, s.m_vtxList.data(), s.m_vtxList.size() * sizeof(VertexPCT));
    m_mesh.UnlockVertexBuffer();
}

void MaterialGraphicComponent::update3DAnd2DMatrix()
{
    if (!m_actor)
        return;
    const Vec2d scale = m_actor->getScale();
    const bool flipped = m_actor->getIsFlipped() != 0;
    const f32 angle = m_actor->getAngle();
    if (!needsDraw2D())
    {
        // The factors are combined in the order scale, X, Y, then Z rotation, and changing that
        // order changes the result. Flipping mirrors x through a negative scale.
        const Mat3 a = mul(mul(mul(scaleMat(flipped ? -scale.m_x : scale.m_x, scale.m_y),
                                   rotX(m_initialAngleX + m_angleXY.m_x)),
                               rotY(m_initialAngleY + m_angleXY.m_y)),
                           rotZ(angle));
        const Vec2d o = computeMiddleCenterOffset(m_baseSizeAABB, m_anchor);
        // The pivot is the anchor point seen from the middle of the mesh, the reverse of the
        // offset.
        const Vec3d p(-o.m_x, -o.m_y, 0.0f);
        // A custom anchor can move while the anchor value stays the same, so its pivot is compared
        // as well.
        const bool changed = m_anchor != m_oldAnchor || (m_anchor == TEXTURE_ANCHOR_CUSTOM && !(p == m_oldLocalPivot));
        if (changed)
        {
            // Moving the actor by the pivot's change keeps the picture still. With size 2 by 2,
            // unit scale and no rotation, going from centre to top left moves the actor by (-1,
            // 1), and the mesh offset of (1, -1) brings the middle back to where it was.
            const Vec3d np = apply(p, a);
            const Vec3d op = apply(m_oldLocalPivot, a);
            const Vec3d d(np.m_x - op.m_x, np.m_y - op.m_y, np.m_z - op.m_z);
            // The children stay where they are: only the pivot moves.
            vector<Actor*> children;
            vector<Vec3d> childPos;
            for (const ObjectRef& ref : m_actor->getChildrenBindHandler().getChildren())
                if (Actor* child = ActorRef(ref).getActor())
                {
                    children.push_back(child);
                    childPos.push_back(child->getPos());
                }
            m_actor->setPos(m_actor->getPos() + d);
            // The initial position takes the same x and y shift, while its z is kept.
            const Vec3d initial = m_actor->getLocalInitialPos();
            m_actor->setLocalInitialPos(Vec3d(initial.m_x + d.m_x, initial.m_y + d.m_y, m_actor->getLocalInitialZ()));
            for (u32 i = 0; i < children.size(); ++i)
                children[i]->setBoundWorldPos(childPos[i]);
        }
        // Read only now, so that the matrix uses the position after any anchor move.
        const Vec3d pos = m_actor->getPos();
        const Vec3d t = apply(Vec3d(o.m_x, o.m_y, 0.0f), a);
        QAN_Mesh::Matrix44 m;
        m.setI(loadXYZW(a.m[0][0], a.m[0][1], a.m[0][2], 0.0f));
        m.setJ(loadXYZW(a.m[1][0], a.m[1][1], a.m[1][2], 0.0f));
        m.setK(loadXYZW(a.m[2][0], a.m[2][1], a.m[2][2], 0.0f));
        m.setT(loadXYZW(t.m_x + pos.m_x, t.m_y + pos.m_y, t.m_z + pos.m_z, 1.0f));
        m_mesh.setMatrix(m);
        m_oldLocalPivot = p;
        m_oldAnchor = m_anchor;
        return;
    }
    const Vec2d o = computeMiddleCenterOffset(m_baseSizeAABB, m_anchor);
    m_mesh.m_pivot = Vec2d(o.m_x, -o.m_y);
    const f32 sx = flipped ? -scale.m_x : scale.m_x;
    // The mesh is built with y up, so its y scale is negated for the screen, and the pivot's y is
    // negated to match.
    m_mesh.set2DPosAndScale(m_actor->get2DPos(), Vec2d(sx, -scale.m_y));
    m_mesh.set2DRotation(angle);
    const Vec3d p(-o.m_x, -o.m_y, 0.0f);
    // In 2D only a change of anchor value moves the actor; the children are
    // left to their binds.
    if (m_anchor != m_oldAnchor)
    {
        const Mat3 a = mul(scaleMat(sx, -scale.m_y), rotZ(angle));
        const Vec3d np = apply(p, a);
        const Vec3d op = apply(m_oldLocalPivot, a);
        // The y difference is negated again to bring it into the actor's own axes. From centre to
        // top left at size 2 by 2 and unit scale, np is (-1, 1) and the actor moves by (-1, -1).
        const Vec3d d(np.m_x - op.m_x, -(np.m_y - op.m_y), 0.0f);
        m_actor->setPos(m_actor->getPos() + d);
        const Vec3d initial = m_actor->getLocalInitialPos();
        m_actor->setLocalInitialPos(Vec3d(initial.m_x + d.m_x, initial.m_y + d.m_y, m_actor->getLocalInitialZ()));
        // The position was handed to the mesh before the anchor moved the actor, so it has to be
        // set again.
        m_mesh.set2DPosAndScale(m_actor->get2DPos(), Vec2d(sx, -scale.m_y));
    }
    m_oldLocalPivot = p;
    m_oldAnchor = m_anchor;
}

void MaterialGraphicComponent::updateAABB()
{
    if (!m_actor)
        return;
    const Vec2d scale = m_actor->getScale();
    const Vec2d a(m_baseSizeAABB.m_x * scale.m_x * 0.5f, m_baseSizeAABB.m_y * scale.m_y * 0.5f);
    // A negative scale would swap the box's corners. A base of 2 by 4 scaled by (-1.5, 1) gives
    // (-1.5, 2), stored as (1.5, 2).
    const Vec2d half(std::fabs(a.m_x), std::fabs(a.m_y));
    AABB box(Vec2d(-half.m_x, -half.m_y), half);
    // Rotation comes before translation, so the box turns about its own middle and is then carried
    // to the mesh's place in the world.
    box.RotateAround(m_actor->getAngle(), Vec2d(0.0f, 0.0f));
    const Vec2d o = computeMiddleCenterOffset(m_baseSizeAABB, m_anchor);
    const GraphicComponent_Template* t = getGraphicTemplate();
    const Vec2d posOffset = t ? t->m_posOffset : Vec2d(0.0f, 0.0f);
    Vec3d local(o.m_x - posOffset.m_x, o.m_y - posOffset.m_y, 0.0f);
    m_actor->transformLocalPosToWorld(local);
    box.Translate(Vec2d(local.m_x, local.m_y));
    m_actor->growAABB(box);
}

void MaterialGraphicComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    const MaterialGraphicComponent_Template* t = getMaterialTemplate();
    const Color def = t ? t->m_defaultColor : Color::white();
    // The tint is worked out in a copy; writing it back to m_primitiveParam would multiply the
    // default colour in again at each update.
    GFXPrimitiveParam param = m_primitiveParam;
    const Color& f = m_primitiveParam.m_colorFactor;
    // m_alpha scales only the alpha channel: 0.5 for the default, the factor and m_alpha gives
    // 0.125.
    param.m_colorFactor = Color(def.m_a * f.m_a * m_alpha, def.m_r * f.m_r, def.m_g * f.m_g, def.m_b * f.m_b);
    // This is the actor's box before updateAABB grows it at the end of this update.
    if (m_actor)
        param.m_BV = m_actor->getAABB();
    m_mesh.setCommonParam(param);
    m_mesh.adjustZPassFilterFlag(m_primitiveParam.m_gfxOccludeInfo);
    if (GFX_MATERIAL* material = getMaterial())
    {
        // Copied every update so that edits to the component's sine settings reach the material
        // that updateMesh reads. The time must advance before updateMesh runs.
        material->m_sinusAmplitude = m_sinusAmplitude;
        material->m_sinusSpeed = m_sinusSpeed;
        material->m_elapsedTime += dt;
    }
    updateMesh();
    // An anchor change can move the actor here, so the box is computed afterwards.
    update3DAnd2DMatrix();
    updateAABB();
}

void MaterialGraphicComponent::batchPrimitives(const vector<View*>& views)
{
    // Skips meshes too faint to show: an alpha of 1/255 or less draws nothing. Written as a
    // negated test, it also turns away an alpha that is not a number.
    if (!m_actor || !m_isDrawEnabled || !(m_alpha > 1.0f / 255.0f) || m_mesh.getNbMeshElement() == 0)
        return;
    AddPrimitiveInZList<0>(views, &m_mesh, m_actor->getDepth(), m_actor->getRef());
}

void MaterialGraphicComponent::batchPrimitives2D(const vector<View*>& views)
{
    if (!m_actor || !m_isDrawEnabled || !(m_alpha > 1.0f / 255.0f) || m_mesh.getNbMeshElement() == 0)
        return;
    // Uses list 4 and a depth made for 2D, where the 3D path uses list 0 and the actor's own
    // depth.
    AddPrimitiveInZList<4>(views, &m_mesh, compute2DDepth(m_actor), m_actor->getRef());
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_CREATION(MaterialGraphicComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(MaterialGraphicComponent_Template)

void MaterialGraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_defaultColor);
    QAN_SERIALIZE_MEMBER(m_zOffset);
    QAN_SERIALIZE_MEMBER(m_draw2D);
}

ActorComponent* MaterialGraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) MaterialGraphicComponent();
}

void resolveTemplateMaterial(const ActorComponent_Template& owner, GFXMaterialSerializable& material, bool load)
{
    // Only the diffuse path decides: if it is empty the material is left alone, both on load and
    // on delete, so the two stay paired. The path must therefore not change between them.
    if (material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].isEmpty())
        return;
    const Actor_Template* actorTemplate = owner.getActorTemplate();
    ResourceContainer* container = actorTemplate ? actorTemplate->getResourceContainer() : nullptr;
    if (load)
        material.onLoaded(container);
    else
        material.onUnLoaded(container);
}

bool MaterialGraphicComponent_Template::onTemplateLoaded(int hotReload)
{
    // The base resolves the shadow material first, and its result is the one returned.
    const bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    resolveTemplateMaterial(*this, m_material, true);
    return ok;
}

void MaterialGraphicComponent_Template::onTemplateDelete(int hotReload)
{
    // Undoes the load in reverse order, this class's material before the base's.
    resolveTemplateMaterial(*this, m_material, false);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
