/*
 * Gives the alternating-block screens their shared plumbing: batches, state chains, stage parts,
 * audio prefetches and coach video placement. A mode creates its batches before its chains,
 * because the chains fetch batches by index while they are being built. Stage parts arrive by
 * event: one request is broadcast per tag, then replies and unregistrations set or clear the
 * pointers that isNeededElementReady() and the modes read. Prefetches gather in one list until
 * deleteSongSwitch() or the destructor hands them back to the sound side.
 */
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"

#include "QK/gameplay/Conductor/Common/QK_VideoModifierBrick.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Base_Harlequin, mId_Serialization)

const StringID QK_GS_Gameplay_Base_Harlequin::s_pmGenericStageTCC("GenericStageTCC");
const StringID QK_GS_Gameplay_Base_Harlequin::s_pmWdgNextMove("WdgNextMove");

QK_GS_Gameplay_Base_Harlequin::~QK_GS_Gameplay_Base_Harlequin()
{
    // Prefetches still held when the screen dies go back to their manager here; after an earlier
    // deleteSongSwitch() the list is empty and this does nothing.
    deleteSongSwitch();
}

void QK_GS_Gameplay_Base_Harlequin::askForComponentsRegistration()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // With no module manager nothing is asked, so the stage pointer keeps its value and a mode
    // waiting on isNeededElementReady() goes on waiting.
    if (!modules)
        return;
    for (const StringID* tag : {&s_pmGenericStageTCC, &s_pmWdgNextMove})
    {
        QK_EventRegistrationRequest request;
        request.m_tag = *tag;
        modules->broadcastEvent(&request);
    }
}

void QK_GS_Gameplay_Base_Harlequin::createAlternateMapBatches(u32 count)
{
    // A count of 3 makes "AlternateMap0" to "AlternateMap2". setupAlternatingChains() finds
    // batches by index from 0, so they are created in that order.
    for (u32 i = 0; i < count; ++i)
    {
        String8 name;
        name.setTextFormat("AlternateMap%u", i);
        createSceneBatch<QK_ScenesBatch_Gameplay>(name.cStr(), View::MASKID_ALL, 1);
    }
}

void QK_GS_Gameplay_Base_Harlequin::setupAlternatingChains(u32 count, const char* genericStage, QK_GSState* prepare,
                                                           QK_GSState* running)
{
    QK_GS_Gameplay_Base::setupStateChains();
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    // The batch is fetched now, not when the state runs, so batch 0 has to exist before this
    // method is called.
    auto* stage = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or its config the state gets no scene path, yet it still joins the
    // chain, so the order of the "Prepare" states is the same either way.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        stage->addScenePath(config->getGenericStage(genericStage));
    addStateToChain("Prepare", stage);
    // The mode's preparation sits between the stage load and the move to the next status, as it
    // needs the stage's batch and decides when the song may start.
    addStateToChain("Prepare", prepare);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addSongPlayChains(running);
    // Takes batches 0 to count - 1, so `count` should match the one given to
    // createAlternateMapBatches(); a smaller one would leave batches out of the unprepare states.
    vector<QK_ScenesBatch*> batches;
    for (u32 i = 0; i < count; ++i)
        batches.push_back(getSceneBatchAt(i));
    addSongUnprepareStates(batches);
}

void QK_GS_Gameplay_Base_Harlequin::processEvent(Event* event)
{
    QK_GameScreen::processEvent(event);
    if (auto* gone = DynamicCast<QK_EventUnregistration>(event))
        onRegistration(gone->m_tag, gone->m_actor, false);
    else if (auto* reply = DynamicCast<QK_EventRegistrationReply>(event))
        onRegistration(reply->m_tag, reply->m_actor, true);
}

void QK_GS_Gameplay_Base_Harlequin::onRegistration(const StringID& tag, Actor* actor, bool registered)
{
    // A null actor changes nothing, even for an unregistration: the pointers keep what they held.
    if (!actor)
        return;
    if (tag == s_pmGenericStageTCC)
    {
        // A stage actor without a tape case leaves the pointer as it was, whereas the widget
        // branch below writes null for a component it can't find.
        if (TapeCase_Component* tapes = actor->GetComponent<TapeCase_Component>())
            m_genericStageTCC = registered ? tapes : nullptr;
    }
    else if (tag == s_pmWdgNextMove)
    {
        // The widget and its tape case come from the same actor and are set or cleared together,
        // but each is looked up alone, so one may be null while the other is not.
        m_pmWdgNextMove = registered ? actor->GetComponent<QK_UIWidgetGroupHUD>() : nullptr;
        m_pmTCCNextMove = registered ? actor->GetComponent<TapeCase_Component>() : nullptr;
    }
}

void QK_GS_Gameplay_Base_Harlequin::prefetchSongSwitch(QK_ScenesBatch* batch, s32 startBeat)
{
    // Each link of the chain falls back to null, and a missing track or track manager ends the
    // call with nothing queued.
    const World* world = batch ? batch->m_world : nullptr;
    const Scene* root = world ? world->getRootScene() : nullptr;
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    SoundManager* sound = SoundManager::getptr();
    MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    if (!track || !tracks)
        return;
    // Only a prefetch that was really granted is stored, so the list holds no null for
    // deleteSongSwitch() to hand back.
    if (MusicTrackPrefetch* prefetch = tracks->getPrefetchManager().requestPrefetch(track, f32(startBeat)))
        m_SoundPrefetch.push_back(prefetch);
}

void QK_GS_Gameplay_Base_Harlequin::deleteSongSwitch()
{
    SoundManager* sound = SoundManager::getptr();
    MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    if (tracks)
        for (MusicTrackPrefetch* prefetch : m_SoundPrefetch)
            tracks->getPrefetchManager().freePrefetch(prefetch);
    // Cleared even when there is no track manager, so a later call or the destructor can't free
    // the same prefetch twice.
    m_SoundPrefetch.clear();
}

void QK_GS_Gameplay_Base_Harlequin::addVideoModifierBricks(const String8& channel, s32 absoluteStart, s32 duration,
                                                           const Vec2d& offset, f32 scale, f32 renderQuadRatio)
{
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return;
    BlockDescriptor block;
    // The block exists for this one brick and is marked to remove itself, so callers get no id
    // back and have nothing to clean up.
    block.m_autoRemove = true;
    const u32 blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    BrickDescriptor descriptor;
    // The start is an absolute beat of the score, not an offset from now: a start of 64 and a
    // duration of 16 cover beats 64 up to 80.
    descriptor.m_absoluteStartBeat = absoluteStart;
    descriptor.m_duration = duration;
    if (auto* modifier = conductor->addBrick<QK_VideoModifierBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        modifier->setVideoModifier(channel, offset, scale, renderQuadRatio);
}

} // namespace QAN
