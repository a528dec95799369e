/*
 * Shows a recorded clip after its song and lets the player change its effect, save it or move on.
 * The screen requests the frame and prop pictures, while its state loads the song's audio and,
 * once onLoadDone() comes, queues it in the conductor as one block. Events mostly raise flags or
 * restart that block; process() acts on the flags each frame, fading the music at the end, going
 * to a queued song and following a save until its result is known.
 */
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_GS_Recap_Autodance.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventCheckbox.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutoDanceFxDesc.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectContentViewer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/strings/String8Patcher.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/scene/Scene.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackStructure.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/tracking/QK_TrackingManager.h"
#include "engine/scene/World.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Recap_Autodance, mId_GameplayMisc)

namespace QK_RecapAutodanceImpl
{

const char* const s_connections[] = {"share", "save", "editFX", "nextSong", "onlineupsell", nullptr};
// The position in this table is also the prop's index in m_PropsAssets.
const char* const s_propNames[QK_GS_Recap_Autodance::PROP_COUNT] = {"prop_00", "prop_01", "prop_02", "prop_03", "prop_04"};
const StringID s_nextPage("NextPage");
const StringID s_shuffle("ShuffleAutodance");
const StringID s_encodeAndSave("EncodeAndSaveAutodance");
const StringID s_toggle("ToggleADEffects");
const StringID s_showPopup("ShowPopup");
const StringID s_saveVideo("SaveVideo");
const StringID s_hidePopup("HidePopup");

Conductor* conductor()
{
    return Conductor::getptr();
}

// Acts on the whole music bus, not on one track, so the level stays for whatever plays next until
// it is set again; terminate() does that.
void fadeMusic(f32 dB, f32 seconds)
{
    if (SoundManager* sound = SoundManager::getptr())
        sound->setBusVolume(StringID("MUSIC"), dB, seconds);
}

const QK_SongDatabaseEntry* currentSong()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getCurrentSongEntry() : nullptr;
}

// Null without a game manager, a current song or a descriptor, so callers need only one check.
const QK_SongDescTemplate* currentSongDesc()
{
    const QK_SongDatabaseEntry* entry = currentSong();
    return entry ? entry->getDescriptor() : nullptr;
}

void showMessage(ErrorContext context)
{
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->addGameplayMessage(context, 0);
}

} // namespace QK_RecapAutodanceImpl

using namespace QK_RecapAutodanceImpl;

// ---------------------------------------------------------------- screen

QK_GS_Recap_Autodance::QK_GS_Recap_Autodance()
    : QK_GS_MenuPage("RecapAutodance", "autodance_recap", "UI_PageRecap_Autodance", s_connections, 0)
{
}

// The requests were made in this screen's name, so they are given back before it goes.
QK_GS_Recap_Autodance::~QK_GS_Recap_Autodance()
{
    unloadAssets();
}

QK_GSState* QK_GS_Recap_Autodance::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_RecapAutodance();
}

void QK_GS_Recap_Autodance::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_RecapAutodance());
}

void QK_GS_Recap_Autodance::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_RecapAutodance));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
}

// Does nothing unless manager, game and song are all there; pictures already held then stay.
// Otherwise the old requests are released first, so preparing the screen twice does not hold them
// twice.
void QK_GS_Recap_Autodance::loadAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = currentSongDesc();
    if (!assets || !game || !song)
        return;
    unloadAssets();
    // One patcher serves the frame and the props: it fills the root directory and the song's map
    // name into each path pattern.
    String8Patcher patcher;
    patcher.addPatch(String8("<root_dir>"), game->getRootMapPath(0));
    patcher.addPatch(String8("<song_name>"), song->getMapName());
    m_FrameAsset = assets->requestMenuAsset(assets->getAssetPath(MenuAssetType_Autodance, "frame", patcher),
                                            MenuAssetType_Autodance, this);
    for (u32 i = 0; i < PROP_COUNT; ++i)
        m_PropsAssets[i] = assets->requestMenuAsset(assets->getAssetPath(MenuAssetType_Autodance, s_propNames[i], patcher),
                                                    MenuAssetType_Autodance, this);
}

// Can run several times, as loadAssets(), finalize() and the destructor call it. Each pointer is
// nulled after its release, so a second call releases nothing. Pointers and ready marks are
// cleared even when the assets manager is gone.
void QK_GS_Recap_Autodance::unloadAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (assets && m_FrameAsset)
        assets->releaseMenuAsset(m_FrameAsset, this);
    m_FrameAsset = nullptr;
    m_bFrameAssetReady = 0;
    for (const QK_MenuAsset*& prop : m_PropsAssets)
    {
        if (assets && prop)
            assets->releaseMenuAsset(prop, this);
        prop = nullptr;
    }
    m_PropsAssetsReady = 0;
}

void QK_GS_Recap_Autodance::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    // Whatever is not the frame counts as a prop, so the counter reaches PROP_COUNT once each prop
    // has reported ready one time.
    if (asset == m_FrameAsset)
        m_bFrameAssetReady = 1;
    else
        ++m_PropsAssetsReady;
}

// ---------------------------------------------------------------- preparation

EGSState_ReturnValue QK_GSS_Prepare_RecapAutodance::init()
{
    m_screen = DynamicCast<QK_GS_Recap_Autodance>(m_gameScreen);
    // The pictures load on their own; the screen does not wait for them.
    if (m_screen)
        m_screen->loadAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Prepare_RecapAutodance::process(f32)
{
    return m_screen ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

// ---------------------------------------------------------------- main loop

QK_UIPage_KinectContentViewer* QK_GSS_RecapAutodance::viewerPage() const
{
    // Looked up anew at each call and null if any link is missing: the screen is no page, it has
    // no actor, or the actor lacks the component.
    const auto* page = DynamicCast<QK_GS_Page>(m_gameScreen);
    Actor* actor = page ? page->getRelatedPage() : nullptr;
    return actor ? actor->GetComponent<QK_UIPage_KinectContentViewer>() : nullptr;
}

EGSState_ReturnValue QK_GSS_RecapAutodance::init()
{
    m_bPlayAutodanceVideo = 1;
    m_bAudioSceneLoaded = 0;
    m_bFadeActivated = 0;
    m_bAutodanceScrubPaused = 0;
    m_soundDuration = 0;
    // -1 stands for the song's own effect. Being unsigned it wraps, so the first shuffle's + 1
    // gives index 0.
    m_currentShowcaseEffectIndex = u32(-1);
    m_toggleEffectsButton = nullptr;
    m_showDiscardPopup = 1;
    m_nextSongReady = 0;
    m_bSaveRequested = 0;
    m_bSaving = 0;
    m_appliedEffectName.clear();
    QK_GSS_PopupPageHandler::init();
    if (m_gameScreen)
    {
        // Looked up by name first, so entering again uses the batch made before and does not add
        // another.
        m_songAudioScene = m_gameScreen->getSceneBatch<QK_ScenesBatch>(String8("Audio_CurrentSong"));
        if (!m_songAudioScene)
            m_songAudioScene = m_gameScreen->createSceneBatch<QK_ScenesBatch>("Audio_CurrentSong", View::MASKID_ALL, 0);
        QK_SongDatabase* songs = QK_SongDatabase::getptr();
        if (m_songAudioScene && songs && currentSong())
        {
            m_songAudioScene->addScene(songs->getFullPath(currentSong(), "audio", nullptr));
            // The audio is not usable yet: onLoadDone() queues it and sets m_bAudioSceneLoaded.
            m_songAudioScene->load();
        }
    }
    if (Conductor* c = conductor())
        c->reset(MusicScoreType_Gameplay);
    // Kept so that showcaseNextEffect() can tick the box; stays null if the page is not found.
    if (const QK_UIPage_KinectContentViewer* page = viewerPage())
        m_toggleEffectsButton = page->m_effectsButton;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processAutoDanceEnter();
    return EGSState_ReturnSuccess;
}

// Passes over other batches and a repeated call for the same one, which would queue the song a
// second time.
void QK_GSS_RecapAutodance::onLoadDone(QK_ScenesBatch* batch)
{
    if (!batch || batch != m_songAudioScene || m_bAudioSceneLoaded)
        return;
    setAudioPlayback();
    // Set even if no music track was found, because processEvent() passes nothing to the popup
    // handler before this.
    m_bAudioSceneLoaded = 1;
}

void QK_GSS_RecapAutodance::setAudioPlayback()
{
    const World* world = m_songAudioScene ? m_songAudioScene->m_world : nullptr;
    const Scene* root = world ? world->getRootScene() : nullptr;
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    if (!track)
        return;
    // The block lasts the song: a length of 0 would fade the music out at
    // once and play nothing.
    m_soundDuration = track->m_structure.getDuration();
    // The block starts at the beat that falls on time 0. The cast cuts toward zero and keeps the
    // sign: 4.7 gives 4, -4.7 gives -4.
    const s32 start = s32(track->m_structure.convertTimeToBeat(0.0f));
    Conductor* c = nullptr;
    // c is filled in by this call; if it is still null there is no conductor to put the brick in.
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(c);
    if (!c)
        return;
    if (auto* brick = c->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, blockId,
                                                   QK_GameplayMusicScore::span(0, start, m_soundDuration)))
        brick->setSceneUID(root->getUID());
}

// The reset comes before queueing, or the new block would join the old one. Raising
// m_bPlayAutodanceVideo lets process() count another preview.
void QK_GSS_RecapAutodance::restartClip()
{
    if (Conductor* c = conductor())
        c->reset(MusicScoreType_Gameplay);
    setAudioPlayback();
    m_bPlayAutodanceVideo = 1;
}

EGSState_ReturnValue QK_GSS_RecapAutodance::process(f32 dt)
{
    Conductor* c = conductor();
    // Counts one preview per start: init() and restartClip() raise the flag, and it drops once the
    // audio is loaded and the conductor is ready but not yet playing.
    if (m_bPlayAutodanceVideo && m_bAudioSceneLoaded && c && c->isReady(MusicScoreType_Gameplay) &&
        !c->isPlaying(MusicScoreType_Gameplay))
    {
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processAutoDancePreviewVideo();
        m_bPlayAutodanceVideo = 0;
    }
    // The position is the block's absolute start beat plus the beat within it. A start of 64 and a
    // local beat of 3.5 give 67.5, which is past a duration of 67 but not of 68. The flag keeps
    // the fade from being asked for again every frame.
    if (!m_bFadeActivated && c && c->isPlaying(MusicScoreType_Gameplay) &&
        c->getCurrentBeat(MusicScoreType_Gameplay).m_referenceAbsoluteStartBeat +
                        c->getCurrentBeat(MusicScoreType_Gameplay).m_referenceLocalBeat >
                f32(m_soundDuration))
    {
        fadeMusic(FADE_OUT_DB, FADE_OUT_SECONDS);
        m_bFadeActivated = 1;
    }
    // goNext() has only raised the flag; the move waits here until the connection is ready. The
    // flag drops first so the move is made once.
    if (m_nextSongReady && m_gameScreen && m_gameScreen->isConnectionReady("nextSong", 0))
    {
        m_nextSongReady = 0;
        finalize();
        QK_GameManager* game = QK_GameManager::getptr();
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // The order matters: the song entry is popped first, and the module only if that worked.
        // If either fails, the plain "next" connection is taken instead.
        if (game && modules && game->popNextSongEntry() && game->popNextGameModule())
            modules->gotoGameModule(EGameModule_MainMenu, 2);
        else if (m_gameScreen)
            m_gameScreen->activateConnection("next", 1, nullptr);
        return EGSState_ReturnSuccess;
    }
    // Polled each frame, as a save runs over many of them.
    saveAutodanceVideo();
    return QK_GSS_PopupPageHandler::process(dt);
}

// With a song queued, nothing is finalized yet: the clip goes on until process() finds the
// connection ready and finalizes there. Otherwise the recap ends here.
void QK_GSS_RecapAutodance::goNext()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (game && game->isNextSongQueued())
    {
        m_nextSongReady = 1;
        return;
    }
    finalize();
    if (m_gameScreen && m_gameScreen->isConnectionReady("next", 0))
        m_gameScreen->activateConnection("next", 1, nullptr);
}

void QK_GSS_RecapAutodance::finalize()
{
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processMapEnd();
    if (Conductor* c = conductor())
        c->reset(MusicScoreType_Gameplay);
    // The state of the effect page inherits this method but runs on another screen type; the cast
    // then gives null and there are no pictures to release.
    if (auto* screen = DynamicCast<QK_GS_Recap_Autodance>(m_gameScreen))
        screen->unloadAssets();
}

// Steps from the song's own effect, -1, through the list and back to it. With three effects, the
// middle one being the song's, the index goes -1, 0, 2 and then -1 again, as 3 is past the end.
void QK_GSS_RecapAutodance::showcaseNextEffect()
{
    // A shuffle shows an effect even if effects were switched off, so the box is ticked to match.
    if (m_toggleEffectsButton && !m_toggleEffectsButton->isChecked())
        m_toggleEffectsButton->setChecked(1);
    const QK_UIPage_KinectContentViewer* page = viewerPage();
    const vector<QK_ADEditFX_EffectData>* effects = page ? page->getEffectList() : nullptr;
    const u32 count = effects ? effects->size() : 0;
    const QK_SongDescTemplate* song = currentSongDesc();
    u32 next = m_currentShowcaseEffectIndex + 1;
    // The song's own effect is shown as -1, never again from the list.
    if (next < count && song && (*effects)[next].m_effectMap == song->getMapName())
        ++next;
    m_currentShowcaseEffectIndex = next < count ? next : u32(-1);
    applyCurrentEffect();
}

void QK_GSS_RecapAutodance::applyCurrentEffect()
{
    QK_UIPage_KinectContentViewer* page = viewerPage();
    if (page)
        page->setCurrentAppliedEffect(m_currentShowcaseEffectIndex);
    const vector<QK_ADEditFX_EffectData>* effects = page ? page->getEffectList() : nullptr;
    // As u32, -1 is 4294967295 and fails the size test, so the song's own effect leaves the name
    // empty, as a missing list does. internalSave() later compares this name.
    m_appliedEffectName = effects && m_currentShowcaseEffectIndex < effects->size()
                                  ? (*effects)[m_currentShowcaseEffectIndex].m_effectName
                                  : String8();
    if (Conductor* c = conductor())
        c->pause(MusicScoreType_Gameplay);
    restartClip();
}

// Switching off leaves m_currentShowcaseEffectIndex alone, so switching on again brings back the
// same effect.
void QK_GSS_RecapAutodance::toggleEffects(bool on)
{
    if (on)
    {
        applyCurrentEffect();
        return;
    }
    // -2 means no effect at all, apart from -1, which is the song's own.
    if (QK_UIPage_KinectContentViewer* page = viewerPage())
        page->setCurrentAppliedEffect(u32(-2));
    // No effect: the default description stands for none.
    m_effectDesc = AutoDanceFxDesc::Build();
    m_appliedEffectName.clear();
    if (Conductor* c = conductor())
    {
        c->pause(MusicScoreType_Gameplay);
        c->reset(MusicScoreType_Gameplay);
    }
    setAudioPlayback();
}

void QK_GSS_RecapAutodance::processEvent(Event* event)
{
    // Read once, before a branch below can open a popup. Next, shuffle, save and toggle count only
    // with no popup up; the three popup tags further down count in any state.
    const bool noPopup = m_currentState == State_Idle;
    Conductor* c = conductor();
    if (DynamicCast<QK_UIEventThumbnailSelected>(event))
    {
        // While a restart is still waiting for the conductor, another selection does not begin it
        // again.
        if (noPopup && !m_bPlayAutodanceVideo)
            restartClip();
    }
    else if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
    {
        if (noPopup)
        {
            if (ui->m_Tag == s_nextPage)
                goNext();
            else if (ui->m_Tag == s_shuffle && !ui->m_UserData.isEmpty())
            {
                showcaseNextEffect();
                // The clip no longer matches what may have been saved, so the mark that a good
                // save cleared is raised again.
                m_showDiscardPopup = 1;
            }
            else if (ui->m_Tag == s_encodeAndSave)
            {
                if (c)
                    c->pause(MusicScoreType_Gameplay);
                // Going back stays blocked until the "HidePopup" tag arrives.
                m_blockBackConnection = true;
                showPopupPage(String8("save"));
            }
            else if (ui->m_Tag == s_toggle)
            {
                // The user data serves as a switch: empty is off and any text is on, even "0".
                toggleEffects(!ui->m_UserData.isEmpty());
                m_showDiscardPopup = 1;
            }
        }
        if (ui->m_Tag == s_showPopup)
        {
            // The base handler gets this same event at the end of the method, so the connection's
            // name has to be in place by then.
            setConnectionName(ui->m_UserData);
            if (c)
                c->pause(MusicScoreType_Gameplay);
        }
        else if (ui->m_Tag == s_saveVideo)
            m_bSaveRequested = 1;
        else if (ui->m_Tag == s_hidePopup)
            m_blockBackConnection = false;
    }
    // The tags above are handled at once, but the base sees no event before onLoadDone() has run.
    if (m_bAudioSceneLoaded)
        QK_GSS_PopupPageHandler::processEvent(event);
}

// While the manager is busy nothing happens, so a request waits for a running save to end. A
// request that starts a save sets m_bSaving, and a later call that finds the manager idle reads
// the result.
void QK_GSS_RecapAutodance::saveAutodanceVideo()
{
    QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr();
    if (!clips || clips->isBusy())
        return;
    if (m_bSaveRequested)
    {
        // Dropped before the attempt, so a save that cannot start is not tried again every frame.
        m_bSaveRequested = 0;
        if (internalSave())
            m_bSaving = 1;
        else
            hidePopupPage();
        return;
    }
    if (!m_bSaving)
        return;
    if (clips->getResult() == Adapter_Savegame::Error_Ok)
    {
        m_showDiscardPopup = 0;
        if (QK_UIPage_KinectContentViewer* page = viewerPage())
            page->setContinueButtonText(1);
    }
    // Asked after good and bad results alike, so the message can also follow a save that worked
    // but used up the room.
    if (!clips->hasSpaceToSave(0))
        showMessage(ErrorContext(Gam_Autodance_NoMoreSpace));
    hidePopupPage();
    m_bSaving = 0;
}

// True means only that the save has started; how it ends is read later in saveAutodanceVideo().
bool QK_GSS_RecapAutodance::internalSave()
{
    QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr();
    u32 slot = 0;
    bool free = false;
    for (; clips && slot < clips->getSlotCount() && !free; ++slot)
    {
        String8 name;
        Path thumbnail;
        u64 content = 0;
        u32 song = 0;
        bool empty = false;
        // A slot that cannot be read counts as taken. The break leaves before ++slot, so slot
        // still names the free one: with 0 and 1 taken and 2 empty it stays 2, where the loop's
        // own test would end at 3.
        free = clips->getContentInfo(slot, name, thumbnail, content, song, empty) && empty;
        if (free)
            break;
    }
    // Without a clip manager the loop never runs, so that case ends here too.
    if (!free)
    {
        showMessage(Sav_UGCSaveManager_NoFreeBlocks);
        return false;
    }
    const SystemAdapter* system = SystemAdapter::getptr();
    const char* temporary = system ? system->getTemporaryStoragePath() : "";
    char video[512];
    char thumb[512];
    // The path is put straight before the file name, so it must bring its own trailing separator.
    // Longer results are cut to 511 characters.
    std::snprintf(video, sizeof(video), "%sautodance.webm", temporary ? temporary : "");
    std::snprintf(thumb, sizeof(thumb), "%sautodance.webm.jpg", temporary ? temporary : "");
    String8 baseName;
    QK_SaveManager::getSaveFileName(baseName, int(slot));
    const QK_SongDescTemplate* song = currentSongDesc();
    const Adapter_Savegame::ErrorCode started =
            clips->startSave(slot, baseName, String8("Autodance"), Path(video), Path(thumb), ~u64(0),
                             song ? u32(song->getUniqueSongID()) : 0xFFFFFFFFu);
    // Only these names are counted, and a clip has one effect, so the total is 0 or 1.
    // "Diffraction" gives a total of 1, slime 0 and ice 1; another name gives 0 for all. The event
    // is sent even if the save did not start.
    const bool slime = m_appliedEffectName == String8("Slime");
    const bool ice = m_appliedEffectName == String8("Ice Refraction") || m_appliedEffectName == String8("Diffraction");
    PlayerTrackingEvent tracked(String8("Autodance"));
    tracked.add(String8("NumFxUsed"), s32(slime || ice));
    tracked.add(String8("NumSlimeFxUsed"), s32(slime));
    tracked.add(String8("NumBigHeadFxUsed"), 0);
    tracked.add(String8("NumIceFxUsed"), s32(ice));
    if (QK_PlayerTrackingManager* players = QK_PlayerTrackingManager::getptr())
        players->broadcast(&tracked);
    return started == Adapter_Savegame::Error_Ok;
}

EGSState_ReturnValue QK_GSS_RecapAutodance::terminate()
{
    Conductor* c = conductor();
    if (c && c->isPlaying(MusicScoreType_Gameplay))
        c->pause(MusicScoreType_Gameplay);
    m_frames.clear();
    if (m_songAudioScene)
        m_songAudioScene->release(1);
    // Cleared with the release, or onLoadDone() would ignore the next load and the song would not
    // be queued.
    m_bAudioSceneLoaded = 0;
    m_bFadeActivated = 0;
    // Takes back the fade from the end of the song, so the bus does not stay at FADE_OUT_DB for
    // the next screen.
    fadeMusic(-1.0f, 0.1f);
    return QK_GSS_PopupPageHandler::terminate();
}

} // namespace QAN
