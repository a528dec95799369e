/*
 * Keeps the loaded timelines and the bricks of each scene, and turns the begins and ends of items
 * into typed events. Timelines enter the list when they finish loading and leave when they are
 * destroyed; bricks enter in prepareBrick, leave in discardBrick and find their component through
 * the timeline list. Components call sendEvent, which builds the event for the item's type on the
 * stack, stamps the brick's beats on it and casts it at once. A late listener is handed on to the
 * timelines.
 */
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"

#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

namespace QAN
{

QK_TimelineManager* QK_TimelineManager::s_instance = nullptr;

void QK_TimelineManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_TimelineManager();
}

// The pointer is reset last, so get() still returns the manager while it is being destroyed.
// Afterwards get() returns null, which is why callers test it.
void QK_TimelineManager::destroy()
{
    if (!s_instance)
        return;
    s_instance->destroyInternal();
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_TimelineManager::QK_TimelineManager() : EventBroadcaster(String8("QK_TimelineManager")) {}

QK_TimelineManager::~QK_TimelineManager() = default;

void QK_TimelineManager::destroyInternal()
{
    m_loadedTimelines.clear();
}

void QK_TimelineManager::registerTimeline(QK_Timeline_Component* component)
{
    m_loadedTimelines.push_back(component);
}

// A component that is not listed is ignored. A component unregisters both in onStartDestroy and in
// its destructor, so the second call normally finds nothing to remove.
void QK_TimelineManager::unregisterTimeline(QK_Timeline_Component* component)
{
    for (u32 i = 0; i < m_loadedTimelines.size(); ++i)
    {
        if (m_loadedTimelines[i] == component)
        {
            m_loadedTimelines.erase(m_loadedTimelines.begin() + i);
            return;
        }
    }
}

QK_Timeline_Component* QK_TimelineManager::getTimelineBySongName(const String8& name) const
{
    for (QK_Timeline_Component* component : m_loadedTimelines)
        if (component->getSong().equals(name, true))
            return component;
    return nullptr;
}

QK_Timeline_Component* QK_TimelineManager::getTimelineBySceneUID(ObjectRef sceneUID) const
{
    for (QK_Timeline_Component* component : m_loadedTimelines)
        if (component->getId() == sceneUID)
            return component;
    return nullptr;
}

QK_Timeline_Component* QK_TimelineManager::getTimeline(u32 index) const
{
    return index < m_loadedTimelines.size() ? m_loadedTimelines[index] : nullptr;
}

void QK_TimelineManager::registerBrick(QK_TimelineBrick* brick)
{
    // The first brick of a scene creates its list. Duplicates are not filtered, and
    // unregisterBrick removes one entry per call.
    m_bricks[brick->getSceneUID()].push_back(brick);
}

void QK_TimelineManager::unregisterBrick(QK_TimelineBrick* brick)
{
    auto entry = m_bricks.find(brick->getSceneUID());
    if (entry == m_bricks.end())
        return;
    BrickList& list = entry->second;
    for (u32 i = 0; i < list.size(); ++i)
    {
        if (list[i] == brick)
        {
            list.erase(list.begin() + i);
            break;
        }
    }
    // Dropping the emptied list keeps the rule that getBricks returns null, not an empty list, for
    // a scene without bricks.
    if (list.size() == 0)
        m_bricks.erase(entry);
}

// The pointer refers into the map, so it dies with the scene's entry, and its list changes as
// bricks of that scene come and go. Entries of other scenes do not move it.
const QK_TimelineManager::BrickList* QK_TimelineManager::getBricks(ObjectRef sceneUID) const
{
    auto entry = m_bricks.find(sceneUID);
    return entry == m_bricks.end() ? nullptr : &entry->second;
}

namespace QK_TimelineManagerImpl
{

// The beats describe the brick, not the item: a brick with local start 16 and absolute start 80
// stamps 16 and 80 even on an item at local beat 20.
void castWithBeats(QK_TimelineManager& manager, const QK_TimelineBrick& brick, EventBeat& event, IEventListener* listener)
{
    event.m_absoluteBeat = brick.getAbsoluteTime();
    event.m_localBeat = brick.getStartTime();
    manager.castEvent(&event, listener);
}

// Model names are lower-cased when the blocks load; anything else is no gold move.
bool goldMoveKind(const TimelineBlock& block, s32& isFull)
{
    if (block.getModelName() == "goldmove")
        isFull = 1;
    else if (block.getModelName() == "goldmovecascade")
        isFull = 0;
    else
        return false;
    return true;
}

} // namespace QK_TimelineManagerImpl

void QK_TimelineManager::sendEvent(const QK_TimelineBrick& brick, TimelineItem* item, bool begin, TimelineItemType type,
                                   IEventListener* listener)
{
    using QK_TimelineManagerImpl::castWithBeats;
    // The casts below are unchecked, so type must be the one the item was fetched with.
    switch (type)
    {
    case TimelineItemType_Picto:
        if (begin)
        {
            QK_EventPictoClip event;
            event.m_pictoClip = static_cast<PictoClip*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        break;
    case TimelineItemType_Move:
        if (begin)
        {
            QK_EventMoveClip_Begin event;
            event.m_moveClip = static_cast<MoveClip*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        else
        {
            QK_EventMoveClip_End event;
            event.m_moveClip = static_cast<MoveClip*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        break;
    case TimelineItemType_Lyric:
        if (begin)
        {
            QK_EventLyricClip_Begin event;
            event.m_LyricClip = static_cast<LyricClip*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        else
        {
            QK_EventLyricClip_End event;
            event.m_LyricClip = static_cast<LyricClip*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        break;
    case TimelineItemType_EventKaraoke:
        if (begin)
        {
            QK_EventKaraokeScoring_Region event;
            event.m_timelineBlock = static_cast<TimelineBlock*>(item);
            castWithBeats(*this, brick, event, listener);
        }
        break;
    case TimelineItemType_EventGoldmove:
    {
        s32 isFull = 1;
        // An end, a null item or another model name sends nothing. A "goldmovecascade" block
        // passes with isFull set to 0.
        if (begin && item && QK_TimelineManagerImpl::goldMoveKind(*static_cast<TimelineBlock*>(item), isFull))
        {
            QK_EventGoldClip_Begin event;
            event.m_timelineBlock = static_cast<TimelineBlock*>(item);
            event.m_isFullGoldMove = isFull;
            castWithBeats(*this, brick, event, listener);
        }
        break;
    }
    default:
        break;
    }
}

// crc identifies the event class the listener registered for. The timelines compare it with what
// their bricks have to announce, so nothing is filtered here.
void QK_TimelineManager::onNewRegistration(u32 crc, IEventListener* listener)
{
    // A timeline may unregister while it answers (a listener's reaction):
    // walk by index over the list as it is now.
    for (u32 i = 0; i < m_loadedTimelines.size(); ++i)
        m_loadedTimelines[i]->onNewRegistration(crc, listener);
}

} // namespace QAN
