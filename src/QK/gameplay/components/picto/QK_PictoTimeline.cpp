/*
 * Turns picto clip events into running pictograms and supplies the two points they travel between.
 * Loading registers the group with the timeline manager; each event then yields a component, which
 * gets its scale and view mask before StartPicto. From there the component calls back for the
 * bounds, which depend on the position last set by Update and on the current song's layout. The
 * placement tables are indexed by that layout and filled by SerializeImpl.
 */
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/picto/QK_PictoComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/WorldUpdate.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_PictoTimeline)
QAN_IMPLEMENT_SERIALIZE(QK_PictoTimeline_Template)
QAN_IMPLEMENT_CREATION(QK_PictoTimeline, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_PictoTimeline_Template, mId_Serialization)

ActorComponent* QK_PictoTimeline_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_PictoTimeline();
}

namespace QK_PictoTimelineImpl
{

// The cooked layouts, in their order: the five-coach one is not cooked.
constexpr u32 COOKED_LAYOUTS[] = {0, 1, 2, 3, 5};

// One infinite or NaN coordinate is enough to fail the whole vector.
bool finite(const Vec3d& v)
{
    return std::isfinite(v.m_x) && std::isfinite(v.m_y) && std::isfinite(v.m_z);
}

} // namespace QK_PictoTimelineImpl

QK_PictoTimeline::~QK_PictoTimeline()
{
    // A group deleted without going through onStartDestroy must not stay a
    // listener of the timeline manager.
    if (m_listening)
        if (QK_TimelineManager* manager = QK_TimelineManager::get())
            manager->unregisterEvent(QK_EventPictoClip::GetClassCRCStatic(), this);
}

// The order of the members is the order of the data: the starting positions of the cooked layouts,
// then their shifts, the track offset and the scale. Layout 4 is skipped in both tables and keeps
// its zero vectors.
void QK_PictoTimeline::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    using QK_PictoTimelineImpl::COOKED_LAYOUTS;
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupHUD);
    for (u32 layout : COOKED_LAYOUTS)
        QAN_SERIALIZE_MEMBER(m_relativeStartingPosition[layout]);
    for (u32 layout : COOKED_LAYOUTS)
        QAN_SERIALIZE_MEMBER(m_shiftingPosition[layout]);
    QAN_SERIALIZE_MEMBER(m_pictoTrackOffset);
    QAN_SERIALIZE_MEMBER(m_pictoScale);
    // The check below only concerns values just read; writing ends here.
    if (!serializer->isReading())
        return;
    // A non-finite placement would send every pictogram nowhere.
    bool finite = std::isfinite(m_pictoScale.m_x) && std::isfinite(m_pictoScale.m_y);
    for (u32 layout : COOKED_LAYOUTS)
        finite = finite && QK_PictoTimelineImpl::finite(m_relativeStartingPosition[layout]) &&
                 QK_PictoTimelineImpl::finite(m_shiftingPosition[layout]);
    if (!finite)
    {
        // All placements are dropped together, including the valid ones, so no mix of read and
        // zeroed layouts remains.
        serializer->rejectValue("picto timeline placement is not finite");
        for (u32 layout = 0; layout < LAYOUT_COUNT; ++layout)
            m_relativeStartingPosition[layout] = m_shiftingPosition[layout] = Vec3d(0.0f, 0.0f, 0.0f);
        m_pictoScale = Vec2d(0.0f, 0.0f);
    }
}

// Counts outside 1 to 6 are clamped first, so the result is always a valid index into the
// placement tables. For example 0 gives layout 0, 3 gives 2, 5 gives 4 and is moved to 5, and 9 is
// clamped to 6 and also gives 5.
u32 QK_PictoTimeline::layoutFor(int nbCoach)
{
    const int clamped = nbCoach < 1 ? 1 : nbCoach > int(LAYOUT_COUNT) ? int(LAYOUT_COUNT) : nbCoach;
    const u32 layout = u32(clamped - 1);
    // Its layout is never cooked: the next larger one is.
    return layout == UNCOOKED_LAYOUT ? UNCOOKED_LAYOUT + 1 : layout;
}

u32 QK_PictoTimeline::currentLayout()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    return song ? layoutFor(song->m_nbCoach) : 0;
}

void QK_PictoTimeline::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    Actor* actor = GetActor();
    if (!actor)
        return;
    // Starts from the initial position each frame, not the current one, so the shift is applied
    // once and does not build up. An initial x of 100 with a shift of 40 and a resolution factor
    // of 1.5 gives 160 on every frame.
    Vec3d pos = actor->getWorldInitialPos();
    const QK_GameManager* game = QK_GameManager::getptr();
    // The song is tested here because currentLayout also answers 0 without one, and layout 0's
    // shift would then be applied.
    if (game && game->getCurrentSongDescTemplate())
        pos += m_shiftingPosition[currentLayout()] * Pickable::referenceToCurrentResolutionFactor();
    actor->setPos(pos);
}

Vec3d QK_PictoTimeline::getStopBound() const
{
    const Actor* actor = GetActor();
    return actor ? actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
}

Vec3d QK_PictoTimeline::getStartBound() const
{
    // Without an actor both bounds are the origin; the check keeps the layout's offset from being
    // added to it.
    if (!GetActor())
        return Vec3d(0.0f, 0.0f, 0.0f);
    return getStopBound() + m_relativeStartingPosition[currentLayout()] * Pickable::referenceToCurrentResolutionFactor();
}

// May run again on a loaded group: m_listening keeps the registration single. If there was no
// manager the flag stays false, so a later call tries again.
void QK_PictoTimeline::onActorLoaded(HotReloadType hotReload)
{
    QK_UIWidgetGroupHUD::onActorLoaded(hotReload);
    if (m_listening)
        return;
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
    {
        manager->registerEvent(QK_EventPictoClip::GetClassCRCStatic(), this);
        m_listening = true;
    }
}

void QK_PictoTimeline::onStartDestroy()
{
    QK_UIWidgetGroupHUD::onStartDestroy();
    if (!m_listening)
        return;
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->unregisterEvent(QK_EventPictoClip::GetClassCRCStatic(), this);
    // Cleared even when the manager is already gone, so the destructor does not unregister a
    // second time.
    m_listening = false;
}

void QK_PictoTimeline::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    // The list does not own its components: clearing it neither deletes nor stops the pictograms
    // it pointed to.
    m_pictoList.clear();
}

void QK_PictoTimeline::onEvent(Event* event)
{
    QK_UIWidgetGroupHUD::onEvent(event);
    // Other events give a null cast and stop here, after the parent class has seen them.
    const auto* picto = DynamicCast<QK_EventPictoClip>(event);
    if (!picto || !picto->m_pictoClip)
        return;
    Actor* pictoActor = picto->m_pictoClip->getActor();
    QK_PictoComponent* component = pictoActor ? pictoActor->GetComponent<QK_PictoComponent>() : nullptr;
    if (!component)
        return;
    Actor* group = GetActor();
    WorldUpdateElement* groupElement = group ? group->getWorldUpdateElement() : nullptr;
    // The pictogram is shown in the same views as the group. Its own mask is left alone when the
    // group has no world element.
    if (WorldUpdateElement* element = pictoActor->getWorldUpdateElement())
        if (groupElement)
            element->setViewMask(groupElement->m_viewMask);
    m_pictoList.push_back(component);
    // Must precede StartPicto, which records the actor's scale as the base of its growth
    // animation.
    if (group)
        pictoActor->setScale(group->getScale() * m_pictoScale);
    // Moves the clip's start from local to absolute beats. A clip starting at 2.5 gives 66.5 both
    // for an event at absolute beat 64, local 0, and for one at absolute 66, local 2, so the beat
    // of the event itself does not matter.
    const f32 beat = f32(picto->m_absoluteBeat) + (picto->m_pictoClip->m_startPosition - f32(picto->m_localBeat));
    component->StartPicto(this, beat);
}

} // namespace QAN
