// The manager's modifier and subject lists, its teleports and the placement
// of the camera over a point.
#include "core/boundingvolume/AABB.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/components/Camera/CameraEvents.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/scene/World.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/Common/LinkComponent.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace QAN
{

namespace CameraPlacementImpl
{
// A subject counts while its object lives and it is a player, or it is in an
// active world.
bool subjectCounts(const CameraControllerSubject& subject)
{
    // m_ref is resolved anew on each call, and a reference whose object is gone gives null, so no
    // raw pointer outlives this check.
    BaseObject* object = subject.m_ref.getObject();
    if (!object)
        return false;
    if (subject.m_isPlayer)
        return true;
    // A non-player that is no Pickable has no world to ask, so it ends with a null world and does
    // not count.
    const Pickable* pickable = DynamicCast<Pickable>(object);
    const World* world = pickable ? pickable->getWorld() : nullptr;
    return world && world->isActive();
}

// Constant-time removal that does not keep the order: the last entry moves into the hole. The
// index must be below size(). A loop that erases while walking has to look at the same index
// again.
template <typename T>
void eraseSwap(vector<T>& list, u32 index)
{
    list[index] = list[list.size() - 1];
    list.pop_back();
}

// Linear search for the first equal entry; -1 means not found, so callers test for >= 0 before
// casting to u32.
template <typename T>
s32 indexOf(const vector<T>& list, const T& value)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return s32(i);
    return -1;
}
} // namespace CameraPlacementImpl

// ---------------------------------------------------------------- modifiers

void CameraControllerManager::registerCamModifierComponent(CameraModifierComponent* modifier)
{
    // Refusing duplicates here is what lets unregisterCamModifierComponent erase a single entry
    // and be sure the pointer is gone.
    if (!modifier || CameraPlacementImpl::indexOf(m_camModifierList, modifier) >= 0)
        return;
    m_camModifierList.push_back(modifier);
    // The placement code reads only the active list, so the new modifier has no effect until
    // updateActiveLists copies it over.
    m_updateCamModifierList_Active = 1;
}

void CameraControllerManager::unregisterCamModifierComponent(CameraModifierComponent* modifier)
{
    const s32 registered = CameraPlacementImpl::indexOf(m_camModifierList, modifier);
    if (registered >= 0)
        CameraPlacementImpl::eraseSwap(m_camModifierList, u32(registered));
    // The active list holds raw pointers that getCameraModifierComponent dereferences. A component
    // unregisters when its destruction starts, so it must leave this list at once and not at the
    // next rebuild.
    const s32 active = CameraPlacementImpl::indexOf(m_camModifierList_Active, modifier);
    if (active >= 0)
        CameraPlacementImpl::eraseSwap(m_camModifierList_Active, u32(active));
    m_updateCamModifierList_Active = 1;
}

// Rebuilds each active list only if its flag was raised since the last call. Code that changes a
// full list must raise the matching flag, or the change stays invisible here.
void CameraControllerManager::updateActiveLists()
{
    if (m_updateCamSubjectList_Active)
    {
        m_camSubjectList_Active.clear();
        for (const CameraControllerSubject& subject : m_camSubjectList)
            if (CameraPlacementImpl::subjectCounts(subject))
                m_camSubjectList_Active.push_back(subject);
        m_updateCamSubjectList_Active = 0;
    }
    if (m_updateCamModifierList_Active)
    {
        // Modifiers are not filtered as subjects are: a component that should not act stays out of
        // the full list by unregistering itself.
        m_camModifierList_Active = m_camModifierList;
        m_updateCamModifierList_Active = 0;
    }
}

// ---------------------------------------------------------------- subjects

void CameraControllerManager::removeDeadSubjects()
{
    // The index advances only past a live entry. After an erase, slot i holds the former last
    // entry, which still has to be checked.
    for (u32 i = 0; i < m_camSubjectList.size();)
    {
        if (m_camSubjectList[i].m_ref.getObject())
        {
            ++i;
            continue;
        }
        CameraPlacementImpl::eraseSwap(m_camSubjectList, i);
        m_updateCamSubjectList_Active = 1;
    }
}

// Adds a subject once. A second call for the same reference returns early and leaves the first
// delay and flags as they were.
void CameraControllerManager::registerSubject(ObjectRef subject, f32 delay, int isPlayer, int teleportIfFirst,
                                              int leadCamera)
{
    // Dead entries go first so that the size test below counts living subjects; a stale one would
    // keep a real first subject from teleporting the camera.
    removeDeadSubjects();
    for (const CameraControllerSubject& existing : m_camSubjectList)
        if (existing.m_ref == subject)
            return;
    CameraControllerSubject entry;
    entry.m_ref = subject;
    entry.m_delayToRegister = delay;
    entry.m_isPlayer = isPlayer;
    entry.m_leadCamera = leadCamera;
    m_camSubjectList.push_back(entry);
    if (m_camSubjectList.size() == 1 && teleportIfFirst)
    {
        // A subject that is no Pickable has no position to jump to; it stays registered and the
        // camera stays where it is.
        if (const Pickable* object = DynamicCast<Pickable>(subject.getObject()))
        {
            // The prediction below searches the active modifiers, so the list has to be current
            // before it runs.
            updateActiveLists();
            m_camData = CameraData();
            m_camData.m_pos = object->getPos();
            setTeleported();
            predictCameraDataAfterTeleport(m_camData);
            applyCameraData();
        }
    }
    m_updateCamSubjectList_Active = 1;
}

void CameraControllerManager::unregisterSubject(ObjectRef subject)
{
    for (u32 i = 0; i < m_camSubjectList.size(); ++i)
    {
        // References are compared, not objects, so a subject can be removed even after its object
        // has died.
        if (m_camSubjectList[i].m_ref != subject)
            continue;
        // The last player leaving takes every subject with it.
        if (m_camSubjectList[i].m_isPlayer && getSubjectPlayerListCount() == 1)
        {
            unregisterAllSubjects();
            return;
        }
        // One removal is enough because registerSubject never stores a reference twice. The swap
        // changes the order, but the loop ends right after it.
        CameraPlacementImpl::eraseSwap(m_camSubjectList, i);
        m_updateCamSubjectList_Active = 1;
        break;
    }
    removeDeadSubjects();
}

void CameraControllerManager::unregisterAllSubjects()
{
    m_camSubjectList.clear();
    m_updateCamSubjectList_Active = 1;
}

// Counts the full list, not the active one, so a player counts from registration on, before any
// rebuild.
u32 CameraControllerManager::getSubjectPlayerListCount() const
{
    u32 count = 0;
    for (const CameraControllerSubject& subject : m_camSubjectList)
        if (subject.m_isPlayer)
            ++count;
    return count;
}

// The cast is unchecked, so this handler may only be bound to EventRegisterCameraSubject.
void CameraControllerManager::onRegisterSubjectEvent(Event* event)
{
    auto* subjectEvent = static_cast<EventRegisterCameraSubject*>(event);
    // Anything but ACTION_REGISTER unregisters, which is why both uses below rule out ACTION_NONE
    // first. Subjects added by event are non-player lead subjects and do not teleport the camera.
    const auto apply = [this, subjectEvent](EventRegisterCameraSubject::Action action, const Actor* actor) {
        if (action == EventRegisterCameraSubject::ACTION_REGISTER)
            registerSubject(actor->getRef(), subjectEvent->m_delay, 0, 0, 1);
        else
            unregisterSubject(actor->getRef());
    };
    if (subjectEvent->m_actionActivator != EventRegisterCameraSubject::ACTION_NONE)
        if (const Actor* activator = DynamicCast<Actor>(subjectEvent->getActivator().getObject()))
            apply(subjectEvent->m_actionActivator, activator);
    if (subjectEvent->m_actionChildren != EventRegisterCameraSubject::ACTION_NONE)
    {
        const Actor* sender = DynamicCast<Actor>(subjectEvent->m_sender.getObject());
        const LinkComponent* link = sender ? sender->GetComponent<LinkComponent>() : nullptr;
        if (link)
        {
            AIUtils::LinkIterator children(link, 0);
            // Linked children that are no Actor are passed over, and the walk goes on to the next
            // one.
            while (Pickable* child = children.getNextActor())
                if (const Actor* actor = DynamicCast<Actor>(child))
                    apply(subjectEvent->m_actionChildren, actor);
        }
    }
}

// ---------------------------------------------------------------- teleports

void CameraControllerManager::teleport(const Vec3d& pos)
{
    updateActiveLists();
    // Starting from fresh CameraData drops the old depth and focale, so the result depends on the
    // point and its zone, not on where the camera was before.
    m_camData = CameraData();
    m_camData.m_pos = pos;
    setTeleported();
    predictCameraDataAfterTeleport(m_camData);
    applyCameraData();
}

// Takes the finished camera position, z included: no depth is added and no zone is consulted.
// Clearing the applied shake keeps an old shake offset from being carried over to the new
// position.
void CameraControllerManager::preApplyCameraPos(const Vec3d& pos)
{
    m_camData.m_pos = pos;
    m_appliedShake = Vec3d(0.0f, 0.0f, 0.0f);
    applyCameraData();
}

// ---------------------------------------------------------------- placement

void CameraControllerManager::predictCameraDataAfterTeleport(CameraData& data) const
{
    // The search must come before the depth is added: m_z is still that of the target point, and
    // ties between zones are settled by distance to it.
    const CameraModifierComponent* modifier = getCameraModifierComponent(AABB(data.m_pos), data.m_pos.m_z);
    if (!modifier)
    {
        data.m_pos.m_z += data.m_depth;
        return;
    }
    // The zone's look-at z serves as the distance from the point. With a point at z 1 and an
    // offset of 12, the camera lands at z 13.
    data.m_depth = modifier->m_Update.m_cameraLookAtOffset.m_z;
    data.m_pos.m_z += data.m_depth;
    // Both callers pass m_camData itself, so this also sets the focale that the constraint step
    // reads from the manager. It has to stay ahead of that call.
    data.m_focale = modifier->m_Update.m_focale;
    const CamModifier& cm = modifier->m_CM;
    if (!cm.m_constraintLeftIsActive && !cm.m_constraintRightIsActive && !cm.m_constraintTopIsActive &&
        !cm.m_constraintBottomIsActive)
        return;
    AABB box = modifier->getModifierAABBCur();
    Vec2d boxMin = box.getMin();
    Vec2d boxMax = box.getMax();
    // An inactive side is pushed out to the float limit so that it cannot stop the view. An axis
    // with an open side is then practically endless, so only an axis with both sides active can be
    // too narrow for the view.
    if (!cm.m_constraintLeftIsActive)
        boxMin.m_x = -FLT_MAX;
    if (!cm.m_constraintRightIsActive)
        boxMax.m_x = FLT_MAX;
    if (!cm.m_constraintBottomIsActive)
        boxMin.m_y = -FLT_MAX;
    if (!cm.m_constraintTopIsActive)
        boxMax.m_y = FLT_MAX;
    getPredictPositionInConstraintAABB(AABB(boxMin, boxMax), data.m_depth, data.m_pos);
}

// Picks the overlapping modifier of highest priority, or null if none fits. With z 2 and two zones
// of priority 5 at z 0 and z 3, the second wins, being 1 away instead of 2; at equal distance the
// earlier entry stays.
CameraModifierComponent* CameraControllerManager::getCameraModifierComponent(const AABB& box, f32 z) const
{
    CameraModifierComponent* result = nullptr;
    s32 bestPriority = INT_MIN;
    for (CameraModifierComponent* modifier : m_camModifierList_Active)
    {
        const s32 priority = modifier->m_CM.m_cameraModifierPriority;
        if (priority < bestPriority)
            continue;
        // A modifier that ignores its box competes everywhere, by priority and z alone.
        if (!modifier->m_ignoreAABB)
        {
            const AABB zone = modifier->getModifierAABBMax();
            // Touching edges count as overlapping.
            if (box.getMin().m_x > zone.getMax().m_x || box.getMin().m_y > zone.getMax().m_y ||
                box.getMax().m_x < zone.getMin().m_x || box.getMax().m_y < zone.getMin().m_y)
                continue;
        }
        // The null test also covers a first modifier whose priority equals INT_MIN, where the z
        // comparison would otherwise dereference a null result.
        if (!result || priority != bestPriority)
        {
            result = modifier;
            bestPriority = priority;
        }
        else if (std::fabs(modifier->GetActor()->getPos().m_z - z) < std::fabs(result->GetActor()->getPos().m_z - z))
        {
            result = modifier;
        }
    }
    return result;
}

void CameraControllerManager::getAABBFromDepth(AABB& out, f32 depth) const
{
    // m_focale is the full vertical angle in radians. If the tangent of its half is 0.5, a depth
    // of 10 gives a half height of 5, and a screen ratio of 2 a half width of 10.
    const f32 halfHeight = std::fabs(depth * std::tan(m_camData.m_focale * 0.5f));
    const f32 halfWidth = m_screenRatio * halfHeight;
    const Vec2d centre(m_camData.m_pos.m_x, m_camData.m_pos.m_y);
    out = AABB(Vec2d(centre.m_x - halfWidth, centre.m_y - halfHeight), Vec2d(centre.m_x + halfWidth, centre.m_y + halfHeight));
}

// Moves pos so that the view fits the box: an axis too small for the view is centred, the camera
// then moves closer until the view fits, and the remaining axes are shifted inside.
void CameraControllerManager::getPredictPositionInConstraintAABB(const AABB& box, f32 depth, Vec3d& pos) const
{
    // The rectangle follows `pos` when it is the manager's own position,
    // which is how the placement calls it; otherwise it is measured around
    // the manager's camera.
    const auto viewAt = [this, &pos](f32 d) {
        const f32 halfHeight = std::fabs(d * std::tan(m_camData.m_focale * 0.5f));
        const f32 halfWidth = m_screenRatio * halfHeight;
        return AABB(Vec2d(pos.m_x - halfWidth, pos.m_y - halfHeight), Vec2d(pos.m_x + halfWidth, pos.m_y + halfHeight));
    };
    // The lambda holds pos by reference, so each call measures around pos as it stands at that
    // moment.
    AABB view = viewAt(depth);
    f32 shortX = FLT_MAX;
    f32 shortY = FLT_MAX;
    const f32 t = std::fabs(std::tan(m_camData.m_focale * 0.5f));
    const f32 viewW = view.getMax().m_x - view.getMin().m_x;
    const f32 viewH = view.getMax().m_y - view.getMin().m_y;
    const f32 boxW = box.getMax().m_x - box.getMin().m_x;
    const f32 boxH = box.getMax().m_y - box.getMin().m_y;
    if (viewW > boxW)
    {
        pos.m_x = (box.getMin().m_x + box.getMax().m_x) * 0.5f;
        // The shortfall is negative; FLT_MAX is kept as the mark of an axis that fits.
        shortX = boxW - viewW;
    }
    if (viewH > boxH)
    {
        pos.m_y = (box.getMin().m_y + box.getMax().m_y) * 0.5f;
        shortY = boxH - viewH;
    }
    if (shortX != FLT_MAX || shortY != FLT_MAX)
    {
        // Dividing by the ratio turns a width into a height, so both shortfalls compare and the
        // worse one wins. With ratio 2, t 0.5 and depth 10 the view is 20 by 10. A box 12 wide
        // falls short by 8, so sx is -4 and dz -4; at depth 6 the view is 12 wide. This relies on
        // a positive depth.
        const f32 sx = shortX / m_screenRatio;
        const f32 s = sx < shortY ? sx : shortY;
        const f32 dz = 0.5f * s / t;
        pos.m_z += dz;
        view = viewAt(depth + dz);
    }
    // A centred axis must not be shifted again. On the other one the view is no larger than the
    // box, so at most one side sticks out: a view starting at -3 against a box starting at 0 moves
    // pos by +3.
    if (shortX == FLT_MAX)
    {
        if (view.getMin().m_x < box.getMin().m_x)
            pos.m_x += box.getMin().m_x - view.getMin().m_x;
        else if (view.getMax().m_x > box.getMax().m_x)
            pos.m_x += box.getMax().m_x - view.getMax().m_x;
    }
    if (shortY == FLT_MAX)
    {
        if (view.getMin().m_y < box.getMin().m_y)
            pos.m_y += box.getMin().m_y - view.getMin().m_y;
        else if (view.getMax().m_y > box.getMax().m_y)
            pos.m_y += box.getMax().m_y - view.getMax().m_y;
    }
}

} // namespace QAN
