/*
 * Turns pointer drags and left or right presses into a horizontal map offset and a selected picto.
 * Once its links are bound, Update copies the picto layer's list and selection, lets updateMotion
 * move the map except on ranking lists, then sends a changed selection back. A press does the same
 * pull and push around a single step. The motion has two modes sharing m_offsetSpeed: a drag sets
 * the offset directly and only records a speed, while without a drag that speed moves the map and
 * is steered towards a picto. Offsets run against positions: offset -x centres the picto at x.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_WorldMapNavigation_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_WorldMapNavigation, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_WorldMapNavigation_Template, mId_Serialization)

namespace
{

// 0 counts as positive: a map at rest "moves" right.
f32 navigationSign(f32 v) { return v >= 0.0f ? 1.0f : -1.0f; }
bool navigationSameSign(f32 a, f32 b) { return navigationSign(a) == navigationSign(b); }
f32 navigationLerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

} // namespace


void QK_UIWidgetGroupMenu_WorldMapNavigation_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Template);
    m_tuning.serializeTuning(serializer);
}

ActorComponent* QK_UIWidgetGroupMenu_WorldMapNavigation_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_WorldMapNavigation();
}

const QK_UIWidgetGroupMenu_WorldMapNavigation::Tuning& QK_UIWidgetGroupMenu_WorldMapNavigation::tuning() const
{
    // One shared instance, so the returned reference stays valid for widgets whose template is not
    // of this type.
    static const Tuning s_defaults;
    const auto* t = DynamicCast<QK_UIWidgetGroupMenu_WorldMapNavigation_Template>(getTemplate());
    return t ? t->m_tuning : s_defaults;
}

// ---------------------------------------------------------------- pictos

f32 QK_UIWidgetGroupMenu_WorldMapNavigation::pictoOffsetX(s32 index) const
{
    // An index outside the list or an unbound map gives 0, the same value as a centred picto, so
    // callers must check the index themselves.
    if (index < 0 || u32(index) >= m_pictos.size() || !m_WorldMapComponent)
        return 0.0f;
    Vec3d out;
    m_WorldMapComponent->applyOffsetToCoord(out, Vec3d(m_pictos[u32(index)].m_x, 0.0f, 0.0f));
    return out.m_x;
}

// x is a map position before the offset, so the caller passes -offset to ask for the picto nearest
// the centre. The comparison is strict: of two equally near pictos the earlier in the list wins.
s32 QK_UIWidgetGroupMenu_WorldMapNavigation::getNearestPlayerPicto(f32 x) const
{
    s32 best = NO_PICTO;
    for (u32 i = 0; m_WorldMapComponent && i < m_pictos.size(); ++i)
        if (m_pictos[i].m_readyToInteract &&
            (best == NO_PICTO || std::fabs(m_pictos[i].m_x - x) < std::fabs(m_pictos[u32(best)].m_x - x)))
            best = s32(i);
    return best;
}

s32 QK_UIWidgetGroupMenu_WorldMapNavigation::getNextPlayerPicto(s32 from, f32 direction) const
{
    if (!m_WorldMapComponent || from < 0 || u32(from) >= m_pictos.size())
        return NO_PICTO;
    const s32 next = direction >= 0.0f ? from + 1 : from - 1;
    // Only the direct neighbour is considered: one that is not ready ends the search instead of
    // being skipped, unlike in stepRanking.
    if (next < 0 || u32(next) >= m_pictos.size() || !m_pictos[u32(next)].m_readyToInteract)
        return NO_PICTO;
    // List order alone is not enough, the neighbour must also lie on the asked side. From x 2
    // going right, a neighbour at 5 is accepted and one at -3 refused.
    const f32 side = m_pictos[u32(next)].m_x - m_pictos[u32(from)].m_x;
    return navigationSameSign(side, direction) ? next : NO_PICTO;
}

bool QK_UIWidgetGroupMenu_WorldMapNavigation::setLocalPlayerPictoAsCurrent()
{
    s32 local = NO_PICTO;
    for (u32 i = 0; i < m_pictos.size(); ++i)
        if (m_pictos[i].m_isLocal)
            local = s32(i);
    if (local == NO_PICTO)
        return false;
    m_currentPicto = local;
    // Sent at once, because the next pullPictos overwrites m_currentPicto with the layer's own
    // selection.
    pushCurrentPicto();
    return true;
}

bool QK_UIWidgetGroupMenu_WorldMapNavigation::boundDragAndDrop(f32& min, f32& max) const
{
    if ((m_worldMapType != WORLDMAP_FRIENDS && m_worldMapType != WORLDMAP_PAUSE) || m_pictos.empty())
        return false;
    // The signs swap the ends: pictos from x -2 to 6 allow offsets from -6 to 2. This relies on
    // the list being sorted by x. On a false return min and max are left untouched.
    min = -m_pictos.back().m_x;
    max = -m_pictos.front().m_x;
    return true;
}

// ---------------------------------------------------------------- motion

void QK_UIWidgetGroupMenu_WorldMapNavigation::blendToSpeed(f32 target, f32 dt)
{
    const Tuning& t = tuning();
    const bool speedingUp =
            navigationSameSign(target, m_offsetSpeed) && std::fabs(target) >= std::fabs(m_offsetSpeed);
    const f32 rate = speedingUp ? t.m_offsetAcceleration : t.m_offsetDeceleration;
    const f32 gap = target - m_offsetSpeed;
    // The step is capped by the gap, so the speed never overshoots its target. From 1 towards 3
    // with acceleration 4 and dt 0.25, the gap is 2 but the step 1, giving 2.
    const f32 step = std::fmin(std::fabs(gap), rate * dt);
    m_offsetSpeed += gap >= 0.0f ? step : -step;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::dragAndDropStart(u32 player, bool touch, const Vec3d& position, f64 now)
{
    // A running drag can only be taken over by a touch, and only from a pointer that is not one;
    // other starts are ignored.
    if (m_drag && !(touch && !m_dragTouchscreen))
        return;
    m_dragSourcePos = m_dragTargetPos = m_dragLastPos = position;
    m_drag = 1;
    m_dragPlayer = player;
    m_dragTouchscreen = touch ? 1 : 0;
    m_dragStartTime = m_dragLastAccelTime = now;
    // Both offsets start from where the map is now, so a pointer that has not moved asks for no
    // step and the map does not jump when grabbed.
    m_dragSourceOffset = m_dragLastOffset = m_WorldMapComponent ? m_WorldMapComponent->getOffset() : 0.0f;
    m_dragHasMoved = 0;
    m_offsetSpeed = 0.0f;
    if (!m_dancerCardOpen)
        m_currentPicto = NO_PICTO;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::dragAndDropUpdate(u32 player, bool touch, const Vec3d& position)
{
    // Only the player and the kind of pointer that own the drag may move it.
    if (!m_drag || player != m_dragPlayer || (touch ? 1 : 0) != m_dragTouchscreen)
        return;
    const Tuning& t = tuning();
    Vec3d d(position.m_x - m_dragTargetPos.m_x, position.m_y - m_dragTargetPos.m_y,
            position.m_z - m_dragTargetPos.m_z);
    // With a hysteresis of 0.1, a pointer 0.5 away from the target moves it by 0.4 along x.
    // Distances are taken from the last target rather than the last pointer position, so slow
    // movement still adds up until it counts.
    const f32 h = touch ? t.m_touchscreenHysteresis : t.m_cursorHysteresis;
    if (std::fabs(d.m_x) <= h)
        return;
    // The map follows only once the pointer has left the hysteresis, and
    // then lags that far behind it.
    d.m_x *= (std::fabs(d.m_x) - h) / std::fabs(d.m_x);
    m_dragTargetPos = Vec3d(m_dragTargetPos.m_x + d.m_x, m_dragTargetPos.m_y + d.m_y, m_dragTargetPos.m_z + d.m_z);
    if (!m_dragHasMoved)
    {
        m_currentPicto = NO_PICTO;
        m_dragHasMoved = 1;
    }
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::dragAndDropEnd(u32 player, bool touch)
{
    // m_offsetSpeed is kept, so the next updateMotion coasts on with the speed recorded during the
    // drag.
    if (m_drag && player == m_dragPlayer && (touch ? 1 : 0) == m_dragTouchscreen)
        m_drag = 0;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::selectNextPicto(f32 direction)
{
    const Tuning& t = tuning();
    if (m_currentPicto != NO_PICTO)
    {
        const s32 next = getNextPlayerPicto(m_currentPicto, direction);
        if (next != NO_PICTO)
        {
            m_currentPicto = next;
            return;
        }
        // Bounded maps have nothing to scroll to beyond their last picto, so the press ends here.
        if (m_worldMapType == WORLDMAP_FRIENDS || m_worldMapType == WORLDMAP_PAUSE)
            return;
        // At the end of the list: set the map moving, and the update picks
        // whatever picto comes next.
        if (m_offsetSpeed == 0.0f || !navigationSameSign(pictoOffsetX(m_currentPicto), direction))
        {
            // Going right means a falling offset, hence the minus sign. The speed is the lowest
            // that updateMotion does not treat as slow, so its search looks ahead instead of
            // taking the nearest picto, which could be the one just left.
            m_currentPicto = NO_PICTO;
            m_offsetSpeed = -navigationSign(direction) * t.m_offsetMinRelevantSpeed;
        }
        // Also reached with the map still moving and the current picto lying on the asked side:
        // the press changes nothing.
        return;
    }
    const f32 v = -navigationSign(direction) * t.m_offsetMinRelevantSpeed;
    // A map already moving faster in that direction keeps its speed; the press only raises or
    // reverses it.
    if (!navigationSameSign(v, m_offsetSpeed) || std::fabs(v) > std::fabs(m_offsetSpeed))
        m_offsetSpeed = v;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::stepRanking(f32 direction)
{
    const s32 count = s32(m_pictos.size());
    const s32 step = direction >= 0.0f ? 1 : -1;
    s32 next = m_currentPicto == NO_PICTO ? (step > 0 ? 0 : count - 1) : m_currentPicto + step;
    // Pictos that are not ready are passed over. With picto 1 of three not ready, right goes from
    // 0 to 2; running off either end, or an empty list, leaves the selection unchanged.
    while (next >= 0 && next < count && !m_pictos[u32(next)].m_readyToInteract)
        next += step;
    if (next >= 0 && next < count)
        m_currentPicto = next;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::updateMotion(f32 dt, f64 now)
{
    // The drag branch divides by dt, so a frame of zero length must stop here.
    if (!m_WorldMapComponent || dt == 0.0f)
        return;
    const Tuning& t = tuning();
    f32 min = 0.0f, max = 0.0f;
    const bool bounded = boundDragAndDrop(min, max);
    if (m_drag)
    {
        // Computed from the grab point each frame, so distance cut off by the speed limit below is
        // caught up in later frames. Beyond a bound the excess is compressed: with a power of 0.5,
        // an excess of 3 becomes 4^0.5 - 1 = 1. The added 1 makes the curve start at zero, without
        // a jump at the bound.
        f32 wanted = m_dragSourceOffset + (m_dragTargetPos.m_x - m_dragSourcePos.m_x);
        if (bounded && wanted < min)
            wanted = min - (std::pow(1.0f + min - wanted, t.m_boundPower) - 1.0f);
        else if (bounded && wanted > max)
            wanted = max + (std::pow(1.0f + wanted - max, t.m_boundPower) - 1.0f);
        f32 step = wanted - m_dragLastOffset;
        // With a maximum speed of 10 and dt 0.1, the map moves at most 1 this frame.
        if (std::fabs(step) > dt * t.m_offsetMaxSpeed)
        {
            step = navigationSign(step) * dt * t.m_offsetMaxSpeed;
            wanted = m_dragLastOffset + step;
        }
        const f32 speed = step / dt;
        const f32 a = std::fabs(speed), b = std::fabs(m_offsetSpeed), r = t.m_offsetMinRelevantSpeed;
        // Both speeds must be relevant, so jitter around rest does not count as a change of
        // direction.
        const bool reversed = a >= r && b >= r && !navigationSameSign(speed, m_offsetSpeed);
        // A speed is blended in at once unless it is clearly lower than the recorded one: with a
        // threshold of 0.3 and a recorded 10, it must exceed 7. A lower one counts only after the
        // ignore time since the last accepted speed, so a brief slowdown just before release does
        // not spoil the coasting. A reversal is not made to wait.
        if (!(a < r && b < r) && !reversed && a > (1.0f - t.m_dragAndDropDecelDetectionThreshold) * b)
        {
            m_offsetSpeed = navigationLerp(m_offsetSpeed, speed,
                                           a > b ? t.m_dragAndDropAccelBlendCoef : t.m_dragAndDropDecelBlendCoef);
            m_dragLastAccelTime = now;
        }
        else if (reversed || now > m_dragLastAccelTime + f64(t.m_dragAndDropDecelIgnoreTime))
            m_offsetSpeed = navigationLerp(m_offsetSpeed, speed, t.m_dragAndDropDecelBlendCoef);
        m_WorldMapComponent->setOffset(wanted);
        m_dragLastPos = m_dragTargetPos;
        m_dragLastOffset = wanted;
    }
    else
    {
        const f32 offset = m_WorldMapComponent->getOffset();
        const bool below = bounded && offset < min;
        const bool above = bounded && offset > max;
        // Already outside and still moving outwards: stop now, so that the steering below only has
        // to bring the map back.
        if ((below && m_offsetSpeed < 0.0f) || (above && m_offsetSpeed > 0.0f))
            m_offsetSpeed = 0.0f;
        // Braking distance, v² / 2a: at speed 4 with deceleration 2 the map needs 16 / 4 = 4 to
        // stop.
        const f32 stopping = m_offsetSpeed * m_offsetSpeed / (2.0f * t.m_offsetDeceleration);
        s32 target = m_currentPicto;
        if (target == NO_PICTO && !m_dancerCardOpen)
        {
            // Chosen only without a selection and with no card open. A slow map takes this nearest
            // picto; a faster one first replaces it by the next if it has already passed the
            // centre.
            s32 candidate = getNearestPlayerPicto(-offset);
            if (std::fabs(m_offsetSpeed) < t.m_offsetMinRelevantSpeed)
                target = candidate;
            else
            {
                // The picto ahead of the map's motion that it can still stop on.
                if (candidate != NO_PICTO && navigationSameSign(pictoOffsetX(candidate), m_offsetSpeed))
                    candidate = getNextPlayerPicto(candidate, -m_offsetSpeed);
                // The picto must still be approaching and leave room to brake: with a stopping
                // distance of 4 and a hysteresis of 0.5, one 5 away qualifies and one 4.2 away
                // does not. If none does, the map slows down and the search repeats next frame.
                if (candidate != NO_PICTO && !navigationSameSign(pictoOffsetX(candidate), m_offsetSpeed) &&
                    std::fabs(pictoOffsetX(candidate)) >= stopping + t.m_snapHysteresis)
                    target = candidate;
            }
            m_currentPicto = target;
        }
        if (target != NO_PICTO)
        {
            const f32 x = pictoOffsetX(target);
            // A picto right of the centre needs a falling offset, so the wanted speed has the
            // opposite sign to x.
            f32 desired = -navigationSign(x) * t.m_snapSpeed;
            // Inside the hysteresis the picto counts as centred: a map still approaching brakes
            // smoothly, one moving away stops dead so that it does not drift out again.
            if (std::fabs(x) > t.m_snapHysteresis)
            {
                if (navigationSameSign(desired, m_offsetSpeed) && std::fabs(x) <= stopping)
                    desired = 0.0f; // time to slow down
                blendToSpeed(desired, dt);
            }
            else if (navigationSameSign(desired, m_offsetSpeed))
                blendToSpeed(0.0f, dt);
            else
                m_offsetSpeed = 0.0f;
        }
        else if (below)
            blendToSpeed(t.m_snapSpeed, dt);
        else if (above)
            blendToSpeed(-t.m_snapSpeed, dt);
        else
            blendToSpeed(0.0f, dt);
        // A start from rest must reach this minimum within one frame's change of speed, or it is
        // zeroed again each time; keep that in mind when tuning the rates.
        if (std::fabs(m_offsetSpeed) < t.m_offsetMinSpeed)
            m_offsetSpeed = 0.0f;
        if (m_offsetSpeed != 0.0f)
            m_WorldMapComponent->setOffset(offset + m_offsetSpeed * dt);
    }
    const bool resting = std::fabs(m_offsetSpeed) <= t.m_offsetMinSpeedToDisplayDancerCard;
    // Testing for NO_PICTO here also guards the indexing of m_pictos below, which is evaluated
    // only when centred is true.
    const bool centred = m_currentPicto != NO_PICTO && std::fabs(pictoOffsetX(m_currentPicto)) <= t.m_snapHysteresis;
    m_dancerCardWanted = centred && !m_dragHasMoved && resting && m_pictos[u32(m_currentPicto)].m_videoSettled &&
                         m_pictos[u32(m_currentPicto)].m_readyToInteract;
}

// ---------------------------------------------------------------- frame and input

void QK_UIWidgetGroupMenu_WorldMapNavigation::onFinalizeLoad()
{
    QK_UIWidgetGroupMenu::onFinalizeLoad();
    bindLinks();
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::bindLinks()
{
    const Actor* actor = GetActor();
    const LinkComponent* links = actor ? actor->GetComponent<LinkComponent>() : nullptr;
    if (!links)
        return;
    for (const ChildEntry& child : links->m_children)
    {
        Actor* linked = DynamicCast<Actor>(links->getChildObject(child.m_childPath));
        if (!linked)
            continue;
        // The first match among the links wins and bound pointers are not replaced, so Update can
        // call this repeatedly until the picto layer turns up.
        if (!m_PlayerPictoComponent)
            m_PlayerPictoComponent = linked->GetComponent<QK_GVX_PlayerPictoComponent>();
        const QK_UIWidgetGroupMenu* menu = linked->GetComponent<QK_UIWidgetGroupMenu>();
        if (!m_WorldMapWidget && menu && menu->m_tag == StringID("WorldMap"))
            m_WorldMapWidget = linked->GetComponent<QK_UIWidgetGroup>();
    }
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::bindWorldMap()
{
    if (!m_WorldMapComponent)
        m_WorldMapComponent = QK_GVX_WorldMapComponent::findFor(m_WorldMapWidget);
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::pullPictos()
{
    if (!m_PlayerPictoComponent)
        return;
    const vector<QK_GVX_PlayerPicto*>& list = m_PlayerPictoComponent->getPlayerPictoList();
    m_pictos.resize(list.size());
    for (u32 i = 0; i < list.size(); ++i)
    {
        const QK_GVX_PlayerPicto& picto = *list[i];
        NavigationPicto& entry = m_pictos[i];
        entry.m_x = picto.m_position.m_x;
        // Copied by value in the layer's order, so an index into m_pictos is also an index into
        // its list; pushCurrentPicto depends on that.
        entry.m_readyToInteract = m_PlayerPictoComponent->isReadyToInteract(picto) ? 1 : 0;
        entry.m_isLocal = picto.m_isLocal;
        entry.m_videoSettled = picto.m_dancercardVideo_RequestState == DancercardVideo_RequestState_done ||
                               picto.m_dancercardVideo_RequestState == DancercardVideo_RequestState_none;
    }
    m_worldMapType = u32(m_PlayerPictoComponent->getWorldMapType());
    // A selection asked of the layer but not yet applied counts as made.
    const QK_GVX_PlayerPicto* current = m_PlayerPictoComponent->hasNextPlayerPictoRequest()
                                                ? m_PlayerPictoComponent->m_nextPlayerPicto
                                                : m_PlayerPictoComponent->getCurrentPlayerPicto();
    const s32 index = m_PlayerPictoComponent->findPlayerPictoIndex(current);
    // m_pulledPicto remembers what the layer had, which lets pushCurrentPicto tell a real change
    // from a selection merely read back.
    m_currentPicto = m_pulledPicto = index >= 0 ? index : NO_PICTO;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::pushCurrentPicto()
{
    if (!m_PlayerPictoComponent || m_currentPicto == m_pulledPicto)
        return;
    const vector<QK_GVX_PlayerPicto*>& list = m_PlayerPictoComponent->getPlayerPictoList();
    // No selection, or an index beyond the layer's list, is sent as null and so clears the
    // request.
    const bool listed = m_currentPicto != NO_PICTO && u32(m_currentPicto) < list.size();
    m_PlayerPictoComponent->setNextCurrentPlayerPicto(listed ? list[u32(m_currentPicto)] : nullptr);
    m_pulledPicto = m_currentPicto;
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    if (!m_PlayerPictoComponent)
        bindLinks();
    bindWorldMap();
    if (!m_PlayerPictoComponent || !m_WorldMapComponent)
        return;
    // Must precede the motion, which indexes m_pictos with m_currentPicto. Ranking lists are
    // pulled too, but skip the motion.
    pullPictos();
    if (isRankingList())
        return;
    SystemAdapter* system = SystemAdapter::getptr();
    updateMotion(dt, system ? system->getTime() : 0.0);
    pushCurrentPicto();
}

void QK_UIWidgetGroupMenu_WorldMapNavigation::receiveInput(unsigned int player, const StringID& action, PadType pad)
{
    QK_UIWidgetGroupMenu::receiveInput(player, action, pad);
    static const StringID s_right(0x1FB79B80u);
    static const StringID s_left(0xADE9FE20u);
    // Steps are ignored during a drag, since the drag already controls the offset.
    if (!isEnabled() || m_drag || (action != s_right && action != s_left))
        return;
    if (!m_PlayerPictoComponent)
        bindLinks();
    // Input can arrive apart from Update, so the list and selection are refreshed before stepping.
    // The push at the end is needed for the same reason: the next pull would otherwise undo the
    // step.
    pullPictos();
    const f32 direction = action == s_right ? 1.0f : -1.0f;
    if (isRankingList())
    {
        const s32 before = m_currentPicto;
        stepRanking(direction);
        if (m_currentPicto != before)
            QAN_LOG_INFO("GVX: the ranking steps to picto %d", m_currentPicto);
    }
    else if (m_WorldMapComponent)
        selectNextPicto(direction);
    pushCurrentPicto();
}

} // namespace QAN
