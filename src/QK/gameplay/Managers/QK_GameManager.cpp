#include "QK/gameplay/Managers/QK_GameManager.h"

#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "engine/singleton/XMLConfig.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_QKTVActivityTracker.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/zinput/ZInputManager.h"

namespace QAN
{

namespace QK_GameManagerImpl
{
const QK_GameManagerConfig_Template& defaultConfig()
{
    static const QK_GameManagerConfig_Template defaults;
    return defaults;
}
} // namespace QK_GameManagerImpl

QK_GameManager* QK_GameManager::s_qkInstance = nullptr;

QK_GameManager::QK_GameManager()
{
    m_gameplayModules.push_back(EGameModule_GP_Classic);
    // One remote device per pad slot, once for the program's life.
    ZInputManager* actions = ZInputManager::getptr();
    InputAdapter* input = InputAdapter::getptr();
    if (actions && input && actions->getDevices().empty())
        actions->addWiimote_device(input->getMaxPadCount());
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
    new (MemoryId::mId_Singleton) QK_GameManager();
}

void QK_GameManager::destroy()
{
    GameManager* game = GameManager::s_instance;
    if (!game)
        return;
    game->destroyInternal();
    deleteCategory(game);
    GameManager::s_instance = nullptr;
}

QK_GameManager::~QK_GameManager()
{
    unloadGameResources();
    // The save manager keeps pointers to its savables: it goes with them.
    if (m_saveManagerCreated)
        QK_SaveManager::destroy();
    if (m_highScoresCreated)
        QK_HighScoreManager::destroy();
    deleteCategory(m_playerJourney);
    m_playerJourney = nullptr;
    QK_PlayerTrackingManager::destroy();
    if (s_qkInstance == this)
        s_qkInstance = nullptr;
}

void QK_GameManager::init()
{
    GameManager::init();
    if (!QK_MoveInterface::get())
    {
        QK_MoveInterface::create();
        m_moveInterfaceCreated = true;
    }
    QK_MoveInterface::get()->init();
    if (!QK_KaraokeScoringManager::get())
    {
        QK_KaraokeScoringManager::create();
        m_karaokeCreated = true;
    }
    QK_KaraokeScoringManager::get()->init();
    QK_KaraokeScoringManager::get()->enableKaraoke(1);
    // The player's records register in the save in their fixed order.
    if (!m_playerJourney)
        m_playerJourney = new (MemoryId::mId_Gameplay) QK_PlayerJourney();
    if (!QK_HighScoreManager::getptr())
    {
        QK_HighScoreManager::create();
        m_highScoresCreated = true;
    }
    if (!QK_UGC_SaveManager::getptr())
    {
        // No clip slot in this game: the machinery runs, every slot answers
        // that it does not exist.
        new (MemoryId::mId_Gameplay) QK_UGC_SaveManager(0);
        QK_UGC_SaveManager::getptr()->init();
        m_clipSlotsCreated = true;
    }
    if (!QK_QKTVActivityTracker::getptr())
    {
        QK_QKTVActivityTracker::create();
        QK_QKTVActivityTracker::getptr()->init();
        m_qktvTrackerCreated = true;
    }
    if (GestureAdapter* gesture = GestureAdapter::getptr())
    {
        const ScoringParams& params = getConfigTemplate().m_scoringParams;
        gesture->m_defaultDistanceLowThreshold = params.m_defaultDistanceLowThreshold;
        gesture->m_defaultDistanceHighThreshold = params.m_defaultDistanceHighThreshold;
        gesture->m_autoCorrelationDetectionThreshold = params.m_autoCorrelationDetectionThreshold;
        gesture->m_partsDirectionNotSureTolerance = params.m_partsDirectionNotSureTolerance;
    }
    // The managers the menus' flow runs on, the module manager last: its
    // first module may already ask the others.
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
    // Without boot logos (or without the boot module that shows them) no boot
    // flow asks for the steps: they all run now.
    const XMLConfig* config = Singletons::get()->m_Config;
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!config || !config->m_loadGame || !config->m_enableBootLogos || !modules ||
        !modules->getGameModule(EGameModule_Start))
        bootSequenceInit(EBootSequence_Max);
}

void QK_GameManager::bootSequenceInit(EBootSequenceStep step)
{
    while (u32(m_bootSequenceStep) < u32(step))
    {
        m_bootSequenceStep = EBootSequenceStep(u32(m_bootSequenceStep) + 1);
        if (m_bootSequenceStep == EBootSequence_Max)
            continue;
        QAN_LOG_VERBOSE("game: boot step %u", unsigned(m_bootSequenceStep));
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->initSecondary(m_bootSequenceStep);
    }
}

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
    if (!m_startupLoadPending || !adapter || adapter->getMainState() != Adapter_Savegame::State_Idle)
        return;
    m_startupLoadPending = false;
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        m_startupLoadResult = saves->load();
    QAN_LOG_INFO("save: loaded with result %d", m_startupLoadResult);
    if (m_clipSlotsCreated)
        QK_UGC_SaveManager::getptr()->startEnumeration(0);
    // The boot's own entries in the journey, once the saved one is in.
    if (m_playerJourney)
    {
        Time now;
        if (SystemAdapter* system = SystemAdapter::getptr())
            system->getTime(now);
        m_playerJourney->setSessionStartDate(now);
        m_playerJourney->increaseSessionsCount();
    }
}

void QK_GameManager::update(f32 dt)
{
    updateStartupLoad();
    if (m_clipSlotsCreated)
        QK_UGC_SaveManager::getptr()->update();
    updatePadConnections();
    GameManager::update(dt);
    if (Conductor* conductor = Conductor::getptr())
        conductor->update();
    if (QK_UIInputManager* uiInput = QK_UIInputManager::getptr())
        uiInput->update(dt);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->update(dt);
    // After the conductor: the moves its timeline bricks began and ended
    // this frame are fed and rated in the same frame.
    if (m_moveInterfaceCreated)
        if (QK_MoveInterface* moves = QK_MoveInterface::get())
            moves->update(dt);
    if (m_karaokeCreated)
        if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
            karaoke->update(dt);
}

void QK_GameManager::unloadGameResources()
{
    GameManager::unloadGameResources();
    if (m_flowManagersCreated)
    {
        QK_GameModulesManager::destroy();
        QK_AvatarManager::destroy();
        QK_UIMenuMusicManager::destroy();
        QK_UIInputManager::destroy();
        m_flowManagersCreated = false;
    }
    if (m_moveInterfaceCreated)
    {
        QK_MoveInterface::destroy();
        m_moveInterfaceCreated = false;
    }
    if (m_karaokeCreated)
    {
        QK_KaraokeScoringManager::destroy();
        m_karaokeCreated = false;
    }
    if (m_qktvTrackerCreated)
    {
        QK_QKTVActivityTracker::destroy();
        m_qktvTrackerCreated = false;
    }
    if (m_clipSlotsCreated)
    {
        QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr();
        clips->term();
        deleteCategory(clips);
        m_clipSlotsCreated = false;
    }
}

const QK_GameManagerConfig_Template& QK_GameManager::getConfigTemplate() const
{
    // The generic "gameconfig" the base loads is not the game's derived
    // record: only a configuration given as the game's own is read as one.
    return m_qkConfigTemplate ? *m_qkConfigTemplate : QK_GameManagerImpl::defaultConfig();
}

void QK_GameManager::setConfigTemplate(const QK_GameManagerConfig_Template* config)
{
    m_qkConfigTemplate = config;
    m_configTemplate = config;
}

QK_Player* QK_GameManager::getPlayerById(QK_PlayerId id)
{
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

QK_PlayerId QK_GameManager::getPlayerId(QK_Player::DeviceType type, u64 device) const
{
    for (const QK_Player& player : m_players)
        if (player.getDeviceId(type) == device)
            return player.m_playerId;
    return PLAYER_NONE;
}

QK_PlayerId QK_GameManager::getPlayerId(u64 device) const
{
    for (const QK_Player& player : m_players)
        if (player.getDeviceId(QK_Player::DEVICE_MAIN) == device || player.getDeviceId(QK_Player::DEVICE_OPTIONAL) == device)
            return player.m_playerId;
    return PLAYER_NONE;
}

void QK_GameManager::setCurrentGameplayModule(EGameModule module)
{
    m_gameplayModules.clear();
    m_gameplayModules.push_back(module);
}

void QK_GameManager::connectPlayer(const QK_Player& player)
{
    if (player.m_playerId == PLAYER_NONE)
        return;
    m_players.push_back(player);
    sortPlayers();
}

void QK_GameManager::sortPlayers()
{
    // Records arrive one at a time: the newest moves down to its place.
    for (u32 i = m_players.size(); i > 1 && m_players[i - 1].m_playerId < m_players[i - 2].m_playerId; --i)
    {
        const QK_Player swapped = m_players[i - 1];
        m_players[i - 1] = m_players[i - 2];
        m_players[i - 2] = swapped;
    }
}

void QK_GameManager::resetGameplaySession()
{
    m_gameplayProgressRatio = 0.0f;
    for (u32& count : m_coachMaxMoves)
        count = 0;
}

void QK_GameManager::addCoachMaxMoves(QK_CoachId coach, u32 count)
{
    if (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS)
        m_coachMaxMoves[coach] += count;
}

u32 QK_GameManager::getCoachMaxMoves(QK_CoachId coach) const
{
    return (coach >= 0 && u32(coach) < COACH_MOVE_COUNTS) ? m_coachMaxMoves[coach] : 0u;
}

} // namespace QAN

namespace QAN
{

void QK_GameManager::updatePauseMode()
{
    updatePauseModeImpl(1);
}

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

} // namespace QAN
