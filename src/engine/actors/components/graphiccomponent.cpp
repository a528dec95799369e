/*
 * Runs the timed alpha fade and the drop shadow that drawable components share, along with their
 * visual box and depth helpers. A show event arms the fade, processAlpha counts it down with the
 * frame time and, at its end, may disable or destroy the actor. The shadow is built in stages:
 * loading creates the mesh, processShadow chooses the points of the strip,
 * computeVertexBufferCache turns them into vertices in main memory, and drawShadow copies those
 * into the vertex buffer and queues the mesh. The stages share one ShadowObj, whose m_renderShadow
 * flag tells the draw whether this frame's placement produced anything.
 */
#include "engine/actors/components/graphiccomponent.h"

#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/ShadowObj.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <cstring>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(GraphicComponent)

GraphicComponent::GraphicComponent() = default;

GraphicComponent::~GraphicComponent()
{
    // onStartDestroy frees the same object and nulls the pointer, so whichever of the two runs
    // second finds nothing left to free.
    if (m_shadowObj)
    {
        destroyShadowMesh();
        deleteCategory(m_shadowObj);
        m_shadowObj = nullptr;
    }
}

void GraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        {
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_colorFactor);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_colorFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_useStaticFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_renderInReflection);
            serializer->closeCondition();
        }
        QAN_SERIALIZE_OBJECT(m_primitiveParam);
        QAN_SERIALIZE_MEMBER(m_colorComputerTagId);
        QAN_SERIALIZE_MEMBER(m_renderInTarget);
        QAN_SERIALIZE_MEMBER(m_disableLight);
        QAN_SERIALIZE_MEMBER(m_disableShadow);
    }
    serializer->closeCondition();
}

const GraphicComponent_Template* GraphicComponent::getGraphicTemplate() const
{
    return DynamicCast<GraphicComponent_Template>(m_template);
}

void GraphicComponent::onActorLoaded(HotReloadType)
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    if (t)
    {
        // An instance value of -1 means no choice was made, so the template decides;
        // m_forceDisableLight lets the template override an explicit instance value too.
        if (m_disableLight == -1 || t->m_forceDisableLight)
            m_disableLight = t->m_disableLight;
        // Only an instance value of 1 vetoes the shadow; 0 and the unset -1 both leave the
        // decision to the template.
        m_useShadow = (t->m_useShadow && m_disableShadow != 1) ? 1 : 0;
        // A non-zero patch level sets both directions at once, so 4 gives a 4 by 4 grid; 0 hands
        // over to the two separate counts.
        if (t->m_patchLevel != 0)
            m_hDiv = m_vDiv = t->m_patchLevel;
        else
        {
            m_hDiv = t->m_hDiv;
            m_vDiv = t->m_vDiv;
        }
    }
    if (m_useShadow)
    {
        // A repeated load keeps the existing object. The buffer is tested separately because
        // onActorClearComponents destroys the mesh buffers but leaves the ShadowObj alive.
        if (!m_shadowObj)
            m_shadowObj = new (MemoryId::mId_GfxAdapter) ShadowObj();
        if (!m_shadowObj->m_shadowMesh.m_vtxBuffer)
            createShadowMesh();
    }
    if (m_actor)
    {
        m_actor->registerEvent(EventShow::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventReset::GetClassCRCStatic(), this);
    }
}

void GraphicComponent::onStartDestroy()
{
    if (!m_shadowObj)
        return;
    destroyShadowMesh();
    deleteCategory(m_shadowObj);
    m_shadowObj = nullptr;
}

void GraphicComponent::onActorClearComponents()
{
    // Only the buffers go here; the object stays, so a later onActorLoaded can refill it.
    if (m_shadowObj)
        destroyShadowMesh();
}

void GraphicComponent::processAlpha(f32 dt)
{
    // m_faidingValue is the time left and m_faidingTime the full length. Either one at 0 or below
    // means no fade is running, which also keeps the division below away from a zero length.
    if (m_faidingValue <= 0.0f || m_faidingTime <= 0.0f)
        return;
    m_faidingValue -= dt;
    if (m_faidingValue <= 0.0f)
    {
        // The last step usually overshoots, so the alpha is set to the exact target. The time left
        // is now 0 or less, so the next call returns at the top and the disable or destroy request
        // goes out once per fade.
        m_alpha = m_alphaDst;
        // Pausing wins: an actor asked to do both is only disabled.
        if (m_actor && m_pauseOnFade)
            m_actor->disable();
        else if (m_actor && m_destroyOnFade)
            m_actor->requestDestruction();
        return;
    }
    // Linear blend on the elapsed share: from 1 to 0 over 2 seconds with 0.5 left, the share is 1
    // - 0.25 = 0.75 and the alpha 0.25.
    m_alpha = m_alphaSrc + (1.0f - m_faidingValue / m_faidingTime) * (m_alphaDst - m_alphaSrc);
}

void GraphicComponent::reset()
{
    // The end-of-fade flags may stay set, since with both timers at 0 processAlpha returns before
    // it reads them.
    m_alpha = 1.0f;
    m_faidingTime = 0.0f;
    m_faidingValue = 0.0f;
}

void GraphicComponent::onEvent(Event* event)
{
    if (DynamicCast<EventReset>(event))
    {
        reset();
        return;
    }
    const auto* show = DynamicCast<EventShow>(event);
    if (!show)
        return;
    // The fade starts from the alpha shown now, so an event that arrives halfway through another
    // fade continues without a jump.
    m_alphaSrc = m_alpha;
    m_alphaDst = show->m_alpha;
    m_faidingTime = show->m_transitionTime;
    // A time of 0 sets the alpha at once and, the time being 0, stops any
    // fade that was running.
    if (m_faidingTime <= 0.0f)
        m_alpha = show->m_alpha;
    else
        m_faidingValue = m_faidingTime;
    m_pauseOnFade = show->m_pauseOnEnd;
    m_destroyOnFade = show->m_destroyOnEnd;
}

Vec2d GraphicComponent::getOffset() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    return t ? t->m_posOffset : Vec2d(0.0f, 0.0f);
}

AABB GraphicComponent::getVisualAABB() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    if (!m_actor)
        return AABB();
    const Vec2d zero(0.0f, 0.0f);
    // A template box with both corners at (0, 0) counts as not set.
    if (!t || (t->m_visualAABB.getMin() == zero && t->m_visualAABB.getMax() == zero))
        return m_actor->getAABB();
    const Vec2d scale = m_actor->getScale();
    // With x from -1 to 2 and a scale of -2, the products are 2 and -4, which the re-ordering
    // below turns into -4 to 2.
    const Vec2d a(t->m_visualAABB.getMin().m_x * scale.m_x, t->m_visualAABB.getMin().m_y * scale.m_y);
    const Vec2d b(t->m_visualAABB.getMax().m_x * scale.m_x, t->m_visualAABB.getMax().m_y * scale.m_y);
    // A negative scale swaps the corners: re-order so the box stays valid.
    AABB box(Vec2d(std::fmin(a.m_x, b.m_x), std::fmin(a.m_y, b.m_y)),
             Vec2d(std::fmax(a.m_x, b.m_x), std::fmax(a.m_y, b.m_y)));
    // The box is turned while still relative to the actor and moved afterwards; moving it first
    // would make the turn act on world coordinates.
    box.Rotate(m_actor->getAngle());
    box.Translate(m_actor->get2DPos());
    return box;
}

QAN_IndexBuffer* GraphicComponent::getMyStaticIndexBuffer()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    return adapter ? adapter->getPatchGridIndexBuffer(m_hDiv, m_vDiv) : nullptr;
}

f32 GraphicComponent::compute2DDepth(const Actor* actor)
{
    if (!actor)
        return 0.0f;
    // The id is computed on the first call only and reused by later ones.
    static const u32 widgetGroupCrc = StringID("QK_UIWidgetGroup").getId();
    const f32 z = actor->getDepth();
    // Bind parents are followed a bounded number of times: a bind cycle in
    // data must not hang the drawing.
    const Actor* current = actor->getParentBind() ? actor->getParent().getActor() : nullptr;
    for (u32 hops = 0; current && hops < 64; ++hops)
    {
        // The nearest group up the chain wins and outer groups are not looked at. The factor
        // squeezes the drawable's own depth into a small band: own z 3 in a group at 5 gives 5.03.
        if (current->getComponentFromStaticClassCRC(widgetGroupCrc))
            return current->getDepth() + 0.01f * z;
        current = current->getParentBind() ? current->getParent().getActor() : nullptr;
    }
    return z;
}

bool GraphicComponent::isConfinedDataPath(const Path& path)
{
    constexpr u32 refused = Path::FLAG_NO_DATA_ROOT | Path::FLAG_RELATIVE_INVALID | Path::FLAG_TEXT_TOO_LONG;
    if (path.getFlags() & refused)
        return false;
    // The string is held in a local because c points into it for the rest of the function.
    const String8 text = path.toString8();
    const char* c = text.cStr();
    if (!c || c[0] == '/' || c[0] == '\\')
        return false;
    // A colon at any position refuses the path, which catches a form such as "C:file" that has no
    // leading slash.
    for (; *c; ++c)
        if (*c == ':')
            return false;
    return true;
}

// ------------------------------------------------------------------ shadow

Vec2d GraphicComponent::getShadowSize() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    // Without a template the size is 1.8 by 0.3; an actor scale of (2, 1) then gives 3.6 by 0.3.
    const Vec2d size = t ? t->m_shadowSize : Vec2d(1.8f, 0.3f);
    const Vec2d scale = m_actor ? m_actor->getScale() : Vec2d(1.0f, 1.0f);
    return Vec2d(size.m_x * scale.m_x, size.m_y * scale.m_y);
}

void GraphicComponent::createShadowMesh()
{
    if (!m_shadowObj)
        return;
    // Any earlier buffers are released first, so calling this again replaces them instead of
    // leaking them.
    destroyShadowMesh();
    QAN_Mesh& mesh = m_shadowObj->m_shadowMesh;
    mesh.createVertexBuffer(ShadowObj::VertexCount, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_dynDiscard,
                            VB_T_MESH);
    // destroyShadowMesh removes the buffers but not the mesh element, so the element and its
    // material are added on the first creation only.
    if (mesh.getNbMeshElement() == 0)
    {
        const GraphicComponent_Template* t = getGraphicTemplate();
        mesh.addElementAndMaterial(t ? static_cast<const GFX_MATERIAL&>(t->m_shadowMaterial) : GFX_MATERIAL());
        mesh.m_filterFlag &= ~1u;
    }
    GFXAdapter* adapter = GFXAdapter::getptr();
    QAN_IndexBuffer* ib = adapter ? adapter->createIndexBuffer(ShadowObj::IndexCount, 0) : nullptr;
    void* data = nullptr;
    if (ib)
        adapter->LockIndexBuffer(ib, &data);
    if (data)
    {
        // Quad k joins vertex pairs k and k + 1 with two triangles: k = 1 gives 2, 3, 5 and 5, 4,
        // 2. The loop writes 24 indices in all, so ShadowObj::IndexCount must not be less than
        // that.
        u16* out = static_cast<u16*>(data);
        for (u16 k = 0; k < 4; ++k)
        {
            const u16 b = u16(2 * k);
            const u16 quad[6] = {b, u16(b + 1), u16(b + 3), u16(b + 3), u16(b + 2), b};
            std::memcpy(out + 6 * k, quad, sizeof(quad));
        }
        adapter->UnlockIndexBuffer(ib);
    }
    QAN_MeshElement& element = mesh.getMeshElement(0);
    element.m_indexBuffer = ib;
    // This is the full capacity; drawShadow lowers the count to the segments really in use.
    element.m_count = ShadowObj::IndexCount;
    mesh.setMatrix(QAN_Mesh::Matrix44::identity());
}

void GraphicComponent::destroyShadowMesh()
{
    if (!m_shadowObj)
        return;
    QAN_Mesh& mesh = m_shadowObj->m_shadowMesh;
    mesh.removeVertexBuffer(1);
    if (mesh.getNbMeshElement() > 0 && mesh.getMeshElement(0).m_indexBuffer)
    {
        if (GFXAdapter* adapter = GFXAdapter::getptr())
            adapter->removeIndexBuffer(mesh.getMeshElement(0).m_indexBuffer);
        // Clearing the pointer makes a second call harmless, which matters because clearing the
        // components and destroying them both come through here.
        mesh.getMeshElement(0).m_indexBuffer = nullptr;
    }
}

void GraphicComponent::processShadow(f32 /*dt*/, f32 angle)
{
    if (!m_useShadow || !m_shadowObj || !m_actor)
        return;
    // The flag is lowered before any placement, so a shadow from the previous frame is not drawn
    // again unless this frame places one.
    m_shadowObj->m_renderShadow = 0;
    // The strip runs over points 1 to 3, that is two segments. The base placement below fills
    // exactly these slots.
    m_shadowObj->m_sS = 1;
    m_shadowObj->m_sE = 3;
    Vec2d offset(0.0f, 0.0f);
    const GraphicComponent_Template* t = getGraphicTemplate();
    if (!m_shadowDisableOffset && t)
    {
        const Vec2d scale = m_actor->getScale();
        offset = Vec2d(scale.m_x * t->m_shadowOffsetPos.m_x, scale.m_y * t->m_shadowOffsetPos.m_y);
    }
    if (t && t->m_useRootBone)
    {
        // A flipped actor's angle is mirrored before the turn and the x offset is mirrored after
        // it. For a flipped actor at angle pi, a becomes 0, an offset of (1, 0) stays as it is,
        // and the final mirroring gives (-1, 0).
        const f32 a = m_actor->getIsFlipped() ? f32(M_PI) - angle : angle;
        const f32 c = std::cos(a), s = std::sin(a);
        offset = Vec2d(c * offset.m_x - s * offset.m_y, s * offset.m_x + c * offset.m_y);
    }
    if (m_actor->getIsFlipped())
        offset.m_x = -offset.m_x;
    if (m_shadowUseBase)
        compuseShadowPosFromBase(offset);
    else
        compuseShadowPosFromContacts(offset);
}

void GraphicComponent::compuseShadowPosFromBase(const Vec2d& offset)
{
    if (!m_shadowObj || !m_actor)
        return;
    const Vec2d base = getOffset() + offset;
    Vec2d size = getShadowSize();
    m_shadowObj->m_shadowAlpha = m_alpha;
    size.m_x *= m_shadowObj->m_shadowMul;
    // Half the width follows the alpha, so the shadow shrinks while the actor fades: a width of
    // 1.8 gives 0.9 at full alpha and 0.45 at half.
    const f32 w = 0.5f * m_shadowObj->m_shadowAlpha * size.m_x;
    const Vec2d centre = m_actor->get2DPos() + base;
    const f32 z = m_actor->getDepth();
    m_shadowObj->m_shadowPos[1] = Vec3d(centre.m_x - w, centre.m_y, z);
    m_shadowObj->m_shadowPos[2] = Vec3d(centre.m_x, centre.m_y, z);
    m_shadowObj->m_shadowPos[3] = Vec3d(centre.m_x + w, centre.m_y, z);
    m_shadowObj->m_renderShadow = 1;
    // The cached vertices derive from the points and the alpha just set, so they must be rebuilt
    // after both.
    computeVertexBufferCache();
}

void GraphicComponent::compuseShadowPosFromContacts(const Vec2d& /*offset*/)
{
    // No source of ground contacts exists: the downward probe finds nothing,
    // so the shadow is neither placed nor drawn this frame.
    if (m_shadowObj)
        m_shadowObj->m_renderShadow = 0;
}

// Turns the line of points into a strip by giving each point two vertices, pushed by h to either
// side along the normal.
void GraphicComponent::computeVertexBufferCache()
{
    if (!m_shadowObj)
        return;
    ShadowObj& s = *m_shadowObj;
    const Vec2d size = getShadowSize();
    const f32 width = size.m_x * s.m_shadowMul;
    const f32 h = 0.5f * s.m_shadowAlpha * size.m_y;
    // The comparison keeps the unsigned subtraction from wrapping when the range is empty or
    // reversed.
    const u32 segments = s.m_sE > s.m_sS ? s.m_sE - s.m_sS : 0;
    f32 u = 0.0f;
    Vec3d prevN(0.0f, 0.0f, 0.0f);
    // Segment i can write up to vertex 2 * i + 3, so the second condition keeps the writes inside
    // the cache.
    for (u32 i = 0; i < segments && 2 * i + 3 < ShadowObj::VertexCount; ++i)
    {
        const Vec3d& a = s.m_shadowPos[s.m_sS + i];
        const Vec3d& b = s.m_shadowPos[s.m_sS + i + 1];
        Vec3d d(b.m_x - a.m_x, b.m_y - a.m_y, b.m_z - a.m_z);
        const f32 len = std::sqrt(d.m_x * d.m_x + d.m_y * d.m_y + d.m_z * d.m_z);
        // Two points at the same place would divide by zero; a zero direction is used instead.
        d = len > 0.0f ? Vec3d(d.m_x / len, d.m_y / len, d.m_z / len) : Vec3d(0.0f, 0.0f, 0.0f);
        Vec3d n(-d.m_y, d.m_x, 0.0f);
        if (i > 0)
        {
            // At an inner point the normal is averaged with the previous one, so both neighbouring
            // quads share one edge there and no gap opens at a bend.
            Vec2d avg((prevN.m_x + n.m_x) * 0.5f, (prevN.m_y + n.m_y) * 0.5f);
            const f32 l = std::sqrt(avg.m_x * avg.m_x + avg.m_y * avg.m_y);
            // Opposite normals cancel to length 0 and are left unnormalised.
            if (l > 0.0f)
                avg = Vec2d(avg.m_x / l, avg.m_y / l);
            n = Vec3d(avg.m_x, avg.m_y, n.m_z);
        }
        prevN = n;
        s.m_cacheVB[2 * i].m_pos = Vec3d(a.m_x - n.m_x * h, a.m_y - n.m_y * h, a.m_z - n.m_z * h);
        s.m_cacheVB[2 * i].m_uv = Vec2d(u, 0.0f);
        s.m_cacheVB[2 * i + 1].m_pos = Vec3d(a.m_x + n.m_x * h, a.m_y + n.m_y * h, a.m_z + n.m_z * h);
        s.m_cacheVB[2 * i + 1].m_uv = Vec2d(u, 1.0f);
        // u grows with the length covered. At full alpha a 1.8 wide base shadow has segments of
        // 0.9, so the three points get 0, 0.5 and 1.
        u += width != 0.0f ? len / width : 0.0f;
        // Other segments write only their start pair; the last one also closes the strip, with its
        // own unaveraged normal and u fixed at 1.
        if (i + 1 == segments)
        {
            const Vec3d m(-d.m_y, d.m_x, d.m_z);
            s.m_cacheVB[2 * i + 2].m_pos = Vec3d(b.m_x - m.m_x * h, b.m_y - m.m_y * h, b.m_z - m.m_z * h);
            s.m_cacheVB[2 * i + 2].m_uv = Vec2d(1.0f, 0.0f);
            s.m_cacheVB[2 * i + 3].m_pos = Vec3d(b.m_x + m.m_x * h, b.m_y + m.m_y * h, b.m_z + m.m_z * h);
            s.m_cacheVB[2 * i + 3].m_uv = Vec2d(1.0f, 1.0f);
        }
    }
    const GraphicComponent_Template* t = getGraphicTemplate();
    const f32 attenuation = t ? t->m_shadowAttenuation : 1.0f;
    const u32 color = Color(s.m_shadowAlpha * attenuation, 1.0f, 1.0f, 1.0f).getAsU32();
    // The whole cache gets the colour, including vertices beyond the segments in use.
    for (VertexPCT& v : s.m_cacheVB)
        v.m_color = color;
}

void GraphicComponent::drawShadow(const vector<View*>& views)
{
    if (!m_shadowObj || !m_shadowObj->m_renderShadow || !m_actor)
        return;
    ShadowObj& s = *m_shadowObj;
    QAN_Mesh& mesh = s.m_shadowMesh;
    if (mesh.getNbMeshElement() == 0)
        return;
    // This must count segments the same way as computeVertexBufferCache: points 1 to 3 give 2
    // segments, 12 indices and 6 vertices.
    const u32 segments = s.m_sE > s.m_sS ? s.m_sE - s.m_sS : 0;
    QAN_MeshElement& element = mesh.getMeshElement(0);
    element.m_startVertex = 0;
    element.m_count = segments * 6;
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    // Without a mapped buffer the shadow is skipped for this frame, and nothing is unlocked.
    if (!data)
        return;
    std::memcpy(data, s.m_cacheVB, sizeof(VertexPCT) * (2 * segments + 2));
    mesh.UnlockVertexBuffer();
    const GraphicComponent_Template* t = getGraphicTemplate();
    // The shadow sits 0.01 below the actor's depth so that the two do not share one sort value;
    // the template can shift it further.
    const f32 depth = m_actor->getDepth() - 0.01f + (t ? t->m_shadowOffsetPos.m_z : 0.0f);
    AddPrimitiveInZList<0>(views, &mesh, depth, m_actor->getRef());
}

} // namespace QAN
