#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/events/EventBroadcaster.h"

#include <map>

namespace QAN
{

class QK_Timeline_Component;
class QK_TimelineBrick;
class String8;
class TimelineItem;

// The game-wide registry of the loaded song timelines and of the timeline
// bricks the conductor plays for each timeline scene, and the broadcaster of
// the timeline events (moves, lyrics, pictograms, karaoke regions, gold moves).
// It owns neither timelines nor bricks: they register and unregister
// themselves. Main thread only; events are delivered synchronously.
class QK_TimelineManager : public EventBroadcaster
{
public:
    using BrickList = vector<QK_TimelineBrick*>;

    // The game interface creates the manager at start-up and destroys it at
    // its end.
    static void create();
    static void destroy();
    static QK_TimelineManager* get() { return s_instance; }

    QK_TimelineManager();
    ~QK_TimelineManager() override;

    void onEvent(Event* /*event*/) override {}

    void registerTimeline(QK_Timeline_Component* component);
    // Removes the first occurrence, keeping the order of the others.
    void unregisterTimeline(QK_Timeline_Component* component);
    // The first registered timeline whose song name matches, ignoring case.
    QK_Timeline_Component* getTimelineBySongName(const String8& name) const;
    QK_Timeline_Component* getTimelineBySceneUID(ObjectRef sceneUID) const;
    QK_Timeline_Component* getTimeline(u32 index) const;
    u32 getNbTimelines() const { return m_loadedTimelines.size(); }

    void registerBrick(QK_TimelineBrick* brick);
    // A scene's entry goes with its last brick.
    void unregisterBrick(QK_TimelineBrick* brick);
    // Null when no brick of the scene is registered.
    const BrickList* getBricks(ObjectRef sceneUID) const;

    // Sends the begin or end event of `item` for a brick of `type`, with the
    // brick's start beats: to `listener` alone, or broadcast when null.
    // Pictograms, karaoke regions and gold moves have no end event; a gold
    // move block sends only for the models "goldmove" (full) and
    // "goldmovecascade".
    void sendEvent(const QK_TimelineBrick& brick, TimelineItem* item, bool begin, TimelineItemType type,
                   IEventListener* listener = nullptr);

protected:
    // Lets the timelines bring a late listener up to date with the begins
    // their running bricks announced at their start.
    void onNewRegistration(u32 crc, IEventListener* listener) override;
    void destroyInternal();

private:
    static QK_TimelineManager* s_instance;

    vector<QK_Timeline_Component*> m_loadedTimelines;
    std::map<ObjectRef, BrickList> m_bricks;
};

} // namespace QAN
