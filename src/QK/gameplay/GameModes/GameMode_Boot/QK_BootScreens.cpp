/*
 * Builds the boot screens as chains of states, from the logos and notices to the loading screen
 * that waits for what follows. The plain notices share timedNotice: load a scene, wait a fixed
 * time, activate "next", leave and unload. The logo with a clip and the loading screen write out
 * their own chains because they load, wait or leave differently. Data bundles are registered
 * during the microphone notice by QK_GSS_BundleLoading, which holds the boot there if one is
 * refused, and the logic bundle is made volatile when the loading screen unprepares.
 */
#include "QK/gameplay/GameModes/GameMode_Boot/QK_BootScreens.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_BootSequenceInit.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitConnectionStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitTime.h"
#include "QK/gameplay/GameModes/GSStates/QK_Gss_WaitVideoEnd.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileManager.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_StaticLogo, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_MicUseMessage, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_RatingMessage, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Woxlogo, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_UgcMessage, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_BootLoadingScreen, mId_GameplayMisc)

const char* const QK_GSS_BundleLoading::BUNDLES[BUNDLE_COUNT] = {"bundlelogic", "bundle_0", "bundle_1", "bundle_2",
                                                                  "bundle_3",    "bundle_4", "blockflows"};

namespace QK_BootScreensImpl
{

// Gives an empty path when the manager or its config is absent, so callers can build their chains
// without testing for either.
Path uiScene(const char* key)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getUiScene(key) : Path();
}

template <typename T, typename... Args>
T* make(Args&&... args)
{
    // The cast forwards each argument as it was passed, as std::forward does, so temporaries can
    // be moved into the state.
    return new (MemoryId::mId_GameplayMisc) T(static_cast<Args&&>(args)...);
}

QK_GSS_LoadScenes* loadState(QK_GameScreen& screen, const Path& scene, EGSStatus onLoad)
{
    // Takes batch 0, so createSceneBatches must have run before the screen sets up its chains. The
    // status passed in has to match the chain the state is put in: InitReady for "Init",
    // PrepareReady for "Prepare".
    auto* load = make<QK_GSS_LoadScenes>(screen.getSceneBatchAt(0));
    load->addScenePath(scene);
    load->m_statusOnLoad = onLoad;
    return load;
}

QK_GSS_UnloadScenes* unloadState(QK_GameScreen& screen)
{
    auto* unload = make<QK_GSS_UnloadScenes>();
    unload->m_sceneBatches.push_back(screen.getSceneBatchAt(0));
    return unload;
}

// Activates "next" and leaves: the tail of every timed notice's main loop.
void leaveByNext(QK_GameScreen& screen)
{
    // "next" is activated before this screen deactivates, so the following node is already called
    // for when the notice goes.
    screen.addStateToChain("ActiveMainLoop", make<QK_GSS_ProcessConnection>(EGSS_PC_Mode_Activate, "next", 1));
    screen.addStateToChain("ActiveMainLoop", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Deactivate));
    screen.addStateToChain("Leave", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Unprepare));
}

// A notice on its own scene for a time no button shortens, with an optional
// state before the wait.
void timedNotice(QK_GameScreen& screen, const Path& scene, f32 seconds, QK_GSState* first)
{
    screen.addStateToChain("Init", loadState(screen, scene, EGSStatus_InitReady));
    screen.addStateToChain("Prepare", make<QK_GSS_GotoNextScreenStatus>());
    screen.addStateToChain("Enter", make<QK_GSS_GotoNextScreenStatus>());
    // States run in the order they are added, so the wait starts once this one has succeeded: its
    // time adds to the notice's, and if it keeps running the notice stays up.
    if (first)
        screen.addStateToChain("ActiveMainLoop", first);
    screen.addStateToChain("ActiveMainLoop", make<QK_GSS_WaitTime>(seconds));
    leaveByNext(screen);
    // Unloading waits for "Unprepare", after the screen has left, so the scene isn't taken away
    // while the notice is still shown.
    screen.addStateToChain("Unprepare", unloadState(screen));
    screen.addStateToChain("Unprepare", make<QK_GSS_GotoNextScreenStatus>());
}

} // namespace QK_BootScreensImpl

using namespace QK_BootScreensImpl;

void QK_GS_StaticLogo::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Start", View::MASKID_ALL, 1);
}

void QK_GS_StaticLogo::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    timedNotice(*this, uiScene("splashscreen"), 3.0f, nullptr);
}

void QK_GS_MicUseMessage::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Start", View::MASKID_ALL, 0);
}

void QK_GS_MicUseMessage::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    // The bundles are registered behind this notice. Registration is done in the state's init,
    // then the 5 seconds are counted; with a refused bundle the count does not start.
    timedNotice(*this, uiScene("MicUse"), 5.0f, make<QK_GSS_BundleLoading>());
}

void QK_GS_RatingMessage::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Start", View::MASKID_ALL, 1);
}

void QK_GS_RatingMessage::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    // The rating scene comes from the song database's config, not from the game manager's UI
    // scenes as the other notices do. Without a config the path is empty and the notice still runs
    // its 3 seconds.
    const QK_SongDatabaseSceneConfig* config = songs ? songs->getSceneconfig() : nullptr;
    timedNotice(*this, config ? config->m_ratingUiScene : Path(), 3.0f, nullptr);
}

void QK_GS_Woxlogo::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Start", View::MASKID_ALL, 1);
}

void QK_GS_Woxlogo::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    // The scene loads in "Prepare" here, not in "Init" as in the timed notices, so "Init" has only
    // to step on.
    addStateToChain("Init", make<QK_GSS_GotoNextScreenStatus>());
    addStateToChain("Prepare", loadState(*this, uiScene("Woxlogo"), EGSStatus_PrepareReady));
    addStateToChain("Enter", make<QK_GSS_GotoNextScreenStatus>());
    // Stands before the clip's wait, so the main boot sequence is started ahead of it and not
    // after the clip has ended.
    addStateToChain("ActiveMainLoop", make<QK_GSS_BootSequenceInit>(EBootSequence_Main));
    auto* clip = make<QK_Gss_WaitVideoEnd>();
    clip->m_skipable = 0;
    addStateToChain("ActiveMainLoop", clip);
    // Added before leaveByNext, which appends the unprepare action to the same "Leave" chain.
    // Swapped, the screen would be asked to unprepare before the secondary sequence was started.
    addStateToChain("Leave", make<QK_GSS_BootSequenceInit>(EBootSequence_Secondary));
    leaveByNext(*this);
    addStateToChain("Unprepare", unloadState(*this));
    addStateToChain("Unprepare", make<QK_GSS_GotoNextScreenStatus>());
}

void QK_GS_BootLoadingScreen::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Loading", View::MASKID_ALL, 1);
}

void QK_GS_BootLoadingScreen::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    addStateToChain("Init", loadState(*this, uiScene("loading"), EGSStatus_InitReady));
    addStateToChain("Prepare", make<QK_GSS_GotoNextScreenStatus>());
    addStateToChain("Enter", make<QK_GSS_EnterPage>(1));
    addStateToChain("Enter", make<QK_GSS_GotoNextScreenStatus>());
    // No fixed time here: the loading page stays until the node behind "next" reports that it is
    // prepared.
    addStateToChain("ActiveMainLoop", make<QK_GSS_WaitConnectionStatus>(EFlowNodeStatus_PrepareReady, "next"));
    addStateToChain("ActiveMainLoop", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", make<QK_GSS_ExitPage>(0.0f));
    // "next" is activated after the page has exited, where the notices do it in their main loop,
    // so the loading page is gone before the next screen is called up.
    addStateToChain("Leave", make<QK_GSS_ProcessConnection>(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("Leave", make<QK_GSS_ScreenAction>(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", unloadState(*this));
    addStateToChain("Unprepare", make<QK_GSS_BundleUnloading>());
    addStateToChain("Unprepare", make<QK_GSS_GotoNextScreenStatus>());
}

EGSState_ReturnValue QK_GSS_BundleLoading::init()
{
    // Forgets a refusal from an earlier run, since process would otherwise hold the chain although
    // all bundles registered this time.
    m_refused = nullptr;
    FileManager* files = Singletons::get()->m_FileManager;
    // Entry 0, "bundlelogic", is registered as persistent with the highest priority and the other
    // six as volatile with normal priority, so the order of BUNDLES matters. The loop goes on
    // after a refusal and keeps the first name: if entries 2 and 5 fail, "bundle_1" is reported.
    // Without a file manager every entry counts as refused and "bundlelogic" is named.
    for (u32 i = 0; i < BUNDLE_COUNT; ++i)
    {
        const bool logic = i == 0;
        const bool registered =
            files && files->registerBundle(Path(BUNDLES[i]), logic ? FileManager::Persistent : FileManager::Volatile,
                                           logic ? FileManager::Highest : FileManager::Normal, nullptr);
        if (!registered && !m_refused)
            m_refused = BUNDLES[i];
    }
    if (m_refused)
    {
        QAN_LOG_ERROR("boot: the disc gives no data bundle '%s'; the boot stops", m_refused);
        if (TRCManagerAdapter* trc = TRCManagerAdapter::getptr())
            trc->raiseFatalDiscError();
    }
    // Succeeds even after a refusal; it is process that stops the boot.
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_BundleLoading::process(f32)
{
    // Nothing clears the refusal while the state runs, so a refused bundle keeps this returning
    // Running and the states behind it don't start.
    return m_refused ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_BundleUnloading::init()
{
    // Undoes the persistence that QK_GSS_BundleLoading gave entry 0. The other bundles were
    // registered as volatile and need no change.
    if (BundleManager* bundles = BundleManager::getptr())
        bundles->convertPersistentBundleToVolatile(Path(QK_GSS_BundleLoading::BUNDLES[0]));
    return EGSState_ReturnSuccess;
}

} // namespace QAN
