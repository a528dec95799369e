/*
 * Runs one kind of timeline item over a beat range for the conductor. init sets the scene and the
 * kind, prepareBrick registers the brick, stores the range and starts loading, and startBrick
 * either sends the begins of the whole range at once (lyrics, karaoke, gold moves) or leaves them
 * to updateBrick (pictograms, moves). The component walks the items and sends; the brick supplies
 * the range and the current index. init must come before prepareBrick, because the brick is
 * registered under its scene reference.
 */
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"

#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

namespace QAN
{

const char* TimelineItemTypeToChar(TimelineItemType type)
{
    switch (type)
    {
    case TimelineItemType_Picto:
        return "Picto";
    case TimelineItemType_Lyric:
        return "Lyric";
    case TimelineItemType_Move:
        return "Move";
    case TimelineItemType_EventKaraoke:
        return "Karaoke";
    case TimelineItemType_EventGoldmove:
        return "Goldmove";
    default:
        return "Unknown";
    }
}

void QK_TimelineBrick::Clear()
{
    m_playState = PlayState_Idle;
    m_sceneUID = ObjectRef();
    m_timelineActor = ActorRef();
    m_startTime = 0;
    m_endTime = 0;
    m_absoluteTime = 0;
    m_type = TimelineItemType_Picto;
    m_currentIdx = 0;
    m_allowSendRemainingMoveEvents = 1;
}

// The manager files a registered brick under this scene reference and uses it again to find the
// brick for removal. Changing it between prepareBrick and discardBrick would leave the brick's
// pointer in the old scene's list.
void QK_TimelineBrick::init(ObjectRef sceneUID, TimelineItemType type)
{
    m_sceneUID = sceneUID;
    m_type = type;
}

QK_Timeline_Component* QK_TimelineBrick::getComponent() const
{
    // The cached reference gives null once the actor is gone, and the manager is then asked again
    // by scene. Refilling the cache in a const method is why m_timelineActor is mutable.
    Actor* actor = m_timelineActor.getActor();
    if (!actor)
    {
        const QK_TimelineManager* manager = QK_TimelineManager::get();
        QK_Timeline_Component* found = manager ? manager->getTimelineBySceneUID(m_sceneUID) : nullptr;
        if (!found || !found->GetActor())
            return nullptr;
        actor = found->GetActor();
        m_timelineActor = ActorRef(actor->getRef());
    }
    return actor->GetComponent<QK_Timeline_Component>();
}

void QK_TimelineBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType /*score*/, const void* /*userData*/)
{
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->registerBrick(this);
    QK_Timeline_Component* component = getComponent();
    if (!component)
        return;
    m_startTime = descriptor.m_localStartBeat;
    // The start is widened to 64 bits so that the sum does not overflow before it is cast back:
    // start 16 and duration 32 give end 48.
    m_endTime = static_cast<s32>(static_cast<s64>(descriptor.m_localStartBeat) + descriptor.m_duration);
    m_absoluteTime = descriptor.m_absoluteStartBeat;
    setCurrentIndexAt(*component, static_cast<f32>(m_startTime));
    component->loadResources(m_type, static_cast<f32>(m_startTime), static_cast<f32>(m_endTime));
}

bool QK_TimelineBrick::isBrickReady() const
{
    const QK_Timeline_Component* component = getComponent();
    return component && component->isDataLoaded(m_type, static_cast<f32>(m_startTime), static_cast<f32>(m_endTime));
}

void QK_TimelineBrick::startBrick()
{
    QK_Timeline_Component* component = getComponent();
    if (!component)
        return;
    m_playState = PlayState_Playing;
    const f32 start = static_cast<f32>(m_startTime);
    const f32 end = static_cast<f32>(m_endTime);
    switch (m_type)
    {
    case TimelineItemType_Lyric:
        component->sendEventLyrics(*this, start, end);
        break;
    case TimelineItemType_EventKaraoke:
        component->sendEventEventsKaraoke(*this, start, end);
        break;
    case TimelineItemType_EventGoldmove:
        component->sendEventEventsGoldmove(*this, start, end);
        break;
    default:
        break;
    }
}

f32 QK_TimelineBrick::getMoveLatency()
{
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    if (!tracks)
        return 0.0f;
    // The default metronome (no gameplay track playing) has no beat map.
    const MusicTrackData* data = tracks->getMetronome(MusicScoreType_Gameplay).m_trackData;
    // The converted time is a constant 0.1 s, so the result does not follow the current beat. At a
    // steady 120 beats per minute counted from time 0 it is 0.2, and updateBrick then handles beat
    // 10 as 9.8.
    return data ? data->m_structure.convertTimeToBeat(0.1f) : 0.0f;
}

void QK_TimelineBrick::updateBrick(f32 beat)
{
    if (!isPlaying())
        return;
    QK_Timeline_Component* component = getComponent();
    if (!component)
        return;
    if (m_type == TimelineItemType_Picto)
        component->SendPictoEvents(*this, beat);
    else if (m_type == TimelineItemType_Move)
        component->SendMoveEvents(*this, beat - getMoveLatency(), QK_Timeline_Component::getMoveType());
}

void QK_TimelineBrick::stopBrick()
{
    QK_Timeline_Component* component = getComponent();
    if (!component)
        return;
    m_playState = PlayState_Idle;
    // A move that is still playing owes its listeners an end event, and updateBrick does nothing
    // more once the brick is idle.
    if (m_type == TimelineItemType_Move && m_allowSendRemainingMoveEvents)
        component->sendRemainingMoveStopEvents(*this);
}

// Stopping first puts playing moves back to the loaded state (when remaining stop events are
// allowed); a move still marked as playing would be refused a new begin after a jump back. The
// clear goes out before startBrick, which for lyrics sends the begins of the whole range again: a
// later clear would make listeners forget them.
void QK_TimelineBrick::seekBrick(f32 beat)
{
    QK_Timeline_Component* component = getComponent();
    if (!component)
        return;
    stopBrick();
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
    {
        if (m_type == TimelineItemType_Picto)
        {
            QK_EventPictoClip_Clear clear;
            manager->broadcastEvent(&clear);
        }
        else if (m_type == TimelineItemType_Lyric)
        {
            QK_EventLyricClip_Clear clear;
            manager->broadcastEvent(&clear);
        }
    }
    // Pictograms and moves resume at the first item starting at or after the sought beat: with
    // starts 4, 8 and 12, seeking to 9 sets index 2.
    setCurrentIndexAt(*component, beat);
    startBrick();
}

void QK_TimelineBrick::discardBrick()
{
    if (QK_TimelineManager* manager = QK_TimelineManager::get())
        manager->unregisterBrick(this);
    // The range must still be the one prepareBrick stored, since unloading walks the same beats to
    // find what was loaded.
    if (QK_Timeline_Component* component = getComponent())
        component->unloadResources(m_type, static_cast<f32>(m_startTime), static_cast<f32>(m_endTime));
}

String8 QK_TimelineBrick::getBrickName() const
{
    return String8("QK_Timeline");
}

String8 QK_TimelineBrick::getBrickInfos() const
{
    String8 infos(TimelineItemTypeToChar(m_type));
    const QK_Timeline_Component* component = getComponent();
    String8 tail;
    if (component)
        tail.setTextFormat(" - %s", component->getSong().cStr());
    else
        tail = String8(" - Couldn't retrieve actor component. Song unknown");
    String8 out;
    out.setTextFormat("%s%s", infos.cStr(), tail.cStr());
    return out;
}

void QK_TimelineBrick::setCurrentIndexAt(const QK_Timeline_Component& component, f32 beat)
{
    m_currentIdx = component.getFirstIndex(m_type, beat);
}

} // namespace QAN
