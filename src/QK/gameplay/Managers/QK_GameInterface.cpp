/*
 * Puts together the managers a running game needs and takes them apart again. The constructor only
 * fills the factories with event and component classes; init then creates whatever does not exist
 * yet, and end removes what this object made, starting with the game manager. For managers reached
 * through a global accessor, a flag or a pointer left null remembers whether the instance belongs
 * to this object. Two digest streams are registered along with the conductor and look their
 * subjects up afresh on each fold.
 */
#include "QK/gameplay/Managers/QK_GameInterface.h"

#include "QK/gameplay/Managers/QK_DLCManager.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/components/UI/QK_PictoComponent.h"
#include "core/memory/Memory.h"
#include "engine/musicband/Conductor.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

namespace QK_GameInterfaceImpl
{

// The conductor's share of the run digest: where each score stands and
// whether it plays.
void foldConductorDigest(digest::Hasher& out, void*)
{
    const Conductor* conductor = Conductor::getptr();
    // The presence flag goes in first, so a run without a conductor digests differently from one
    // whose scores all stand at zero.
    out.u8v(conductor ? 1 : 0);
    if (!conductor)
        return;
    for (u32 type = 0; type < MusicScoreType_Count; ++type)
    {
        const MusicScoreTime& beat = conductor->getCurrentBeat(static_cast<MusicScoreType>(type));
        out.s32v(beat.m_referenceAbsoluteStartBeat);
        out.f32v(beat.m_referenceLocalBeat);
        out.u8v(conductor->isPlaying(static_cast<MusicScoreType>(type)) ? 1 : 0);
    }
}

// The tapes' share: the players each tape clock drives and where they stand,
// and how many players each scene put on the beat-driven clocks.
void foldTapesDigest(digest::Hasher& out, void*)
{
    TapeMetronome& metronome = TapeMetronome::get();
    for (const TapePlayerCoordinator& coordinator : metronome.m_coordinators)
    {
        // The count precedes the entries, so an empty coordinator still leaves a mark and the same
        // players split differently between clocks do not fold alike.
        out.u32v(coordinator.getUpdatingPlayers().size());
        for (const TapePlayer* player : coordinator.getUpdatingPlayers())
        {
            out.s32v(player->getState());
            out.f64v(player->m_elapsedTime);
            out.u32v(player->getClipPlayerCount());
        }
    }
    for (const auto& scene : metronome.m_tapePlayersPerScene)
        out.u32v(scene.second.size());
}

} // namespace QK_GameInterfaceImpl

QK_GameInterface::QK_GameInterface()
{
    m_EventFactory.RegisterObject<PlayerTrackingEvent>();
    registerTimelineEvents(m_EventFactory);
    m_EventFactory.RegisterObject<QK_EventMoveFeedback>();
    registerKaraokeEvents(m_EventFactory);
    m_ActorComponentsFactory.RegisterObject<QK_Timeline_Component>();
    m_ActorComponentsFactory.RegisterObject<QK_PictoComponent>();
    m_componentsFactory.RegisterObject<QK_PictoComponent_Template>();
    m_componentsFactory.RegisterObject<QK_Timeline_Template>();
}

QK_GameInterface::~QK_GameInterface()
{
    // Each pointer and flag is reset as its manager goes, so after an explicit end this call has
    // no manager left to delete.
    end();
}

void QK_GameInterface::init()
{
    GameInterface::init();
    // The streams are added inside this test, so repeating init while the conductor lives
    // registers neither of them twice.
    if (!m_conductor)
    {
        m_conductor = new (MemoryId::mId_MusicBand) Conductor();
        digest::addStream("conductor", &QK_GameInterfaceImpl::foldConductorDigest, nullptr);
        digest::addStream("tapes", &QK_GameInterfaceImpl::foldTapesDigest, nullptr);
    }
    // A second interface leaves the first one's timeline manager alone.
    if (!QK_TimelineManager::get())
    {
        QK_TimelineManager::create();
        m_timelineManagerCreated = true;
    }
    if (!m_dlcManager)
        m_dlcManager = new (MemoryId::mId_Gameplay) QK_DLCManager();
    if (!GameMaterialManager::s_instance)
    {
        GameMaterialManager::create();
        m_gameMaterialsCreated = true;
    }
    // When a collection already exists the member stays null, and end has none of its own to
    // delete.
    if (!QK_TrackingTagsCollection::getptr())
        m_trackingTags = new (MemoryId::mId_Singleton) QK_TrackingTagsCollection();
    if (!m_gameManager)
    {
        // The template is loaded before init, whose steps read the configuration for camera
        // actors, gesture thresholds and database scenes.
        m_gameManager = new (MemoryId::mId_Gameplay) QK_GameManager();
        m_gameManager->loadTemplate();
        m_gameManager->init();
    }
}

void QK_GameInterface::end()
{
    // The game manager goes first, while the conductor, timeline manager and other managers it may
    // reach during its tear-down still exist.
    if (m_gameManager)
        m_gameManager->destroyInternal();
    deleteCategory(m_gameManager);
    m_gameManager = nullptr;
    deleteCategory(m_trackingTags);
    m_trackingTags = nullptr;
    deleteCategory(m_dlcManager);
    m_dlcManager = nullptr;
    if (m_gameMaterialsCreated)
    {
        GameMaterialManager::destroy();
        m_gameMaterialsCreated = false;
    }
    if (m_timelineManagerCreated)
    {
        QK_TimelineManager::destroy();
        m_timelineManagerCreated = false;
    }
    if (m_conductor)
    {
        // The stream stays in the digest line; its fold now reads no conductor.
        deleteCategory(m_conductor);
        m_conductor = nullptr;
    }
    GameInterface::end();
}

} // namespace QAN
