/*
 * Draws a list of mesh animation instances for one actor and steps their frames. Once the mesh set
 * is loaded, onResourceLoaded turns the stored instances into a run-time list, sorted and cut into
 * depth bands, and measures its local box. Update then steps frames and grows the actor's box, and
 * the batch methods pass the list to the AnimManager, band by band in 3D and whole in 2D. The
 * bands are index ranges into the run-time list, so a change of its size or order calls for
 * computePartition again.
 */
#include "engine/actors/components/AnimMeshVertexComponent.h"

#include "core/Log.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Events/GameplayEvents.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(AnimMeshVertexComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimMeshVertexComponent)
QAN_IMPLEMENT_CREATION(AnimMeshVertexComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimMeshVertexComponent_Template)

AnimMeshVertexComponent::AnimMeshVertexComponent()
{
    // An invalid box means "not measured yet"; onActorLoaded and updateAABB test for it before
    // using the local box.
    m_localAABB.invalidate();
}

AnimMeshVertexComponent::~AnimMeshVertexComponent() = default;

void AnimMeshVertexComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Stored data depends on this order. The run-time list and its bands are not stored, since
    // computeRuntimeData rebuilds them from m_animList.
    QAN_SERIALIZE_PARENT(GraphicComponent);
    QAN_SERIALIZE_CONTAINER(m_animList);
    QAN_SERIALIZE_MEMBER(m_mergeRange);
    QAN_SERIALIZE_OBJECT(m_localAABB);
}

bool AnimMeshVertexComponent::needsUpdate() const
{
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    return t && t->m_defaultUpdate;
}

bool AnimMeshVertexComponent::needsDraw() const
{
    // The exact opposite of needsDraw2D, so a component asks for one kind of drawing and not both.
    // Without a template it counts as 3D, but batchPrimitives then finds no mesh set and sends
    // nothing.
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    return !t || !t->m_draw2D;
}

bool AnimMeshVertexComponent::needsDraw2D() const
{
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    return t && t->m_draw2D;
}

namespace
{
u32 engineFrame()
{
    const Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_currentFrame : 0;
}
} // namespace

void AnimMeshVertexComponent::onActorLoaded(HotReloadType hotReload)
{
    // The base listens to the show event for the alpha.
    GraphicComponent::onActorLoaded(hotReload);
    // The box can be valid before the mesh set is loaded, when it came with the stored data.
    if (m_actor && m_localAABB.isValid())
        m_actor->growAABB(getAABB());
}

void AnimMeshVertexComponent::onResourceLoaded()
{
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    if (AnimManager* manager = AnimManager::getptr(); manager && t)
        m_uid = manager->getAnimMeshVertexIdFromMaterial(t->m_material);
    // Counting starts here, so the first Update does not jump by the frames that passed before the
    // load.
    m_lastFrame = engineFrame();
    // The list has to be built before updateAABB(true), which measures the box over it.
    computeRuntimeData();
    fillAMVBaseData(vector<View*>());
    updateAABB(true);
}

void AnimMeshVertexComponent::computeRuntimeData()
{
    // A run-time list that is already filled wins: instances sized through resizeAMVList before
    // the load are kept, and a second load does not rebuild them.
    AnimMeshVertex* amv = getAnimMeshVertex();
    if (!amv || m_animList.empty() || !m_animListRuntime.empty())
        return;
    m_animListRuntime.resize(m_animList.size());
    for (u32 i = 0; i < m_animList.size(); ++i)
    {
        // The two lists share the index i only until the sort below; after it, a run-time index
        // need not match the place in m_animList.
        const SingleAnimData& d = m_animList[i];
        SingleAnimDataRuntime& r = m_animListRuntime[i];
        r.setAnimByName(amv, d.m_animName);
        r.m_color = d.m_color;
        r.m_transform.setFrom(d.m_pos, d.m_angle.ToRadians(), d.m_scale, d.m_flip != 0);
    }
    // Back to front, so that each depth band is one run of the list; equal
    // depths keep their stored order, which keeps runs repeatable.
    std::stable_sort(m_animListRuntime.begin(), m_animListRuntime.end(),
                     [](const SingleAnimDataRuntime& a, const SingleAnimDataRuntime& b) {
                         return a.m_transform.m_z < b.m_transform.m_z;
                     });
    // Has to follow the sort, because the bands are cut by walking the list in rising depth.
    computePartition(false);
}

void AnimMeshVertexComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    const u32 now = engineFrame();
    // Unsigned subtraction stays right when the frame counter wraps. The step counts engine
    // frames, so dt has no part in it.
    const u32 delta = now - m_lastFrame;
    // Stored even while the mesh set is missing, so those frames are not caught up later.
    m_lastFrame = now;
    if (const AnimMeshVertex* amv = getAnimMeshVertex())
        for (SingleAnimDataRuntime& instance : m_animListRuntime)
        {
            // setAMVAnim passes an index on without testing it against the mesh set; this test
            // keeps the table lookup below in bounds.
            if (instance.m_anim >= amv->getAnimCount())
                continue;
            // An animation without frames has nothing to step through.
            const u32 frames = amv->m_frameIndexToMeshDataByAnim[instance.m_anim].size();
            // The modulo loops the animation even when the delta is longer than it: with 5 frames,
            // frame 3 and a delta of 9 give 12 % 5 = 2.
            instance.m_frame = frames ? (instance.m_frame + delta) % frames : 0;
        }
    updateAABB(false);
}

Transform3d AnimMeshVertexComponent::getActorTransform(bool twoD) const
{
    Transform3d frame;
    if (!m_actor)
    {
        frame.setIdentity();
        return frame;
    }
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    Vec2d scale = (!t || t->m_useActorScale) ? m_actor->getScale() : Vec2d(1.0f, 1.0f);
    Vec3d pos = m_actor->getPos();
    if (twoD)
    {
        // A scale of (2, 3) becomes (2, -3). The sign turns even when the template ignores the
        // actor's scale: (1, 1) becomes (1, -1).
        scale.m_y = -scale.m_y;
        pos.m_z = 0.0f;
    }
    frame.setFrom(pos, m_actor->getAngle(), scale, m_actor->getIsFlipped() != 0);
    return frame;
}

void AnimMeshVertexComponent::updateAABB(bool local)
{
    if (!m_actor && !local)
        return;
    // A known local box is placed again, not measured again, so it does not follow later changes
    // made through the setters; updateAABB(true) measures it afresh.
    if (!local && m_localAABB.isValid())
    {
        m_actor->growAABB(getAABB());
        return;
    }
    const AnimMeshVertex* amv = getAnimMeshVertex();
    if (m_animListRuntime.empty() || !amv)
        return;
    Transform3d frame;
    // The local box leaves the actor out because getAABB applies the actor's placement later;
    // using it here too would apply it twice.
    if (m_useActorTransform && !local)
        frame = getActorTransform(false);
    else
        frame.setIdentity();
    // Only a start value: the first corner replaces it, so the box is not stretched to the origin.
    AABB box(Vec2d(0.0f, 0.0f));
    bool first = true;
    for (const SingleAnimDataRuntime& instance : m_animListRuntime)
    {
        if (instance.m_anim >= amv->getAnimCount() || instance.m_anim >= amv->m_animAABB.size())
            continue;
        const AABB& animBox = amv->m_animAABB[instance.m_anim];
        // All four corners are transformed, because under a rotation the extremes may come from
        // the two that are neither min nor max.
        const Vec2d corners[4] = {animBox.getMin(), Vec2d(animBox.getMax().m_x, animBox.getMin().m_y),
                                  animBox.getMax(), Vec2d(animBox.getMin().m_x, animBox.getMax().m_y)};
        for (const Vec2d& c : corners)
        {
            const Vec3d inInstance = instance.m_transform.transformPos(Vec3d(c.m_x, c.m_y, 0.0f));
            const Vec3d placed = frame.transformPos(inInstance);
            const Vec2d p(placed.m_x, placed.m_y);
            if (first)
                box = AABB(p);
            else
                box.grow(p);
            first = false;
        }
    }
    if (local)
        m_localAABB = box;
    else
        m_actor->growAABB(box);
}

AABB AnimMeshVertexComponent::getAABB() const
{
    if (!m_actor)
        return m_localAABB;
    const Vec2d scale = m_actor->getScale();
    const Vec2d a(m_localAABB.getMin().m_x * scale.m_x, m_localAABB.getMin().m_y * scale.m_y);
    const Vec2d b(m_localAABB.getMax().m_x * scale.m_x, m_localAABB.getMax().m_y * scale.m_y);
    // A negative scale swaps the ends: x from -1 to 3 at scale -2 gives 2 and -6, put back in
    // order as -6 and 2.
    Vec2d lo(std::min(a.m_x, b.m_x), std::min(a.m_y, b.m_y));
    Vec2d hi(std::max(a.m_x, b.m_x), std::max(a.m_y, b.m_y));
    if (m_actor->getIsFlipped())
    {
        // Mirroring negates and swaps the ends, so -1 to 3 becomes -3 to 1. The old low end is
        // saved because it is overwritten first.
        const f32 x = lo.m_x;
        lo.m_x = -hi.m_x;
        hi.m_x = -x;
    }
    AABB box(lo, hi);
    box.Rotate(m_actor->getAngle());
    // The position is added last, so it is not itself scaled or mirrored.
    const Vec3d pos = m_actor->getPos();
    return AABB(box.getMin() + Vec2d(pos.m_x, pos.m_y), box.getMax() + Vec2d(pos.m_x, pos.m_y));
}

void AnimMeshVertexComponent::fillAMVBaseData(const vector<View*>& views)
{
    // Copied afresh on each call before the alpha goes in; multiplying in place would fade the
    // colour further with each draw.
    m_amvBaseData.m_primitiveParam = m_primitiveParam;
    m_amvBaseData.m_primitiveParam.m_colorFactor.m_a *= m_alpha;
    m_amvBaseData.m_id = m_uid;
    m_amvBaseData.m_z = m_actor ? m_actor->getDepth() : 0.0f;
    m_amvBaseData.m_viewMask = AMVRenderData::computeMaskFromViews(views);
    if (m_actor)
        m_amvBaseData.m_aabb = m_actor->getAABB();
    m_amvBaseData.m_sortElements = true;
}

void AnimMeshVertexComponent::batchPrimitives(const vector<View*>& views)
{
    // Nothing goes to the animation manager before the mesh set is there.
    const AnimMeshVertex* amv = getAnimMeshVertex();
    AnimManager* manager = AnimManager::getptr();
    if (!amv || !manager || !m_drawEnabled || m_animListRuntime.empty())
        return;
    fillAMVBaseData(views);
    const Transform3d frame = m_useActorTransform ? getActorTransform(false) : Transform3d::Identity();
    // Taking element 0 needs a non-empty list, which the return above ensures.
    const SingleAnimDataRuntime* all = &m_animListRuntime[0];
    if (m_amvPartitionList.empty())
    {
        // No bands exist when the component or its template has partitioning off; the whole list
        // then goes out at the actor's depth.
        manager->computeAnimMeshVertex(*amv, all, all + m_animListRuntime.size(), m_amvBaseData, frame, 0.0f, 0);
        return;
    }
    // Each depth band is its own request at its own depth, so that other
    // drawables sort between the bands.
    const f32 base = m_actor ? m_actor->getDepth() : 0.0f;
    for (const AMVPartition& partition : m_amvPartitionList)
    {
        // The bands were cut earlier, so they are checked against the present length: with 5
        // instances, a band of size 3 from index 4 ends at 5, not 7.
        if (partition.m_begin >= m_animListRuntime.size())
            continue;
        const u32 end = std::min<u32>(partition.m_begin + partition.m_size, m_animListRuntime.size());
        m_amvBaseData.m_z = base + partition.m_z;
        manager->computeAnimMeshVertex(*amv, all + partition.m_begin, all + end, m_amvBaseData, frame, 0.0f, 0);
    }
}

void AnimMeshVertexComponent::batchPrimitives2D(const vector<View*>& views)
{
    const AnimMeshVertex* amv = getAnimMeshVertex();
    AnimManager* manager = AnimManager::getptr();
    if (!amv || !manager || !m_drawEnabled || m_animListRuntime.empty())
        return;
    fillAMVBaseData(views);
    // 2D sends the whole list once and leaves the depth bands aside. The last argument of the
    // request is 1 here and 0 in the 3D calls.
    const Transform3d frame = m_useActorTransform ? getActorTransform(true) : Transform3d::Identity();
    const SingleAnimDataRuntime* all = &m_animListRuntime[0];
    manager->computeAnimMeshVertex(*amv, all, all + m_animListRuntime.size(), m_amvBaseData, frame, 0.0f, 1);
}

void AnimMeshVertexComponent::onEvent(Event* event)
{
    GraphicComponent::onEvent(event);
    // The alpha lands at once; a fade the base started from it still runs
    // while the component is updated.
    if (const auto* show = DynamicCast<EventShow>(event))
        m_alpha = show->m_alpha;
}

const AnimMeshVertexComponent_Template* AnimMeshVertexComponent::getAMVTemplate() const
{
    return DynamicCast<AnimMeshVertexComponent_Template>(m_template);
}

AnimMeshVertex* AnimMeshVertexComponent::getAnimMeshVertex() const
{
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    return t ? t->getAnimMeshVertex() : nullptr;
}

namespace AnimMeshVertexInstances
{
// Callers index instances they sized themselves; one that is wrong must
// not write past the list.
bool inRange(u32 i, u32 count)
{
    if (i < count)
        return true;
    QAN_LOG_ERROR_ONCE("AnimMeshVertexComponent: an instance index past the list is ignored");
    return false;
}
} // namespace AnimMeshVertexInstances

void AnimMeshVertexComponent::setAMV(u32 i, const SingleAnimDataRuntime& runtime)
{
    // Neither this nor the other setters recut the depth bands.
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i] = runtime;
}

void AnimMeshVertexComponent::setAMVFrame(u32 i, u32 frame)
{
    // Stored as given; a frame past the animation's end is wrapped by the next Update.
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].m_frame = frame;
}

void AnimMeshVertexComponent::setAMVAnim(u32 i, u32 anim)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setAnim(anim);
}

void AnimMeshVertexComponent::setAMVColor(u32 i, const Color& color)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setColor(color);
}

void AnimMeshVertexComponent::setAMVTransformFrom(u32 i, const Vec3d& pos, f32 angle, const Vec2d& scale, int flip)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setTransform3dFrom(pos, angle, scale, flip);
}

void AnimMeshVertexComponent::resizeAMVList(u32 count, bool disablePartition)
{
    m_animListRuntime.resize(count);
    // The old bands index the old length, so they are cut anew with each resize.
    computePartition(disablePartition);
}

void AnimMeshVertexComponent::computePartition(bool disable)
{
    if (disable)
        m_useEditor = 0;
    m_amvPartitionList.clear();
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    // Leaving with an empty partition list is a valid result: batchPrimitives takes it as one
    // request for everything.
    if (!m_useEditor || !t || !t->m_useEditor)
        return;
    AMVPartition* current = nullptr;
    for (u32 i = 0; i < m_animListRuntime.size(); ++i)
    {
        const f32 z = m_animListRuntime[i].m_transform.m_z;
        // Depth is measured from the band's first instance, not from the previous one. With a
        // range of 10, depths 0, 6, 12 and 25 give bands at 0 (two instances), 12 and 25. This
        // relies on rising depth, as a smaller z would simply join the current band.
        if (current && z - current->m_z <= m_mergeRange)
        {
            ++current->m_size;
            continue;
        }
        AMVPartition p;
        p.m_begin = i;
        p.m_size = 1;
        p.m_z = z;
        m_amvPartitionList.push_back(p);
        // Taken again after each push_back, which may move the elements and leave an older pointer
        // dangling.
        current = &m_amvPartitionList.back();
    }
    // A lone band draws at the actor's own depth, as an uncut list would, whatever z its first
    // instance has.
    if (m_amvPartitionList.size() == 1)
        m_amvPartitionList[0].m_z = 0.0f;
}

// ---------------------------------------------------------------- template

AnimMeshVertexComponent_Template::AnimMeshVertexComponent_Template() = default;
AnimMeshVertexComponent_Template::~AnimMeshVertexComponent_Template() = default;

void AnimMeshVertexComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_defaultUpdate);
    QAN_SERIALIZE_MEMBER(m_draw2D);
    QAN_SERIALIZE_MEMBER(m_amvPath);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_useEditor);
    QAN_SERIALIZE_MEMBER(m_useDataAnims);
    QAN_SERIALIZE_MEMBER(m_useActorScale);
}

ActorComponent* AnimMeshVertexComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) AnimMeshVertexComponent();
}

bool AnimMeshVertexComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool loaded = GraphicComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* owner = getActorTemplate();
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    // Without a container or a path no resource is requested here. The result returned below is
    // the base's alone and does not tell whether a mesh set was found.
    if (container && !m_amvPath.isEmpty())
        m_amvResourceID = container->addResourceFromURI(ResourceType_AnimMeshVertex, URI(m_amvPath));
    m_material.onLoaded(container);
    return loaded;
}

void AnimMeshVertexComponent_Template::onTemplateDelete(int hotReload)
{
    const Actor_Template* owner = getActorTemplate();
    // The material is unloaded before the base cleans up, the reverse of the order in
    // onTemplateLoaded.
    m_material.onUnLoaded(owner ? owner->getResourceContainer() : nullptr);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

AnimMeshVertex* AnimMeshVertexComponent_Template::getAnimMeshVertex() const
{
    // Looked up through the id on each call and not cached, so callers get the mesh set as soon as
    // the resource has it.
    const auto* resource = DynamicCast<AnimMeshVertexResource>(m_amvResourceID.getResource());
    return resource ? resource->getOwnerData() : nullptr;
}

} // namespace QAN
