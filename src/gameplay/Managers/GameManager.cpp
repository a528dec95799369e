/*
 * Runs the state of a game session: players and their pads, game modes, the pause stack,
 * checkpoints, and the worlds for menus and player actors. init builds the player slots and
 * listens for mode changes; update then drives each frame, first carrying out the one queued
 * checkpoint operation, then pause, loading and game modes. Teleports and activations act at once
 * and tell the rest of the game through events or the game mode controllers. The configuration
 * template is optional and supplies limits and identities when present. Players, controllers and
 * the checkpoint archive are raw pointers owned here and freed in destroyInternal.
 */
#include "gameplay/Managers/GameManager.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/music/MusicManager.h"
#include "engine/stats/GameStatsManager.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/Common/CheckpointComponent.h"
#include "gameplay/Components/Misc/SaveNotificationComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Events/PlayerEvents.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/Managers/GameModeController.h"
#include "gameplay/Managers/GameModeParameters.h"
#include "gameplay/Managers/GameScreens/GameScreen.h"
#include "gameplay/PlayerIDInfo.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"
#include "gameplay/GameInterface.h"

#include <new>

namespace QAN
{

GameManager* GameManager::s_instance = nullptr;

namespace GameManagerImpl
{
constexpr const char* ConfigAlias = "gameconfig";

// Callers build their events on the stack, so a receiver must not keep the pointer after the call.
// Without an event manager the event is dropped.
void broadcast(Event* event)
{
    if (EventManager* events = Singletons::get()->m_EventManager)
        events->broadcastEvent(event);
}

// Gives each pause level its own bit: level 1 gives 1, level 3 gives 4, level 5 gives 16. The
// level must be at least 1, since for 0 the subtraction wraps and the shift is out of range.
u32 soundMask(GamePauseLevel level)
{
    return 1u << (u32(level) - 1u);
}

void stopAllMusic(f32 fade)
{
    SoundManager* sound = SoundManager::getptr();
    if (sound && sound->getMusicManager())
        sound->getMusicManager()->stopAll(fade);
}

u32 padCount()
{
    InputAdapter* input = InputAdapter::getptr();
    return input ? input->getMaxPadCount() : 0;
}

CheckpointComponent* checkpointOf(const Actor* actor)
{
    return actor ? actor->GetComponent<CheckpointComponent>() : nullptr;
}
} // namespace GameManagerImpl

GameManager::GameManager()
{
    s_instance = this;
}

GameManager::~GameManager()
{
    // destroyInternal normally ran; what it left is freed here all the same.
    GameManager::destroyInternal();
    if (s_instance == this)
        s_instance = nullptr;
}

void GameManager::onEvent(Event* event)
{
    auto* changed = DynamicCast<EventPlayerModeChanged>(event);
    if (!changed)
        return;
    // An actor that belongs to no player gives null, which changePlayerGameMode ignores.
    changePlayerGameMode(getPlayerFromActor(changed->getActivator()), changed->m_mode, 1);
}

String8 GameManager::getListenerName() const
{
    return String8("GameManager");
}

void GameManager::Serialize(CSerializerObject* serializer, u32 flags)
{
    // checkpointSave and checkpointLoad both come through here, so SerializeImpl has to serve
    // writing as well as reading. A group that does not open skips the contents and the matching
    // close.
    if (serializer->OpenGroup(nullptr))
    {
        SerializeImpl(serializer, flags);
        serializer->CloseGroup();
    }
}

// ---------------------------------------------------------------- start-up

void GameManager::loadTemplate()
{
    const AliasManager* aliases = AliasManager::getptr();
    if (!aliases)
        return;
    const Path& path = aliases->getPath(String8(GameManagerImpl::ConfigAlias));
    if (path.isEmpty())
        return;
    // Path and flag are kept for destroyInternal, which releases the template only if the database
    // supplied it.
    m_configPath = path;
    m_configTemplate = loadConfig(path);
    m_configFromDatabase = m_configTemplate != nullptr;
}

GameManagerConfig_Template* GameManager::loadConfig(const Path& path)
{
    TemplateDatabase* db = TemplateDatabase::getptr();
    if (!db)
        return nullptr;
    return const_cast<GameManagerConfig_Template*>(db->requestTemplate<GameManagerConfig_Template>(path));
}

u32 GameManager::getMaxPlayers() const
{
    // Without the configuration the game still has its usual slots.
    return m_configTemplate ? m_configTemplate->m_maxOnlinePlayers
                            : GameManagerConfig_Template::DefaultMaxOnlinePlayers;
}

u32 GameManager::getMaxLocalPlayers() const
{
    return m_configTemplate ? m_configTemplate->m_maxLocalPlayers : GameManagerConfig_Template::DefaultMaxLocalPlayers;
}

void GameManager::init()
{
    const u32 n = getMaxPlayers();
    for (Player*& player : m_players)
        if (player)
            deleteCategory(player);
    // The slots are emptied, resized and nulled before initPlayers fills them, since it deletes
    // any pointer it finds in a slot.
    m_players.clear();
    m_players.resize(n);
    for (Player*& player : m_players)
        player = nullptr;
    m_availablePlayerControllers.reserve(GameManagerImpl::padCount());
    initPlayers();
    postLoadInit();
    // Mode changes sent by gameplay reach the manager through the engine's events.
    if (EventManager* events = Singletons::get()->m_EventManager)
    {
        events->registerEvent(EventPlayerModeChanged::GetClassCRCStatic(), this);
        // Remembered so that destroyInternal unregisters from the very manager used here, whatever
        // the singleton holds by then.
        m_eventsRegistered = events;
    }
    m_bInitDone = 1;
    m_pauseStack.clear();
    m_pauseControllerStack.clear();
}

// Copies the configured cutscene duration on every call, but creates the player world only when
// there is none yet. That world is loaded without data and made active at once; spawnPlayerActors
// later puts the player actors in its root scene.
void GameManager::postLoadInit()
{
    if (m_configTemplate)
        if (GameInterface* game = Singletons::get()->m_GameInterface)
            game->m_cutSceneDefaultUnskippableDurationFirstTime =
                m_configTemplate->m_cutSceneDefaultUnskippableDurationFirstTime;
    if (m_rPlayerWorld)
        return;
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return;
    LoadWorldInfo info;
    info.m_bNodata = true;
    m_rPlayerWorld = worlds->createAndLoadWorld(info);
    if (m_rPlayerWorld)
    {
        m_rPlayerWorld->setAlwaysActiveContents(1);
        m_rPlayerWorld->setActive(1);
    }
}

// Unhooks from events first, so no mode change can arrive while players and controllers are being
// deleted. Pointers are nulled and the controller list is cleared, which leaves a second call,
// such as the one from the destructor, nothing to do. The worlds are not handled here:
// unloadGameResources deletes those.
void GameManager::destroyInternal()
{
    if (m_eventsRegistered)
        m_eventsRegistered->unregisterListener(this);
    m_eventsRegistered = nullptr;
    for (Player*& player : m_players)
    {
        if (player)
            deleteCategory(player);
        player = nullptr;
    }
    for (GameModeController*& controller : m_GameModeControllers)
    {
        if (controller)
            deleteCategory(controller);
        controller = nullptr;
    }
    m_GameModeControllers.clear();
    if (m_checkpointData)
        deleteCategory(m_checkpointData);
    m_checkpointData = nullptr;
    if (m_configFromDatabase)
    {
        if (TemplateDatabase* db = TemplateDatabase::getptr())
            db->releaseTemplate(m_configPath);
        m_configTemplate = nullptr;
        m_configFromDatabase = false;
    }
}

Player* GameManager::allocPlayer()
{
    return new (MemoryId::mId_Gameplay) Player();
}

void GameManager::unloadGameResources()
{
    unloadMenus();
    if (m_rPlayerWorld)
    {
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_rPlayerWorld);
        m_rPlayerWorld = nullptr;
    }
}

// ---------------------------------------------------------------- frame

void GameManager::update(f32 dt)
{
    ++m_updates;
    // A checkpoint operation queued earlier runs before anything else, so pause handling and game
    // modes already see its result in this frame.
    processNextOperation();
    updatePauseMode();
    updateLoading();
    updateGameModes();
    // After the game modes: the engine-clock tapes play the frame's state.
    TapeMetronome::get().update(dt);
}

// ---------------------------------------------------------------- maps and menus

int GameManager::loadMap(const Path& path)
{
    // Only records the request; a later call replaces the path.
    m_nextMapToLoad = path;
    m_loadMapRequested = 1;
    return 1;
}

void GameManager::invalidateMapLoadRequest()
{
    m_nextMapToLoad = Path();
    m_loadMapRequested = 0;
    m_demoUseMovieLoading = 0;
}

void GameManager::loadMenus()
{
    ++m_menuLoads;
    WorldManager* worlds = WorldManager::getptr();
    if (m_configTemplate && worlds)
    {
        m_worldMenu.reserve(m_worldMenu.size() + m_configTemplate->m_menuPath.size());
        for (const Path& path : m_configTemplate->m_menuPath)
        {
            LoadWorldInfo info;
            info.m_mapPath = path;
            m_worldMenu.push_back(worlds->createAndLoadWorld(info));
        }
    }
    updateLoading();
}

// Counts down from the number of menu worlds: with three worlds and two ready, one is still
// pending and the flag stays clear. An empty list never counts as loaded, and a null entry stays
// pending. Once set, the flag is not taken back here, even if addMenuWorld appends a world that is
// not ready.
void GameManager::updateMenuLoading()
{
    u32 pending = m_worldMenu.size();
    for (const World* world : m_worldMenu)
        if (world && world->isPhysicalReady())
            --pending;
    if (m_worldMenu.size() != 0 && !m_areMenuLoaded && pending == 0)
        m_areMenuLoaded = 1;
}

void GameManager::unloadMenus()
{
    WorldManager* worlds = WorldManager::getptr();
    for (World* world : m_worldMenu)
        if (world && worlds)
            worlds->deleteWorld(world);
    m_worldMenu.clear();
    m_areMenuLoaded = 0;
}

void GameManager::addMenuWorld(World* world)
{
    // Refusing duplicates matters because unloadMenus deletes each entry, and a world listed twice
    // would be deleted twice.
    if (world && !isMenu(world))
        m_worldMenu.push_back(world);
}

bool GameManager::isMenu(const World* world) const
{
    for (const World* menu : m_worldMenu)
        if (menu == world)
            return true;
    return false;
}

// Reloads the world of the current game screen, then resets what was tied to its old contents: the
// screen, camera subjects, controllers and music. The restart event comes last, so its receivers
// find all of that done. Without a screen or world nothing happens.
void GameManager::reloadMap()
{
    World* world = m_theGameScreen ? m_theGameScreen->getWorld() : nullptr;
    if (!world)
        return;
    world->reload(0);
    m_theGameScreen->onMapReloaded();
    CameraControllerManager::unregisterAllSubjects(CameraMask);
    for (GameModeController* controller : m_GameModeControllers)
        if (controller)
            controller->onMapRestart();
    GameManagerImpl::stopAllMusic(0.0f);
    EventMapRestart restart;
    GameManagerImpl::broadcast(&restart);
}

void GameManager::emptyCurrentLevelGameState()
{
    // Clears the checkpoint state saved for the actors; the manager's own archive in
    // m_checkpointData stays.
    if (ActorsManager* actors = Singletons::get()->m_ActorsManager)
        for (auto it = actors->getActorDataContainerMapStart(); it != actors->getActorDataContainerMapEnd(); ++it)
            it->second.clearCheckpointArchive();
    disableTutorialActor();
}

// force overrides only the component's own refusal. The TRC check stands above it and blocks
// hiding as well as showing. The actor is resolved on each call, so a notification actor that is
// gone just ends the call.
void GameManager::displaySaveNotification(int visible, int force)
{
    const TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    if (trc && !trc->canDisplaySaveNotification())
        return;
    Actor* actor = ActorRef(m_saveNotificationActor).getActor();
    SaveNotificationComponent* notice = actor ? actor->GetComponent<SaveNotificationComponent>() : nullptr;
    if (!notice || !(notice->canShowNotification() || force))
        return;
    if (visible)
        notice->show();
    else
        notice->hide();
}

// Does nothing until the notice has been up for the minimum time, so a caller has to ask again
// later. force is set because canShowNotification must not stop the hiding.
void GameManager::endSaveNotification(f64 minimumSeconds)
{
    Actor* actor = ActorRef(m_saveNotificationActor).getActor();
    const SaveNotificationComponent* notice = actor ? actor->GetComponent<SaveNotificationComponent>() : nullptr;
    if (notice && notice->shownFor(minimumSeconds))
        displaySaveNotification(0, 1);
}

void GameManager::disableTutorialActor()
{
    if (Actor* actor = m_tutorialMsgActor.getActor())
        actor->disable();
}

// Listeners must not add or remove themselves from inside the callback, since that would change
// the array being walked.
void GameManager::broadcastMapEnabled(World* world)
{
    for (Interface_GameManagerEventListener* listener : m_listeners)
        listener->onMapEnabled(world);
}

void GameManager::broadcastMapDisabled(World* world)
{
    for (Interface_GameManagerEventListener* listener : m_listeners)
        listener->onMapDisabled(world);
}

void GameManager::addListener(Interface_GameManagerEventListener* listener)
{
    // find gives a negative index for an unknown listener, so each is stored once and one removal
    // is enough.
    if (listener && m_listeners.find(listener) < 0)
        m_listeners.push_back(listener);
}

void GameManager::removeListener(Interface_GameManagerEventListener* listener)
{
    const s32 at = m_listeners.find(listener);
    if (at >= 0)
        m_listeners.removeAt(u32(at));
}

// ---------------------------------------------------------------- pause

int GameManager::pause(GamePauseLevel level, int displayMenu, u32 controllerId)
{
    // The top level (5) is the system pause's, above every other.
    if (level <= GamePauseLevel_NONE || level > GamePauseLevel_MAX)
        return 0;
    // Only above the current top: a level at or under it is already frozen.
    if (m_pauseStack.size() != 0 && m_pauseStack.back() >= level)
        return 0;
    // The two stacks grow and shrink together, so the same position in both gives a level and the
    // controller that owns it. Levels rise strictly from bottom to top: with level 2 on top, level
    // 4 is accepted, while 2 or 1 has already returned 0 above.
    m_pauseStack.push_back(level);
    m_pauseControllerStack.push_back(controllerId);
    setPause(level);
    if (SoundManager* sound = SoundManager::getptr())
        sound->pauseAll(GameManagerImpl::soundMask(level), -1.0f);
    // Pauses up to the cutscene level keep the default metronome running; resume uses the same
    // limit in reverse. isPaused is tested so that stacking a second level does not pause it
    // twice.
    MetronomeManager* metronomes = Singletons::get()->m_MetronomeManager;
    if (level > GamePauseLevel_CUTSCENE && metronomes && !metronomes->isPaused(METRONOME_TYPE_DEFAULT))
        metronomes->pause(METRONOME_TYPE_DEFAULT);
    if (displayMenu)
        displayPauseMenu(1);
    QAN_LOG_INFO("GameManager: paused at level %u by controller %d, sound mask %u", u32(level), s32(controllerId),
                 GameManagerImpl::soundMask(level));
    return 1;
}

int GameManager::resume(GamePauseLevel level, int hideMenu, u32 controllerId)
{
    // Only the top level can be resumed, and only by the controller that owns it, unless either
    // side is AnyOwner. A pause opened by controller 1 therefore ignores controller 0 but yields
    // to a system resume, which passes AnyOwner. A refused resume changes nothing.
    if (m_pauseStack.size() == 0 || m_pauseStack.back() != level)
        return 0;
    const u32 owner = m_pauseControllerStack.back();
    if (owner != controllerId && owner != AnyOwner && controllerId != AnyOwner)
        return 0;
    m_pauseStack.pop_back();
    m_pauseControllerStack.pop_back();
    SoundManager* sound = SoundManager::getptr();
    if (sound)
        sound->resumeAll(GameManagerImpl::soundMask(level), -1.0f);
    if (hideMenu)
        displayPauseMenu(0);
    // Read after the pop: this is the level underneath, or NONE when the stack is empty, and
    // layers, sounds and metronome are all set from it.
    const GamePauseLevel newLevel = getCurrentPauseLevel();
    // The level under the popped one still holds its own categories.
    if (newLevel != GamePauseLevel_NONE && sound)
        sound->pauseAll(GameManagerImpl::soundMask(newLevel), -1.0f);
    setPause(newLevel);
    MetronomeManager* metronomes = Singletons::get()->m_MetronomeManager;
    if (newLevel <= GamePauseLevel_CUTSCENE && metronomes && metronomes->isPaused(METRONOME_TYPE_DEFAULT))
        metronomes->resume(METRONOME_TYPE_DEFAULT);
    QAN_LOG_INFO("GameManager: resumed level %u, now at level %u, sound mask %u", u32(level), u32(newLevel),
                 sound ? sound->getPauseState() : 0u);
    return 1;
}

GamePauseLevel GameManager::getCurrentPauseLevel() const
{
    return m_pauseStack.size() != 0 ? m_pauseStack.back() : GamePauseLevel_NONE;
}

u32 GameManager::getIndexPauseOwner() const
{
    return m_pauseControllerStack.size() != 0 ? m_pauseControllerStack.back() : AnyOwner;
}

void GameManager::setIndexMainPauseOwner(u32)
{
    if (m_pauseControllerStack.size() != 0)
        m_pauseControllerStack.back() = m_mainIndexPlayerControllerId;
}

// Starts from all layers active and then switches off those up to the level, so going from level 4
// down to 2 wakes the layers in between. Level 3 passes layer 2, since layer numbers run one below
// the levels.
void GameManager::setPause(GamePauseLevel level)
{
    WorldManager* worlds = WorldManager::getptr();
    if (worlds)
        worlds->getWorldUpdate().activateAllLayers(1);
    if (level != GamePauseLevel_NONE)
    {
        if (worlds)
            worlds->getWorldUpdate().activateLayersUpTo(WorldUpdateLayer(s32(level) - 1), 0);
        enterPause();
    }
    else
    {
        leavePause();
    }
}

// Acts only on the change from running to paused: stacking another level finds m_isInPause set and
// leaves input and cameras alone. leavePause mirrors it, so both are switched once per pause
// however deep the stack gets.
void GameManager::enterPause()
{
    if (m_isInPause)
        return;
    m_isInPause = 1;
    if (ZInputManager* input = ZInputManager::getptr())
        input->setInputMode(ZInputManager::Cat_GamePlay, 0);
    CameraControllerManager::pauseMode(CameraMask, 1);
}

void GameManager::leavePause()
{
    if (!m_isInPause)
        return;
    m_isInPause = 0;
    if (ZInputManager* input = ZInputManager::getptr())
        input->setInputMode(ZInputManager::Cat_GamePlay, 1);
    CameraControllerManager::pauseMode(CameraMask, 0);
}

void GameManager::displayPauseMenu(int show)
{
    if (m_theGameScreen)
        m_theGameScreen->displayPauseMenu(show);
}

int GameManager::canPause() const
{
    return m_theGameScreen && m_theGameScreen->canPause() ? 1 : 0;
}

int GameManager::canDisplayTRCMessages()
{
    return m_theGameScreen && m_theGameScreen->canDisplayTRCMessages() ? 1 : 0;
}

// Deactivates the player whose pad was lost, but only when the system pause ends, which leaves
// time to reconnect. The pad is therefore tested again here, and the recorded index is cleared
// whether or not it came back.
void GameManager::checkPlayerPadDisconnected()
{
    const SystemAdapter* system = SystemAdapter::getptr();
    if (!system || !system->m_isInSystemUnPause || m_deconnectedPlayerIndex == NoIndex)
        return;
    const Player* player = getPlayer(m_deconnectedPlayerIndex);
    if (player && !isPadConnected(player->m_controllerId))
        deactivatePlayer(m_deconnectedPlayerIndex);
    m_deconnectedPlayerIndex = NoIndex;
}

void GameManager::updatePauseMode()
{
    updatePauseModeImpl(canPause());
}

void GameManager::updatePauseModeImpl(int allowPause)
{
    const TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    // While an error is shown nothing is handled, and the system flags and the menu request stay
    // set for a later frame.
    if (trc && trc->isDisplayingError())
        return;
    // Must come before the block below, which clears the m_isInSystemUnPause flag that this check
    // depends on.
    if (allowPause)
        checkPlayerPadDisconnected();
    if (SystemAdapter* system = SystemAdapter::getptr())
    {
        // A system pause that is not allowed yet keeps its flag and is tried again each frame
        // until it is allowed or the system resumes. If both flags are set and pausing is allowed,
        // the pause wins and both are cleared.
        if (system->m_isInSystemPause && allowPause)
        {
            // On an empty stack getIndexPauseOwner gives AnyOwner, so any controller can lift this
            // pause.
            if (!m_isInPause)
                pause(GamePauseLevel_MENU, 1, getIndexPauseOwner());
            system->m_isInSystemPause = 0;
            system->m_isInSystemUnPause = 0;
        }
        else if (system->m_isInSystemUnPause)
        {
            // AnyOwner lifts the menu pause whoever opened it; with a different level on top,
            // resume refuses.
            if (m_isInPause)
                resume(GamePauseLevel_MENU, 1, AnyOwner);
            system->m_isInSystemPause = 0;
            system->m_isInSystemUnPause = 0;
        }
    }
    if (!m_pauseMenuRequested)
        return;
    if (m_cheatIgnoreNextPause)
    {
        m_cheatIgnoreNextPause = 0;
        return;
    }
    InputAdapter* input = InputAdapter::getptr();
    const SystemAdapter* system = SystemAdapter::getptr();
    if (!input || (system && system->m_isOSUIActive))
        return;
    // Start acts as a toggle: it opens the menu when pausing is allowed and nothing is paused, and
    // otherwise tries to resume. resume refuses a pad that does not own the pause, and the loop
    // goes on to the next player. The first success ends it, so two players releasing Start in one
    // frame cannot open and close the menu together.
    for (u32 i = 0; i < getMaxPlayers(); ++i)
    {
        const Player* player = getPlayer(i);
        if (!player || !player->m_canPause || !player->getIsPersistent())
            continue;
        PressStatus buttons[PadButtonCount] = {};
        input->getGamePadButtons(0, player->m_controllerId, buttons, PadButtonCount);
        // Reacting to the release gives one toggle per press, however long the button is held.
        if (buttons[StartButton] != JustReleased)
            continue;
        if (allowPause && !m_isInPause)
        {
            if (pause(GamePauseLevel_MENU, 1, player->m_controllerId))
                return;
        }
        else if (resume(GamePauseLevel_MENU, 1, player->m_controllerId))
        {
            return;
        }
    }
}

// ---------------------------------------------------------------- operations

void GameManager::resetToLastCheckpoint(int ignorePlayer)
{
    // Only queued here; the load runs at the start of the next update. There is a single slot, so
    // a later request replaces this one.
    m_nextOperation = GAMEOPERATION_LOADCHECKPOINT;
    m_resetIgnorePlayer = ignorePlayer;
}

void GameManager::processNextOperation()
{
    const GameOperation operation = m_nextOperation;
    // The slot is emptied before the operation runs, so one queued meanwhile is kept for the next
    // update instead of being wiped.
    m_nextOperation = GAMEOPERATION_NONE;
    switch (operation)
    {
    case GAMEOPERATION_SAVECHECKPOINT:
        checkpointSave();
        break;
    case GAMEOPERATION_LOADCHECKPOINT:
        GameManagerImpl::stopAllMusic(0.1f);
        checkpointLoad(1);
        break;
    case GAMEOPERATION_RESTARTCHECKPOINT:
        GameManagerImpl::stopAllMusic(0.1f);
        checkpointLoad(0);
        break;
    default:
        break;
    }
}

void GameManager::checkpointSave()
{
    // Only the latest checkpoint is kept: the old archive is freed before the new one is written.
    // Serialize gets 8 here and 4 when reading back.
    if (m_checkpointData)
        deleteCategory(m_checkpointData);
    m_checkpointData = new (MemoryId::mId_Editor) ArchiveMemory(false);
    CSerializerObjectBinary writer;
    writer.Init(m_checkpointData, 0);
    Serialize(&writer, 8);
}

void GameManager::checkpointLoad(int load)
{
    if (!load || !m_checkpointData)
        return;
    // Rewinding first lets the same archive be loaded any number of times, as it is kept after a
    // load.
    m_checkpointData->rewindForReading();
    CSerializerObjectBinary reader;
    reader.Init(m_checkpointData, 0);
    Serialize(&reader, 4);
}

void GameManager::onCheckpointLoaded(Pickable* checkpoint)
{
    // The controllers hear first, and only when there is a checkpoint; the game screen is told in
    // either case.
    if (checkpoint)
        for (GameModeController* controller : m_GameModeControllers)
            if (controller)
                controller->onCheckpointLoaded(checkpoint->getRef());
    if (m_theGameScreen)
        m_theGameScreen->onCheckpointLoaded();
}

void GameManager::onReachedCheckpoint(ObjectRef checkpoint, int force)
{
    // Filters out repeats for the checkpoint that is already current, unless forced.
    // m_currentCheckpoint is not changed here; setCurrentCheckpoint does that.
    if (checkpoint == m_currentCheckpoint && !force)
        return;
    EventCheckpointReached reached;
    reached.setSender(checkpoint);
    GameManagerImpl::broadcast(&reached);
}

// A checkpoint is listed once, whatever world it is offered with, which is why
// unregisterCheckpoint can stop at the first match. The world is stored beside it so that searches
// can be limited to one world.
void GameManager::registerCheckpoint(ObjectRef world, ObjectRef checkpoint)
{
    for (const CheckpointEntry& entry : m_checkpoints)
        if (entry.m_checkpoint == checkpoint)
            return;
    m_checkpoints.push_back(CheckpointEntry{world, checkpoint});
}

void GameManager::unregisterCheckpoint(ObjectRef checkpoint)
{
    for (u32 i = 0; i < m_checkpoints.size(); ++i)
    {
        if (m_checkpoints[i].m_checkpoint == checkpoint)
        {
            m_checkpoints.removeAt(i);
            return;
        }
    }
}

Actor* GameManager::getCheckpointFromPath(const ObjectPath& path) const
{
    Pickable* pickable = SceneObjectPathUtils::getObjectFromAbsolutePath(path);
    return DynamicCast<Actor>(pickable);
}

// Finds the checkpoint of a world nearest to index in the walking direction, index itself
// included. Indices may have gaps and come in no set order, so every entry is looked at. With
// indices 2, 5 and 9, asking for 6 forward gives 9 and backward gives 5; 10 forward finds no
// candidate and falls back to the lowest, 2, while 1 backward falls back to the highest, 9. Null
// comes back only when no entry of that world resolves to a checkpoint.
Actor* GameManager::getCheckpointFromIndex(ObjectRef world, u32 index, int forward) const
{
    Actor* fallback = nullptr;
    u32 fallbackIndex = 0;
    Actor* best = nullptr;
    u32 bestDistance = 0;
    for (const CheckpointEntry& entry : m_checkpoints)
    {
        if (entry.m_world != world)
            continue;
        Actor* actor = ActorRef(entry.m_checkpoint).getActor();
        const CheckpointComponent* component = GameManagerImpl::checkpointOf(actor);
        if (!component)
            continue;
        const u32 i = component->getIndex();
        if (!fallback || (forward ? i < fallbackIndex : i > fallbackIndex))
        {
            fallback = actor;
            fallbackIndex = i;
        }
        const bool candidate = forward ? i >= index : i <= index;
        if (!candidate)
            continue;
        // The candidate test comes first so that this unsigned subtraction cannot wrap.
        const u32 distance = forward ? i - index : index - i;
        if (!best || distance < bestDistance)
        {
            best = actor;
            bestDistance = distance;
        }
    }
    // Past the last one in the walking direction the search wraps round.
    return best ? best : fallback;
}

Actor* GameManager::getFirstCheckpoint(ObjectRef world) const
{
    // The configured path has priority and is used whatever world is asked for. When it is empty
    // or leads to no actor, searching forward from 0 gives the lowest index in the world.
    if (!m_firstCheckpointPath.isEmpty())
        if (Actor* first = getCheckpointFromPath(m_firstCheckpointPath))
            return first;
    return getCheckpointFromIndex(world, 0, 1);
}

// Steps one index on and lets getCheckpointFromIndex bridge gaps and wrap. From the last of 0, 1
// and 2, going forward asks for 3 and comes round to 0. A world with a single checkpoint gives
// that same one back.
Actor* GameManager::getNextCheckpoint(int forward) const
{
    const Actor* current = getCurrentCheckpoint();
    const CheckpointComponent* component = GameManagerImpl::checkpointOf(current);
    if (!component)
        return nullptr;
    const World* world = current->getWorld();
    const u32 index = component->getIndex();
    // Descending from index 0 asks for the highest one, as the wrap would.
    const u32 from = forward ? index + 1 : (index == 0 ? 0xFFFFFFFFu : index - 1);
    return getCheckpointFromIndex(world ? world->getRef() : ObjectRef(), from, forward);
}

Actor* GameManager::getCurrentCheckpoint() const
{
    return ActorRef(m_currentCheckpoint).getActor();
}

void GameManager::setCurrentCheckpoint(Pickable* pickable)
{
    if (!pickable)
    {
        m_currentCheckpoint.invalidate();
        m_currentSceneRef.invalidate();
        return;
    }
    m_currentCheckpoint = pickable->getRef();
    const Scene* scene = pickable->getScene();
    m_currentSceneRef = scene ? scene->getRef() : ObjectRef();
}

int GameManager::canTeleportToNextCheckpoint(int forward) const
{
    // One controller that locks the direction is enough to refuse; with no controllers teleporting
    // is allowed.
    for (GameModeController* controller : m_GameModeControllers)
        if (controller && controller->isTeleportToNextCheckpointLocked(forward))
            return 0;
    return 1;
}

void GameManager::requestTeleportToNextCheckpoint(int forward)
{
    if (!canTeleportToNextCheckpoint(forward))
        return;
    if (Actor* next = getNextCheckpoint(forward))
        teleportToCheckpoint(next);
}

void GameManager::requestTeleportToCurWorldFirstCheckpoint(int save)
{
    const Actor* current = getCurrentCheckpoint();
    if (!current)
        return;
    const World* world = current->getWorld();
    teleportToFirstCheckpoint(world ? world->getRef() : ObjectRef(), save);
}

void GameManager::teleportToFirstCheckpoint(ObjectRef world, int save)
{
    Actor* first = getFirstCheckpoint(world);
    if (!first)
        return;
    teleportToCheckpoint(first);
    // The save is queued, so it runs on the next update with the players already moved. It
    // replaces any operation still waiting.
    if (save)
        m_nextOperation = GAMEOPERATION_SAVECHECKPOINT;
}

// Moves the active players to target and makes it the current checkpoint. A target without a
// CheckpointComponent only lends its position and flip: the current checkpoint stays as it was and
// no event is sent. A checkpoint that cannot spawn players leaves them where they are, yet still
// becomes current and is announced.
void GameManager::teleportToCheckpoint(Actor* target)
{
    if (!target)
        return;
    const f32 z = AIUtils::getSceneZFromPickable(target);
    CheckpointComponent* component = GameManagerImpl::checkpointOf(target);
    if (!component)
    {
        for (u32 i = 0; i < getMaxPlayers(); ++i)
        {
            Actor* actor = getActivePlayer(i);
            if (!actor)
                continue;
            actor->setIsFlipped(target->getIsFlipped());
            teleportPlayer(i, target->get2DPos(), z, 0.0f, 1, 1);
        }
        return;
    }
    if (component->canSpawnPlayers())
    {
        // n counts the players actually placed, while i is the slot: with players 0 and 2 active,
        // the spawn position is asked for (0, 0) and then (2, 1).
        u32 n = 0;
        for (u32 i = 0; i < getMaxPlayers(); ++i)
        {
            Actor* actor = getActivePlayer(i);
            if (!actor)
                continue;
            const Vec2d pos = component->getPlayerSpawnPos(i, n);
            actor->setIsFlipped(component->getPlayerSpawnFlip());
            // The camera follows the first player only, so it moves once.
            teleportPlayer(i, pos, z, 0.0f, n == 0 ? 1 : 0, 1);
            ++n;
        }
    }
    // Set before the event goes out, so that receivers asking for the current checkpoint get the
    // new one.
    setCurrentCheckpoint(target);
    EventTeleportToCheckpoint teleported;
    teleported.m_checkpoint = target;
    GameManagerImpl::broadcast(&teleported);
}

void GameManager::teleportPlayer(u32 playerIndex, const Vec2d& pos, f32 sceneZ, f32 angle, int teleportCamera,
                                 int resetPlayer)
{
    Actor* actor = getActivePlayer(playerIndex);
    if (!actor)
        return;
    // The actor's own initial depth is added to that of the scene, so actors keep their offsets:
    // scene depth 10 and a local 0.5 give 10.5.
    const Vec3d position(pos.m_x, pos.m_y, sceneZ + actor->getLocalInitialZ());
    EventTeleport teleport(position, angle, resetPlayer);
    teleport.m_applyPosAndAngle = 1;
    teleport.m_overrideFlip = 0;
    actor->onEvent(&teleport);
    if (teleportCamera)
        CameraControllerManager::teleport(CameraMask, position);
    if (WorldManager* worlds = WorldManager::getptr())
    {
        // Links to a parent or to children in the world update date from the old place, so they
        // are cut once the actor has been moved.
        if (WorldUpdateElement* element = actor->getWorldUpdateElement())
        {
            worlds->getWorldUpdate().unbindElementFromParent(element);
            worlds->getWorldUpdate().unbindElementFromChildren(element);
        }
    }
}

// ---------------------------------------------------------------- game modes

GameModeController* GameManager::getGameModeController(u32 mode) const
{
    // Modes come from cooked scene configs: one without a controller is ignored.
    return mode < m_GameModeControllers.size() ? m_GameModeControllers[mode] : nullptr;
}

void GameManager::setGameModeController(u32 mode, GameModeController* controller)
{
    // Ownership of the controller passes in even when the mode is refused, so it is deleted here.
    // The limit keeps a wild mode number from growing the list out of hand.
    if (mode >= 0x10000u)
    {
        if (controller)
            deleteCategory(controller);
        return;
    }
    // Mode 3 on an empty list adds four slots, and 0 to 2 stay null; this is why each walk over
    // the controllers tests for null.
    while (m_GameModeControllers.size() <= mode)
        m_GameModeControllers.push_back(nullptr);
    if (m_GameModeControllers[mode])
        deleteCategory(m_GameModeControllers[mode]);
    m_GameModeControllers[mode] = controller;
}

void GameManager::updateGameModes()
{
    for (GameModeController* controller : m_GameModeControllers)
        if (controller)
            controller->update();
}

void GameManager::playerGameModeHasChanged(Player* player)
{
    for (GameModeController* controller : m_GameModeControllers)
        if (controller)
            controller->playerGameModeHasChanged(player);
}

void GameManager::registerAllGameModeParameters(const vector<GameModeParameters*>& list, const StringID& gameScreen)
{
    for (const GameModeParameters* params : list)
    {
        if (!params)
            continue;
        if (GameModeController* controller = getGameModeController(params->m_gameMode))
            controller->registerGameModeParameters(params, gameScreen);
    }
}

void GameManager::changePlayerGameMode(Player* player, u32 mode, int sendEvent)
{
    if (player)
        changePlayerGameModeWithControllers(player, mode, sendEvent);
}

// Leaving for NoMode needs no consent, while another mode has to be granted by its own controller.
// Whatever the outcome, requests waiting in the other controllers are withdrawn, even when the
// player already has the mode asked for. player must not be null; changePlayerGameMode checks
// that.
void GameManager::changePlayerGameModeWithControllers(Player* player, u32 mode, int sendEvent)
{
    if (mode != player->m_currentMode)
    {
        if (mode == Player::NoMode)
        {
            player->changeGameMode(mode, m_currentGameScreenID);
        }
        else if (GameModeController* controller = getGameModeController(mode))
        {
            // A refused request stays queued in that controller.
            if (controller->requestPlayerModeChange(player, 1))
            {
                // Read before changeGameMode overwrites it, since the event reports both modes.
                const u32 previous = player->m_currentMode;
                player->changeGameMode(mode, m_currentGameScreenID);
                if (sendEvent)
                {
                    EventPlayerModeChanged changed;
                    changed.setPreviousMode(previous);
                    changed.setMode(mode);
                    changed.setActivator(player->getCurrentActor());
                    player->broadcastEventToModeActors(&changed, Player::NoMode);
                }
            }
        }
    }
    // The controller of the requested mode is left out, as it may be holding the request just
    // refused.
    for (u32 i = 0; i < m_GameModeControllers.size(); ++i)
        if (i != mode && m_GameModeControllers[i])
            m_GameModeControllers[i]->removePlayerModeChangeRequest(player);
}

// ---------------------------------------------------------------- players

void GameManager::initPlayers()
{
    const u32 identities = m_configTemplate ? m_configTemplate->m_playersIDInfo.size() : 0;
    m_mainIndexPlayer = NoIndex;
    m_mainIndexPlayerControllerId = NoIndex;
    m_availablePlayerControllers.clear();
    for (u32 i = 0; i < m_players.size(); ++i)
    {
        if (m_players[i])
            deleteCategory(m_players[i]);
        Player* player = allocPlayer();
        m_players[i] = player;
        player->m_index = i;
        player->m_originalPlayerIDInfoIndex = i;
        player->m_isAvailable = 1;
        // Identities go to the first local slots only: with four identities and two local players,
        // slots 0 and 1 get one and the rest none.
        if (i < identities && i < getMaxLocalPlayers())
        {
            const PlayerIDInfo* info = m_configTemplate->m_playersIDInfo[i];
            if (info)
            {
                player->setID(info->m_id.cStr());
                player->setCurrentPlayerIDInfo(info);
            }
        }
    }
    m_availablePlayerLoopIndex = 0;
    // Every pad is listed as free, connected or not; getNextAvailablePlayerConnectedController
    // tests the connection when one is needed.
    for (u32 pad = 0; pad < GameManagerImpl::padCount(); ++pad)
        m_availablePlayerControllers.push_back(pad);
}

Player* GameManager::getPlayer(u32 index) const
{
    // Callers pass indices unchecked and rely on null for one out of range.
    return index < m_players.size() ? m_players[index] : nullptr;
}

Actor* GameManager::getActivePlayer(u32 index) const
{
    const Player* player = getPlayer(index);
    return player && player->m_active ? player->getActor() : nullptr;
}

u32 GameManager::getPlayerControllerId(u32 index) const
{
    const Player* player = getPlayer(index);
    return player ? player->m_controllerId : Player::NoController;
}

Player* GameManager::getPlayerFromActor(ObjectRef actor, int) const
{
    // The smaller bound is used, because the limit follows the configuration while the array keeps
    // the size it got in init.
    const u32 n = getMaxPlayers() < m_players.size() ? getMaxPlayers() : m_players.size();
    for (u32 i = 0; i < n; ++i)
        if (m_players[i] && m_players[i]->isRegisteredActor(actor))
            return m_players[i];
    return nullptr;
}

Player* GameManager::getLocalPlayerFromControllerId(u32 controllerId) const
{
    // Players without a pad share this value, so searching for it would return whichever comes
    // first.
    if (controllerId == Player::NoController)
        return nullptr;
    PlayerIterator it(PlayerIterator_Local);
    for (it.start(0); !it.end(); ++it)
        if ((*it)->m_controllerId == controllerId)
            return *it;
    return nullptr;
}

int GameManager::isPadConnected(u32 controllerId) const
{
    const InputAdapter* input = InputAdapter::getptr();
    return input && input->isPadConnected(controllerId) ? 1 : 0;
}

void GameManager::connectPlayer(u32 playerIndex, u32 controllerId, int startLevel, int)
{
    Player* player = getPlayer(playerIndex);
    if (!player)
        return;
    // The id has to be set before activatePlayer, which uses it for the statistics. A taken pad
    // leaves the free list so it is not offered again, which may reorder the rest. With
    // NoController the player keeps the id it had.
    if (controllerId != Player::NoController)
    {
        player->m_controllerId = controllerId;
        const s32 at = m_availablePlayerControllers.find(controllerId);
        if (at >= 0)
            m_availablePlayerControllers.removeAtUnordered(u32(at));
    }
    activatePlayer(playerIndex);
    player->reset();
    // Read before the flag is set on the next line: a first join starts alive, a later return
    // starts dead.
    const s32 startDead = player->getHasJoinedBefore();
    player->m_hasJoinedBefore = 1;
    EventPlayerActivationChanged changed(player, startDead, startLevel);
    GameManagerImpl::broadcast(&changed);
    QAN_LOG_INFO("GameManager: player %u connected with controller %d", playerIndex, s32(controllerId));
}

void GameManager::disconnectPlayer(u32 playerIndex)
{
    Player* player = getPlayer(playerIndex);
    if (!player)
        return;
    // Deactivation has to come while m_controllerId is still set, because deactivatePlayer uses it
    // to take the pad out of the statistics. Only then does the pad go back to the free list.
    if (player->m_active)
        deactivatePlayer(playerIndex);
    if (player->m_controllerId != Player::NoController)
        m_availablePlayerControllers.push_back(player->m_controllerId);
    player->m_controllerId = Player::NoController;
    player->m_hasJoinedBefore = 1;
    EventPlayerActivationChanged changed(player, 1, 0);
    GameManagerImpl::broadcast(&changed);
    QAN_LOG_INFO("GameManager: player %u disconnected", playerIndex);
}

u32 GameManager::changePlayerConnection(int connect, u32 playerIndex, u32 controllerId, int startLevel)
{
    if (connect)
        connectPlayer(playerIndex, controllerId, startLevel, 1);
    else
        disconnectPlayer(playerIndex);
    return playerIndex;
}

void GameManager::updateGameModesForActivation(Player* player, int active)
{
    for (GameModeController* controller : m_GameModeControllers)
        if (controller)
            controller->playerActivationChanged(player, active);
}

void GameManager::activatePlayer(u32 playerIndex)
{
    Player* player = getPlayer(playerIndex);
    if (!player)
        return;
    // Fetched before setActive, so the game interface is told of the actor the player had on
    // entry. If that was null, the interface is not called.
    Actor* actor = player->getActor();
    player->setActive(1, m_currentGameScreenID);
    // The bound keeps ids beyond the pads out of the statistics, which are kept per controller.
    if (player->getIsPlayablePlayer() && player->m_controllerId < GameManagerImpl::padCount())
        if (GameStatsManager* stats = GameStatsManager::getptr())
            stats->AddPlayer(player->m_controllerId);
    if (actor)
        if (GameInterface* game = Singletons::get()->m_GameInterface)
            game->onPlayerActivated(playerIndex, actor);
    updateGameModesForActivation(player, 1);
}

void GameManager::deactivatePlayer(u32 playerIndex)
{
    Player* player = getPlayer(playerIndex);
    if (!player)
        return;
    player->setActive(0, m_currentGameScreenID);
    if (player->getIsPlayablePlayer() && player->m_controllerId < GameManagerImpl::padCount())
        if (GameStatsManager* stats = GameStatsManager::getptr())
            stats->RemovePlayer(player->m_controllerId);
    updateGameModesForActivation(player, 0);
}

u32 GameManager::getNextAvailablePlayerConnectedController() const
{
    for (u32 controller : m_availablePlayerControllers)
        if (isPadConnected(controller))
            return controller;
    return Player::NoController;
}

// Finds a local slot for a joining player. The walk starts at m_availablePlayerLoopIndex and goes
// on past the first match, because the number of active players decides the answer: with nobody
// active the main player's index is returned instead, which can be NoIndex. With needController,
// the lack of a free connected pad ends the search at once.
u32 GameManager::getNextAvailablePlayerIndex(int needController)
{
    if (needController && getNextAvailablePlayerConnectedController() == Player::NoController)
        return NoIndex;
    u32 activeCount = 0;
    u32 found = NoIndex;
    PlayerIterator it(PlayerIterator_Local);
    for (it.start(m_availablePlayerLoopIndex); !it.end(); ++it)
    {
        const Player* player = *it;
        if (player->m_active)
            ++activeCount;
        if (found == NoIndex && !player->getIsPersistent() && player->m_isAvailable)
            found = it.getIdx();
    }
    return activeCount != 0 ? found : m_mainIndexPlayer;
}

void GameManager::setMainIndexPlayer(u32 index, u32 controllerId)
{
    // The main player's slot is marked as taken, so getNextAvailablePlayerIndex does not offer it.
    // Passing NoIndex frees the slot again, which needs the old index and so has to happen before
    // the members are overwritten.
    if (index != NoIndex)
    {
        if (Player* player = getPlayer(index))
            player->m_isAvailable = 0;
    }
    else if (Player* previous = getPlayer(m_mainIndexPlayer))
    {
        previous->m_isAvailable = 1;
    }
    m_mainIndexPlayer = index;
    m_mainIndexPlayerControllerId = controllerId;
}

int GameManager::userSignedInOut(u32 userIndex, int signedIn, int isOnlineChange)
{
    // The last active presence is used only for a local, persistent player signing in online;
    // other cases get the inactive one.
    u32 presence = m_inactiveRichPresenceIndex;
    const Player* player = getPlayer(userIndex);
    if (signedIn && isOnlineChange && userIndex < getMaxLocalPlayers() && player && player->getIsPersistent())
        presence = m_lastRichPresenceIndex;
    updateRichPresenceForPlayer(presence, userIndex);
    return m_theGameScreen ? m_theGameScreen->userSignedInOut(userIndex, signedIn, isOnlineChange) : 0;
}

void GameManager::updateRichPresenceForPlayer(u32 presenceIndex, u32)
{
    // No network service takes rich presence on this host; the last value
    // is kept for whoever asks.
    m_lastRichPresenceSent = presenceIndex;
}

void GameManager::changePlayerIdInfoForPlayer(Player* player, const PlayerIDInfo* info)
{
    if (player)
        player->setCurrentPlayerIDInfo(info);
}

// Compares the id of each configured identity, as a StringID, with the one stored in the player.
// Null when the player, its identity or the configuration is missing, or when no entry matches.
const PlayerIDInfo* GameManager::getPlayerIDInfoFromPlayerIndex(u32 index) const
{
    const Player* player = getPlayer(index);
    if (!player || !player->m_currentPlayerIDInfo.isValid() || !m_configTemplate)
        return nullptr;
    for (const PlayerIDInfo* info : m_configTemplate->m_playersIDInfo)
        if (info && StringID(info->m_id) == player->m_currentPlayerIDInfo)
            return info;
    return nullptr;
}

ObjectRef GameManager::getPlayerWorldRootScene() const
{
    const Scene* root = m_rPlayerWorld ? m_rPlayerWorld->getRootScene() : nullptr;
    return root ? root->getRef() : ObjectRef();
}

void GameManager::spawnPlayerActors(const SceneConfig* sceneConfig, const StringID& gameScreen)
{
    // Actors come first, then the parameters of the scene config, and the controllers are told
    // last, so both steps are done when onPlayerActorsSpawned runs. Players without an identity
    // are skipped.
    if (!m_rPlayerWorld)
        return;
    const ObjectRef scene = getPlayerWorldRootScene();
    for (u32 i = 0; i < m_players.size(); ++i)
    {
        const PlayerIDInfo* info = getPlayerIDInfoFromPlayerIndex(i);
        if (info && m_players[i])
            m_players[i]->spawnPlayerActors(scene, gameScreen, info->getGameScreenInfo(gameScreen), 0);
    }
    if (sceneConfig)
        registerAllGameModeParameters(sceneConfig->m_gameModeParametersList, gameScreen);
    for (GameModeController* controller : m_GameModeControllers)
        if (controller)
            controller->onPlayerActorsSpawned(gameScreen);
}

void GameManager::spawnGameModePlayersActors(u32 gameMode, const StringID& gameScreen)
{
    // The same walk for a single mode, but no parameters are registered and the controllers are
    // not told.
    if (!m_rPlayerWorld)
        return;
    const ObjectRef scene = getPlayerWorldRootScene();
    for (u32 i = 0; i < m_players.size(); ++i)
    {
        const PlayerIDInfo* info = getPlayerIDInfoFromPlayerIndex(i);
        if (info && m_players[i])
            m_players[i]->spawnGameModePlayerActors(gameMode, scene, gameScreen, info->getGameScreenInfo(gameScreen),
                                                    0);
    }
}

} // namespace QAN
