/*
 * Plays bone animations on an actor, from a named request to queued primitives. onActorLoaded
 * links the moves and picks a first one, and onResourceLoaded builds the mesh scene, without which
 * Update does almost nothing. Each Update ages the blend, applies a pending setAnim, advances the
 * cursors and evaluates the pose at once or in a job; the batch methods then queue the mesh. Two
 * lists carry the moves: m_currentFrameSubAnims holds the requests and their cursors, and
 * commitSubAnimsToPlay turns it into m_animFrameInfo, which fillAnimInfo hands to the evaluation.
 */
#include "engine/actors/components/animLightComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/ShadowObj.h"
#include "engine/actors/components/jobUpdateVisual.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimMeshScenePass.h"
#include "engine/animation/AnimPolyline.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTrack.h"
#include "engine/display/Camera.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/View.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/N3dTree.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/scheduler/Scheduler.h"
#include "gameplay/Events/GameplayEvents.h"
#include "platform/digest/StateDigest.h"

#include <cmath>
#include <mutex>

namespace QAN
{

namespace
{
// Cursors count in seconds and callers in frames; this rate converts between them, so 30 frames
// are 0.5 seconds.
constexpr f32 kFramesPerSecond = 60.0f;
// The largest finite float. A union of boxes starts with its minimum at +kBig and its maximum at
// -kBig, and isValid() then tells whether a box was added.
constexpr f32 kBig = 3.4028235e38f;

// Exact comparison is enough here, because a finished fade copies the target colour into the
// source instead of approaching it by arithmetic.
bool sameColor(const Color& a, const Color& b)
{
    return a.m_r == b.m_r && a.m_g == b.m_g && a.m_b == b.m_b && a.m_a == b.m_a;
}

// Both corners kept in order after a scale that may be negative.
AABB scaledBox(const AABB& box, const Vec2d& scale)
{
    // With x from 1 to 2 and a scale of -1, x0 is -1 and x1 is -2; the comparison below swaps them
    // into -2 to -1.
    const f32 x0 = box.m_Min.m_x * scale.m_x, x1 = box.m_Max.m_x * scale.m_x;
    const f32 y0 = box.m_Min.m_y * scale.m_y, y1 = box.m_Max.m_y * scale.m_y;
    return AABB(Vec2d(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1), Vec2d(x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0));
}

AABB mirrorX(const AABB& box)
{
    // Negation reverses the order, so the new minimum comes from the old maximum: 1 to 3 becomes
    // -3 to -1.
    return AABB(Vec2d(-box.m_Max.m_x, box.m_Min.m_y), Vec2d(-box.m_Min.m_x, box.m_Max.m_y));
}

AABB mirrorY(const AABB& box)
{
    return AABB(Vec2d(box.m_Min.m_x, -box.m_Max.m_y), Vec2d(box.m_Max.m_x, -box.m_Min.m_y));
}

// The "anim" line of the run digest: every evaluated pose of every bone
// character, in evaluation order (bone positions, axes, depths and alphas).
digest::StreamId animStream()
{
    static std::mutex s_lock;
    static digest::StreamId s_stream = digest::INVALID_STREAM;
    if (!digest::isEnabled())
        return digest::INVALID_STREAM;
    std::lock_guard<std::mutex> guard(s_lock);
    // The static id can outlive the digest's stream list, so it is also looked up by name; if
    // "anim" no longer leads to this id, the stream is added anew.
    if (s_stream == digest::INVALID_STREAM || digest::findStream("anim") != s_stream)
        s_stream = digest::addStream("anim");
    return s_stream;
}

} // namespace

// Hashes the pose separately and feeds only the 8-byte result, so a pose enters the stream in one
// call whatever its number of bones, and poses noted from different threads cannot mix bone by
// bone.
void AnimLightComponent::notePose(const AnimInfo& info)
{
    const digest::StreamId stream = animStream();
    if (stream == digest::INVALID_STREAM)
        return;
    const SafeArray<AnimBoneDyn>& bones = info.m_frameDataList[0].m_bonesList;
    digest::Hasher pose;
    pose.u32v(bones.size());
    for (u32 i = 0; i < bones.size(); ++i)
    {
        const AnimBoneDyn& b = bones[i];
        for (f32 v : {b.m_Pos.m_x, b.m_Pos.m_y, b.m_XAxe.m_x, b.m_XAxe.m_y, b.m_Zorder, b.m_Alpha})
            pose.f32v(v);
    }
    const u64 value = pose.value();
    digest::feed(stream, &value, sizeof(value));
}

// ---------------------------------------------------------------- records

QAN_IMPLEMENT_SERIALIZE(AnimLightFrameInfo)

void AnimLightFrameInfo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_subAnimFrameInfo);
    QAN_SERIALIZE_MEMBER(m_weight);
    QAN_SERIALIZE_MEMBER(m_usePatches);
}

QAN_IMPLEMENT_SERIALIZE(BoneMapping)

void BoneMapping::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_inputBone);
    QAN_SERIALIZE_MEMBER(m_outputBone);
}

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_CREATION(AnimLightComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimLightComponent)

AnimLightComponent::AnimLightComponent() = default;

AnimLightComponent::~AnimLightComponent()
{
    // The events, the mesh scene with its passes and the job are held by plain pointers, so they
    // are released here by hand.
    clearFrameEvents();
    m_subAnimSet.clear();
    deleteAnimMesh();
    if (m_jobUpdateVisual)
        deleteCategory(m_jobUpdateVisual);
    m_jobUpdateVisual = nullptr;
}

void AnimLightComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_syncOffset);
        QAN_SERIALIZE_MEMBER(m_startOffset);
        QAN_SERIALIZE_OBJECT(m_subAnimSet);
        QAN_SERIALIZE_MEMBER(m_materialShaderOverridePath);
        QAN_SERIALIZE_MEMBER(m_subSkeleton);
        QAN_SERIALIZE_MEMBER(m_defaultAnim);
        // The sync offset and the shader override work through m_subAnimSet, so the set has to be
        // told of them. onActorLoaded passes both on again.
        if ((flags & 0x1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
            postChangeProperties();
    }
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, 0x0C))
    {
        // The running state: the move still waiting to be applied and the requests with their
        // cursors. onCheckpointLoaded ties restored cursors to this component's set again.
        QAN_SERIALIZE_MEMBER(m_playAnimName);
        QAN_SERIALIZE_MEMBER(m_playAnimNumFrames);
        QAN_SERIALIZE_CONTAINER(m_currentFrameSubAnims);
    }
    serializer->closeCondition();
}

void AnimLightComponent::postChangeProperties()
{
    m_subAnimSet.setGlobalSyncOffset(m_syncOffset);
    m_subAnimSet.setMaterialShaderOverride(m_materialShaderOverridePath);
}

// The result may be null; the methods below test it and fall back on defaults of their own.
const AnimLightComponent_Template* AnimLightComponent::getAnimTemplate() const
{
    return DynamicCast<AnimLightComponent_Template>(m_template);
}

bool AnimLightComponent::needsDraw() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    // The template's m_draw2D picks one of the two drawing paths; without a template the component
    // is drawn by neither.
    return t && t->m_draw2D == 0;
}

bool AnimLightComponent::needsDraw2D() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    return t && t->m_draw2D != 0;
}

const StringID& AnimLightComponent::getDefaultAnimation() const
{
    // The method returns a reference, so the empty name has to outlive the call.
    static const StringID s_none;
    if (m_defaultAnim.isValid())
        return m_defaultAnim;
    const AnimLightComponent_Template* t = getAnimTemplate();
    return t ? t->m_defaultAnimation : s_none;
}

bool AnimLightComponent::isLoaded() const
{
    // The mesh scene is built at the end of resource loading, so bone queries made before that
    // find nothing.
    return m_actor && m_AnimMeshScene && m_actor->isPhysicalReady();
}

// Marker events waiting in m_frameEvents also force an immediate evaluation, since updateEvents
// places them on the current bones. The answer can therefore change during Update once
// updateAnimTime has refilled that list; fillAnimInfo and the choice between call and job both ask
// after that point.
bool AnimLightComponent::isSynchronous() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    return (t && t->m_isSynchronous) || m_isProcedural || !m_frameEvents.empty() || m_forceSynchro;
}

bool AnimLightComponent::getUseBase() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    return t && t->m_useBase;
}

Vec2d AnimLightComponent::getScale() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    const Vec2d tpl = t ? t->m_scale : Vec2d(1.0f, 1.0f);
    const Vec2d actor = m_actor ? m_actor->getScale() : Vec2d(1.0f, 1.0f);
    // The three scales multiply per axis: a template scale of 2, an actor scale of 0.5 and a
    // multiplier of 3 give 3.
    return Vec2d(tpl.m_x * actor.m_x * m_scaleMultiplier.m_x, tpl.m_y * actor.m_y * m_scaleMultiplier.m_y);
}

f32 AnimLightComponent::getOffsettedAngle() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    return (m_actor ? m_actor->getAngle() : 0.0f) + (t ? t->m_angleOffset : 0.0f);
}

Vec2d AnimLightComponent::getOffset() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    Vec2d o = (t ? t->m_posOffset : Vec2d(0.0f, 0.0f)) + m_instancePositionOffset;
    // The radius is taken off before the rotation, so the base shift turns with the actor: an
    // offset of (0, -1) at a quarter turn becomes (1, 0).
    if (getUseBase() && m_actor)
        o.m_y -= m_actor->getRadius();
    const f32 a = getOffsettedAngle();
    const f32 c = std::cos(a), s = std::sin(a);
    return Vec2d(c * o.m_x - s * o.m_y, s * o.m_x + c * o.m_y);
}

Vec3d AnimLightComponent::getOffsettedPos() const
{
    const Vec3d p = m_actor ? m_actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
    const Vec2d o = getOffset();
    return Vec3d(p.m_x + o.m_x, p.m_y + o.m_y, p.m_z);
}

// ---------------------------------------------------------------- requests

void AnimLightComponent::resetSubAnimFrameInfoFlags()
{
    m_isLooped = 0;
    m_useRootRotation = 0;
    m_animDefaultFlip = 0;
}

// The flags add up over all requests of the frame, so one looping move is enough to mark the whole
// component as looped. They have to be reset before a new list is gathered.
void AnimLightComponent::updateSubAnimFrameInfoFlag(const SubAnimFrameInfo& cursor)
{
    if (const SubAnim* sub = cursor.getSubAnim())
    {
        m_useRootRotation = m_useRootRotation | (sub->m_template->m_useRootRotation ? 1u : 0u);
        m_animDefaultFlip = m_animDefaultFlip | (sub->m_template->m_defaultFlip ? 1u : 0u);
        // The shadow (this component's own) takes the width of the last
        // requested move.
        if (const ShadowObj* shadow = getShadowObj())
            const_cast<ShadowObj*>(shadow)->m_shadowMul = sub->m_template->m_shadowMul;
    }
    m_isLooped = m_isLooped | (cursor.m_looped ? 1u : 0u);
}

void AnimLightComponent::resetSubAnimsToPlay()
{
    m_currentFrameSubAnims.clear();
    resetSubAnimFrameInfoFlags();
}

// Returns the request's place in the list, or -1 for a name the set does not know, in which case
// nothing is added. The cursor begins at m_startOffset.
int AnimLightComponent::addSubAnimToPlay(const StringID& name, f32 weight, int usePatches)
{
    const int index = m_subAnimSet.getSubAnimIndex(name);
    if (index < 0)
        return -1;
    SubAnimFrameInfo cursor(&m_subAnimSet);
    cursor.setSubAnimIndex(index, m_startOffset);
    return addSubAnimToPlay(cursor, weight, usePatches);
}

// Requests pile up with their weights until resetSubAnimsToPlay empties the list; returned places
// are valid up to then.
int AnimLightComponent::addSubAnimToPlay(const SubAnimFrameInfo& cursor, f32 weight, int usePatches)
{
    updateSubAnimFrameInfoFlag(cursor);
    AnimLightFrameInfo entry;
    entry.m_subAnimFrameInfo = cursor;
    entry.m_weight = weight;
    entry.m_usePatches = usePatches;
    m_currentFrameSubAnims.push_back(entry);
    return int(m_currentFrameSubAnims.size()) - 1;
}

// Rewrites m_animFrameInfo one for one from the requests. It must run after a change to the
// requests or their cursors, because the evaluation reads only the committed list.
void AnimLightComponent::commitSubAnimsToPlay()
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    const bool smooth = t && t->m_smoothAnim;
    const u32 n = m_currentFrameSubAnims.size();
    m_animFrameInfo.resize(n);
    const AnimSkeleton* skeleton = m_subSkeletonIdx >= 0 ? getSkeleton() : nullptr;
    for (u32 i = 0; i < n; ++i)
    {
        const AnimLightFrameInfo& request = m_currentFrameSubAnims[i];
        AnimFrameInfo& info = m_animFrameInfo[i];
        info.m_subAnimIdx = u32(request.m_subAnimFrameInfo.m_subAnimIndex);
        const f32 t60 = request.m_subAnimFrameInfo.m_currentTime * kFramesPerSecond;
        // Without smoothing the time snaps to the nearest whole frame: 0.51 seconds is frame 30.6,
        // shown as 31. Smooth templates keep 30.6.
        info.m_fFrame = smooth ? t60 : std::floor(t60 + 0.5f);
        info.m_percent = request.m_weight;
        info.m_useVisuals = request.m_usePatches;
        if (skeleton && u32(m_subSkeletonIdx) < skeleton->m_SubSkeletonConfig.size())
            info.m_bonesUsed = skeleton->m_SubSkeletonConfig[u32(m_subSkeletonIdx)];
    }
}

// Moves every request to the same frame, so 90 becomes 1.5 seconds in each cursor. The pose
// follows only at the next commit.
void AnimLightComponent::setCurFrame(f32 frame, SafeArray<AnimMarkerEvent*>* events)
{
    for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
        request.m_subAnimFrameInfo.setCurTime(frame / kFramesPerSecond, events);
}

void AnimLightComponent::setPlayRate(f32 rate)
{
    for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
        request.m_subAnimFrameInfo.m_currentPlayRate = rate;
}

void AnimLightComponent::setAnimLoop(int loop)
{
    for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
        request.m_subAnimFrameInfo.m_looped = loop;
}

void AnimLightComponent::resetCurTime()
{
    for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
        request.m_subAnimFrameInfo.resetCurTime(m_startOffset);
}

// One finished request is enough, even while others still run; an empty list counts as not
// finished.
bool AnimLightComponent::isSubAnimFinished() const
{
    for (const AnimLightFrameInfo& request : m_currentFrameSubAnims)
        if (request.m_subAnimFrameInfo.isSubAnimFinished())
            return true;
    return false;
}

bool AnimLightComponent::isAnimToPlayFinished() const
{
    // A move that setAnim left waiting has not begun, so the animation is not over even if the
    // current request is.
    return !m_playAnimName.isValid() && isSubAnimFinished();
}

SubAnim* AnimLightComponent::getCurSubAnim(u32 index) const
{
    return index < m_currentFrameSubAnims.size() ? m_currentFrameSubAnims[index].m_subAnimFrameInfo.getSubAnim() : nullptr;
}

f32 AnimLightComponent::getCurTime(u32 index) const
{
    // A null result also covers an index outside the list, which is why the list can be indexed
    // below without another test.
    const SubAnim* sub = getCurSubAnim(index);
    if (!sub)
        return 0.0f;
    const SubAnimFrameInfo& cursor = m_currentFrameSubAnims[index].m_subAnimFrameInfo;
    // The cursor counts from 0 in its direction of play. For a move from 2 to 5 seconds and a
    // cursor at 1, the track time is 3 forwards and 4 reversed.
    return cursor.m_isReversed ? sub->m_template->m_stop - cursor.m_currentTime
                               : sub->m_template->m_start + cursor.m_currentTime;
}

// Only records the wish; processAnim applies it in the next Update. A second call before that
// replaces the first.
void AnimLightComponent::setAnim(const StringID& name, u32 blendFrames)
{
    m_playAnimName = name;
    m_playAnimNumFrames = blendFrames;
}

// Prefers the instance's default, then the template's, then the first move of the set. With an
// empty set no move is left waiting.
void AnimLightComponent::setFirstAnim()
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    if (m_defaultAnim.isValid())
        setAnim(m_defaultAnim, DefaultBlend);
    else if (t && t->m_defaultAnimation.isValid())
        setAnim(t->m_defaultAnimation, DefaultBlend);
    else if (const SubAnim* first = m_subAnimSet.getSubAnimAt(0))
        setAnim(first->m_template->m_friendlyName, DefaultBlend);
}

void AnimLightComponent::processAnim()
{
    if (m_playAnimName.isValid())
        commitPlayAnim();
}

// The order matters: the blend is set up while the old requests still stand, the loop then names
// the moves being left, and only after it is the list replaced. The handlers called from the loop
// must not change the request list, which is being walked.
void AnimLightComponent::commitPlayAnim()
{
    setCurrentBlendFrames(m_playAnimNumFrames);
    for (const AnimLightFrameInfo& request : m_currentFrameSubAnims)
        if (const SubAnim* sub = request.m_subAnimFrameInfo.getSubAnim())
        {
            if (!m_actor)
                continue;
            EventAnimChanged changed;
            changed.m_animFriendly = sub->m_template->m_friendlyName;
            changed.setSender(m_actor->getRef());
            m_actor->onEvent(&changed);
        }
    resetSubAnimsToPlay();
    // An unknown name adds nothing and leaves the list empty; the waiting name is cleared in
    // either case, so it is not tried again.
    addSubAnimToPlay(m_playAnimName, 1.0f, 1);
    m_playAnimName = StringID();
}

void AnimLightComponent::clearFrameEvents()
{
    // The cursors hand back copies that this component owns.
    if (m_frameEventsOwned)
        for (u32 i = 0; i < m_frameEvents.size(); ++i)
            deleteCategory(m_frameEvents[i]);
    // A list marked as not owned is emptied without deleting its events. Ownership then returns to
    // the default for the events gathered next.
    m_frameEvents.clear();
    m_frameEventsOwned = true;
}

// The previous update's events are freed first, so an event pointer must not be kept from one
// update to the next.
void AnimLightComponent::updateAnimTime(f32 dt)
{
    clearFrameEvents();
    for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
    {
        const SubAnim* sub = request.m_subAnimFrameInfo.getSubAnim();
        if (!sub || !sub->m_template->getTrack())
            continue;
        // Under a forced direct update the cursor stays where its caller put it, unless the
        // forcing is only partial. The commit below still takes that position over.
        if (m_forceDirectUpdate && !m_semiForcedDirectUpdate)
            continue;
        request.m_subAnimFrameInfo.updateAnimTime(dt, &m_frameEvents);
    }
    commitSubAnimsToPlay();
}

void AnimLightComponent::setCurrentBlendFrames(u32 frames)
{
    // Before the mesh scene exists there is no old pose to blend from, so the first move appears
    // at once.
    if (!isLoaded())
        return;
    if (frames == DefaultBlend)
    {
        const AnimLightComponent_Template* t = getAnimTemplate();
        frames = t ? t->m_defaultBlendFrames : 0;
        // A template default that is itself "default" would be a blend of
        // four billion frames: no blend.
        if (frames == DefaultBlend)
            frames = 0;
    }
    AnimInfo& info = m_AnimMeshScene->m_AnimInfo;
    if (frames > 0)
    {
        m_currentBlendFrames = f32(frames);
        // The old pose starts with full weight, and updateData lowers that weight from update to
        // update.
        info.setPrev(1.0f);
        QAN_LOG_INFO("anim: '%s' blends into its new pose over %u frames",
                     m_actor ? m_actor->getUserFriendly().cStr() : "", frames);
    }
    else if (m_currentBlendFrames != 0.0f)
    {
        // Asking for 0 frames also cuts short a blend that is still running.
        info.clearPrev();
        m_currentBlendFrames = 0.0f;
    }
}

bool AnimLightComponent::updateData()
{
    if (!m_AnimMeshScene)
        return true;
    AnimInfo& info = m_AnimMeshScene->m_AnimInfo;
    if (info.m_prevPercent > 0.0f)
    {
        // A blend of 10 frames lasts 10/60 of a second, so a step of 1/60 takes off 0.1 and the
        // old pose is gone after about ten updates. With no blend length set, the whole weight
        // goes at once.
        info.m_prevPercent -= m_currentBlendFrames > 0.0f ? m_currentDt / (m_currentBlendFrames / kFramesPerSecond) : 1.0f;
        if (info.m_prevPercent <= 0.0f)
        {
            info.clearPrev();
            m_currentBlendFrames = 0.0f;
        }
    }
    return true;
}

bool AnimLightComponent::setSubSkeleton(const StringID& name)
{
    const AnimSkeleton* skeleton = getSkeleton();
    if (!name.isValid() || !skeleton)
        return false;
    const s32 at = skeleton->m_NameToSubSkeleton.find(name.getId());
    // An unknown name keeps the index chosen earlier, and the result tells whether one is in
    // effect, not whether this name was found. onResourceLoaded sets the index to -1 first for
    // that reason.
    if (at >= 0)
        m_subSkeletonIdx = skeleton->m_NameToSubSkeleton.getAt(u32(at));
    return m_subSkeletonIdx >= 0;
}

// ---------------------------------------------------------------- bones

AnimSkeleton* AnimLightComponent::getSkeleton() const
{
    return m_subAnimSet.getSkeleton();
}

s32 AnimLightComponent::getBoneIndex(const StringID& name) const
{
    if (!isLoaded() || m_currentFrameSubAnims.empty())
        return -1;
    const AnimSkeleton* skeleton = getSkeleton();
    return skeleton ? skeleton->getBoneIndex(name) : -1;
}

// Tells whether a bone's values can be used as they are. fillAnimInfo asks for a minimal bone
// update when the actor is not drawn and prediction is not disabled, and in that state only bones
// with this patch flag count.
bool AnimLightComponent::isBoneDataOk(u32 index) const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    if ((m_isVisiblePrediction && m_drawEnabled) || m_disableVisiblePrediction || (t && t->m_disableVisiblePrediction) ||
        m_currentFrameSubAnims.empty())
        return true;
    const AnimSkeleton* skeleton = getSkeleton();
    return skeleton && index < skeleton->m_BonesCurFrame.size() && (skeleton->m_BonesCurFrame[index].m_PatchFlags & 8u);
}

u32 AnimLightComponent::getBoneCount() const
{
    return isLoaded() ? m_AnimMeshScene->m_AnimInfo.getCurrentBones().size() : 0u;
}

AnimBoneDyn* AnimLightComponent::getBone(u32 index) const
{
    if (!isLoaded())
        return nullptr;
    SafeArray<AnimBoneDyn>& bones = m_AnimMeshScene->m_AnimInfo.getCurrentBones();
    if (bones.empty())
        return nullptr;
    // A bone that was not kept up to date is replaced by the root bone, so callers may get another
    // bone than they asked for. If there is no root either, m_rootIndex is NoIndex and the size
    // test gives null.
    if (!isBoneDataOk(index))
        index = m_rootIndex;
    return index < bones.size() ? &bones[index] : nullptr;
}

bool AnimLightComponent::getBonePos(u32 index, Vec3d& pos, int useEnd) const
{
    const AnimBoneDyn* bone = getBone(index);
    if (!bone)
        return false;
    const AnimLightComponent_Template* t = getAnimTemplate();
    Vec2d p = bone->m_Pos;
    // The axis reaches from the bone's start to its end: a start of (1, 2) and an axis of (3, 0)
    // give (4, 2).
    if (useEnd)
        p = p + bone->m_XAxe;
    const f32 z = m_actor ? m_actor->getDepth() : 0.0f;
    // The sign of the bone's order chooses the layer: zero and above lie on the front offset,
    // negative values on the back one.
    const f32 offset = t ? (bone->m_Zorder >= 0.0f ? t->m_frontZOffset : t->m_backZOffset) : 0.0f;
    pos = Vec3d(p.m_x, p.m_y, z + offset);
    return true;
}

StringID AnimLightComponent::getBoneFromGeneric(const StringID& name) const
{
    const auto found = m_boneMap.find(name);
    // A name without a mapping is returned unchanged, so callers may pass generic and real bone
    // names alike.
    return found == m_boneMap.end() ? name : found->second;
}

AnimPolyline* AnimLightComponent::getCurrentPolyline(const StringID& id, int) const
{
    if (!isLoaded() || m_currentFrameSubAnims.empty())
        return nullptr;
    // The skeleton may know polylines that the current frame does not use; only one listed by the
    // evaluated frame is returned.
    const vector<StringID>& refs = m_AnimMeshScene->m_AnimInfo.m_frameDataList[0].m_polyRefList;
    bool referenced = false;
    for (const StringID& ref : refs)
        referenced = referenced || ref == id;
    AnimPolyline* polyline = nullptr;
    const AnimSkeleton* skeleton = getSkeleton();
    if (!referenced || !skeleton || !skeleton->getPolyline(id, polyline))
        return nullptr;
    return polyline;
}

// ---------------------------------------------------------------- events

void AnimLightComponent::onEvent(Event* event)
{
    GraphicComponent::onEvent(event);
    const AnimLightComponent_Template* t = getAnimTemplate();
    if (DynamicCast<EventReset>(event))
    {
        const Color c = t ? t->m_defaultColor : Color::white();
        // Equal source and target colours mean no fade, so a reset also stops one that is running.
        m_currentColor = m_colorSrc = m_colorDst = c;
    }
    else if (const auto* show = DynamicCast<EventShow>(event))
    {
        if (show->m_overrideColor)
        {
            // The fade sets out from the colour shown now, so interrupting an earlier fade causes
            // no jump. Update does the mixing.
            m_colorSrc = m_currentColor;
            m_colorDst = show->m_newColor;
        }
    }
    else if (auto* query = DynamicCast<EventQueryPosition>(event))
    {
        if (!query->m_boneId.isValid())
            return;
        const s32 index = getBoneIndex(query->m_boneId);
        if (index < 0)
            return;
        const AnimBoneDyn* bone = getBone(u32(index));
        Vec3d pos;
        if (!bone || !getBonePos(u32(index), pos, 0))
            return;
        query->m_pos = pos;
        // Dividing by the length makes the axis a unit vector; a length of 0 is replaced by 1 to
        // avoid a division by zero.
        const f32 len = bone->m_XAxeLenght != 0.0f ? bone->m_XAxeLenght : 1.0f;
        query->m_angle = std::atan2(bone->m_XAxe.m_y / len, bone->m_XAxe.m_x / len);
        // Set last, so a query for an unknown bone, or one made before loading, goes back without
        // being marked as answered.
        query->m_set = 1;
    }
}

// ---------------------------------------------------------------- lifecycle

void AnimLightComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const AnimLightComponent_Template* t = getAnimTemplate();
    // Made once and used again by every update, and kept when the actor is loaded a second time.
    if (!m_jobUpdateVisual)
        m_jobUpdateVisual = new (MemoryId::mId_Animation) JobUpdateVisual();
    m_instancePositionOffset = Vec2d(0.0f, 0.0f);
    if (t)
        m_subAnimSet.setTemplate(&t->m_subAnimSet);
    m_subAnimSet.setGlobalSyncOffset(m_syncOffset);
    if (m_actor)
    {
        m_actor->registerEvent(EventReset::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventQueryPosition::GetClassCRCStatic(), this);
        m_subAnimSet.linkSubAnimToTrack(&m_actor->getResourceContainer());
    }
    m_currentColor = t ? t->m_defaultColor : Color::white();
    m_colorSrc = m_colorDst = m_currentColor;
    m_subAnimSet.processLocalAnim();
    // This only leaves a move waiting; it becomes a request in onResourceLoaded, once the tracks
    // are there.
    setFirstAnim();
    m_boneList.clear();
    // Rebuilt from nothing because the actor may be loaded again. If two mappings share an input
    // bone, the later one wins in the map, while the list keeps both.
    m_boneMap.clear();
    if (t)
        for (const BoneMapping& mapping : t->m_boneList)
        {
            m_boneList.push_back(mapping);
            m_boneMap[mapping.m_inputBone] = mapping.m_outputBone;
        }
    // Grow the actor's box with the packages' global box.
    AABB box = m_subAnimSet.m_animResourcePackage.m_globalBoundingBox;
    if (t && t->m_subAnimSet.m_animResourcePackage.m_globalBoundingBox.isValid())
    {
        if (box.isValid())
            box.grow(t->m_subAnimSet.m_animResourcePackage.m_globalBoundingBox);
        else
            box = t->m_subAnimSet.m_animResourcePackage.m_globalBoundingBox;
    }
    if (box.isValid() && m_actor)
    {
        // Scaled and turned around the origin first and moved last; moving it earlier would swing
        // the box around the world's origin.
        box = scaledBox(box, getScale());
        box.Rotate(m_actor->getAngle());
        const Vec3d p = m_actor->getPos();
        box.Translate(Vec2d(p.m_x, p.m_y));
        m_actor->growAABB(box);
    }
    m_subAnimSet.setMaterialShaderOverride(m_materialShaderOverridePath);
}

void AnimLightComponent::onResourceLoaded()
{
    // Cleared before the early returns, so a load that stops halfway does not leave a root index
    // from a former skeleton.
    m_rootIndex = NoIndex;
    const AnimLightComponent_Template* t = getAnimTemplate();
    if (m_subAnimSet.getSubAnimCount() == 0 || !getSkeleton() || !m_subAnimSet.allTracksOnResourcePackage(nullptr))
        return;
    if (!m_subAnimSet.isResolveMarkersOk())
    {
        const Actor_Template* actorTemplate = t ? t->getActorTemplate() : nullptr;
        m_subAnimSet.resolveMarkers(m_errorStr, m_actor ? &m_actor->getResourceContainer() : nullptr,
                                    actorTemplate ? actorTemplate->getResourceContainer() : nullptr);
        // Without resolved markers the loading stops here, before m_loadingOK is set and the mesh
        // scene is built.
        if (!m_subAnimSet.isResolveMarkersOk())
            return;
    }
    if (!m_subAnimSet.computePatchBankBoneInMainSkeleton())
        return;
    const AnimResourcePackage* tplPackage = t ? &t->m_subAnimSet.m_animResourcePackage : nullptr;
    // One track with alpha in either the instance's or the template's package is enough to change
    // the format for the whole mesh.
    if (m_subAnimSet.m_animResourcePackage.tracksUsesAlpha() || (tplPackage && tplPackage->tracksUsesAlpha()))
        m_vertexFormat = 7;
    m_useScissor = (m_subAnimSet.m_animResourcePackage.tracksUsesScissor() || (tplPackage && tplPackage->tracksUsesScissor())) ? 1 : 0;
    m_subSkeletonIdx = -1;
    // The instance's sub-skeleton is tried first; the template's is used only if that one finds
    // nothing.
    if (!setSubSkeleton(m_subSkeleton) && t)
        setSubSkeleton(t->m_subSkeleton);
    // The list is empty on a first load. If the waiting name yields no request, the set's first
    // move is played instead.
    if (m_currentFrameSubAnims.empty())
    {
        processAnim();
        if (m_currentFrameSubAnims.empty())
        {
            SubAnimFrameInfo cursor(&m_subAnimSet);
            cursor.setSubAnimIndex(0, m_startOffset);
            addSubAnimToPlay(cursor, 1.0f, 1);
        }
    }
    else
    {
        // The requests have survived an unload or come from a checkpoint, so the flags derived
        // from them are worked out again.
        resetSubAnimFrameInfoFlags();
        for (const AnimLightFrameInfo& request : m_currentFrameSubAnims)
            updateSubAnimFrameInfoFlag(request.m_subAnimFrameInfo);
    }
    // Must come before createAnimMeshScene, which evaluates a first pose and needs a committed
    // list that is not empty.
    commitSubAnimsToPlay();
    m_loadingOK = 1;
    createAnimMeshScene();
    if (const AnimSkeleton* skeleton = getSkeleton())
    {
        const int root = skeleton->getBoneIndex(StringID("root"));
        m_rootIndex = root < 0 ? NoIndex : u32(root);
    }
    // A default box means that no visual box has been chosen yet. It comes from the template's
    // named track, looked up in the instance's package and then in the template's, or else is a
    // unit square around the origin.
    if (m_visualAABB == AABB() && t && t->m_visualAABBanimID.isValid())
    {
        const AnimTrack* track = m_subAnimSet.m_animResourcePackage.getTrack(t->m_visualAABBanimID);
        if (!track && tplPackage)
            track = tplPackage->getTrack(t->m_visualAABBanimID);
        if (track)
            m_visualAABB = track->m_bounding;
    }
    if (m_visualAABB == AABB())
        m_visualAABB = AABB(Vec2d(-0.5f, -0.5f), Vec2d(0.5f, 0.5f));
}

void AnimLightComponent::onUnloadResources()
{
    // The requests are kept, so a later onResourceLoaded carries on with the same moves.
    deleteAnimMesh();
    m_loadingOK = 0;
}

void AnimLightComponent::onCheckpointLoaded()
{
    GraphicComponent::onCheckpointLoaded();
    const AnimLightComponent_Template* t = getAnimTemplate();
    if (!t || !t->m_restoreStateAtCheckpoint)
        m_currentFrameSubAnims.clear();
    // Requests kept through the checkpoint need their set pointer aimed at this component's own
    // set before they are used.
    if (m_currentFrameSubAnims.empty())
        setFirstAnim();
    else
        for (AnimLightFrameInfo& request : m_currentFrameSubAnims)
            request.m_subAnimFrameInfo.m_subAnimSet = &m_subAnimSet;
}

void AnimLightComponent::onActorClearComponents()
{
    GraphicComponent::onActorClearComponents();
    if (m_jobUpdateVisual)
        deleteCategory(m_jobUpdateVisual);
    // Update tests for null, so without the job no further visual work is pushed.
    m_jobUpdateVisual = nullptr;
}

// ---------------------------------------------------------------- update

void AnimLightComponent::Update(f32 dt)
{
    // Stored ahead of the early return because updateData reads the step from the member.
    m_currentDt = dt;
    if (!m_AnimMeshScene || !m_actor || !m_actor->isPhysicalReady())
        return;
    // The visible box comes first, then the actor's box grows by it, and only then is the actor
    // tested against the views; otherwise a move reaching into the picture could be judged
    // invisible.
    m_AnimMeshScene->m_AnimInfo.m_visualAABB = getAnimsAABB();
    updateAABB();
    computeVisiblePrediction();
    if (getShadowObj())
    {
        f32 angle = 0.0f;
        const GraphicComponent_Template* g = getGraphicTemplate();
        const AnimSkeleton* skeleton = getSkeleton();
        if (g && g->m_useRootBone && !m_currentFrameSubAnims.empty() && skeleton)
        {
            AnimSkeleton* mutableSkeleton = const_cast<AnimSkeleton*>(skeleton);
            const int root = mutableSkeleton->getRootIndex();
            const SafeArray<AnimBoneDyn>& bones = m_AnimMeshScene->m_AnimInfo.getCurrentBones();
            if (root >= 0 && u32(root) < bones.size())
                angle = std::atan2(bones[u32(root)].m_XAxe.m_y, bones[u32(root)].m_XAxe.m_x);
        }
        processShadow(dt, angle);
    }
    processAlpha(dt);
    if (!sameColor(m_colorSrc, m_colorDst))
    {
        // The fade shares the alpha's clock, which counts down: with 0.5 of 2 seconds left, t is
        // 0.75. A fade time of 0 jumps straight to the target.
        const f32 t = m_faidingTime != 0.0f ? 1.0f - m_faidingValue / m_faidingTime : 1.0f;
        // The alpha clock overshoots its end (the value left goes below
        // 0), so anything past 1 ends the fade as well.
        if (t >= 1.0f)
        {
            m_colorSrc = m_colorDst;
            m_currentColor = m_colorDst;
        }
        else if (t >= 0.98f)
            m_currentColor = m_colorDst;
        else if (t <= 0.02f)
            m_currentColor = m_colorSrc;
        else
            m_currentColor = Color(m_colorSrc.m_a * (1.0f - t) + m_colorDst.m_a * t,
                                   m_colorSrc.m_r * (1.0f - t) + m_colorDst.m_r * t,
                                   m_colorSrc.m_g * (1.0f - t) + m_colorDst.m_g * t,
                                   m_colorSrc.m_b * (1.0f - t) + m_colorDst.m_b * t);
    }
    if (!updateData())
        return;
    // A waiting move is applied before time advances, so it already takes this frame's step.
    processAnim();
    if (m_updateAnimTime)
        updateAnimTime(dt);
    if (!fillAnimInfo())
        return;
    // The pose is evaluated even for an actor out of view, since others may ask for its bones;
    // only the visual half of the work depends on this.
    const bool drawn = m_isVisiblePrediction && m_drawEnabled;
    if (isSynchronous())
    {
        // The bones are done in this call, so that the event below can rely on the new pose. The
        // flags split the work: 1, 0 here and 0, 1 in the job that follows for a drawn actor.
        mainJobUpdateVisuals(this, 1, 0);
        const AnimLightComponent_Template* t = getAnimTemplate();
        if (t && t->m_notifyAnimUpdate)
        {
            EventAnimUpdated updated;
            updated.m_dt = dt;
            updated.setSender(m_actor->getRef());
            m_actor->onEvent(&updated);
        }
        if (!m_isProcedural && drawn && m_jobUpdateVisual)
        {
            m_jobUpdateVisual->m_context = JobUpdateVisualContext{this, 0, 1};
            if (Scheduler* scheduler = Scheduler::getptr())
                scheduler->pushJob(m_jobUpdateVisual);
            else
                m_jobUpdateVisual->execute(1);
        }
    }
    else if (m_jobUpdateVisual)
    {
        // Here one job does both halves, the second only for a drawn actor. Without a scheduler it
        // runs on the spot.
        m_jobUpdateVisual->m_context = JobUpdateVisualContext{this, 1, drawn ? 1 : 0};
        if (Scheduler* scheduler = Scheduler::getptr())
            scheduler->pushJob(m_jobUpdateVisual);
        else
            m_jobUpdateVisual->execute(1);
        if (AnimManager* manager = AnimManager::getptr())
        {
            AnimData data;
            data.m_type = AnimData::anim_synchronize;
            data.m_actor = m_actor->getRef();
            // The manager is given a pointer into the mesh scene, so the scene has to stay alive
            // until this entry has been handled.
            data.m_data = &m_AnimMeshScene->m_AnimInfo;
            manager->m_animSyncroList.push_back(data);
        }
    }
}

void AnimLightComponent::updatePatches()
{
    if (!m_AnimMeshScene)
        return;
    m_AnimMeshScene->m_pAnimPatches.processPatchs(m_AnimMeshScene, 1);
    m_AnimMeshScene->m_pAnimDraw.computeShaderBuffer(m_AnimMeshScene);
}

// The three flips cancel in pairs: a flipped actor playing a move with a default flip looks right
// again.
bool AnimLightComponent::isLookingRight() const
{
    const AnimLightComponent_Template* t = getAnimTemplate();
    bool right = !(m_actor && m_actor->getIsFlipped());
    if (m_animDefaultFlip)
        right = !right;
    if (t && t->m_startFlip)
        right = !right;
    return right;
}

bool AnimLightComponent::fillAnimInfo()
{
    if (!m_AnimMeshScene)
        return false;
    const AnimLightComponent_Template* t = getAnimTemplate();
    AnimInfo& info = m_AnimMeshScene->m_AnimInfo;
    info.m_subAnimSet = &m_subAnimSet;
    if (t && t->m_draw2D)
    {
        // In 2D the pose is evaluated unplaced, because batchPrimitives2D gives the mesh its
        // position and scale.
        info.m_Pos = Vec3d(0.0f, 0.0f, 0.0f);
        info.m_Scale = Vec2d(1.0f, 1.0f);
    }
    else
    {
        info.m_Pos = getOffsettedPos();
        info.m_Scale = getScale();
    }
    const bool right = isLookingRight();
    if (int(right) != m_previousLookRight && info.m_prevPercent > 0.0f)
    {
        // Turning round ends a running blend at once.
        info.clearPrev();
        m_currentBlendFrames = 0.0f;
    }
    m_previousLookRight = right ? 1 : 0;
    info.m_frameInfo = m_animFrameInfo;
    // Deferred evaluation works on a separate set of bones, so that readers keep the current one
    // until Update's entry in the manager's list is synchronized.
    info.m_useWorking = isSynchronous() ? 0 : 1;
    info.m_IsLookingRight = right ? 1 : 0;
    info.m_Angle = getOffsettedAngle();
    info.m_useRootRotation = m_useRootRotation;
    info.m_vertexFormat = m_vertexFormat;
    info.m_hDiv = m_hDiv;
    info.m_vDiv = m_vDiv;
    info.m_canonizeTransitions = t ? t->m_canonizeTransitions : 1;
    info.m_selfIllumColor = t ? t->m_selfIllumColor : Color(0.0f, 0.0f, 0.0f, 0.0f);
    info.m_primitiveParam = m_primitiveParam;
    Color& c = info.m_primitiveParam.m_colorFactor;
    // Color takes alpha first. The component's own fade, m_alpha, enters only there: factors of
    // 0.5, 1 and 0.5 give an alpha of 0.25.
    c = Color(c.m_a * m_currentColor.m_a * m_alpha, c.m_r * m_currentColor.m_r, c.m_g * m_currentColor.m_g,
              c.m_b * m_currentColor.m_b);
    info.m_zOrderExtract = t ? t->m_zOrderExtract : 0.0f;
    const bool predictionOff = m_disableVisiblePrediction || (t && t->m_disableVisiblePrediction);
    // Mirrors the test in isBoneDataOk; if one changes, the other has to follow, or getBone would
    // hand out bones that were not updated.
    info.m_minimalBonesUpdate = !(m_isVisiblePrediction && m_drawEnabled) && !predictionOff ? 1 : 0;
    info.m_globalData.reset();
    // Comes after the frame list and the placement, because the scissor box is built from the
    // frames just stored in info.
    if (m_useScissor)
        updateScissor();
    return !info.m_frameInfo.empty();
}

// Places each marker event on its bone and sends it to the actor. The bones must already hold this
// frame's pose; without a usable root bone no event is sent.
void AnimLightComponent::updateEvents()
{
    if (m_frameEvents.empty() || m_currentFrameSubAnims.empty() || !getCurSubAnim(0) || !m_AnimMeshScene || !m_actor)
        return;
    AnimSkeleton* skeleton = getSkeleton();
    AnimInfo& info = m_AnimMeshScene->m_AnimInfo;
    const SafeArray<AnimBoneDyn>& bones = info.getCurrentBones();
    const int root = skeleton ? skeleton->getRootIndex() : -1;
    if (root < 0 || u32(root) >= bones.size())
        return;
    for (u32 i = 0; i < m_frameEvents.size(); ++i)
    {
        AnimMarkerEvent* event = m_frameEvents[i];
        // Markers without a parent bone hang on the root.
        const u32 boneIndex = event->m_boneParent == NoIndex ? u32(root) : event->m_boneParent;
        if (boneIndex >= bones.size())
            continue;
        const AnimBoneDyn& bone = bones[boneIndex];
        const f32 x = event->m_PosLocal.m_x + bone.m_Scale.m_x;
        const f32 y = event->m_PosLocal.m_y;
        const f32 a = bone.m_Angle;
        // The local point is turned by the bone's angle in the opposite sense to getOffset. With a
        // bone at the origin, a quarter turn, a scale of 1 and a local point of (1, 0), x is 2 and
        // the result is (0, -2).
        event->m_Pos = bone.m_Pos + Vec2d(x * std::cos(a) + y * std::sin(a), y * std::cos(a) - x * std::sin(a));
        if (auto* polylineEvent = DynamicCast<AnimPolylineEvent>(event))
        {
            const AnimPolyline* polyline = getCurrentPolyline(polylineEvent->m_polylineID, 0);
            // The current frame does not use this polyline, so the event has no points to carry
            // and is not sent.
            if (!polyline)
                continue;
            polylineEvent->setPoints(info.getPolylinePointBuffer(polylineEvent->m_polylineID, 1),
                                     polyline->m_PolylinePointList.size());
        }
        event->setSender(m_actor->getRef());
        m_actor->onEvent(event);
    }
}

void AnimLightComponent::forceSynchronousFrame()
{
    if (!m_AnimMeshScene)
        return;
    // Events still waiting are discarded without being sent.
    clearFrameEvents();
    if (fillAnimInfo())
    {
        // Overrides what fillAnimInfo chose, so that all bones are evaluated even for an actor
        // nobody sees yet.
        m_AnimMeshScene->m_AnimInfo.m_minimalBonesUpdate = 0;
        mainJobUpdateVisuals(this, 1, 0);
    }
}

void AnimLightComponent::createAnimMeshScene()
{
    // Allows a second call: the old scene and the passes pointing to it go first.
    deleteAnimMesh();
    m_AnimMeshScene = AnimMeshScene::AllocNewMesh(m_vertexFormat, getMyStaticIndexBuffer(), 0);
    if (!m_AnimMeshScene)
        return;
    const AnimLightComponent_Template* t = getAnimTemplate();
    if (t && t->m_backZOffset != t->m_frontZOffset)
        m_AnimMeshScene->m_AnimInfo.m_renderPassFrontierPatchIndex = 0;
    // The filter flags are the sum over all materials of the set. They must be complete before the
    // first pass primitive is made, because each pass copies them at creation.
    m_AnimMeshScene->cleanPassFilterFlag();
    for (u32 i = 0; i < m_subAnimSet.m_nameToBank.size(); ++i)
        if (const GFX_MATERIAL* material = m_subAnimSet.m_nameToBank.getAt(i).m_material)
            m_AnimMeshScene->addPassFilterFlag(*material, m_primitiveParam.m_gfxOccludeInfo);
    // Gives the scene a valid pose right away, so bones can be queried before the first Update.
    forceSynchronousFrame();
}

void AnimLightComponent::deleteAnimMesh()
{
    // The passes were built on the scene and go before it. Slots can be null, since
    // addMeshSceneForRenderPass pads the list.
    for (AnimMeshScenePass* pass : m_AnimMeshSceneAllPass)
        if (pass)
            deleteCategory(pass);
    m_AnimMeshSceneAllPass.clear();
    if (m_AnimMeshScene)
        deleteCategory(m_AnimMeshScene);
    m_AnimMeshScene = nullptr;
}

void AnimLightComponent::computeVisiblePrediction()
{
    // A practically transparent actor counts as not visible, in 2D as well, which spares its
    // visual work.
    if (m_alpha <= 0.00001f)
    {
        m_isVisiblePrediction = 0;
        return;
    }
    // 2D components are not tested against camera frustums and count as visible.
    if (needsDraw2D())
    {
        m_isVisiblePrediction = 1;
        return;
    }
    bool visible = false;
    for (const View* view : WorldUpdate::getViews())
    {
        const Camera* camera = view ? view->getCamera() : nullptr;
        if (!camera || !view->m_isActive || !m_actor)
            continue;
        if (N3dTree::isBoxInFrustum(camera->m_viewFrustum, m_actor->getAABB3d()))
        {
            // One active view that sees the actor's box is enough.
            visible = true;
            break;
        }
    }
    m_isVisiblePrediction = visible ? 1 : 0;
}

// Takes a box from the animation's space to the actor's place. Mirroring comes before the rotation
// because the flip acts on the actor's own axes, and the move comes last.
AABB AnimLightComponent::placeBox(AABB box, bool scale64, bool mirrorYAxis) const
{
    Vec2d scale = getScale();
    // The factor matches the one batchPrimitives2D gives the mesh: a box 1 wide at scale 2 becomes
    // 128 wide.
    if (scale64)
        scale = Vec2d(scale.m_x * 64.0f, scale.m_y * 64.0f);
    box = scaledBox(box, scale);
    if (m_actor && m_actor->getIsFlipped())
        box = mirrorX(box);
    if (mirrorYAxis)
        box = mirrorY(box);
    box.Rotate(getOffsettedAngle());
    const Vec3d p = getOffsettedPos();
    box.Translate(Vec2d(p.m_x, p.m_y));
    return box;
}

// Joins the boxes of the committed moves. Update calls this before it commits, so the box belongs
// to the moves of the previous commit.
AABB AnimLightComponent::getAnimsAABB() const
{
    AABB box(Vec2d(kBig, kBig), Vec2d(-kBig, -kBig));
    for (const AnimFrameInfo& info : m_animFrameInfo)
    {
        const SubAnim* sub = m_subAnimSet.getSubAnimAt(info.m_subAnimIdx);
        const AnimTrack* track = sub ? sub->m_template->getTrack() : nullptr;
        if (track && track->m_bounding.isValid())
            box.grow(track->m_bounding);
    }
    // No move has a track with a usable box, so the fixed visual box stands in.
    if (!box.isValid())
        return getVisualAABB();
    const bool is2D = m_actor && m_actor->getIs2D();
    return placeBox(box, is2D, is2D);
}

AABB AnimLightComponent::getVisualAABB() const
{
    if (!getAnimTemplate())
        return m_actor ? m_actor->getAABB() : AABB();
    return placeBox(m_visualAABB, false, false);
}

void AnimLightComponent::updateAABB()
{
    // This only enlarges the actor's box; nothing here makes it smaller.
    if (m_actor && m_AnimMeshScene)
        m_actor->growAABB(m_AnimMeshScene->m_AnimInfo.m_visualAABB);
}

void AnimLightComponent::updateScissor()
{
    if (!m_AnimMeshScene)
        return;
    AnimInfo& info = m_AnimMeshScene->m_AnimInfo;
    AABB box(Vec2d(kBig, kBig), Vec2d(-kBig, -kBig));
    for (const AnimFrameInfo& frame : info.m_frameInfo)
    {
        const SubAnim* sub = m_subAnimSet.getSubAnimAt(frame.m_subAnimIdx);
        const AnimTrack* track = sub ? sub->m_template->getTrack() : nullptr;
        if (track && track->m_scissor.isValid())
            box.grow(track->m_scissor);
    }
    // If no track names a scissor area, the box is stored in its invalid starting form, without
    // placing it.
    info.m_scissor = box.isValid() ? placeBox(box, false, false) : box;
}

// ---------------------------------------------------------------- drawing

void AnimLightComponent::batchPrimitives(const vector<View*>& views)
{
    // The committed visibility also decides here, so nothing is queued for an actor whose visuals
    // were not updated.
    if (m_currentFrameSubAnims.empty() || !(m_isVisiblePrediction && m_drawEnabled) || !m_AnimMeshScene || !m_actor)
        return;
    if (getShadowObj())
        drawShadow(views);
    const AnimLightComponent_Template* t = getAnimTemplate();
    const f32 z = m_actor->getDepth();
    const vector<f32>& passes = m_AnimMeshScene->m_pAnimDraw.m_passZList;
    if (!passes.empty())
    {
        // Spreads the passes in depth by their own z: with no amplification set, a pass at 3 lies
        // 0.0003 beyond the actor.
        const f32 zAmp = t && t->m_zAmplify != 0.0f ? t->m_zAmplify : 0.0001f;
        for (u32 i = 0; i < passes.size(); ++i)
            addMeshSceneForRenderPass(views, i, z + zAmp * passes[i]);
    }
    else if (t && t->m_backZOffset != t->m_frontZOffset)
    {
        // A frontier at 0 means that no patch lies behind it, so the back pass is left out.
        if (m_AnimMeshScene->m_AnimInfo.m_renderPassFrontierPatchIndex != 0)
            addMeshSceneForRenderPass(views, 0, z + t->m_backZOffset);
        addMeshSceneForRenderPass(views, 1, z + t->m_frontZOffset);
    }
    else
        AddPrimitiveInZList<0>(views, m_AnimMeshScene, z + (t ? t->m_frontZOffset : 0.0f), m_actor->getRef());
}

// A pass primitive is made when first needed and reused until deleteAnimMesh. Asking for pass 1
// first pads slot 0 with null.
void AnimLightComponent::addMeshSceneForRenderPass(const vector<View*>& views, u32 pass, f32 z)
{
    while (m_AnimMeshSceneAllPass.size() < pass + 1)
        m_AnimMeshSceneAllPass.push_back(nullptr);
    if (!m_AnimMeshSceneAllPass[pass])
    {
        auto* primitive = new (MemoryId::mId_Animation) AnimMeshScenePass(m_AnimMeshScene, pass);
        primitive->m_filterFlag = m_AnimMeshScene->m_filterFlag;
        m_AnimMeshSceneAllPass[pass] = primitive;
    }
    AddPrimitiveInZList<0>(views, m_AnimMeshSceneAllPass[pass], z, m_actor->getRef());
}

void AnimLightComponent::batchPrimitives2D(const vector<View*>& views)
{
    if (m_currentFrameSubAnims.empty() || !(m_isVisiblePrediction && m_drawEnabled) || !m_AnimMeshScene || !m_actor ||
        m_AnimMeshScene->m_pMesh.empty())
        return;
    f32 depth = compute2DDepth(m_actor);
    const Vec3d p = getOffsettedPos();
    const Vec2d s = getScale();
    // Supplies the placement that fillAnimInfo left out for 2D; it needs the first mesh, hence the
    // test for an empty list above.
    m_AnimMeshScene->m_pMesh[0]->set2DPosAndScale(Vec2d(p.m_x, p.m_y), Vec2d(s.m_x * 64.0f, s.m_y * 64.0f));
    // The rank shifts the component among its neighbours, but the depth stops at 0: a depth of 1
    // and a rank of -3 give 0, not -2.
    depth += f32(m_rank2D);
    if (depth < 0.0f)
        depth = 0.0f;
    AddPrimitiveInZList<4>(views, m_AnimMeshScene, depth, m_actor->getRef());
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_CREATION(AnimLightComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimLightComponent_Template)

AnimLightComponent_Template::~AnimLightComponent_Template() = default;

void AnimLightComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_useBase);
    QAN_SERIALIZE_MEMBER(m_smoothAnim);
    QAN_SERIALIZE_MEMBER(m_canonizeTransitions);
    QAN_SERIALIZE_MEMBER(m_defaultBlendFrames);
    QAN_SERIALIZE_MEMBER(m_draw2D);
    QAN_SERIALIZE_MEMBER(m_visualAABBanimID);
    // The set is serialized only under these condition flags, unlike the plain members around it.
    if (serializer->meetsConditionFlags(flags, 0xC0))
        QAN_SERIALIZE_OBJECT(m_subAnimSet);
    serializer->closeCondition();
    QAN_SERIALIZE_MEMBER(m_defaultAnimation);
    QAN_SERIALIZE_MEMBER(m_subSkeleton);
    QAN_SERIALIZE_MEMBER(m_defaultColor);
    QAN_SERIALIZE_MEMBER(m_startFlip);
    QAN_SERIALIZE_MEMBER(m_backZOffset);
    QAN_SERIALIZE_MEMBER(m_frontZOffset);
    QAN_SERIALIZE_MEMBER(m_zOrderExtract);
    QAN_SERIALIZE_MEMBER(m_zAmplify);
    QAN_SERIALIZE_MEMBER(m_isSynchronous);
    QAN_SERIALIZE_MEMBER(m_restoreStateAtCheckpoint);
    QAN_SERIALIZE_MEMBER(m_disableVisiblePrediction);
    QAN_SERIALIZE_MEMBER(m_notifyAnimUpdate);
    QAN_SERIALIZE_MEMBER(m_scale);
    QAN_SERIALIZE_CONTAINER(m_boneList);
}

ActorComponent* AnimLightComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) AnimLightComponent();
}

u32 AnimLightComponent_Template::getComponentClassCRC() const
{
    return AnimLightComponent::GetClassCRCStatic();
}

bool AnimLightComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* actorTemplate = getActorTemplate();
    // The set finishes its own loading even if the parent reports failure; the returned value is
    // the parent's alone.
    m_subAnimSet.postSerialize(actorTemplate ? actorTemplate->getResourceContainer() : nullptr);
    return ok;
}

void AnimLightComponent_Template::onTemplateDelete(int hotReload)
{
    GraphicComponent_Template::onTemplateDelete(hotReload);
    m_subAnimSet.onTemplateDelete();
}

} // namespace QAN
