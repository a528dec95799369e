/*
 * Builds the camera's menu screens and runs the page loops of its control screen and lobby. Each
 * constructor hands its names and connections to QK_GS_MenuPage, and the overridden hooks add
 * states to the chains called "Prepare", "Enter", "ActiveMainLoop" and "Leave". The two loops
 * extend QK_GSS_UpdatePage: they watch for input, a controlling device or page events, and follow
 * a connection only once the screen reports it ready. Until then the base page update keeps
 * running, so a request is either remembered or has to be made again.
 */
#include "QK/gameplay/GameModes/GameMode_Kinect/QK_KinectScreens.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_OnlineLogIn.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_KinectControl, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectLobby, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectSignIn_RaiseHand, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectSignIn_Biometry, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectSignIn_SelectProfile, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectSignIn_SelectStorage, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_KinectSignIn_End, mId_GameplayMisc)

namespace QK_KinectScreensImpl
{

// These lists are passed without a length and end with nullptr, so a new connection name goes
// before that last entry.
const char* const s_kLobbyConnections[] = {"lobby2cvf", "dancercard", nullptr};
const char* const s_kBiometryConnections[] = {"goto.storage", "goto.end", nullptr};
// The profile step's chosen slot asks for the storage step: its node
// declares it, or the request would be repeated for ever, never taken.
const char* const s_kProfileConnections[] = {"goto.end", "goto.storage", nullptr};
const char* const s_kEndConnections[] = {"vorta_start", nullptr};

} // namespace QK_KinectScreensImpl

using namespace QK_KinectScreensImpl;

// ---------------------------------------------------------------- screens

QK_GS_KinectControl::QK_GS_KinectControl()
    : QK_GS_MenuPage("KinectControl", "kinect_control", "UI_MENU_PAG_KinectControl", nullptr, 0)
{
}

QK_GSState* QK_GS_KinectControl::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_UpdateKinectControlPage();
}

void QK_GS_KinectControl::addEnterStates()
{
    addStateToChain("Enter",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_KinectControl));
}

QK_GS_KinectLobby::QK_GS_KinectLobby()
    : QK_GS_MenuPage("Lobby", "kinectlobby", "UI_PageKinectLobby", s_kLobbyConnections, 0)
{
}

QK_GSState* QK_GS_KinectLobby::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_KinectLobby();
}

void QK_GS_KinectLobby::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsInWholePage));
}

void QK_GS_KinectLobby::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_Lobby));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_Lobby));
}

void QK_GS_KinectLobby::addLeaveStates()
{
    // Replaces the music chosen on "Enter" with none; the rich presence set there is not changed
    // back here.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
}

QK_GS_KinectSignIn_RaiseHand::QK_GS_KinectSignIn_RaiseHand()
    : QK_GS_MenuPage("KinectSignIn_Page", "ksi_raisehand", "ui_menu_page_kinectsignin_raisehand", nullptr, 0)
{
}

QK_GS_KinectSignIn_Biometry::QK_GS_KinectSignIn_Biometry()
    : QK_GS_MenuPage("KinectSignIn_Page", "ksi_biometry", "ui_menu_page_kinectsignin", s_kBiometryConnections, 0)
{
}

QK_GS_KinectSignIn_SelectProfile::QK_GS_KinectSignIn_SelectProfile()
    : QK_GS_MenuPage("KinectSignIn_Page", "ksi_selectprofile", "ui_menu_page_kinectsignin_selectprofile",
                     s_kProfileConnections, 0)
{
}

QK_GS_KinectSignIn_SelectStorage::QK_GS_KinectSignIn_SelectStorage()
    : QK_GS_MenuPage("KinectSignIn_Page", "ksi_selectstorage", "ui_menu_page_kinectsignin_selectstorage", nullptr, 0)
{
}

QK_GS_KinectSignIn_End::QK_GS_KinectSignIn_End()
    : QK_GS_MenuPage("KinectSignIn_Page", "ksi_end", "ui_menu_page_kinectsignin_end", s_kEndConnections, 0)
{
}

void QK_GS_KinectSignIn_End::addActiveStates()
{
    // The wait is part of the active loop and the log-in is on "Leave", which keeps the log-in
    // behind the end of the save work.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_WaitSaveIdle());
}

void QK_GS_KinectSignIn_End::addLeaveStates()
{
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_OnlineLogIn(0, 0, 0));
}

// ---------------------------------------------------------------- states

EGSState_ReturnValue QK_GSS_WaitSaveIdle::process(f32 /*dt*/)
{
    const Singletons* singletons = Singletons::get();
    const Adapter_Savegame* saves = singletons ? singletons->m_Adapter_Savegame : nullptr;
    // A missing adapter counts as idle, so the chain can't hang on a service that isn't there.
    // Every state other than idle keeps it running, and the question is asked again on each
    // update.
    return (saves && saves->getMainState() != Adapter_Savegame::State_Idle) ? EGSState_ReturnRunning
                                                                            : EGSState_ReturnSuccess;
}

void QK_GSS_UpdateKinectControlPage::goNext()
{
    // A flow that declares no "next" just stays on the page. Nothing is remembered when the
    // connection is not ready yet: a button press is then lost and must be repeated, while a
    // controlling device is looked at again on the next update.
    if (m_gameScreen && m_gameScreen->connectionExists("next") && m_gameScreen->isConnectionReady("next", 0))
        processConnection(String8("next"), false);
}

EGSState_ReturnValue QK_GSS_UpdateKinectControlPage::process(f32 dt)
{
    const QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
    // Tested on every update, so goNext() is tried again for as long as a device controls the
    // menus. The base update below still runs in the same call, and its result is the one
    // returned.
    if (mapping && mapping->getMenuControllingPlayerDeviceId().m_id != DeviceId::DEVICE_NONE.m_id)
        goNext();
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_UpdateKinectControlPage::receiveInput(const QK_PlayerId& player, PadType padType, f32 value,
                                                  const StringID& action)
{
    // The base page handles the input first, whichever player sent it; only the press action of
    // PLAYER_0 also moves the screen on.
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
    if (action.getId() == QK_UIWidgetGroupMenu::s_pressActionId && player == PLAYER_0)
        goNext();
}

EGSState_ReturnValue QK_GSS_KinectLobby::init()
{
    // Cleared on entry so that a second visit with the same state object starts without an old
    // request and announces its map again.
    m_StartSong = 0;
    m_PreviousPage = 0;
    m_MapIsReadySent = 0;
    if (m_gameScreen)
        m_gameScreen->prepareConnection("next");
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_KinectLobby::processEvent(Event* event)
{
    static const StringID s_startSong("StartSong");
    static const StringID s_prevPage("PrevPage");
    // The base page sees every event, including those that are not UI events and are dropped just
    // below.
    QK_GSS_UpdatePage::processEvent(event);
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    // Only a flag is raised here, since the connection may not be ready when the page asks;
    // process() acts on it later. A "StartSong" that comes early is therefore kept, not lost.
    if (ui->m_Tag == s_startSong)
        m_StartSong = 1;
    else if (ui->m_Tag == s_prevPage)
        m_PreviousPage = 1;
}

EGSState_ReturnValue QK_GSS_KinectLobby::process(f32 dt)
{
    // True only with a game screen, which is why the code that depends on it uses m_gameScreen
    // without another null test.
    const bool nextReady = m_gameScreen && m_gameScreen->isConnectionReady("next", 0);
    if (nextReady)
    {
        if (!m_MapIsReadySent)
        {
            // Raised before the broadcast, so a listener that leads back into this method can't
            // cause a second announcement.
            m_MapIsReadySent = 1;
            QK_UIEventBase ready(StringID("MapIsReady"), String8(), ObjectRef());
            QK_GameModulesManager::broadcastToModules(ready);
        }
        // Forward is tested before back: with both requests pending and "next" ready, the song
        // starts and the back request is ignored.
        if (m_StartSong)
        {
            processConnection(String8("next"), false);
            return EGSState_ReturnSuccess;
        }
    }
    // Back only once the forward connection is ready.
    if (nextReady && m_PreviousPage && m_gameScreen->isConnectionReady("previous", 0))
    {
        // If "previous" is not ready yet, the flag stays up, the page goes on updating and the
        // test is made again on the next update.
        processConnection(String8("previous"), false);
        return EGSState_ReturnSuccess;
    }
    return QK_GSS_UpdatePage::process(dt);
}

bool QK_GSS_KinectLobby::processBackConnection()
{
    // The base's return value is not used: m_inputReturnValue tells whether the way back was
    // taken. This override answers true in both cases.
    QK_GSS_UpdatePage::processBackConnection();
    if (m_inputReturnValue == EGSState_ReturnSuccess)
    {
        if (m_gameScreen)
            m_gameScreen->unprepareConnection("next");
        if (m_pageComponent)
            m_pageComponent->m_flowConfig = QK_UIPage::FlowConfig_Backward;
    }
    return true;
}

// The leaving snap: on the first loaded actor with a sound of each scene of
// the screen's first batch.
EGSState_ReturnValue QK_GSS_KinectLobby::terminate()
{
    const QK_ScenesBatch* batch = m_gameScreen ? m_gameScreen->getSceneBatchAt(0) : nullptr;
    // With no screen, batch or world there is nothing to play the sound on, and the state still
    // ends in success so that leaving is not held up.
    const World* world = batch ? batch->m_world : nullptr;
    if (!world)
        return EGSState_ReturnSuccess;
    for (u32 s = 0; s < world->getSceneCount(); ++s)
    {
        const Scene* scene = world->getSceneAt(s);
        if (!scene)
            continue;
        for (Actor* actor : scene->m_ActorsList)
        {
            // An actor that is not physically ready is passed over before its components are
            // looked up, and the search goes on to the next actor in the scene.
            SoundComponent* sound = actor && actor->isPhysicalReady() ? actor->GetComponent<SoundComponent>() : nullptr;
            if (!sound)
                continue;
            sound->playSound(StringID("MRK_Hud_Snap"), u32(-1), nullptr, StringID(u32(0)), 1, 0);
            // Leaves the actor loop only, so each further scene is still searched: three scenes
            // with a ready sound actor play the snap three times, once each.
            break;
        }
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
