/*
 * Runs the screen side of a battle: it builds the state chains, streams each round's maps into
 * batches and lays rounds, music and transitions as bricks on the gameplay score. Launcher bricks
 * placed beside them broadcast events through the module manager, and near the end of a round
 * those events ask for the next transition and the next round. The stage's actors arrive through
 * registration replies and the menu assets through notifications, and one readiness test joins the
 * two. The batches must exist before the state chains are set up, because the states take batch
 * pointers. The coach must be switched before a transition is laid, because its music is picked
 * from the previous coach.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_BattleAssets.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Prepare_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/strings/String8Patcher.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/LegacyBrick.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/musicband/VexoBrick.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Battle, mId_Serialization)

namespace QK_GS_Gameplay_BattleImpl
{

// These tags go out in the registration requests and are compared again in the replies and
// unregistrations, so each must be spelled exactly as the stage's actors register it.
const char* const TAG_BACKGROUND = "backgroundBattle";
const char* const TAG_BEGIN_SOUND = "beginTransitionSound";
const char* const TAG_END_SOUND = "transitionSound";
const char* const TAG_STAGE_TAPES = "BattleGenericTapes";


// A launcher of the module manager's events, its events left to the caller.
QK_EventLauncherBrick* addLauncher(Conductor* conductor, u32 blockId, s32 start, s32 duration)
{
    // The middle argument of span is the beat at which the brick's own content starts. A launcher
    // has no content to offset, so it is 0.
    auto* launcher = conductor->addBrick<QK_EventLauncherBrick>(MusicScoreType_Gameplay, blockId,
                                                                QK_GameplayMusicScore::span(start, 0, duration));
    // Callers test the result as well, since they add their events to it directly.
    if (launcher)
        launcher->m_broadcaster = QK_GameModulesManager::getptr();
    return launcher;
}

// Each timeline item type gets its own brick, which lets pictos and lyrics start on a different
// beat from the moves of the same scene.
void addTimeline(Conductor* conductor, u32 blockId, const BrickDescriptor& descriptor, ObjectRef scene,
                 TimelineItemType type)
{
    if (QK_TimelineBrick* brick = conductor->addBrick<QK_TimelineBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        brick->init(scene, type);
}

// Null while the batch has no music track to offer. Callers must test for it, then either skip the
// prefetch or count a length of 0.
const MusicTrackData* batchMusic(const QK_ScenesBatch* batch)
{
    const World* world = batch ? batch->m_world : nullptr;
    return QK_GameplayMusicScore::getMusicTrack(world ? world->getRootScene() : nullptr);
}

// The cast gives null when the scene's current configuration is of another kind, so a search can
// try scene after scene with the same call.
const QK_BattleSceneConfig* battleConfigOf(const Scene* scene)
{
    return scene ? DynamicCast<QK_BattleSceneConfig>(scene->m_sceneConfigs.getCurrentSceneConfig()) : nullptr;
}

// The first scene of the batch carrying a battle configuration: the world's
// root, then its sub-scenes in order.
const QK_BattleSceneConfig* findBattleConfig(const QK_ScenesBatch* batch)
{
    if (!batch)
        return nullptr;
    if (const QK_BattleSceneConfig* config = battleConfigOf(batch->m_world ? batch->m_world->getRootScene() : nullptr))
        return config;
    for (u32 i = 0; i < batch->getSubSceneActorCount(); ++i)
        if (const SubSceneActor* sub = batch->getSubSceneActorAt(i))
            if (const QK_BattleSceneConfig* config = battleConfigOf(sub->getSubScene()))
                return config;
    return nullptr;
}

// Null when the sound manager or its track manager does not exist; requests are then skipped.
MusicTrackPrefetchManager* prefetches()
{
    SoundManager* sound = SoundManager::getptr();
    MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    return tracks ? &tracks->getPrefetchManager() : nullptr;
}

// Hands each prefetch back, then empties the list, so a second call finds nothing to free. The
// list is emptied even without a manager.
void freeAll(vector<MusicTrackPrefetch*>& kept)
{
    if (MusicTrackPrefetchManager* manager = prefetches())
        for (MusicTrackPrefetch* prefetch : kept)
            manager->freePrefetch(prefetch);
    kept.clear();
}

} // namespace QK_GS_Gameplay_BattleImpl

// The generator is set here and not in reset, so one given through setRandom survives a later
// reset.
QK_GS_Gameplay_Battle::QK_GS_Gameplay_Battle() : m_random(&Seeder::getSharedSeeder())
{
    reset();
}

// Only the prefetches are returned here. Menu assets requested in this screen's name go back
// through unloadAssets.
QK_GS_Gameplay_Battle::~QK_GS_Gameplay_Battle()
{
    deleteTransitionPrefetch();
    deleteRoundPrefetch();
}

// Null goes back to the shared generator. The pointer is kept, not owned, so a generator given
// here must outlive its use by the screen.
void QK_GS_Gameplay_Battle::setRandom(Seeder* random)
{
    m_random = random ? random : &Seeder::getSharedSeeder();
}

// Forgets pointers without releasing what they point to. unloadAssets reads the asset pointers
// cleared here, so it has to run first. The prefetch lists are left alone and have their own
// delete methods.
void QK_GS_Gameplay_Battle::reset()
{
    for (u32 coach = 0; coach < 2; ++coach)
    {
        m_backgroundAsset[coach] = nullptr;
        m_hudCoachAsset[coach] = nullptr;
        m_nbMovesInRound[coach] = 0;
        m_backgroundAssetisReady[coach] = 0;
        m_hudCoachAssetIsReady[coach] = 0;
    }
    m_hudGaugeAsset = nullptr;
    m_lastTransitionDuration = 0;
    m_LastCoach = 0;
    m_curCoach = 0;
    m_curRoundHits = 0;
    m_targetBackground = nullptr;
    m_soundBeginTransition = nullptr;
    m_soundEndTransition = nullptr;
    m_hudGaugeAssetIsReady = 0;
    m_roundLocalStartBeat = 0;
    m_genericStageTCC = nullptr;
}

// The loop starts at 1 because index 0, the stage, belongs to the base call. It adds thirteen
// batches, 1 to 13, which makes the fourteen of BATCH_COUNT. Batches are found by their index, so
// nothing may be created between these two steps.
void QK_GS_Gameplay_Battle::createSceneBatches()
{
    QK_GS_Gameplay_Base::createSceneBatches();
    for (u32 index = 1; index < BATCH_COUNT; ++index)
        createSceneBatch<QK_ScenesBatch_Gameplay>("Battle", View::MASKID_ALL, 1);
}

// The cast is not checked. It holds for indices 1 to 13, which createSceneBatches makes as this
// type.
QK_ScenesBatch_Gameplay* QK_GS_Gameplay_Battle::getBattleBatch(u32 index) const
{
    return static_cast<QK_ScenesBatch_Gameplay*>(getSceneBatchAt(index));
}

ObjectRef QK_GS_Gameplay_Battle::getBatchSceneUID(u32 index) const
{
    const Scene* root = QK_GameplayMusicScore::getRootScene(this, index);
    return root ? root->getUID() : ObjectRef();
}

// Adds the battle's states to the chains the base class has set up. It reads the batch list, so
// createSceneBatches must have run.
void QK_GS_Gameplay_Battle::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    // The stage goes into batch 0, with its path taken from the game configuration. Without a
    // configuration the state is still added, but with no scene path.
    auto* stage = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(BATCH_STAGE));
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        stage->addScenePath(config->getGenericStage("battle"));
    // The stage load is added ahead of QK_GSS_Prepare_Battle because that state waits for actors
    // that live in the stage.
    addStateToChain("Prepare", stage);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_Battle());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The "hud" connection is activated before the battle state and deactivated after it, and
    // "next" is activated only once the hud is let go.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Battle());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    // Added before the unloading state, so that the menu assets are let go while the scenes are
    // still there.
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Unprepare_Battle());
    // Takes the whole batch list rather than chosen indices, because rounds are loaded into
    // batches while the battle is played.
    auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
    for (u32 index = 0; index < getSceneBatchCount(); ++index)
        unload->m_sceneBatches.push_back(getSceneBatchAt(index));
    addStateToChain("Unprepare", unload);
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

// The end-sound event is matched by cast, which also accepts derived classes. The other two are
// matched by exact class CRC, which is what makes the static casts below valid.
void QK_GS_Gameplay_Battle::processEvent(Event* event)
{
    QK_GS_Gameplay_Base::processEvent(event);
    if (!event)
        return;
    if (DynamicCast<QK_GameModuleEvent_Battle_Call_EndTransitionSound>(event))
        playSoundEndTransition();
    else if (event->GetObjectClassCRC() == QK_EventUnregistration::GetClassCRCStatic())
        eventUnregistrationCB(static_cast<QK_EventUnregistration*>(event)->m_tag);
    else if (event->GetObjectClassCRC() == QK_EventRegistrationReply::GetClassCRCStatic())
    {
        const auto* reply = static_cast<QK_EventRegistrationReply*>(event);
        eventRegistrationReplyCB(reply->m_actor, reply->m_tag);
    }
}

// Rounds 0 to 2 are the danced rounds A to C and 3 is the outro; a higher number gives an empty
// name. The text becomes part of scene paths, so it must match the names used in the song's maps.
String8 QK_GS_Gameplay_Battle::getBattleRoundName(u32 round)
{
    static const char* const names[] = {"RoundA", "RoundB", "RoundC", "Outro"};
    return String8(round < 4 ? names[round] : "");
}

// Fills the placeholders in the song's map paths, then loads the four maps into the given batch.
// Coach 1 with round 2 gives "2" for the coach number, since paths count from one, and "RoundC"
// for the round name.
QK_ScenesBatch_Gameplay* QK_GS_Gameplay_Battle::loadRound(u32 coach, u32 round, QK_ScenesBatch_Gameplay* batch)
{
    if (!batch)
        return nullptr;
    String8Patcher patcher;
    String8 number;
    number.setTextFormat("%u", coach + 1);
    patcher.addPatch(String8("<coach_num>"), number);
    patcher.addPatch(String8("<round_name>"), getBattleRoundName(round));
    QK_GameManager* game = QK_GameManager::getptr();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    if (songs && entry)
        for (const char* key : {"audio_battle", "video_battle", "cine_battle", "timeline_battle"})
            batch->addScene(songs->getFullPath(entry, key, &patcher));
    // Runs even when no current song was found, with no scene added by this call. A returned batch
    // therefore does not prove that the round's maps exist.
    batch->load();
    return batch;
}

// Lays everything seen in a round on the score, from beat a for d beats; its music is laid by
// addAudioBrickToConductor. The batch should already be loaded, because its root scene and its
// timeline are read at once.
void QK_GS_Gameplay_Battle::addRoundBrickToConductor(QK_ScenesBatch_Gameplay* batch, s32 a, s32 d, int isLast)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    Conductor* conductor = nullptr;
    // Fills in the conductor as well as returning the block. All bricks of the round share this
    // block.
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor || !batch)
        return;
    const World* world = batch->m_world;
    const Scene* root = world ? world->getRootScene() : nullptr;
    const ObjectRef scene = root ? root->getUID() : ObjectRef();
    // Round maps are made for a single round, so their content starts at local beat 0. The music
    // differs: it is one map per coach, entered at the round's own start beat.
    const BrickDescriptor round = QK_GameplayMusicScore::span(a, 0, d);
    if (auto* video = conductor->addBrick<VexoBrick>(MusicScoreType_Gameplay, blockId, round))
        video->setSceneUID(scene);
    if (auto* consumer = conductor->addBrick<LegacyBrick>(MusicScoreType_Gameplay, blockId, round))
        consumer->selectProvider(scene, TrackType_VideoConsumer);
    addTimeline(conductor, blockId, round, scene, TimelineItemType_Move);
    const QK_GameManager* game = QK_GameManager::getptr();
    // Pictos and gold move events start ahead of the moves by the picto offset, and lyrics by
    // their own. With a = 100 and an offset of 2, pictos start at beat 98 while the moves start at
    // 100. Without a game manager the offsets are 0.
    const BrickDescriptor pictos = QK_GameplayMusicScore::span(a - (game ? game->getPictoTrackOffset() : 0), 0, d);
    addTimeline(conductor, blockId, pictos, scene, TimelineItemType_Picto);
    addTimeline(conductor, blockId, pictos, scene, TimelineItemType_EventGoldmove);
    addTimeline(conductor, blockId, QK_GameplayMusicScore::span(a - (game ? game->getLyricTrackOffset() : 0), 0, d),
                scene, TimelineItemType_Lyric);
    // This launcher spans the whole round, so its start and stop events mark beats a and a + d.
    if (QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a, d))
    {
        launcher->addEvent<QK_GameModuleEvent_Battle_RoundStart>(OnStart);
        launcher->addEvent<QK_GameModuleEvent_Battle_RoundStop>(OnStop);
    }
    // Gives the next round time to load. With a = 100 and d = 64 the event leaves at beat 144 and
    // carries 164 as the round's end. A round needs at least 20 beats for this to fall inside it.
    // The last round has no successor, so nothing is laid.
    if (!isLast)
        if (QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a + d - PREPARE_NEXT_ROUND_BEATS, 1))
            if (auto* prepare = launcher->addEvent<QK_GameModuleEvent_Battle_PrepareNextRound>(OnStart))
                prepare->m_lastRoundEndBeat = a + d;
    // Counted over the round's own timeline, for both coaches whoever's round it is. The counts
    // describe the round laid last, and getCurRoundMaxMoves reads them.
    for (u32 coach = 0; coach < 2; ++coach)
        m_nbMovesInRound[coach] = countMovesInRange(scene, 0, d, coach);
}

// Lays the part of the coach's music that belongs to the round, and on its last beat the event
// that leads on to what follows.
void QK_GS_Gameplay_Battle::addAudioBrickToConductor(u32 coach, u32 round, s32 a, s32 d, int isLast)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    // The music and its cutting points live in different batches: the audio map holds the track,
    // while the battle configuration is found with the transition map.
    const u32 audio = coach == 0 ? BATCH_AUDIO_COACH0 : BATCH_AUDIO_COACH1;
    const u32 configBatch = coach == 0 ? BATCH_TRANSITION_COACH0 : BATCH_TRANSITION_COACH1;
    if (const QK_BattleSceneConfig* config = findBattleConfig(getSceneBatchAt(configBatch)))
        m_roundLocalStartBeat = config->getStartBeat(round);
    // With a = 100, d = 64 and a local start beat of 32, score beats 100 to 164 play beats 32 to
    // 96 of the coach's track.
    BrickDescriptor music = QK_GameplayMusicScore::span(a, m_roundLocalStartBeat, d);
    if (auto* brick = conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, blockId, music))
        brick->setSceneUID(getBatchSceneUID(audio));
    // A one-beat launcher on the last beat of the round: 163 in the example above.
    QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a + d - 1, 1);
    if (!launcher)
        return;
    if (!isLast)
    {
        // The event leaves on beat 163 but carries 164, the beat on which the transition has to
        // start. The last round sends the end-of-map UI event instead, as no transition follows.
        if (auto* next = launcher->addEvent<QK_GameModuleEvent_Battle_PrepareNextTransition>(OnStart))
            next->m_transitionBeat = a + d;
    }
    else if (auto* end = launcher->addEvent<QK_UIEventBase>(OnStart))
        end->m_Tag = QK_UIEventBase::s_TranstionEndMap;
}

// Lays the transition music, its page and its closing sound from beat a. The winner is only passed
// on to the page. The music depends on m_LastCoach, so setCurCoach must already have been called
// for the coming round.
void QK_GS_Gameplay_Battle::addTransitionBrickToConductor(u32 winner, s32 a)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    // The transition follows the round that just ended, whoever won it.
    const u32 index = m_LastCoach == 0 ? BATCH_TRANSITION_COACH0 : BATCH_TRANSITION_COACH1;
    // The length of the transition is that of its music track, or 0 when the track cannot be
    // found.
    const MusicTrackData* track = batchMusic(getSceneBatchAt(index));
    const s32 t = track ? track->m_structure.getDuration() : 0;
    if (auto* music = conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, blockId,
                                                           QK_GameplayMusicScore::span(a, 0, t)))
        music->setSceneUID(getBatchSceneUID(index));
    if (QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a, t))
    {
        launcher->addEvent<QK_GameModuleEvent_Battle_TransitionStart>(OnStart);
        launcher->addEvent<QK_GameModuleEvent_Battle_TransitionStop>(OnStop);
    }
    // The page runs for as long as the music but one beat earlier. With a = 164 and t = 8 the page
    // covers beats 163 to 171 and the music 164 to 172.
    if (QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a - 1, t))
    {
        if (auto* page = launcher->addEvent<QK_GameModuleEvent_Battle_Call_TransitionPage>(OnStart))
            page->m_winingCoach = winner;
        launcher->addEvent<QK_GameModuleEvent_Battle_End_TransitionPage>(OnStop);
    }
    // Sent one beat after the transition starts; processEvent answers it by playing the end sound.
    if (QK_EventLauncherBrick* launcher = addLauncher(conductor, blockId, a + 1, 1))
        launcher->addEvent<QK_GameModuleEvent_Battle_Call_EndTransitionSound>(OnStart);
    // Added to the transition's start beat, this gives the beat on which it ends: 164 + 8 = 172.
    m_lastTransitionDuration = t;
}

// Looks the beat up without touching m_roundLocalStartBeat, so a coming round can be asked about
// while the current one plays. Gives 0 without a battle configuration.
s32 QK_GS_Gameplay_Battle::getRoundLocalStartBeat(u32 coach, u32 round) const
{
    const u32 index = coach == 0 ? BATCH_TRANSITION_COACH0 : BATCH_TRANSITION_COACH1;
    const QK_BattleSceneConfig* config = QK_GS_Gameplay_BattleImpl::findBattleConfig(getSceneBatchAt(index));
    return config ? config->getStartBeat(round) : 0;
}

// The range is in beats of the scene's own timeline, not of the score. Gives 0 when no timeline is
// found for the scene.
u32 QK_GS_Gameplay_Battle::countMovesInRange(ObjectRef sceneUID, s32 from, s32 to, u32 coach)
{
    const QK_TimelineManager* timelines = QK_TimelineManager::get();
    const QK_Timeline_Component* timeline = timelines ? timelines->getTimelineBySceneUID(sceneUID) : nullptr;
    return timeline ? timeline->getNbMoveClip(f32(from), f32(to), QK_CoachId(coach)) : 0;
}

// A draw of exactly 0.5 goes to COACH_1. It uses the screen's own generator, so a seeded one
// repeats the same choice.
QK_CoachId QK_GS_Gameplay_Battle::randomCoach()
{
    return m_random->GetFloat() >= 0.5f ? COACH_1 : COACH_0;
}

// Call this once per change of round. From coach 0, a call with 1 leaves last = 0 and current = 1.
// A second call with 1 would make both 1, and the next transition would take the wrong coach's
// music.
void QK_GS_Gameplay_Battle::setCurCoach(u32 coach)
{
    m_LastCoach = m_curCoach;
    m_curCoach = coach;
}

// Any value but 0 means the second coach. A call made before the asset is ready or the background
// actor is registered is dropped, not kept for later.
void QK_GS_Gameplay_Battle::switchBackground(u32 coach)
{
    const u32 index = coach ? 1 : 0;
    if (m_backgroundAssetisReady[index] && m_backgroundAsset[index] && m_targetBackground)
        m_backgroundAsset[index]->patchActor(m_targetBackground, MenuAssetLayer_None);
}

// The track is read from the batch's root scene, so nothing is requested until that scene is
// loaded. Transitions play from their first beat, hence position 0.
void QK_GS_Gameplay_Battle::prefetchTransitionSound(u32 batchIndex)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    const MusicTrackData* track = batchMusic(getSceneBatchAt(batchIndex));
    MusicTrackPrefetchManager* manager = prefetches();
    if (track && manager)
        if (MusicTrackPrefetch* prefetch = manager->requestPrefetch(track, 0.0f))
            m_transitionSoundPrefetch.push_back(prefetch);
}

// Takes a coach's audio batch and the beat at which the round enters that track, as
// getRoundLocalStartBeat gives it. Round prefetches have their own list, so they can be freed
// without losing those of the transitions.
void QK_GS_Gameplay_Battle::prefetchRoundSound(u32 batchIndex, s32 startBeat)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    const MusicTrackData* track = batchMusic(getSceneBatchAt(batchIndex));
    MusicTrackPrefetchManager* manager = prefetches();
    if (track && manager)
        if (MusicTrackPrefetch* prefetch = manager->requestPrefetch(track, f32(startBeat)))
            m_roundSoundPrefetch.push_back(prefetch);
}

void QK_GS_Gameplay_Battle::deleteTransitionPrefetch()
{
    QK_GS_Gameplay_BattleImpl::freeAll(m_transitionSoundPrefetch);
}

void QK_GS_Gameplay_Battle::deleteRoundPrefetch()
{
    QK_GS_Gameplay_BattleImpl::freeAll(m_roundSoundPrefetch);
}

// Requests the five pictures in this screen's name; assetNotify later hears of them and recognises
// each by its pointer.
void QK_GS_Gameplay_Battle::loadAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!assets)
        return;
    struct Slot
    {
        const char* coach;
        const char* format;
        QK_MenuAsset** into;
    };
    const Slot slots[] = {{"coach1", "default", &m_backgroundAsset[0]},
                          {"coach2", "default", &m_backgroundAsset[1]},
                          {"coach1", "hudCoach", &m_hudCoachAsset[0]},
                          {"coach2", "hudCoach", &m_hudCoachAsset[1]},
                          {"coach2", "lifeGauge", &m_hudGaugeAsset}};
    for (const Slot& slot : slots)
    {
        const Path path = QK_BattleAssets::assetPath(slot.format, slot.coach);
        // An asset with an empty path is never requested. Its pointer stays null, its ready flag
        // is never set, and isNeededElementReady stays false.
        if (!path.isEmpty())
            *slot.into = assets->requestMenuAsset(path, MenuAssetType_BattleBackground, this);
    }
}

// Releases under the same client that made the requests. Pointers and ready flags keep their
// values until reset clears them.
void QK_GS_Gameplay_Battle::unloadAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!assets)
        return;
    for (const QK_MenuAsset* asset :
         {m_backgroundAsset[0], m_backgroundAsset[1], m_hudCoachAsset[0], m_hudCoachAsset[1], m_hudGaugeAsset})
        if (asset)
            assets->releaseMenuAsset(asset, this);
}

// Acts only on the ready status and ignores any other notice. Backgrounds just set their flag,
// since switchBackground applies them from here, while the hud pictures are also broadcast for
// others to use.
void QK_GS_Gameplay_Battle::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    auto announce = [&](QK_CoachId coach, BattleHudAssetType type) {
        QK_GameModuleEvent_Battle_HudAssetReady event(coach, asset, type);
        if (modules)
            modules->broadcastEvent(&event);
    };
    if (asset == m_backgroundAsset[0])
        m_backgroundAssetisReady[0] = 1;
    else if (asset == m_backgroundAsset[1])
        m_backgroundAssetisReady[1] = 1;
    else if (asset == m_hudCoachAsset[0])
    {
        m_hudCoachAssetIsReady[0] = 1;
        announce(COACH_0, BattleHudAssetType_Coach);
    }
    else if (asset == m_hudCoachAsset[1])
    {
        m_hudCoachAssetIsReady[1] = 1;
        announce(COACH_1, BattleHudAssetType_Coach);
    }
    else if (asset == m_hudGaugeAsset)
    {
        m_hudGaugeAssetIsReady = 1;
        // The gauge is one picture for both sides; its event names the
        // second coach.
        announce(COACH_1, BattleHudAssetType_Gauge);
    }
}

// Asks for the stage's actors by tag; the answers come back through processEvent. Asking again
// does no more than overwrite the pointers with the newer replies.
void QK_GS_Gameplay_Battle::askForComponentsRegistration()
{
    using namespace QK_GS_Gameplay_BattleImpl;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    for (const char* tag : {TAG_BACKGROUND, TAG_END_SOUND, TAG_BEGIN_SOUND, TAG_STAGE_TAPES})
    {
        QK_EventRegistrationRequest request;
        request.m_tag = StringID(tag);
        modules->broadcastEvent(&request);
    }
}

// The pointers are borrowed from the stage and hold until the matching unregistration. For the
// tapes the component is kept rather than the actor, and a reply from an actor without one changes
// nothing.
void QK_GS_Gameplay_Battle::eventRegistrationReplyCB(Actor* actor, const StringID& tag)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    if (tag == StringID(TAG_BACKGROUND))
        m_targetBackground = actor;
    else if (tag == StringID(TAG_END_SOUND))
        m_soundEndTransition = actor;
    else if (tag == StringID(TAG_BEGIN_SOUND))
        m_soundBeginTransition = actor;
    else if (tag == StringID(TAG_STAGE_TAPES) && actor)
        if (TapeCase_Component* tapes = actor->GetComponent<TapeCase_Component>())
            m_genericStageTCC = tapes;
}

// Clears the pointer so that it does not outlive its actor. isNeededElementReady turns false again
// from then on.
void QK_GS_Gameplay_Battle::eventUnregistrationCB(const StringID& tag)
{
    using namespace QK_GS_Gameplay_BattleImpl;
    if (tag == StringID(TAG_BACKGROUND))
        m_targetBackground = nullptr;
    else if (tag == StringID(TAG_END_SOUND))
        m_soundEndTransition = nullptr;
    else if (tag == StringID(TAG_BEGIN_SOUND))
        m_soundBeginTransition = nullptr;
    else if (tag == StringID(TAG_STAGE_TAPES))
        m_genericStageTCC = nullptr;
}

// Joins both kinds of waiting: four pointers filled by registration replies and five flags set by
// assetNotify. One missing item is enough to hold it false.
bool QK_GS_Gameplay_Battle::isNeededElementReady() const
{
    return m_soundEndTransition && m_soundBeginTransition && m_targetBackground && m_backgroundAssetisReady[0] &&
           m_backgroundAssetisReady[1] && m_genericStageTCC && m_hudCoachAssetIsReady[0] &&
           m_hudCoachAssetIsReady[1] && m_hudGaugeAssetIsReady;
}

// Without an actor, or without a sound component on it, nothing is played and nothing is logged.
void QK_GS_Gameplay_Battle::playTransitionSound(Actor* actor, const char* sound)
{
    SoundComponent* component = actor ? actor->GetComponent<SoundComponent>() : nullptr;
    if (!component)
        return;
    component->playSound(StringID(sound), u32(-1), nullptr, StringID(), 1, 0);
    // The beat it plays on, so a whole battle's sounds can be checked in order.
    const Conductor* conductor = Conductor::getptr();
    QAN_LOG_INFO("battle: %s plays at beat %d", sound,
                 conductor ? int(conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay)) : 0);
}

// processEvent has no branch for this sound, so a caller has to start it; the end sound is played
// when its event arrives.
void QK_GS_Gameplay_Battle::playSoundBeginTransition()
{
    playTransitionSound(m_soundBeginTransition, "TR_BATTLE_SFX_IN");
}

void QK_GS_Gameplay_Battle::playSoundEndTransition()
{
    playTransitionSound(m_soundEndTransition, "TR_BATTLE_SFX_OUT");
}

// The score goes to the module before the event is broadcast, so listeners find the result already
// in place. With another kind of module the score is skipped, but the event is still sent. The
// array needs one entry for each coach.
void QK_GS_Gameplay_Battle::sendBattleEnd(const unsigned int roundsWon[2])
{
    if (auto* module = DynamicCast<QK_GameModule_Gameplay_Battle>(getCurrentGMAttach().m_gameModule))
        module->setScoreResult(roundsWon);
    QK_GameModuleEvent_Battle_Call_BattleEnd event;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&event);
}

} // namespace QAN
