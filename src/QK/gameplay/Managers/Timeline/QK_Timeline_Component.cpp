/*
 * Gives bricks access to a song's timeline items and decides when those items begin and end. The
 * items come from the template and are found by type and index; forEachInRange walks those
 * starting within a beat range to load, unload, check or announce them. Pictograms and moves are
 * followed beat by beat: followBeat begins items from the brick's index onwards and ends those
 * behind it, and the item's state prevents double events. Lyrics, karaoke regions and gold moves
 * are announced in one go. The walks rely on lists sorted by start.
 */
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"

#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_Timeline_Component, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_Timeline_Component)

namespace QK_TimelineComponentImpl
{

// getSong returns a reference, so it needs a string that outlives the call when there is no
// template.
const String8& emptySong()
{
    static const String8 empty;
    return empty;
}

// The end of the "items starting at or after a beat" search.
constexpr f32 SearchEnd = 3.4028235e38f;

// Items without end (negative) are never past.
bool isPast(const TimelineItem& item, f32 beat)
{
    // The comparison is strict, so an item still counts at its very end: with end 12, beat 12.0 is
    // not past and 12.5 is. An end of -1 gives false for any beat.
    return item.getEndPosition() >= 0.0f && beat > item.getEndPosition();
}

// This is more than a query: for a pictogram, checkLoaded also moves the clip's state on to
// loaded, or back to unloaded when its actor is gone. Types other than pictograms and moves have
// nothing to wait for and count as loaded.
bool checkItemLoaded(TimelineItem& item, TimelineItemType type)
{
    if (type == TimelineItemType_Picto)
        return static_cast<PictoClip&>(item).checkLoaded();
    if (type == TimelineItemType_Move)
        return static_cast<MoveClip&>(item).checkLoaded();
    return true;
}

} // namespace QK_TimelineComponentImpl

QK_Timeline_Component::~QK_Timeline_Component()
{
    // A component destroyed without its destroy step must not stay listed.
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->unregisterTimeline(this);
}

// The platform alone decides which of the two move lists is used. getNbItems and getItem both ask
// here, so a move index held by a brick keeps referring to the same list.
MoveType QK_Timeline_Component::getMoveType()
{
    const Platform platform = Platform::current();
    return (platform == Platform::X360 || platform == Platform::DURANGO) ? MoveType_FullBody : MoveType_HandOnly;
}

const QK_Timeline_Template* QK_Timeline_Component::getTimelineTemplate() const
{
    return static_cast<const QK_Timeline_Template*>(m_template);
}

void QK_Timeline_Component::onActorLoaded(HotReloadType /*hotReload*/)
{
    RefreshFriendlyName();
}

void QK_Timeline_Component::RefreshFriendlyName()
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    if (!m_actor || !data)
        return;
    String8 name;
    // The two move counts are hand-only first, then full-body: 12 pictograms, 80 and 60 moves and
    // 30 lyrics show as "(12 P ; 80/60 M ; 30 L)".
    name.setTextFormat("timeline: %s (%d P ; %d/%d M ; %d L)", data->getSong().cStr(), static_cast<int>(data->getNbPictoClip()),
                       static_cast<int>(data->getNbMoveClip(MoveType_HandOnly)),
                       static_cast<int>(data->getNbMoveClip(MoveType_FullBody)), static_cast<int>(data->getNbLyricClip()));
    m_actor->setUserFriendly(name);
}

void QK_Timeline_Component::onFinalizeLoad()
{
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->registerTimeline(this);
    // onNewRegistration uses this stored reference to look up the bricks, so it has to equal the
    // scene reference given to them in init.
    m_sceneUID = getId();
}

void QK_Timeline_Component::onStartDestroy()
{
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->unregisterTimeline(this);
}

// The identity is the root scene of the component's world, which need not be the scene that
// directly holds the actor. Without a world or a root scene it is a default reference.
ObjectRef QK_Timeline_Component::getId() const
{
    const World* world = getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    return root ? root->getRef() : ObjectRef();
}

const String8& QK_Timeline_Component::getSong() const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    return data ? data->getSong() : QK_TimelineComponentImpl::emptySong();
}

u32 QK_Timeline_Component::getNbCoachs() const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    return data ? data->getNbCoachs() : 0;
}

// The result points into the template and must not be kept longer than the template lives.
const TimelineKaraokeScoringData* QK_Timeline_Component::getKaraokeScoringConstData() const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    return data ? &data->m_karaokeScoringData : nullptr;
}

// A missing template or an unknown type counts as zero items, so the index loops built on this
// count simply do not run.
u32 QK_Timeline_Component::getNbItems(TimelineItemType type) const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    if (!data)
        return 0;
    switch (type)
    {
    case TimelineItemType_Picto:
        return data->getNbPictoClip();
    case TimelineItemType_Lyric:
        return data->getNbLyricClip();
    case TimelineItemType_Move:
        return data->getNbMoveClip(getMoveType());
    case TimelineItemType_EventKaraoke:
        return data->getNbBlockKaraoke();
    case TimelineItemType_EventGoldmove:
        return data->getNbBlockGoldmove();
    default:
        return 0;
    }
}

// Within the count of the type the index is accepted, beyond it the result is null. The walks
// below dereference the result without a test, so they must compare their index with getNbItems
// first. The item is not const although the method is: its playing state lives in the item, not in
// this component.
TimelineItem* QK_Timeline_Component::getItem(TimelineItemType type, u32 index) const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    if (!data || index >= getNbItems(type))
        return nullptr;
    const int i = static_cast<int>(index);
    switch (type)
    {
    case TimelineItemType_Picto:
        return data->getPictoClip(i);
    case TimelineItemType_Lyric:
        return data->getLyricClip(i);
    case TimelineItemType_Move:
        return data->getMoveClip(getMoveType(), i);
    case TimelineItemType_EventKaraoke:
        return data->getBlockKaraoke(i);
    case TimelineItemType_EventGoldmove:
        return data->getBlockGoldmove(i);
    default:
        return nullptr;
    }
}

// Searches from the front for the first item starting at or after the beat. With starts 4, 8 and
// 12, beat 5 gives index 1: an item that began at 4 is not found, even if it is still running.
// InvalidIndex means that nothing is left to start.
u32 QK_Timeline_Component::getFirstIndex(TimelineItemType type, f32 beat) const
{
    const u32 count = getNbItems(type);
    for (u32 i = 0; i < count; ++i)
        if (getItem(type, i)->IsInside(beat, QK_TimelineComponentImpl::SearchEnd))
            return i;
    return InvalidIndex;
}

// Moves the index on even when it returns false, so callers must not use the index after a
// failure. A walk ends at the first item outside the bound, which is why a later item placed out
// of order would be missed.
bool QK_Timeline_Component::getNextIdx(TimelineItemType type, u32& index, f32 beat) const
{
    ++index;
    if (index >= getNbItems(type))
        return false;
    return getItem(type, index)->IsInside(0.0f, beat);
}

u32 QK_Timeline_Component::getNbMoveClip(MoveType type) const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    return data ? data->getNbMoveClip(type) : 0;
}

MoveClip* QK_Timeline_Component::getMoveClip(MoveType type, u32 index) const
{
    const QK_Timeline_Template* data = getTimelineTemplate();
    return (data && index < data->getNbMoveClip(type)) ? data->getMoveClip(type, static_cast<int>(index)) : nullptr;
}

// Same search as getFirstIndex, but on the list of the given move type instead of the platform's.
// Indexes from here fit the item functions only when that type equals getMoveType().
u32 QK_Timeline_Component::getFirstMoveClipIndex(MoveType type, f32 beat) const
{
    const u32 count = getNbMoveClip(type);
    for (u32 i = 0; i < count; ++i)
        if (getMoveClip(type, i)->IsInside(beat, QK_TimelineComponentImpl::SearchEnd))
            return i;
    return InvalidIndex;
}

bool QK_Timeline_Component::getNextMoveClipIdx(MoveType type, u32& index, f32 beat) const
{
    ++index;
    if (index >= getNbMoveClip(type))
        return false;
    return getMoveClip(type, index)->IsInside(0.0f, beat);
}

// Visits, in list order, the items that start within the range; where they end does not matter.
// With starts 2, 6, 10 and 14 and the range 4 to 12, it finds index 1, visits 6 and 10, and stops
// at 14. Without a template or a matching item, nothing is visited.
template <typename Visit>
void QK_Timeline_Component::forEachInRange(TimelineItemType type, f32 start, f32 end, Visit&& visit) const
{
    u32 index = getFirstIndex(type, start);
    // The walk goes on while the next item starts before the end; the first
    // one is held to the same bound, so nothing past the range is touched.
    if (index == InvalidIndex || !getItem(type, index)->IsInside(start, end))
        return;
    do
    {
        visit(*getItem(type, index));
    } while (getNextIdx(type, index, end));
}

bool QK_Timeline_Component::tryStartPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 beat,
                                            TimelineItemType type) const
{
    // An item from 8 to 10 can begin at any beat from 8.0 to 10.0 inclusive. Requiring the loaded
    // state keeps back clips still loading and also stops a playing item from beginning twice.
    if (beat < item.getStartPosition() || QK_TimelineComponentImpl::isPast(item, beat) ||
        item.getState() != TimelineClipState_ResourceLoaded)
        return false;
    // The state changes before the event goes out, because delivery is synchronous and a listener
    // may look at the clip or call back into the timeline.
    item.setState(TimelineClipState_Playing);
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->sendEvent(brick, &item, true, type);
    return true;
}

bool QK_Timeline_Component::tryStopPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 beat,
                                           TimelineItemType type) const
{
    // A negative end stops the item at once, whereas isPast treats it as never past. Such an item
    // can thus begin at any beat after its start and gets its stop at the next update, once it
    // lies behind the brick's index.
    if (!(beat > item.getEndPosition() || item.getEndPosition() < 0.0f))
        return false;
    return forceStopPlaying(brick, item, beat, type);
}

// Ends an item whatever the beat, provided it is playing. It goes back to loaded, not unloaded, so
// it can begin again after a seek without a new load. Pictograms change state too, but sendEvent
// has no end event for them.
bool QK_Timeline_Component::forceStopPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 /*beat*/,
                                             TimelineItemType type) const
{
    if (item.getState() != TimelineClipState_Playing)
        return false;
    item.setState(TimelineClipState_ResourceLoaded);
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->sendEvent(brick, &item, false, type);
    return true;
}

// The brick's index splits the list: items before it have had their turn and may need ending,
// items from it onwards may begin. With starts 4, 4.5 and 8, index 0 and beat 5, the first two
// begin and the index becomes 2; the item at 8 waits. Ends are handled first, so an item begun in
// this call is not ended before the next one.
void QK_Timeline_Component::followBeat(QK_TimelineBrick& brick, TimelineItemType type, f32 beat)
{
    const u32 count = getNbItems(type);
    const u32 first = getFirstIndex(type, 0.0f);
    const u32 current = brick.getCurrentIdx();
    if (first >= count || current == InvalidIndex)
        return;
    // The items already begun end once their end is passed.
    for (u32 i = first; i < current && i < count; ++i)
        tryStopPlaying(brick, *getItem(type, i), beat, type);
    if (current >= count)
        return;
    // The index moves only past items that began: one still loading is
    // tried again next update, until its end is passed.
    u32 i = current;
    // The item at the index is tried without a bound, as tryStartPlaying itself refuses a beat
    // before the start. The items after it are tried only while they start by this beat.
    do
    {
        TimelineItem& item = *getItem(type, i);
        // The result is dropped on purpose: the call is needed for its effect on the clip's state,
        // which tryStartPlaying reads next. Without it a pictogram whose actor has finished
        // loading would still count as loading.
        QK_TimelineComponentImpl::checkItemLoaded(item, type);
        if (tryStartPlaying(brick, item, beat, type))
            brick.setCurrentIdx(i + 1);
    } while (getNextIdx(type, i, beat));
}

void QK_Timeline_Component::SendPictoEvents(QK_TimelineBrick& brick, f32 beat)
{
    followBeat(brick, TimelineItemType_Picto, beat);
}

void QK_Timeline_Component::SendMoveEvents(QK_TimelineBrick& brick, f32 beat, MoveType moveType)
{
    // The item lists follow the current move type; another type has nothing
    // this component could index consistently with the brick.
    if (moveType != getMoveType())
        return;
    followBeat(brick, TimelineItemType_Move, beat);
}

// Announces the whole range at once, ahead of the items' own beats, so listeners have to take the
// timing from the item. The states are neither tested nor changed, which means a second call sends
// the same begins again.
void QK_Timeline_Component::sendBegins(const QK_TimelineBrick& brick, TimelineItemType type, f32 start, f32 end) const
{
    QK_TimelineManager* manager = QK_TimelineManager::get();
    if (!manager)
        return;
    forEachInRange(type, start, end, [&](TimelineItem& item) { manager->sendEvent(brick, &item, true, type); });
}

void QK_Timeline_Component::sendEventLyrics(const QK_TimelineBrick& brick, f32 start, f32 end) const
{
    sendBegins(brick, TimelineItemType_Lyric, start, end);
}

void QK_Timeline_Component::sendEventEventsKaraoke(const QK_TimelineBrick& brick, f32 start, f32 end) const
{
    sendBegins(brick, TimelineItemType_EventKaraoke, start, end);
}

void QK_Timeline_Component::sendEventEventsGoldmove(const QK_TimelineBrick& brick, f32 start, f32 end) const
{
    sendBegins(brick, TimelineItemType_EventGoldmove, start, end);
}

// Covers the moves starting in the brick's range, and forceStopPlaying picks out those still
// playing. The beat passed is just a filler, since that function ignores it.
void QK_Timeline_Component::sendRemainingMoveStopEvents(QK_TimelineBrick& brick)
{
    forEachInRange(TimelineItemType_Move, static_cast<f32>(brick.getStartTime()), static_cast<f32>(brick.getEndTime()),
                   [&](TimelineItem& move) { forceStopPlaying(brick, move, move.getEndPosition(), TimelineItemType_Move); });
}

bool QK_Timeline_Component::isDataLoaded(TimelineItemType type, f32 start, f32 end) const
{
    if (type != TimelineItemType_Picto && type != TimelineItemType_Move)
        return true;
    bool loaded = true;
    // The walk cannot be cut short, so the flag skips the remaining checks after the first clip
    // that is not ready; clips behind it are polled on a later call. A range without items counts
    // as loaded.
    forEachInRange(type, start, end, [&](TimelineItem& item) {
        if (loaded && !QK_TimelineComponentImpl::checkItemLoaded(item, type))
            loaded = false;
    });
    return loaded;
}

void QK_Timeline_Component::loadResources(TimelineItemType type, f32 start, f32 end)
{
    if (!m_actor)
        return;
    if (type == TimelineItemType_Picto)
    {
        const Scene* scene = m_actor->getScene();
        // Without a scene the reference stays at its default, and spawnActor does nothing for a
        // scene that is not valid.
        const ObjectRef sceneRef = scene ? scene->getRef() : ObjectRef();
        const u32 coachs = getNbCoachs();
        // Far off screen until the HUD places them.
        const Vec3d parked(-1000.0f, -1000.0f, 0.0f);
        forEachInRange(type, start, end, [&](TimelineItem& item) {
            PictoClip& picto = static_cast<PictoClip&>(item);
            // A pictogram whose actor still lives is left alone, so loading the same range again
            // does not spawn a second actor over it.
            if (!picto.getActor())
                picto.spawnActor(sceneRef, parked, coachs);
        });
    }
    else if (type == TimelineItemType_Move)
    {
        forEachInRange(type, start, end, [&](TimelineItem& item) { static_cast<MoveClip&>(item).loadResource(*m_actor); });
    }
}

// Must get the same range as loadResources, or clips loaded outside it stay loaded. Moves need the
// actor to unload, as they did to load; pictograms hold their own actor and can be released
// without it.
void QK_Timeline_Component::unloadResources(TimelineItemType type, f32 start, f32 end)
{
    if (type == TimelineItemType_Picto)
        forEachInRange(type, start, end, [](TimelineItem& item) { static_cast<PictoClip&>(item).unSpawnActor(); });
    else if (type == TimelineItemType_Move && m_actor)
        forEachInRange(type, start, end, [&](TimelineItem& item) { static_cast<MoveClip&>(item).unloadResource(*m_actor); });
}

// Tests every move instead of walking from the first match, so unlike forEachInRange the count
// does not depend on the order of the list.
u32 QK_Timeline_Component::getNbMoveClip(f32 start, f32 end) const
{
    u32 count = 0;
    const u32 total = getNbItems(TimelineItemType_Move);
    for (u32 i = 0; i < total; ++i)
        count += getItem(TimelineItemType_Move, i)->IsInside(start, end) ? 1u : 0u;
    return count;
}

u32 QK_Timeline_Component::getNbMoveClip(f32 start, f32 end, QK_CoachId coach) const
{
    u32 count = 0;
    const u32 total = getNbItems(TimelineItemType_Move);
    for (u32 i = 0; i < total; ++i)
    {
        const MoveClip* move = getMoveClip(i);
        count += (move->IsInside(start, end) && move->m_coachId == coach) ? 1u : 0u;
    }
    return count;
}

u32 QK_Timeline_Component::getNbGoldMoveClip(f32 start, f32 end, QK_CoachId coach) const
{
    u32 count = 0;
    const u32 total = getNbItems(TimelineItemType_Move);
    for (u32 i = 0; i < total; ++i)
    {
        const MoveClip* move = getMoveClip(i);
        // The gold flag has to be exactly 1; another non-zero value is not counted.
        count += (move->IsInside(start, end) && move->m_coachId == coach && move->m_goldMove == 1) ? 1u : 0u;
    }
    return count;
}

// The list is emptied first, so earlier contents are lost even when nothing matches. The pointers
// are borrowed from the timeline and come in its order.
void QK_Timeline_Component::getMovesForCoach(vector<MoveClip*>& list, QK_CoachId coach, f32 start, f32 end) const
{
    list.clear();
    forEachInRange(TimelineItemType_Move, start, end, [&](TimelineItem& item) {
        MoveClip& move = static_cast<MoveClip&>(item);
        if (move.m_coachId == coach)
            list.push_back(&move);
    });
}

void QK_Timeline_Component::onNewRegistration(u32 crc, IEventListener* listener)
{
    QK_TimelineManager* manager = QK_TimelineManager::get();
    const QK_TimelineManager::BrickList* bricks = manager ? manager->getBricks(m_sceneUID) : nullptr;
    if (!bricks)
        return;
    for (u32 b = 0; b < bricks->size(); ++b)
    {
        QK_TimelineBrick& brick = *(*bricks)[b];
        const TimelineItemType type = brick.getType();
        // These are the kinds whose begins go out once, in startBrick, so a listener registering
        // afterwards would miss them. Pictograms and moves are sent as the beat reaches them and
        // are not repeated here.
        const bool wanted = (type == TimelineItemType_Lyric && crc == QK_EventLyricClip_Begin::GetClassCRCStatic()) ||
                            (type == TimelineItemType_EventKaraoke && crc == QK_EventKaraokeScoring_Region::GetClassCRCStatic()) ||
                            (type == TimelineItemType_EventGoldmove && crc == QK_EventGoldClip_Begin::GetClassCRCStatic());
        if (!wanted)
            continue;
        brick.setCurrentIndexAt(*this, static_cast<f32>(brick.getStartTime()));
        const f32 end = static_cast<f32>(brick.getEndTime());
        forEachInRange(type, static_cast<f32>(brick.getStartTime()), end, [&](TimelineItem& item) {
            // Items running past the range are left out: with a range ending at 32, an item from
            // 28 to 32 is sent and one from 30 to 34 is not. Passing the listener keeps the repeat
            // from those that already had the begins.
            if (item.getEndPosition() <= end)
                manager->sendEvent(brick, &item, true, type, listener);
        });
    }
}

} // namespace QAN
