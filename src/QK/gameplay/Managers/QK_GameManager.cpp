/*
 * Starts the game's managers, runs them once a frame in a fixed order and takes them down, while
 * holding the players, song and mode queues, move counts, cameras and popups itself. init creates
 * only what is missing and notes it in a flag; unloadGameResources and the destructor destroy only
 * what is flagged. The databases are opened later, by the boot steps. Each frame update moves the
 * conductor before the move interface and looks at the remotes near the end, while move scores
 * come back through onEvent. Players are matched to remotes by device number, and a lost player
 * keeps his entry.
 */
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "online/WiiNetworkManager.h"
#include "QK/gameplay/Managers/QK_DebugTriggerPlayer.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"

#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/NewsFeed/QK_NewsFeedManager.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_QKTVActivityTracker.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectHUDManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerFitnessManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clipplayers/SoundSetClipPlayer.h"
#include "engine/trc/TRCMessage_Base.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/shop/QK_SDManager.h"
#include "platform/ec/ec.h"
#include "engine/resources/DlcManager.h"
#include "online/tracking/Wii/TRK_Plovera.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "online/tracking/QK_TrackingManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"

namespace QAN
{

// The first manager constructed, not an owning pointer. Only that same manager clears it in its
// destructor, so the end of a second one leaves it in place.
QK_GameManager* QK_GameManager::s_qkInstance = nullptr;
// Static, so an observer can be set before any manager exists and sees the steps of every manager,
// constructor excepted.
QK_GameManager::StepObserver QK_GameManager::s_stepObserver = nullptr;
void* QK_GameManager::s_stepContext = nullptr;

// Tests run from the highest threshold down and the first one met decides: 0.6 fails 5.0 and 0.75,
// meets 0.5 and gives 2, while exactly 0.75 gives 3. A NaN fails each comparison and gives 0. The
// result is used directly as a column of m_playerMoveEvals, so it must stay below RATING_CLASSES.
u32 getFeedBackFromScore(f32 rating)
{
    if (rating >= 5.0f)
        return 4;
    if (rating >= 0.75f)
        return 3;
    if (rating >= 0.5f)
        return 2;
    if (rating >= 0.01f)
        return 1;
    return 0;
}

namespace QK_GameManagerImpl
{

// The console's shop library takes its parameters here (the parental code
// among them), for the shop connection and the system adapter alike.
s32 shopLibraryParameter(const char* name, const char* value, void*) { return ec::EC_SetParameter(name, value); }

// Zero without an input adapter, so loops over the pads simply do nothing.
u32 padCount()
{
    InputAdapter* input = InputAdapter::getptr();
    return input ? input->getMaxPadCount() : 0;
}

// A range test on the enumeration: gameplay modules must stay contiguous between Classic and
// AttractMode, and a value inserted between them counts as gameplay, which pauses the shop and
// allows the lost-remote message.
bool isGameplayModule(EGameModule module)
{
    return module >= EGameModule_GP_Classic && module <= EGameModule_GP_AttractMode;
}

// The engine configuration's start-up switches (game data and boot logos on
// when there is none).
bool bootLogosRun()
{
    const XMLConfig* config = Singletons::get()->m_Config;
    return !config || (config->m_loadGame && config->m_enableBootLogos);
}

// The menus are driven by pointer (no UI input manager counts as that).
bool uiPointerPriority()
{
    const QK_UIInputManager* uiInput = QK_UIInputManager::getptr();
    return !uiInput || uiInput->getInputPriority() == EInputPriority_Cursor;
}

bool editorMode()
{
    // A missing configuration counts as the game, not the editor; only one that switches game
    // loading off makes this true.
    const XMLConfig* config = Singletons::get()->m_Config;
    return config && !config->m_loadGame;
}

} // namespace QK_GameManagerImpl

// ---------------------------------------------------------------- life cycle

QK_GameManager::QK_GameManager()
{
    // The mode queue starts with one entry, and popNextGameModule refuses to remove the last one,
    // so popping never leaves it empty. The shake buffer gets one level per pad here and is not
    // resized in this code; padIsMoved answers false for a device beyond it.
    m_gameplayModules.push_back(EGameModule_GP_Classic);
    for (u32 pad = QK_GameManagerImpl::padCount(); pad > 0; --pad)
        m_playerAccelBuffer.push_back(0);
    QK_PlayerTrackingManager::create();
    // Before anything registers its record in the save.
    if (!QK_SaveManager::getptr())
    {
        QK_SaveManager::create();
        QK_SaveManager::getptr()->init();
        m_saveManagerCreated = true;
    }
    // A second manager (a second game interface) leaves the first in place.
    if (!s_qkInstance)
        s_qkInstance = this;
}

void QK_GameManager::create()
{
    // The new object is not returned: destroy reaches the manager through GameManager::s_instance.
    new (MemoryId::mId_Singleton) QK_GameManager();
}

void QK_GameManager::destroy()
{
    GameManager* game = GameManager::s_instance;
    if (!game)
        return;
    // The instance pointer is cleared last, so code run during the tear-down can still find the
    // manager through it.
    game->destroyInternal();
    deleteCategory(game);
    GameManager::s_instance = nullptr;
}

void QK_GameManager::setStepObserver(StepObserver observer, void* context)
{
    s_stepObserver = observer;
    s_stepContext = context;
}

// Reports the start of a step by name. Some names, such as "SoundAdapter" in init, have no work
// behind them here and only keep their place in the sequence the observer sees.
void QK_GameManager::step(const char* name)
{
    if (s_stepObserver)
        s_stepObserver(name, s_stepContext);
}

QK_GameManager::~QK_GameManager()
{
    // The game's resources go before the save, score and statistics managers. Every block in there
    // clears its flag or pointer, so if the unloading already ran, this pass finds none of those
    // managers left to destroy.
    unloadGameResources();
    // The save manager keeps pointers to its savables: it goes with them.
    if (m_saveManagerCreated)
        QK_SaveManager::destroy();
    if (m_highScoresCreated)
        QK_HighScoreManager::destroy();
    if (m_mojoCreated)
        QK_MojoManager::destroy();
    if (m_gameStatsCreated)
        QK_GameStatsManager::destroy();
    if (m_contentAdvisorCreated)
    {
        QK_ContentAdvisor::get()->clear();
        QK_ContentAdvisor::destroy();
        m_contentAdvisorCreated = false;
    }
    deleteCategory(m_playerJourney);
    m_playerJourney = nullptr;
    if (m_avatarDatabaseCreated)
        QK_AvatarDatabase::destroy();
    QK_PlayerTrackingManager::destroy();
    // Its queued tags live in the game's heaps.
    TRKPLOVERA::GetInstance().Shutdown();
    if (m_sdManagerCreated)
        QK_SDManager::destroy();
    if (s_qkInstance == this)
        s_qkInstance = nullptr;
}

void QK_GameManager::destroyInternal()
{
    GameManager::destroyInternal();
}

GameManagerConfig_Template* QK_GameManager::loadConfig(const Path& path)
{
    // A missing database or an unreadable template ends in a null configuration, which is stored
    // all the same. Later code copes in one of two ways: it falls back to a default-constructed
    // template, or it skips the work, as initSongDatabase does. The const_cast serves only the
    // return type; the members keep the template const.
    TemplateDatabase* db = TemplateDatabase::getptr();
    const QK_GameManagerConfig_Template* config = db ? db->requestTemplate<QK_GameManagerConfig_Template>(path) : nullptr;
    if (!config)
        QAN_LOG_ERROR("game configuration '%s' could not be read", path.toString8().cStr());
    setConfigTemplate(config);
    return const_cast<QK_GameManagerConfig_Template*>(config);
}

void QK_GameManager::setConfigTemplate(const QK_GameManagerConfig_Template* config)
{
    // Both pointers name the same template, one typed for this class and one for the base class.
    // They must change together, or the two halves of the manager would read different
    // configurations.
    m_qkConfigTemplate = config;
    m_configTemplate = config;
}

// Brings the managers up in dependency order, announcing each step by name. An instance that
// already exists is not created again and gets no flag, so this manager will not destroy it,
// though several are still initialised through their accessor. The databases are only created
// here; their scenes are loaded in the secondary boot step. A manager added to this list needs its
// flag, its matching block in unloadGameResources or the destructor, and a place after whatever
// its init uses.
void QK_GameManager::init()
{
    step("GameManager::init");
    GameManager::init();
    step("mainSignedInPlayerName");
    step("input");
    // One remote device per pad slot, once for the program's life.
    ZInputManager* actions = ZInputManager::getptr();
    InputAdapter* input = InputAdapter::getptr();
    if (actions && input && actions->getDevices().empty())
        actions->addWiimote_device(input->getMaxPadCount());
    step("QK_SaveManager");
    // The cards and options are the game manager's record in the save; a
    // second manager leaves the record to the first.
    if (m_saveManagerCreated)
        QK_SaveManager::getptr()->registerSavableObject(StringID("QK_GameManager").getId(), this);
    step("QK_UGC_SaveManager");
    if (!QK_UGC_SaveManager::getptr())
    {
        // No clip slot in this game: the machinery runs, every slot answers
        // that it does not exist.
        new (MemoryId::mId_Gameplay) QK_UGC_SaveManager(0);
        QK_UGC_SaveManager::getptr()->init();
        m_clipSlotsCreated = true;
    }
    step("QK_MoveInterface");
    if (!QK_MoveInterface::get())
    {
        QK_MoveInterface::create();
        m_moveInterfaceCreated = true;
    }
    QK_MoveInterface::get()->init();
    step("QK_HUDManager");
    // The camera managers are inert without a camera: they hold what init
    // set until they go.
    if (!QK_KinectHUDManager::getptr())
    {
        QK_KinectHUDManager::create();
        QK_KinectHUDManager::getptr()->init();
        // One flag stands for all four camera managers. The other three are created a little
        // further down, after the HUD manager, and the tear-down splits them in the same way.
        m_cameraManagersCreated = true;
    }
    if (!QK_HUDManager::getptr())
    {
        QK_HUDManager::create();
        m_hudManagerCreated = true;
    }
    QK_HUDManager::getptr()->init();
    step("QK_CameraManagers");
    if (m_cameraManagersCreated)
    {
        QK_KinectPlayerMappingManager::create();
        QK_KinectPlayerMappingManager::getptr()->init(m_players);
        QK_KinectPlayerFitnessManager::create();
        QK_KinectPlayerFitnessManager::getptr()->init(m_players);
        QK_KinectPiPManager::create();
        QK_KinectPiPManager::get()->init();
    }
    step("QK_Databases");
    // Created empty: initAvatarDatabase and initSongDatabase give the databases their scenes in
    // the secondary boot step, which may run later in this very method.
    if (!QK_AvatarDatabase::s_instance)
    {
        QK_AvatarDatabase::create();
        m_avatarDatabaseCreated = true;
    }
    if (!QK_SongDatabase::getptr())
    {
        QK_SongDatabase::create();
        m_songDatabaseCreated = true;
    }
    step("QK_MenuAssetsManager");
    if (!QK_MenuAssetsManager::s_instance)
    {
        QK_MenuAssetsManager::create();
        m_menuAssetsCreated = true;
    }
    QK_MenuAssetsManager::s_instance->init();
    step("QK_UICoverWidgetFactory");
    if (!QK_UICoverWidgetFactory::s_instance)
    {
        QK_UICoverWidgetFactory::create();
        m_coverWidgetFactoryCreated = true;
    }
    QK_UICoverWidgetFactory::s_instance->init();
    // The managers the menus' flow runs on, the module manager last: its
    // first module may already ask the others.
    step("QK_GameModulesManager");
    // The module manager's absence stands for the whole group: input, menu music, avatars and
    // modules are created together under one flag and are destroyed together.
    if (!QK_GameModulesManager::getptr())
    {
        QK_UIInputManager::create();
        QK_UIInputManager::getptr()->init();
        QK_UIMenuMusicManager::create();
        QK_AvatarManager::create();
        QK_GameModulesManager::create();
        m_flowManagersCreated = true;
    }
    QK_GameModulesManager::getptr()->init();
    if (!m_debugTriggerPlayer)
        m_debugTriggerPlayer = new (MemoryId::mId_GameplayMisc) QK_DebugTriggerPlayer();
    m_debugTriggerPlayer->attach();
    step("QK_UIInputManager");
    step("QK_SweatManager");
    if (!QK_SweatManager::getptr())
    {
        QK_SweatManager::create();
        m_sweatManagerCreated = true;
    }
    QK_SweatManager::getptr()->init();
    step("QK_ContentAdvisor");
    if (!QK_ContentAdvisor::get())
    {
        QK_ContentAdvisor::create();
        m_contentAdvisorCreated = true;
    }
    // A target of EBootSequence_Max runs the remaining steps back to back and leaves the counter
    // at Max, the value buildContentOnceReady waits for. The content advisor had to be created
    // before this point, because the secondary step initialises it.
    step("BootSequence");
    // Without boot logos (or without the boot module that shows them) no boot
    // flow asks for the steps: they all run now.
    if (!QK_GameManagerImpl::bootLogosRun() || !QK_GameModulesManager::getptr()->getGameModule(EGameModule_Start))
        bootSequenceInit(EBootSequence_Max);
    step("QK_MojoManager");
    if (!QK_MojoManager::getptr())
    {
        QK_MojoManager::create();
        m_mojoCreated = true;
    }
    step("QK_PlayerJourney");
    // The player's records register in the save in their fixed order.
    if (!m_playerJourney)
        m_playerJourney = new (MemoryId::mId_GameplayMisc) QK_PlayerJourney();
    step("QK_MenuMusicManager");
    step("QK_DancefloorPlaylist");
    if (!QK_Playlist::getptr())
    {
        QK_Playlist::create();
        QK_Playlist::getptr()->init();
        m_playlistCreated = true;
    }
    step("QK_ShopConnection");
    if (!QK_ConnectionManager_Wii::getptr())
    {
        QK_ConnectionManager_Wii::create();
        m_shopConnectionCreated = true;
        // After a purchase the downloaded contents are enumerated again and
        // the console's list of them refreshed, so the song joins the list.
        QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
        connection->m_refreshContents = [] {
            if (DlcManager::exists())
                DlcManager::getptr()->startEnumeration();
            if (QK_SDManager* card = QK_SDManager::getptr())
                card->RefreshNANDList();
        };
        // The parental code goes to the shop library, never anywhere else.
        connection->setShopLibrary(&QK_GameManagerImpl::shopLibraryParameter, nullptr);
        connection->m_isOnConsole = [](s32 index) {
            QK_SDManager* card = QK_SDManager::getptr();
            return card && card->IsDLConNAND(index);
        };
    }
    // The system adapter asks the same library whether the console lets the
    // shop sell (its parental parameter): without it the shop stays shut and
    // every purchase wants the parental code.
    if (auto* system = dynamic_cast<SystemAdapter_WII*>(SystemAdapter::getptr()))
        system->setShopLibrary(&QK_GameManagerImpl::shopLibraryParameter, nullptr);
    // Not part of the tear-down: the card's state outlives the game's
    // resources and goes with the manager itself.
    if (!QK_SDManager::getptr())
    {
        QK_SDManager::create();
        m_sdManagerCreated = true;
    }
    step("QK_NewsFeedManager");
    if (!QK_NewsFeedManager::getptr())
    {
        QK_NewsFeedManager::create();
        m_newsFeedCreated = true;
    }
    QK_NewsFeedManager::getptr()->init();
    // The limit is set ahead of the refresh, so it already holds when the feed is first filled.
    QK_NewsFeedManager::getptr()->setMessageLimit(5);
    QK_NewsFeedManager::getptr()->forceRefresh();
    step("QK_PlayerTrackingManager");
    if (QK_PlayerTrackingManager* tracking = QK_PlayerTrackingManager::getptr())
        tracking->init();
    step("QK_ShopManager");
    if (!QK_ShopManager::get())
    {
        QK_ShopManager::create();
        m_shopManagerCreated = true;
    }
    QK_ShopManager::get()->init();
    step("QK_HighScoreManager");
    if (!QK_HighScoreManager::getptr())
    {
        QK_HighScoreManager::create();
        m_highScoresCreated = true;
    }
    step("OnlineClients");
    TRKPLOVERA::GetInstance().Init();
    GaveloxWiiManager::GetInstance().Init();
    step("QK_UnlockablesManager");
    if (!QK_UnlockablesManager::getptr())
    {
        QK_UnlockablesManager::create();
        m_unlockablesCreated = true;
    }
    step("GestureThresholds");
    if (GestureAdapter* gesture = GestureAdapter::getptr())
    {
        // Without a configuration the thresholds come from a default-constructed template, built
        // once on first use, so the gesture adapter gets defined values either way.
        static const QK_GameManagerConfig_Template defaults;
        const ScoringParams& params = (m_qkConfigTemplate ? *m_qkConfigTemplate : defaults).m_scoringParams;
        gesture->m_defaultDistanceLowThreshold = params.m_defaultDistanceLowThreshold;
        gesture->m_defaultDistanceHighThreshold = params.m_defaultDistanceHighThreshold;
        gesture->m_autoCorrelationDetectionThreshold = params.m_autoCorrelationDetectionThreshold;
        gesture->m_partsDirectionNotSureTolerance = params.m_partsDirectionNotSureTolerance;
    }
    step("QK_QKTVActivityTracker");
    if (!QK_QKTVActivityTracker::getptr())
    {
        QK_QKTVActivityTracker::create();
        QK_QKTVActivityTracker::getptr()->init();
        m_qktvTrackerCreated = true;
    }
    step("QK_AvatarManager");
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        avatars->init();
    step("QK_KaraokeScoringManager");
    if (!QK_KaraokeScoringManager::get())
    {
        QK_KaraokeScoringManager::create();
        m_karaokeCreated = true;
    }
    QK_KaraokeScoringManager::get()->init();
    QK_KaraokeScoringManager::get()->enableKaraoke(1);
    step("initCamerasWorld");
    initCamerasWorld();
    step("eventsRegistration");
    eventsRegistration();
    step("SoundAdapter");
    step("SoundDictionary");
    if (!m_soundDic)
        m_soundDic = new (MemoryId::mId_UI) SoundDictionary();
    step("createDefaultDancercard");
    // Player 0's slot speaks for all of them: -1 there means no default card has been assigned
    // yet. A number already present keeps the default cards from being created a second time.
    if (m_defaultDancerCard[PLAYER_0] == -1)
        createDefaultDancercard();
    step("QK_GameStatisticsManager");
    if (!QK_GameStatsManager::getptr())
    {
        QK_GameStatsManager::create();
        m_gameStatsCreated = true;
    }
    QAN_LOG_INFO("game manager: started, %u pad slots, boot step %d, configuration of edition %d with %u cameras",
                 u32(m_playerAccelBuffer.size()), s32(m_bootSequenceStep),
                 m_qkConfigTemplate ? m_qkConfigTemplate->m_qkVersion : -1,
                 m_qkConfigTemplate ? u32(m_qkConfigTemplate->m_cameras.size()) : 0u);
}

// Moves the boot forward one step at a time until it reaches the target. The counter only grows,
// so a target already reached does nothing and each step's work is done once, however often a boot
// module asks. With EBootSequence_Max as target, the last turn merely stores Max and ends the loop
// without initialising anything.
void QK_GameManager::bootSequenceInit(EBootSequenceStep target)
{
    while (m_bootSequenceStep < target)
    {
        // The counter advances before the step's work, so a nested call made from that work
        // carries on with the next step instead of repeating this one.
        m_bootSequenceStep = static_cast<EBootSequenceStep>(m_bootSequenceStep + 1);
        if (m_bootSequenceStep >= EBootSequence_Max)
            continue;
        step(m_bootSequenceStep == EBootSequence_Main ? "Boot:Main" : "Boot:Secondary");
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->initSecondary(m_bootSequenceStep);
        if (m_bootSequenceStep == EBootSequence_Secondary)
        {
            initAvatarDatabase();
            initSongDatabase();
            // Without a game (the editor) the chains stay empty: nothing is pushed.
            if (!QK_GameManagerImpl::editorMode())
                if (QK_ContentAdvisor* advisor = QK_ContentAdvisor::get())
                    advisor->init();
        }
        QAN_LOG_INFO("game manager: boot step %d%s", s32(m_bootSequenceStep),
                     QK_GameManagerImpl::editorMode() ? " (editor)" : "");
    }
}

void QK_GameManager::initSongDatabase()
{
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs || !m_qkConfigTemplate)
        return;
    // Index 1 selects the scene for the editor, 0 the one for the game. Without a configuration
    // there is no scene to name, and the method has already returned with the database left as it
    // was.
    const Path& scene = m_qkConfigTemplate->getSongDbScene(QK_GameManagerImpl::editorMode() ? 1 : 0);
    songs->init(scene, m_qkConfigTemplate->m_qkVersion);
    QAN_LOG_INFO("game manager: song database scene '%s'", scene.toString8().cStr());
}

namespace
{
// Holds the covers asked for while the game starts; nothing to do on news.
class GameManagerMenuAssetClient : public IMenuAssetsClient
{
public:
    void assetNotify(const QK_MenuAsset*) override {}
};
// Identifies this manager as the holder of the preloaded covers. Request and release must pass the
// same object; progress is polled through checkForCoverLoaded, so the notification has nothing to
// do.
GameManagerMenuAssetClient s_coverPreloadingClient;
} // namespace

// Polled until it answers true. The first call that finds songs and menu pictures ready requests
// the covers, once, and tests them straight away; following calls only look whether they are done.
// For example, covers still loading give false on that first call, and the call after the last one
// settles gives true, provided the avatars and the cover widgets are ready too.
bool QK_GameManager::isReadyToStart()
{
    // Songs, avatars and menu pictures must be ready, the covers of the
    // on-disc albums prepared (loaded or given up) so the first menus show
    // them at once, and the cover widgets prepared.
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_UICoverWidgetFactory* covers = QK_UICoverWidgetFactory::s_instance;
    const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const bool songsReady = !songs || songs->isReady();
    const bool assetsReady = !assets || assets->isReady();
    if (!m_askForAllCoverLoading && songsReady && assetsReady)
    {
        m_askForAllCoverLoading = 1;
        fillCoverMenuAsset();
    }
    // The request flag has to be tested as well: before any cover was asked for, nothing is being
    // prepared, and checkForCoverLoaded alone would report success too early.
    bool ready = m_askForAllCoverLoading && checkForCoverLoaded();
    ready = ready && songsReady && (!avatars || avatars->isReady()) && assetsReady && (!covers || covers->isReady());
    // The covers were held only for the start. The list is emptied here, so a further call that is
    // also ready has nothing to release a second time.
    if (ready)
        releaseCoverMenuAsset();
    return ready;
}

// Requests the covers of the albums whose entry has a descriptor and whose version is
// SongVersion_Sku; the others are passed over. If either manager is missing nothing is requested,
// yet the caller has already set its flag, so there is no second attempt.
void QK_GameManager::fillCoverMenuAsset()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!assets || !songs)
        return;
    QK_SongDatabaseEntryRefPtrList albums;
    songs->getAlbums(albums, 1);
    for (const QK_SongDatabaseEntry* entry : albums)
    {
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        if (!desc || entry->getSongVersion() != SongVersion_Sku)
            continue;
        // A request that yields no asset is left out, so the list holds exactly the covers that
        // must be given back later.
        if (QK_MenuAsset* cover = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Cover,
                                                           &s_coverPreloadingClient, StringID("default")))
            m_coverAssetList.push_back(cover);
    }
}

void QK_GameManager::releaseCoverMenuAsset()
{
    // The list is cleared even when the assets manager has gone, so no pointer to one of its
    // pictures stays behind.
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        for (const QK_MenuAsset* cover : m_coverAssetList)
            assets->releaseMenuAsset(cover, &s_coverPreloadingClient);
    m_coverAssetList.clear();
}

bool QK_GameManager::checkForCoverLoaded() const
{
    // The question is put by asset type, not by the list above: a cover requested by some other
    // client and still in preparation holds the start back too.
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    return !assets || !assets->isStillPreparing(MenuAssetType_Cover);
}

// Registers for move scores once. Without a module manager the flag stays false, so a later call
// can still do it.
void QK_GameManager::eventsRegistration()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules || m_eventsRegistered)
        return;
    modules->registerEvent(QK_EventMoveScore::GetClassCRCStatic(), this);
    m_eventsRegistered = true;
}

// The flag drops even if the module manager has already gone, since the registration went with it.
void QK_GameManager::eventsUnregistration()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (modules && m_eventsRegistered)
        modules->unregisterEvent(QK_EventMoveScore::GetClassCRCStatic(), this);
    m_eventsRegistered = false;
}

int QK_GameManager::canDisplayTRCMessages()
{
    // Without a module manager, or while the current slot holds no module
    // (its class not built), no screen of the flow can be interrupted, so
    // system messages (and the HOME menu) are allowed once the boot steps
    // have run.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return 1;
    if (!modules->getGameModule(modules->getCurrentGameModule()))
        return modules->isBootComplete() ? 1 : 0;
    return modules->canDisplayTRCMessages() ? 1 : 0;
}

// Begins reading the save the first time it is called and returns without waiting:
// updateStartupLoad picks the data up once the adapter is idle again. When saving is disabled or
// the read cannot start, m_startupLoadPending stays false and the game goes on without a loaded
// save, so nothing waits for a result that will not come.
void QK_GameManager::onSaveGameInit()
{
    QK_SaveManager* saves = QK_SaveManager::getptr();
    if (!saves || saves->isSaveAdapterInitPrepared())
        return;
    saves->prepareSave();
    Adapter_Savegame* adapter = Singletons::get()->m_Adapter_Savegame;
    if (!adapter || !adapter->IsSaveProcessEnable())
        return;
    String8 name;
    QK_SaveManager::getSaveFileName(name, -1);
    const int started = adapter->startLoad(0, 0, name, 0, 0);
    if (started == Adapter_Savegame::Error_Ok)
        m_startupLoadPending = true;
    else
        QAN_LOG_WARNING("save: the save cannot be read (error %d)", started);
}

void QK_GameManager::updateStartupLoad()
{
    Adapter_Savegame* adapter = Singletons::get()->m_Adapter_Savegame;
    // Polled each frame. An idle adapter means the end of the read only because the pending flag
    // shows that one was started; idle on its own is also the state before any read.
    if (!m_startupLoadPending || !adapter || adapter->getMainState() != Adapter_Savegame::State_Idle)
        return;
    // Cleared before loading, so the save is taken over once, whatever the outcome. A failure
    // shows only in m_startupLoadResult and the log, and buildContentOnceReady is no longer held
    // back by it.
    m_startupLoadPending = false;
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        m_startupLoadResult = saves->load();
    QAN_LOG_INFO("save: loaded with result %d", m_startupLoadResult);
    if (m_clipSlotsCreated)
        QK_UGC_SaveManager::getptr()->startEnumeration(0);
    // The boot's own entries in the journey, once the saved one is in.
    if (m_playerJourney)
    {
        // Without a system adapter the session is recorded with a default-constructed time, and it
        // is still counted.
        Time now;
        if (SystemAdapter* system = SystemAdapter::getptr())
            system->getTime(now);
        m_playerJourney->setSessionStartDate(now);
        m_playerJourney->increaseSessionsCount();
    }
}

// One frame of the game. The order carries data from one manager to the next: the base class and
// the conductor advance the music, the menus and modules react to it, moves are rated, and shop,
// network and player handling follow. Each manager is looked up afresh, so one that does not exist
// is skipped. Moving a call may make its reader see last frame's state, and an observer sees the
// step names in a different order.
void QK_GameManager::update(f32 dt)
{
    updatePadConnections();
    step("GameManager::update");
    GameManager::update(dt);
    step("Conductor");
    if (Conductor* conductor = Conductor::getptr())
        conductor->update();
    step("QK_SongDatabase");
    if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
        songs->update(dt);
    step("QK_MenuAssetsManager");
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        assets->update(dt);
    step("QK_UICoverWidgetFactory");
    if (QK_UICoverWidgetFactory* covers = QK_UICoverWidgetFactory::s_instance)
        covers->update(dt);
    step("QK_UIInputManager");
    if (QK_UIInputManager* uiInput = QK_UIInputManager::getptr())
        uiInput->update(dt);
    step("QK_GameModulesManager");
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->update(dt);
    step("QK_SaveManager");
    updateStartupLoad();
    if (m_clipSlotsCreated)
        QK_UGC_SaveManager::getptr()->update();
    // After the conductor: the moves its timeline bricks began and ended
    // this frame are fed and rated in the same frame.
    step("QK_MoveInterface");
    // Only the manager that created the move interface drives it, so with two game managers its
    // moves are not advanced twice in one frame. The karaoke scoring below follows the same rule.
    if (m_moveInterfaceCreated)
        if (QK_MoveInterface* moves = QK_MoveInterface::get())
            moves->update(dt);
    step("QK_HUDManager");
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->update(dt);
    step("QK_AvatarManager");
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        avatars->update(dt);
    // Asked every frame because the databases become ready at a time of their own. The avatar
    // listing and the content build each set a flag when they run, and from then on cost only a
    // few tests.
    logAvatarDatabaseOnceReady();
    if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
        stats->logProgressionOnceReady();
    buildContentOnceReady();
    step("QK_KaraokeScoringManager");
    if (m_karaokeCreated)
        if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
            karaoke->update(dt);
    step("QK_SweatManager");
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->update(dt);
    step("QK_MenuMusicManager");
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->update();
    if (QK_Playlist* playlist = QK_Playlist::getptr())
        playlist->update(dt);
    step("ShopConnectionPause");
    updateShopConnectionPause();
    step("QK_ShopConnection");
    if (QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr())
        shop->Update(dt);
    step("QK_SDCardManager");
    if (QK_SDManager* card = QK_SDManager::getptr())
        card->Update();
    step("QK_UnlockablesManager");
    if (QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr())
        unlockables->update(dt);
    step("QK_ShopManager");
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->update(dt);
    step("QK_PlayerTrackingManager");
    step("QK_NewsFeedManager");
    if (QK_NewsFeedManager* news = QK_NewsFeedManager::getptr())
        news->update(dt);
    step("NetworkManager");
    if (WiiNetworkManager* network = WiiNetworkManager::Instance())
    {
        network->Update();
        // The online client gets its frame only while the network is running, judged after the
        // network's own update so that a change takes effect in the same frame.
        if (network->IsRunning())
            GaveloxWiiManager::GetInstance().Update(dt);
    }
    step("TrackingClient");
    TRKPLOVERA::GetInstance().RunOneFrame();
    step("Players");
    // Player 0 exists even with no remote switched on. He is entered on device 0 before the
    // remotes are examined, so checkNewDevices finds pad 0 already taken by him instead of
    // connecting a second player 0.
    if (!getPlayerById(PLAYER_0))
        connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
    checkNewDevices();
    checkDevicesStillConnected();
    updatePadMoved(dt);
    inGameDropInDropOut(dt);
    step("Tracking");
    if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
        clustering->update();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->update();
}

void QK_GameManager::updateShopConnectionPause()
{
    QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
    if (!shop)
        return;
    // The shop stays quiet while a song plays; afterwards it resumes only if
    // this manager was the one that paused it.
    if (QK_GameManagerImpl::isGameplayModule(currentModule()))
    {
        // The flag is set only when this manager does the pausing. If someone else had paused the
        // shop before the song, it stays 0 and the shop remains paused afterwards. A refusal by
        // CanBePaused is simply tried again on the next frame.
        if (!shop->m_paused && shop->CanBePaused())
        {
            shop->m_paused = 1;
            m_ShopIsPausedByGameManager = 1;
        }
    }
    else if (shop->m_paused && m_ShopIsPausedByGameManager)
    {
        shop->m_paused = 0;
        m_ShopIsPausedByGameManager = 0;
    }
}

EGameModule QK_GameManager::currentModule() const
{
    // EGameModule_Max stands for no module at all when there is no module manager.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? modules->getCurrentGameModule() : EGameModule_Max;
}

// Destroys what init created, in an order of its own: event registrations while the module manager
// still exists, then online and gameplay managers, then the base class's resources, and finally
// the menu flow and the data it reads. Each block tests its flag, destroys and clears it, which
// lets the destructor call this method again. The save, score, statistics, journey, avatar
// database and card managers are left to the destructor.
void QK_GameManager::unloadGameResources()
{
    step("destroyCamerasWorld");
    destroyCamerasWorld();
    step("eventsUnregistration");
    eventsUnregistration();
    step("QK_QKTVActivityTracker");
    if (m_qktvTrackerCreated)
    {
        QK_QKTVActivityTracker::destroy();
        m_qktvTrackerCreated = false;
    }
    step("QK_DancefloorPlaylist");
    GaveloxWiiManager::GetInstance().Shutdown();
    if (m_playlistCreated)
    {
        QK_Playlist::destroy();
        m_playlistCreated = false;
    }
    step("QK_NewsFeedManager");
    if (m_newsFeedCreated)
    {
        QK_NewsFeedManager::destroy();
        m_newsFeedCreated = false;
    }
    step("QK_ShopManager");
    if (m_shopManagerCreated)
    {
        QK_ShopManager::destroy();
        m_shopManagerCreated = false;
    }
    step("QK_ShopConnection");
    if (m_shopConnectionCreated)
    {
        QK_ConnectionManager_Wii::destroy();
        m_shopConnectionCreated = false;
    }
    step("QK_UnlockablesManager");
    if (m_unlockablesCreated)
    {
        QK_UnlockablesManager::destroy();
        m_unlockablesCreated = false;
    }
    step("QK_KaraokeScoringManager");
    if (m_karaokeCreated)
    {
        QK_KaraokeScoringManager::destroy();
        m_karaokeCreated = false;
    }
    step("QK_CameraManagers");
    // The flag stays set here because the fourth camera manager, the HUD one, goes only after the
    // HUD and sweat managers; it is cleared there.
    if (m_cameraManagersCreated)
    {
        QK_KinectPiPManager::destroy();
        QK_KinectPlayerMappingManager::destroy();
        QK_KinectPlayerFitnessManager::destroy();
    }
    step("QK_HUDManager");
    if (m_hudManagerCreated)
    {
        QK_HUDManager::destroy();
        m_hudManagerCreated = false;
    }
    step("QK_SweatManager");
    if (m_sweatManagerCreated)
    {
        QK_SweatManager::getptr()->terminate();
        QK_SweatManager::destroy();
        m_sweatManagerCreated = false;
    }
    if (m_cameraManagersCreated)
    {
        QK_KinectHUDManager::destroy();
        m_cameraManagersCreated = false;
    }
    step("QK_MoveInterface");
    if (m_moveInterfaceCreated)
    {
        QK_MoveInterface::destroy();
        m_moveInterfaceCreated = false;
    }
    step("QK_UGC_SaveManager");
    if (m_clipSlotsCreated)
    {
        // This manager was made with a plain new in init, so it is shut down and deleted by hand.
        QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr();
        clips->term();
        deleteCategory(clips);
        m_clipSlotsCreated = false;
    }
    step("Pointers");
    deleteCategory(m_directLaunch);
    m_directLaunch = nullptr;
    deleteCategory(m_soundDic);
    m_soundDic = nullptr;
    step("GameManager::unloadGameResources");
    GameManager::unloadGameResources();
    step("FlowManagers");
    // Detached while the module manager still exists, so no listener pointer to the deleted player
    // remains registered there.
    if (m_debugTriggerPlayer)
        m_debugTriggerPlayer->detach();
    deleteCategory(m_debugTriggerPlayer);
    m_debugTriggerPlayer = nullptr;
    if (m_flowManagersCreated)
    {
        // The reverse of their creation: the modules may use the avatar, music and input managers,
        // so they must go before them.
        QK_GameModulesManager::destroy();
        QK_AvatarManager::destroy();
        QK_UIMenuMusicManager::destroy();
        QK_UIInputManager::destroy();
        m_flowManagersCreated = false;
    }
    // Cover widgets, menu pictures and songs go after the modules that may show them, again in the
    // reverse of the order used in init.
    step("QK_UICoverWidgetFactory");
    if (m_coverWidgetFactoryCreated)
    {
        QK_UICoverWidgetFactory::destroy();
        m_coverWidgetFactoryCreated = false;
    }
    step("QK_MenuAssetsManager");
    if (m_menuAssetsCreated)
    {
        QK_MenuAssetsManager::destroy();
        m_menuAssetsCreated = false;
    }
    step("QK_SongDatabase");
    if (m_songDatabaseCreated)
    {
        QK_SongDatabase::destroy();
        m_songDatabaseCreated = false;
    }
}

// Receives the rated moves that eventsRegistration subscribed to and books them on the player
// concerned; any other event goes to the base class. A score without feedback, or for an id not in
// the list, is dropped. The feedback is only read while the event is delivered: its values are
// copied into the player and no pointer to it is kept.
void QK_GameManager::onEvent(Event* event)
{
    const auto* score = DynamicCast<QK_EventMoveScore>(event);
    if (!score)
    {
        GameManager::onEvent(event);
        return;
    }
    const QK_MoveFeedback* feedback = score->m_feedback;
    QK_Player* player = feedback ? getPlayerById(feedback->m_playerId) : nullptr;
    if (!player)
        return;
    player->m_moveEnergy = feedback->m_energy;
    player->m_moveScore = score->m_moveScore;
    player->m_moveValue = score->m_moveValue;
    // The move is added before the gap to full is measured. If the sum is 0.98 and the move was
    // worth 0.05, the gap of 0.02 is smaller than that worth and the score becomes 1. With a sum
    // of 0.90 the gap of 0.10 is larger and the score stays. A sum above 1 gives a negative gap
    // and is brought back to 1 in the same way, except in a battle.
    player->m_songScore += score->m_moveScore;
    // The last move of a song fills the score up when only rounding keeps it
    // short of full; battles count raw points.
    if (1.0f - player->m_songScore < score->m_moveValue && currentModule() != EGameModule_GP_Battle)
        player->m_songScore = 1.0f;
    player->alterOnFireBar(feedback->m_feedback);
}

// ---------------------------------------------------------------- players

QK_Player* QK_GameManager::getPlayerById(QK_PlayerId id)
{
    // The pointer leads into the player vector: connecting a player can move or reorder the
    // entries, so it must not be kept across that. An unknown id gives null.
    for (QK_Player& player : m_players)
        if (player.m_playerId == id)
            return &player;
    return nullptr;
}

const QK_Player* QK_GameManager::getPlayerById(QK_PlayerId id) const
{
    for (const QK_Player& player : m_players)
        if (player.m_playerId == id)
            return &player;
    return nullptr;
}

u32 QK_GameManager::getPlayerCountByState(QK_Player::playerState state) const
{
    u32 count = 0;
    for (const QK_Player& player : m_players)
        count += player.m_state == state ? 1 : 0;
    return count;
}

u32 QK_GameManager::getNbPlayersConnected() const
{
    // Everyone in the list who is not disconnected counts, which includes players taken out of a
    // song for inactivity.
    return getPlayerCount() - getPlayerCountByState(QK_Player::PLAYER_DISCONNECTED);
}

QK_CoachId QK_GameManager::getCoachId(QK_PlayerId id) const
{
    const QK_Player* player = getPlayerById(id);
    return player ? player->m_coachId : COACH_NONE;
}

u64 QK_GameManager::getDeviceId(QK_Player::DeviceType type, QK_PlayerId id) const
{
    const QK_Player* player = getPlayerById(id);
    return player ? player->getDeviceId(type) : QK_Player::NO_DEVICE;
}

QK_PlayerId QK_GameManager::getPlayerId(QK_Player::DeviceType type, u64 device) const
{
    for (const QK_Player& player : m_players)
        if (player.getDeviceId(type) == device)
            return player.m_playerId;
    return PLAYER_NONE;
}

QK_PlayerId QK_GameManager::getPlayerId(u64 device) const
{
    const int index = checkPadExist(device);
    return index < 0 ? PLAYER_NONE : m_players[u32(index)].m_playerId;
}

// Gives the position in the player list, not a player id, or -1 when nobody uses the device.
// Either of a player's two devices counts. The position holds only until the list is sorted again,
// so callers use it at once.
int QK_GameManager::checkPadExist(u64 device) const
{
    for (u32 i = 0; i < m_players.size(); ++i)
        if (m_players[i].getDeviceId(QK_Player::DEVICE_MAIN) == device ||
            m_players[i].getDeviceId(QK_Player::DEVICE_OPTIONAL) == device)
            return int(i);
    return -1;
}

// Clears the scores held by the players. The move tallies and the coaches' maxima belong to
// resetGameplaySession and are left alone.
void QK_GameManager::resetPlayerScores()
{
    playerSung = 0;
    for (QK_Player& player : m_players)
    {
        player.m_songScore = 0.0f;
        player.m_moveScore = 0.0f;
        player.m_moveEnergy = 0.0f;
        player.m_moveValue = 0.0f;
        player.m_onFireBar = 0;
    }
}

// Finds the best score among the players in the song, then collects everyone who has it and draws
// among them. Scores of 0.8, 0.8 and 0.5 leave two tied players and a random choice between these.
// The exact comparison works because the best value was copied from one of the same scores, so the
// tied list cannot be empty at the draw. With nobody in the song, or no score above zero, player 0
// is named.
QK_PlayerId QK_GameManager::computeWinnerIndex()
{
    f32 best = -1.0f;
    for (const QK_Player& player : m_players)
        if (player.m_state == QK_Player::PLAYER_INGAME && player.m_songScore > best)
            best = player.m_songScore;
    if (best <= 0.0f)
        return PLAYER_0;
    vector<QK_PlayerId> tied;
    for (const QK_Player& player : m_players)
        if (player.m_state == QK_Player::PLAYER_INGAME && player.m_songScore == best)
            tied.push_back(player.m_playerId);
    if (tied.size() == 1)
        return tied[0];
    return tied[u32(m_random() % tied.size())];
}

String8 QK_GameManager::getPlayerName(QK_PlayerId id) const
{
    // The player's own card names him; without one (or with a blank name)
    // he has his slot's default name. The card must still be linked to him:
    // an unlinked player's record keeps a stale card number.
    if (const QK_Player* player = getPlayerById(id))
        for (const QK_Dancercard& card : m_dancercards)
            if (card.m_uniqueID == player->m_dancercardID && card.getLinkedPlayerId() == id && !card.m_name.isEmpty())
                return card.m_name;
    // One text id per slot, indexed by player id, so the order must follow the ids and the length
    // PLAYER_MAX. An id outside that range asks for the invalid text rather than reading past the
    // table.
    static const u32 defaultNames[PLAYER_MAX] = {8617, 8618, 8619, 8616};
    const u32 text = (id >= PLAYER_0 && id < PLAYER_MAX) ? defaultNames[id] : LocalisationId::InvalidValue;
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(text), nullptr) : String8();
}

void QK_GameManager::allowAutoDeconnection(int allow)
{
    // The timers restart whichever way the switch goes, so stillness that built up earlier cannot
    // remove a player right after the change.
    m_allowAutoDeconnection = allow;
    for (QK_Player& player : m_players)
        player.m_nonActivityTimer = 0.0f;
}

void QK_GameManager::useSoundDictionnary(SoundChannel channel, QK_PlayerId id, TapePlayer* tapePlayer)
{
    if (!m_soundDic || !tapePlayer)
        return;
    const u64 device = getDeviceId(QK_Player::DEVICE_MAIN, id);
    // Devices 0 to 3 map to the four controller speakers, so device 2 gets the one two after
    // SoundChannel_Controller1. Any higher number falls back to the first speaker, which keeps the
    // sum inside the controller channels.
    const SoundChannel speaker = device < 4 ? SoundChannel(SoundChannel_Controller1 + u32(device)) : SoundChannel_Controller1;
    m_soundDic->set(channel, speaker);
    // The sound clips of this tape are pointed at the manager's one dictionary, so a later change
    // of a channel applies to them as well. The dictionary is deleted in unloadGameResources, and
    // clips still using it must be finished by then.
    vector<ClipPlayer*> players;
    tapePlayer->getClipPlayerByType(SoundSetClipPlayer::GetClassCRCStatic(), players);
    for (ClipPlayer* clip : players)
        if (auto* sounds = DynamicCast<SoundSetClipPlayer>(clip))
            sounds->m_dic = m_soundDic;
}

// Adds a copy of the player and restores the id order. There is no check for duplicates here:
// callers first make sure that neither the id nor the device is taken. The insertion and the sort
// can both move entries, so pointers and positions obtained earlier are void; the modules are
// therefore given the argument, not the list entry.
void QK_GameManager::connectPlayer(const QK_Player& player)
{
    if (player.m_playerId == PLAYER_NONE)
        return;
    m_players.push_back(player);
    sortPlayers();
    QAN_LOG_INFO("players: player %d connected on remote %llu", s32(player.m_playerId),
                 static_cast<unsigned long long>(player.getDeviceId(QK_Player::DEVICE_MAIN)));
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->playerConnects(player);
}

void QK_GameManager::sortPlayers()
{
    // A full stable sort by id: one pass of neighbour swaps leaves [0,2,1,3]
    // after [0,2,3] plus 1.
    for (u32 i = 1; i < m_players.size(); ++i)
        for (u32 j = i; j > 0 && m_players[j].m_playerId < m_players[j - 1].m_playerId; --j)
        {
            const QK_Player swapped = m_players[j];
            m_players[j] = m_players[j - 1];
            m_players[j - 1] = swapped;
        }
}

// Takes a position in the list, not an id. The entry is kept, so the player returns with the same
// id when his remote does. Player 0 is special: his state and his place with the coaches stay
// untouched, but the modules are still told and his cursor position is cleared.
void QK_GameManager::disconnectPlayer(u32 index)
{
    if (index >= m_players.size())
        return;
    QK_Player& player = m_players[index];
    if (player.m_playerId != PLAYER_0)
    {
        player.setState(QK_Player::PLAYER_DISCONNECTED);
        coachsOrderDelete(player.m_playerId);
        QAN_LOG_INFO("players: player %d disconnected", s32(player.m_playerId));
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->playerDisconnects(player);
    if (QK_UIInputManager* uiInput = QK_UIInputManager::getptr())
        uiInput->clearCursorPosition(player.m_playerId);
    // The main player's remote lost during a song: the song waits under the
    // lost-remote message. Asked every frame the remote stays away; the
    // message adapter keeps a single one.
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    if (player.m_playerId == PLAYER_0 && trc && QK_GameManagerImpl::isGameplayModule(currentModule()))
    {
        // The message finds the number of the missing remote in this field, so it is written
        // before the message is requested.
        trc->m_u32_customParam = u32(player.getDeviceId(QK_Player::DEVICE_MAIN));
        if (TRCMessage_Base* box = trc->addMessage(Pad_DisconnectingDuringGameplay))
            box->m_needPause = 1;
    }
}

// The range is tested on the full 64-bit number before narrowing it. Otherwise a large device
// number could be cut down to a valid slot: 4294967296 would become 0 and borrow the state of the
// first pad.
bool QK_GameManager::padConnected(u64 device) const
{
    InputAdapter* input = InputAdapter::getptr();
    return input && device < input->getMaxPadCount() && input->isPadConnected(u32(device));
}

// Brings the player list in line with the connected pads. A pad nobody uses becomes a new player
// whose id is the slot number. A pad whose player is marked disconnected brings that player back
// under the same id. Pad 0 has one more case: if its player's cursor is off while the menus are
// driven by pointer, the modules are told of the connection again, so that they can restore it.
void QK_GameManager::checkNewDevices()
{
    const u32 pads = QK_GameManagerImpl::padCount();
    for (u32 slot = 0; slot < pads; ++slot)
    {
        if (!padConnected(slot))
            continue;
        const int index = checkPadExist(slot);
        if (index < 0)
        {
            // Player 0 may already be listed under another device. Pad 0 is then given to him, as
            // a second entry with the same id would never be found by getPlayerById.
            QK_Player* first = slot == 0 ? getPlayerById(PLAYER_0) : nullptr;
            if (first)
                first->setDeviceId(QK_Player::DEVICE_MAIN, 0);
            else
                connectPlayer(QK_Player(slot == 0 ? PLAYER_0 : QK_PlayerId(slot), COACH_NONE, slot, false));
            continue;
        }
        QK_Player& player = m_players[u32(index)];
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        if (player.m_state == QK_Player::PLAYER_DISCONNECTED)
        {
            player.setState(QK_Player::PLAYER_CONNECTED);
            QAN_LOG_INFO("players: player %d back on remote %u", s32(player.m_playerId), slot);
            if (modules)
                modules->playerConnects(player);
        }
        else if (slot == 0 && modules && !modules->isCursorEnabled(PLAYER_0) &&
                 QK_GameManagerImpl::uiPointerPriority())
            modules->playerConnects(player);
    }
}

void QK_GameManager::checkDevicesStillConnected()
{
    // Without an input adapter no remote is reported at all, lost or not.
    if (!InputAdapter::getptr())
        return;
    // Disconnecting only changes the entry and removes nothing, so the index stays valid during
    // the loop. Other players are reported once, because they become disconnected. Player 0 never
    // gets that state here and is reported on every frame his remote is away, which keeps the
    // lost-remote message requested.
    for (u32 i = 0; i < m_players.size(); ++i)
    {
        const QK_Player& player = m_players[i];
        if (padConnected(player.getDeviceId(QK_Player::DEVICE_MAIN)))
            continue;
        if (player.m_state != QK_Player::PLAYER_DISCONNECTED || player.m_playerId == PLAYER_0)
            disconnectPlayer(i);
    }
}

bool QK_GameManager::padIsShakedSqrNorm(u64 device, f32 threshold) const
{
    if (!padConnected(device))
        return false;
    Vec3d acc(0.0f, 0.0f, 0.0f);
    InputAdapter::getptr()->getPadAcc(u32(device), acc);
    // No square root is taken, so the threshold is a squared length: a threshold of 4 is met by an
    // acceleration of length 2. An invalid reading never counts as a shake.
    return acc.isValid() && acc.sqrnorm() >= threshold;
}

void QK_GameManager::updatePadMoved(f32 dt)
{
    m_playerAccelTimer += dt;
    if (m_playerAccelTimer < 0.1f)
        return;
    // The frame time, not the 0.1 s period: once reached, the levels follow
    // every frame (the game is paced at 60 Hz and tuned that way).
    m_playerAccelTimer -= dt;
    for (u32 pad = 0; pad < m_playerAccelBuffer.size(); ++pad)
    {
        // A shaken frame adds 1 and a still one takes off 1.5, within 0 and SHAKE_MAX_LEVEL. The
        // level is stored as a whole number with the fraction cut off, so a still frame really
        // costs 2: 5 becomes 3.5 and is kept as 3. From 1 the result of -0.5 is raised to 0.
        // Changing the storage type would therefore slow the decay.
        f32 level = f32(m_playerAccelBuffer[pad]) + (padIsShakedSqrNorm(pad, SHAKE_THRESHOLD) ? 1.0f : -1.5f);
        if (level < 0.0f)
            level = 0.0f;
        else if (level > f32(SHAKE_MAX_LEVEL))
            level = f32(SHAKE_MAX_LEVEL);
        m_playerAccelBuffer[pad] = s32(level);
    }
}

// Reads the smoothed level rather than the current acceleration, so movement must last for some
// frames before it counts and fades gradually afterwards. A device without a level answers false.
bool QK_GameManager::padIsMoved(u64 device) const
{
    return device < m_playerAccelBuffer.size() && m_playerAccelBuffer[u32(device)] >= SHAKE_MOVED_LEVEL;
}

bool QK_GameManager::padAnyStickTriggered(u64 device) const
{
    if (!padConnected(device))
        return false;
    // The array starts at zero, so an axis the adapter does not fill in counts as being at rest.
    // Any value other than exactly zero counts as a push; no dead zone is applied here.
    f32 axes[6] = {};
    InputAdapter::getptr()->getGamePadPos(3, u32(device), axes, 6);
    for (f32 axis : axes)
        if (axis != 0.0f)
            return true;
    return false;
}

// Measures how long each player in the song has kept still and takes him out at
// INACTIVITY_TIMEOUT. One shaken frame sets the timer back to zero. Player 0 is exempt, and the
// timer stands still while a remote is disconnected, since silence then says nothing about the
// player. Removal only changes the state and leaves the list as it is, so the loop can go on.
void QK_GameManager::checkPlayersStillActive(f32 dt)
{
    for (QK_Player& player : m_players)
    {
        const u64 device = player.getDeviceId(QK_Player::DEVICE_MAIN);
        if (player.m_playerId == PLAYER_0 || player.m_state != QK_Player::PLAYER_INGAME || !padConnected(device))
            continue;
        if (padIsShakedSqrNorm(device, SHAKE_THRESHOLD))
            player.m_nonActivityTimer = 0.0f;
        else
            player.m_nonActivityTimer += dt;
        if (player.m_nonActivityTimer >= INACTIVITY_TIMEOUT)
        {
            QAN_LOG_INFO("players: player %d inactive for %.0f s", s32(player.m_playerId), INACTIVITY_TIMEOUT);
            inGameDeletePlayer(player.m_playerId);
        }
    }
}

// Inactive is not the same as disconnected: the player keeps his entry and still counts in
// getNbPlayersConnected, and checkNewDevices does not bring him back, because it only revives
// disconnected players.
void QK_GameManager::inGameDeletePlayer(QK_PlayerId id)
{
    QK_Player* player = getPlayerById(id);
    if (!player)
        return;
    player->setState(QK_Player::PLAYER_INACTIVE);
    coachsOrderDelete(id);
}

const vector<QK_PlayerId>* QK_GameManager::getCoachsOrder(QK_CoachId coach) const
{
    // The pointer leads to the manager's own list, which changes as players leave; a coach outside
    // the table gives null.
    return (coach >= COACH_0 && u32(coach) < COACH_MOVE_COUNTS) ? &m_coachsOrder[coach] : nullptr;
}

// Works on the base class's players, not on m_players: the one at position n is moved to pad n
// when that pad is connected and he holds another controller. It runs at the start of update, so
// GameManager::update already sees the corrected assignment.
void QK_GameManager::updatePadConnections()
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
        return;
    const u32 pads = input->getMaxPadCount();
    for (u32 pad = 0; pad < pads && pad < getMaxLocalPlayers(); ++pad)
    {
        const Player* player = getPlayer(pad);
        if (player && input->isPadConnected(pad) && player->m_controllerId != pad)
            changePlayerConnection(1, pad, pad, 0);
    }
}

// ---------------------------------------------------------------- counters

void QK_GameManager::resetGameplaySession()
{
    // Starts every count of a song afresh, as the add methods below only ever accumulate.
    m_gameplayProgressRatio = 0.0f;
    for (u32 coach = 0; coach < COACH_MOVE_COUNTS; ++coach)
        m_coachMaxMoves[coach] = m_coachMaxGoldMoves[coach] = 0;
    for (auto& row : m_playerMoveEvals)
        for (u32& count : row)
            count = 0;
}

// Adds to the total rather than replacing it, so 20 followed by 15 gives 35 until
// resetGameplaySession. A coach outside the table is ignored, as he is in the gold move count and
// in both getters, which answer 0.
void QK_GameManager::addCoachMaxMoves(QK_CoachId coach, u32 count)
{
    if (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS)
        m_coachMaxMoves[coach] += count;
}

void QK_GameManager::addCoachMaxGoldMoves(QK_CoachId coach, u32 count)
{
    if (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS)
        m_coachMaxGoldMoves[coach] += count;
}

u32 QK_GameManager::getCoachMaxMoves(QK_CoachId coach) const
{
    return (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS) ? m_coachMaxMoves[coach] : 0u;
}

u32 QK_GameManager::getCoachMaxGoldMoves(QK_CoachId coach) const
{
    return (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS) ? m_coachMaxGoldMoves[coach] : 0u;
}

// The rating picks the column through getFeedBackFromScore: a rating of 0.8 adds one to column 3
// of the player's row. The id is checked first because it is used as the row index.
void QK_GameManager::addPlayerMoveEval(QK_PlayerId player, f32 rating)
{
    if (player < PLAYER_0 || player >= PLAYER_ID_COUNT)
        return;
    ++m_playerMoveEvals[player][getFeedBackFromScore(rating)];
}

u32 QK_GameManager::getPlayerMoveEval(QK_PlayerId player, u32 ratingClass) const
{
    if (player < PLAYER_0 || player >= PLAYER_ID_COUNT || ratingClass >= RATING_CLASSES)
        return 0;
    return m_playerMoveEvals[player][ratingClass];
}

// ---------------------------------------------------------------- queues

void QK_GameManager::setCurrentSongEntry(const QK_SongDatabaseEntry* entry, int startBeat)
{
    // The front of the queue is the current song. Setting one discards everything still waiting
    // behind it, while pushSongEntry only adds to the end.
    m_songStartConfigs.clear();
    pushSongEntry(entry, startBeat);
}

void QK_GameManager::pushSongEntry(const QK_SongDatabaseEntry* entry, int startBeat)
{
    m_songStartConfigs.push_back(SongStartConfig{entry, startBeat});
}

// Drops the current song only if another waits behind it. From a queue of A and B the first call
// leaves B and answers true; the second answers false and B stays current, so code running after
// the last song can still ask which one it was.
bool QK_GameManager::popNextSongEntry()
{
    if (m_songStartConfigs.size() < 2)
        return false;
    m_songStartConfigs.erase(m_songStartConfigs.begin());
    return true;
}

const QK_SongDatabaseEntry* QK_GameManager::getCurrentSongEntry() const
{
    return m_songStartConfigs.empty() ? nullptr : m_songStartConfigs[0].m_songEntry;
}

void QK_GameManager::setDirectLaunch(const QK_DirectLaunchSong& request)
{
    // The manager owns a copy of the request, replaced here and deleted with the resources. The
    // old copy goes before the new one is made, so the argument must not refer to the stored
    // request itself.
    deleteCategory(m_directLaunch);
    m_directLaunch = new (MemoryId::mId_GameplayMisc) QK_DirectLaunchSong(request);
}

const QK_SongDescTemplate* QK_GameManager::getCurrentSongDescTemplate() const
{
    const QK_SongDatabaseEntry* entry = getCurrentSongEntry();
    return entry ? entry->getDescriptor() : nullptr;
}

int QK_GameManager::getSongStartBeat() const
{
    return m_songStartConfigs.empty() ? 0 : m_songStartConfigs[0].m_startBeat;
}

void QK_GameManager::setCurrentGameplayModule(EGameModule module)
{
    // Replaces the whole queue with one module, so like the constructor it leaves a front entry
    // for the rest to rely on.
    m_gameplayModules.clear();
    m_gameplayModules.push_back(module);
}

void QK_GameManager::pushGameModule(EGameModule module)
{
    m_gameplayModules.push_back(module);
}

// Follows the same rule as the song queue: the last module is never removed, and false means that
// nothing follows it.
bool QK_GameManager::popNextGameModule()
{
    if (m_gameplayModules.size() < 2)
        return false;
    m_gameplayModules.erase(m_gameplayModules.begin());
    return true;
}

// Several modules share the classic mode, so the mapping cannot be turned round. A module that
// plays no song gives SongGameMode_Max, which callers must treat as no mode and not as an index.
SongGameMode QK_GameManager::gameplayModuleToSongGameMode(EGameModule module)
{
    switch (module)
    {
    case EGameModule_GP_Classic:
    case EGameModule_GP_Gavelox:
    case EGameModule_GP_AttractMode: return SongGameMode_Classic;
    case EGameModule_GP_Sweat: return SongGameMode_Sweat;
    case EGameModule_GP_Battle: return SongGameMode_Battle;
    case EGameModule_GP_PartyMaster: return SongGameMode_PartyMaster;
    case EGameModule_GP_MashUp: return SongGameMode_Mashup;
    case EGameModule_GP_OSC: return SongGameMode_OnStage;
    default: return SongGameMode_Max;
    }
}

String8 QK_GameManager::getRootMapPath(int version) const
{
    if (!m_qkConfigTemplate)
        return String8();
    // The configured edition has a path getter of its own, and every other version goes through
    // the database path. Without a configuration the result is an empty string.
    return version == m_qkConfigTemplate->m_qkVersion ? m_qkConfigTemplate->getQKPath(version)
                                                     : m_qkConfigTemplate->getDBPath(u32(version));
}

// ---------------------------------------------------------------- block flows

namespace QK_GameManagerImpl
{
// The lower-case song name of the component's first base block, empty
// without a block.
String8 blockFlowKey(const QK_BlockFlowComponent* component)
{
    // Registering and unregistering both derive the key here, and getBlockFlow lower-cases the
    // name it is given. All of them must fold case alike, or a flow registered under "Song" would
    // not be found as "song".
    const QK_BlockFlowTemplate* flow = component ? component->getTemplate() : nullptr;
    const QK_BlockReplacements* first = flow ? flow->getBlockReplacements(0) : nullptr;
    if (!first)
        return String8();
    String8 key = first->m_baseBlock.m_songName;
    key.toLower();
    return key;
}
} // namespace QK_GameManagerImpl

// Files the component under its song's name; one name may have several components, between which
// getBlockFlow chooses. A name that fails the check is refused, with a warning only if there is a
// name at all, since a component without blocks has nothing to report.
void QK_GameManager::registerBlockFlow(QK_BlockFlowComponent* component)
{
    const String8 key = QK_GameManagerImpl::blockFlowKey(component);
    if (!QK_SongDatabase::isSafeMapName(key))
    {
        if (!key.isEmpty())
            QAN_LOG_WARNING("block flow of song \"%s\" refused: a song name holds only letters, digits and '_'",
                            key.cStr());
        return;
    }
    m_blockFlowComponents[key].push_back(component);
}

void QK_GameManager::unRegisterBlockFlow(QK_BlockFlowComponent* component)
{
    const String8 key = QK_GameManagerImpl::blockFlowKey(component);
    const auto found = m_blockFlowComponents.find(key);
    if (found != m_blockFlowComponents.end())
        m_blockFlowComponents.erase(found);
}

QK_BlockFlowComponent* QK_GameManager::getBlockFlow(const String8& mapName, int partyMasterMode)
{
    String8 key = mapName;
    key.toLower();
    // The first registered flow that fits wins. With mode 1 a flow fits if it is marked party
    // master or not marked mash-up; with mode 0 it fits if it is not marked party master or is
    // marked mash-up. Registration order therefore matters when more than one qualifies. A song
    // with no entry has an empty list and gives null.
    for (QK_BlockFlowComponent* component : m_blockFlowComponents[key])
    {
        const QK_BlockFlowTemplate* flow = component->getTemplate();
        if (flow && (flow->m_isPartyMaster == partyMasterMode || flow->m_isMashUp == (partyMasterMode ? 0 : 1)))
            return component;
    }
    return nullptr;
}

// ---------------------------------------------------------------- cameras

void QK_GameManager::initCamerasWorld()
{
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds || m_camerasWorld)
        return;
    // The cameras live in a world of their own that loads no data, created once: an existing one
    // makes this method return early.
    LoadWorldInfo info;
    info.m_bNodata = true;
    m_camerasWorld = worlds->createAndLoadWorld(info);
    if (!m_camerasWorld)
        return;
    const Scene* root = m_camerasWorld->getRootScene();
    // Each row pairs the actor's name with the key of its file in the configuration.
    // isOnlineCamera recognises the online pair by these same names, so a change here must be
    // repeated there.
    static const char* const cameras[][2] = {{"Camera_QK", "maincam"},
                                             {"Camera_QK_Remote", "remote"},
                                             {"Camera_QK_GVX", "maincam_gvx"},
                                             {"Camera_QK_GVX_Remote", "remote_gvx"}};
    for (const auto& camera : cameras)
    {
        SpawnActorInfo spawn;
        spawn.m_friendlyName = String8(camera[0]);
        spawn.m_luaPath = m_qkConfigTemplate ? m_qkConfigTemplate->getCameraAct(camera[1]) : Path::EmptyPath;
        spawn.m_sceneRef = root ? root->getRef() : ObjectRef();
        // Held by pointer: the spawn answers with the actor built, or nothing.
        spawn.m_async = false;
        // An actor that could not be built is left out, so the list may be shorter than the table
        // but holds no null.
        if (Actor* actor = worlds->spawnActor(spawn))
            m_camerasActors.push_back(actor);
    }
    m_camerasWorld->setActive(1);
    QAN_LOG_INFO("game manager: cameras world with %u camera actors", u32(m_camerasActors.size()));
}

void QK_GameManager::destroyCamerasWorld()
{
    if (m_camerasWorld)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_camerasWorld);
    // The actors were spawned into this world's scene and go with it; the list is only emptied,
    // not deleted one by one.
    m_camerasWorld = nullptr;
    m_camerasActors.clear();
}

namespace QK_GameManagerImpl
{
bool isOnlineCamera(const Actor* actor)
{
    const String8& name = actor->getUserFriendly();
    return name == "Camera_QK_GVX" || name == "Camera_QK_GVX_Remote";
}
} // namespace QK_GameManagerImpl

void QK_GameManager::switchToGVXCameras()
{
    switchCameras(m_camerasActors, true);
}

void QK_GameManager::switchToDefaultCameras()
{
    switchCameras(m_camerasActors, false);
}

void QK_GameManager::switchCameras(const vector<Actor*>& cameras, bool online)
{
    for (Actor* actor : cameras)
        if (BaseCameraComponent* camera = actor ? actor->GetComponent<BaseCameraComponent>() : nullptr)
        {
            // The camera is chosen when its kind matches the one wanted. With online true,
            // "Camera_QK_GVX" compares true with true and gets 1, while "Camera_QK" gets 0; with
            // online false the two change places. Cameras not chosen are explicitly switched off,
            // so the set left by the previous switch does not stay active.
            const int chosen = QK_GameManagerImpl::isOnlineCamera(actor) == online ? 1 : 0;
            if (online)
            {
                camera->setAsMainCamera(chosen);
                AIUtils::setAlwaysActive(actor, chosen);
                continue;
            }
            // Back from the online floor, the default cameras also take
            // their first placement again.
            AIUtils::setAlwaysActive(actor, chosen);
            actor->resetTransformationToInitial();
            camera->setAsMainCamera(chosen);
        }
}

// ---------------------------------------------------------------- pause

void QK_GameManager::setPauseEnable(int active)
{
    // A count, not a switch: two callers that disable the pause must both enable it again before
    // it reaches zero. A surplus enable at zero is ignored, so it cannot cancel a later disable.
    // The lock keeps the count correct when callers are on different threads.
    csAutoLock lock(m_csPause);
    if (!active)
        ++m_disablePauseCounter;
    else if (m_disablePauseCounter > 0)
        --m_disablePauseCounter;
}

void QK_GameManager::initDelayPause()
{
    // Starts the hold-off by noting the time since start. Zero means that none is running, which
    // is also what a missing system adapter gives.
    SystemAdapter* system = SystemAdapter::getptr();
    m_pauseDelay = system ? system->getEllaspedFromStart() : 0.0;
}

bool QK_GameManager::isDelayPause()
{
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 now = system ? system->getEllaspedFromStart() : 0.0;
    // A start at 10.0 holds for as long as the present time less 10.0 stays below PAUSE_HOLD_OFF.
    // The first question after that resets the mark to zero, so later ones answer false without
    // comparing times.
    if (m_pauseDelay > 0.0 && now - m_pauseDelay < PAUSE_HOLD_OFF)
        return true;
    m_pauseDelay = 0.0;
    return false;
}

void QK_GameManager::updatePauseMode()
{
    // Only the console's system pause is turned into a pause here: a player
    // pauses a song through the gameplay state's pause request, which opens
    // the pause menu.
    SystemAdapter* system = SystemAdapter::getptr();
    if (!system)
        return;
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    // A request is used up even when the game is already in the wanted state, so it cannot take
    // effect on a later frame. Both flags are cleared together: if a pause and an unpause have
    // arrived since the last look, the pause is applied and the unpause dropped. The message
    // adapter does the pausing when there is one, and the direct call is only the fallback.
    if (system->m_isInSystemPause)
    {
        if (!m_isInPause)
        {
            if (messages)
                messages->pauseGame(GamePauseLevel_MAX);
            else
                pause(GamePauseLevel_MAX, 0, AnyOwner);
        }
        system->m_isInSystemPause = 0;
        system->m_isInSystemUnPause = 0;
    }
    else if (system->m_isInSystemUnPause)
    {
        if (m_isInPause)
        {
            if (messages)
                messages->unpauseGame(GamePauseLevel_MAX);
            else
                resume(GamePauseLevel_MAX, 0, AnyOwner);
        }
        system->m_isInSystemPause = 0;
        system->m_isInSystemUnPause = 0;
    }
}

int QK_GameManager::createNewDancercard(const String8& _name, u32 _country, const String8& _countryCode,
                                       const String8& _ageBracket, const String8& _gender, u64 _avatarId,
                                       bool _autoGenerated)
{
    // The new number is one above that of the last card, so ids 0, 1 and 4 are followed by 5. This
    // relies on the cards staying in ascending order. The number is returned instead of a pointer,
    // because the vector may move its cards when it grows.
    const int id = m_dancercards.empty() ? 0 : m_dancercards.back().m_uniqueID + 1;
    m_dancercards.push_back(
        QK_Dancercard(id, _country, _countryCode, _name, _ageBracket, _gender, _avatarId, _autoGenerated));
    return id;
}

QK_Dancercard* QK_GameManager::getDancercard(int id)
{
    // The pointer lasts only until the card list changes. An unassigned number of -1 matches none
    // of the cards numbered here from 0 upwards and gives null, which
    // linkPlayerToDefaultDancercard relies on.
    for (QK_Dancercard& card : m_dancercards)
    {
        if (card.m_uniqueID == id)
            return &card;
    }
    return nullptr;
}

void QK_GameManager::linkPlayerToDefaultDancercard(QK_PlayerId player)
{
    // The unsigned comparison also turns away negative ids, which become very large numbers, so
    // only real slots index the table of default cards.
    if (player == PLAYER_NONE || u32(player) >= u32(PLAYER_MAX))
        return;
    if (QK_Dancercard* card = getDancercard(m_defaultDancerCard[player]))
        card->linkWithPlayer(player);
}

// ---------------------------------------------------------------- how-to popups

namespace QK_GameManagerImpl
{

struct HowTo
{
    // Marks this popup as already due in m_howToFlags. Each popup needs a bit of its own; those
    // from 0x01 to 0x40 are taken.
    u32 bit;
    GameplayErrorContext context;
};

// The three classic-type popups come in this order, one song after another.
constexpr HowTo CLASSIC_HOWTOS[] = {{0x01, Gam_Howto_Hold}, {0x02, Gam_Howto_Follow}, {0x04, Gam_Howto_Karaoke}};

} // namespace QK_GameManagerImpl

// Shows the help popup of a mode at most once and answers whether one was due. Modes without their
// own popup take the next classic one: with flags 0x01 the first is skipped, 0x02 is chosen and
// the flags become 0x03. Once all three are marked the bit stays 0 and the answer is false. The
// bit is set even when no message could be made, so true does not promise that a popup is on
// screen.
bool QK_GameManager::displayHowTo(SongGameMode mode)
{
    using namespace QK_GameManagerImpl;
    // The help-screens option.
    if (m_optionSettings.m_helpScreensOption == 0)
        return false;
    HowTo howTo{0, GameplayErrorContext_enum};
    switch (mode)
    {
    case SongGameMode_Battle: howTo = {0x08, Gam_Howto_Battle}; break;
    case SongGameMode_PartyMaster: howTo = {0x10, Gam_Howto_Partymaster}; break;
    case SongGameMode_OnStage: howTo = {0x40, Gam_Howto_Onstage}; break;
    case SongGameMode_Sweat: howTo = {0x20, Gam_Howto_Sweat}; break;
    default:
        for (const HowTo& classic : CLASSIC_HOWTOS)
            if (!(m_howToFlags & classic.bit))
            {
                howTo = classic;
                break;
            }
        break;
    }
    if (howTo.bit == 0 || (m_howToFlags & howTo.bit))
        return false;
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    TRCMessage_Base* popup = messages ? messages->addGameplayMessage(ErrorContext(howTo.context), 1) : nullptr;
    m_howToFlags |= howTo.bit;
    QAN_LOG_INFO("game manager: how-to popup %d due%s", s32(howTo.context), popup ? "" : " (no message for it)");
    if (popup)
    {
        // Set only when a popup really exists, since nothing but its close callback resets it. The
        // callback receives this manager as a plain pointer, so the manager must outlive the
        // popup.
        m_displayingHowTo = 1;
        popup->setOnCloseCallback(&QK_GameManager::howToPopupCallback, this);
    }
    return true;
}

// Runs when the popup closes: it recovers the manager from the user data, marks the display as
// over, and takes the message out of the adapter that displayHowTo added it to.
void QK_GameManager::howToPopupCallback(const StringID& /*id*/, TRCMessage_Base* message, void* userData)
{
    if (auto* game = static_cast<QK_GameManager*>(userData))
        game->m_displayingHowTo = 0;
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
}

void QK_GameManager::initAvatarDatabase()
{
    QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    if (!database)
        return;
    static const QK_GameManagerConfig_Template defaults;
    const QK_GameManagerConfig_Template& config = m_qkConfigTemplate ? *m_qkConfigTemplate : defaults;
    database->init(config.m_avatarDbScene, config.m_qkVersion);
    // Reset with each load, so the list is logged again once the newly loaded scene is ready.
    m_avatarDatabaseLogged = false;
    QAN_LOG_INFO("avatar database: loading \"%s\" for edition %d", config.m_avatarDbScene.toString8().cStr(),
                 config.m_qkVersion);
}

void QK_GameManager::logAvatarDatabaseOnceReady()
{
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    if (m_avatarDatabaseLogged || !database || !database->isReady())
        return;
    m_avatarDatabaseLogged = true;
    QK_AvatarDatabaseEntryList all;
    database->fillAvatarEntryList(all, AvatarVersion_Any, 0, 1, StatusNone);
    QAN_LOG_INFO("avatar database: ready with %u avatars", all.size());
    for (const QK_AvatarDatabaseEntry* entry : all)
    {
        const QK_AvatarDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
        if (descriptor)
            QAN_LOG_VERBOSE("avatar database: avatar %08x:%08x status %d%s", u32(descriptor->m_QKVersion),
                            u32(descriptor->m_avatarID), s32(entry->m_avatarStatus), entry->m_isDlc ? " (song)" : "");
    }
}

void QK_GameManager::buildContentOnceReady()
{
    // The menus' first suggestions: once the catalogue is linked, the boot
    // over and the save's first-time progress read (or known absent).
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SaveManager* saves = QK_SaveManager::getptr();
    // The pending flag alone would not do, because it is also false before the read begins; the
    // save manager must have been prepared as well. Together they mean that the save was read, or
    // that no read was started. The boot counter reaches Max only after the secondary step has
    // initialised the advisor.
    if (m_contentBuilt || !advisor || !songs || !songs->isReady() || m_bootSequenceStep < EBootSequence_Max ||
        m_startupLoadPending || (saves && !saves->isSaveAdapterInitPrepared()))
        return;
    m_contentBuilt = true;
    advisor->buildContent();
}

// ---------------------------------------------------------------- game-wide flags

bool QK_GameManager::isOnlineInteractionEnabled() const
{
    SystemAdapter* system = SystemAdapter::getptr();
    // The console's own restriction wins: the game's flag is a plain setting
    // nobody checks, so it never opens what the console has closed.
    if (system && system->hasOnlineRestrictions() && !system->isNetworkCommunicationEnabled())
        return false;
    return true;
}

// Opens the mash-up mode of each song listed in the configured dates. The dates themselves are not
// compared with today's, so every listed month opens at once. Songs not found, or without a
// descriptor, are passed over.
void QK_GameManager::activatePublicCheatCode()
{
    static const QK_GameManagerConfig_Template defaults;
    const QK_GameManagerConfig_Template& config = m_qkConfigTemplate ? *m_qkConfigTemplate : defaults;
    if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
        for (const auto& month : config.m_monthlyMashUpDates)
            if (QK_SongDatabaseEntry* entry =
                        songs->getCurrentQKSongEntry(month.first.getId(), SongGameMode_Max, SongVersion_Any))
                if (entry->getDescriptor())
                    entry->setGameModeStatus(SongGameMode_Mashup, SGM_Status_Available);
    // An avatar is unlocked only if its key also appears among the dates, so one listed without a
    // matching song month stays as it was.
    if (QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
        for (const auto& avatar : config.m_monthlyMashUpAvatars)
            if (config.m_monthlyMashUpDates.find(avatar.first) != config.m_monthlyMashUpDates.end())
                avatars->setAvatarStatus(avatars->makeCurrentQKAvatarUniqueID(avatar.second), StatusUnlocked);
    m_publicCheatCodeEnabled = 1;
    QAN_LOG_INFO("cheats: the month's mash-ups are open");
}

void QK_GameManager::activateHiddenCheatCode()
{
    if (Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame)
        saves->DoNotUseSaveSystem(0);
    static const QK_GameManagerConfig_Template defaults;
    const QK_GameManagerConfig_Template& config = m_qkConfigTemplate ? *m_qkConfigTemplate : defaults;
    if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
    {
        QK_SongDatabaseEntryRefPtrList list;
        QK_SongDatabase::DatabaseQueryDesc query;
        query.m_qkVersion = 5;
        query.m_songVersion = SongVersion_Any;
        songs->fillSongEntryListEx(list, query);
        for (QK_SongDatabaseEntry* entry : list)
        {
            const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
            if (!desc)
                continue;
            // Songs named in the configuration's m_b2bMaps keep their present state and are not
            // opened here.
            bool keptBack = false;
            for (const String8& map : config.m_b2bMaps)
                keptBack = keptBack || map == desc->getMapName();
            if (keptBack)
                continue;
            for (u32 mode = SongGameMode_Classic; mode <= SongGameMode_OnStage; ++mode)
            {
                // Only modes in some other state, such as locked ones, become available.
                // Unavailable stays unavailable, so a mode the song is marked as lacking is not
                // offered. The loop counts through the enumeration, so the modes from Classic to
                // OnStage must remain contiguous.
                const SongGameModeStatus status = entry->getGameModeStatus(SongGameMode(mode));
                if (status != SGM_Status_Available && status != SGM_Status_Unavailable)
                    entry->setGameModeStatus(SongGameMode(mode), SGM_Status_Available);
            }
        }
    }
    m_hiddenCheatCodeEnabled = 1;
    QAN_LOG_INFO("cheats: every song is open and saving is off");
}

} // namespace QAN
