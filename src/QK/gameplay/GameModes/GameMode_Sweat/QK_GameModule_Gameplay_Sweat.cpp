/*
 * Builds the workout's flow graph and handles the events that drive it. init binds the listeners
 * and terminate unbinds them, with m_eventsRegistered keeping the two in step. setupNodesFlow
 * creates the nodes first, then sets the starting node, links the nodes by named connections and
 * last takes some out of automatic preparation. Bound events arrive in onEvent, where a programme
 * choice is applied to the workout manager and may be held back; other events go straight to the
 * base module.
 */
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModule_Gameplay_Sweat.h"

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GS_OSC_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Menus.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Sweat, mId_Serialization)

const char* const QK_GameModule_Gameplay_Sweat::s_ProgramTag = "SweatProgram";

QK_GameModule_Gameplay_Sweat::~QK_GameModule_Gameplay_Sweat()
{
    // Covers a module destroyed without terminate, since the bindings were made with this object's
    // pointer. After a normal terminate the flag is already false and the call returns at once.
    registerEvents(false);
}

void QK_GameModule_Gameplay_Sweat::registerEvents(bool on)
{
    // Binding twice, or unbinding what was never bound, does nothing: a second init compares true
    // with true and returns, and destruction before init compares false with false.
    if (on == m_eventsRegistered)
        return;
    m_eventsRegistered = on;
    // The module passes what it hears to its screens: the mash-up's bricks
    // and blocks and the move ratings are for the gameplay screens it hosts.
    const u32 fromModules[] = {QK_UIEventWidgetValidated::GetClassCRCStatic(),
                               QK_UIEventBase::GetClassCRCStatic(),
                               QK_GameModuleEvent_Sweat_NextIsReady::GetClassCRCStatic(),
                               QK_GameModuleEvent_Sweat_RefreshPlaylist::GetClassCRCStatic(),
                               QK_EventRegistrationReply::GetClassCRCStatic(),
                               QK_EventUnregistration::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
                               QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
                               QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
                               QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
                               QK_UIArrowSelected::GetClassCRCStatic(),
                               QK_UIEventCoverSelected::GetClassCRCStatic(),
                               QK_UIEventAlbumSelected::GetClassCRCStatic()};
    // Fifteen events in the array plus the move rating bound below give 15 + 1 = 16. Adding an
    // event without raising EVENT_COUNT stops the build.
    static_assert(std::size(fromModules) + 1 == EVENT_COUNT);
    for (u32 crc : fromModules)
        bindEvent(QK_GameModulesManager::getptr(), crc, this, on);
    bindEvent(QK_MoveInterface::get(), QK_EventMoveFeedback::GetClassCRCStatic(), this, on);
}

void QK_GameModule_Gameplay_Sweat::activate(int on)
{
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
    {
        // Activation adds one to the count and starts the timer; deactivation stops the timer and
        // leaves the count alone.
        if (on)
        {
            *tags->tagPlayerRecap.m_NUSW += 1;
            tags->tagPlayerRecap.m_TSW->startTimer();
        }
        else
        {
            tags->tagPlayerRecap.m_TSW->stopTimer();
        }
    }
    QK_GameModule::activate(on);
}

void QK_GameModule_Gameplay_Sweat::init()
{
    QK_GameModule::init();
    // Bound after the base init and unbound before the base terminate, so these bindings bring in
    // no event while the base is not set up.
    registerEvents(true);
}

void QK_GameModule_Gameplay_Sweat::terminate()
{
    registerEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_Sweat::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    auto screenNode = [this](u32 index, const char* name, QK_GameScreen* screen) {
        setFlowNode(index, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(name, this, screen));
    };
    screenNode(ENode_Program, "Sweat_Program", makeGameScreen<QK_GS_Sweat_Program>());
    screenNode(ENode_Playlist, "Sweat_Playlist", makeGameScreen<QK_GS_Sweat_Playlist>());
    screenNode(ENode_Gameplay, "Sweat_Gameplay", makeGameScreen<QK_GS_Gameplay_Classic>());
    screenNode(ENode_GameplayMashup, "Sweat_GameplayMU", makeGameScreen<QK_GS_Gameplay_Mashup>());
    screenNode(ENode_GameplayOSC, "Sweat_GameplayOSC", makeGameScreen<QK_GS_OSC_Gameplay>());
    screenNode(ENode_Recap, "Sweat_Recap", makeGameScreen<QK_GS_Sweat_Recap>());
    screenNode(ENode_CVF, "Sweat_CVF", makeGameScreen<QK_GS_Sweat_CVF>());
    screenNode(ENode_PreLobby, "Sweat_PreLobby", makeGameScreen<QK_GS_Sweat_PreLobby>());
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc)
                                    QK_GM_FlowNodeModule("Sweat_Quit", this, EGameModule_MainMenu, 1, 1));
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        // HUD and pause are shared screens fetched from the manager, not made here. If the manager
        // or a screen is missing, the slot gets no node, which is why the last loop of this method
        // checks for null.
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
            setFlowNode(ENode_HUD, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Sweat_HUD", this, hud));
        if (QK_GameScreen* pause = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Pause))
            setFlowNode(ENode_Pause, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Sweat_Pause", this, pause));
    }
    getStartupConfig(0).addActiveNodeAtstart(ENode_Program);
    applyStartupConfig(0);

    using Way = EGMFlowConnectionType;
    struct Link
    {
        u32 from, to;
        Way type;
        const char* name;
        // The link's name as seen from the second node: the playlist goes to the CVF page by
        // "PlaylistToCVF" and that page returns by "CVFToPlaylist".
        const char* back;
    };
    // The playlist's own connections are spelt "Playlist": names compare
    // without case, so both spellings are one connection.
    static const Link links[] = {
            {ENode_Playlist, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous"},
            {ENode_Gameplay, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous"},
            {ENode_GameplayMashup, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous"},
            {ENode_GameplayOSC, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous"},
            {ENode_Recap, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous"},
            {ENode_Gameplay, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous"},
            {ENode_GameplayMashup, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous"},
            {ENode_GameplayOSC, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous"},
            {ENode_Program, ENode_Playlist, EGMFlowConnection_TwoWays, "next", "previous"},
            {ENode_Playlist, ENode_Gameplay, EGMFlowConnection_OneWay, "SweatPlayListToClassic", "previous"},
            {ENode_Playlist, ENode_GameplayMashup, EGMFlowConnection_OneWay, "SweatPlayListToMashup", "previous"},
            {ENode_Playlist, ENode_GameplayOSC, EGMFlowConnection_OneWay, "SweatPlayListToOSC", "previous"},
            {ENode_Gameplay, ENode_Recap, EGMFlowConnection_TwoWays, "next", "SweatRecapToClassic"},
            {ENode_GameplayMashup, ENode_Recap, EGMFlowConnection_TwoWays, "next", "SweatRecapToMashup"},
            {ENode_GameplayOSC, ENode_Recap, EGMFlowConnection_TwoWays, "next", "SweatRecapToOSC"},
            {ENode_Playlist, ENode_CVF, EGMFlowConnection_TwoWays, "PlaylistToCVF", "CVFToPlaylist"},
            {ENode_CVF, ENode_PreLobby, EGMFlowConnection_TwoWays, "next", "previous"},
            {ENode_PreLobby, ENode_Playlist, EGMFlowConnection_OneWay, "next", "previous"},
            {ENode_Program, ENode_Quit, EGMFlowConnection_OneWay, "previous", "previous"},
            {ENode_Recap, ENode_Program, EGMFlowConnection_OneWay, "Quit", "previous"},
    };
    // The table holds two loops: playlist, CVF, pre-lobby and playlist again, and gameplay, recap
    // and the next gameplay. The recap's "Quit" goes to the programme page; it is that page's
    // "previous" that leads to ENode_Quit.
    for (const Link& link : links)
        connectFlowNodes(link.from, link.to, link.type, link.name, link.back);
    // The HUD and the gameplay screens are prepared by the playlist and the
    // recap, once the next song is known.
    for (u32 index : {u32(ENode_HUD), u32(ENode_Gameplay), u32(ENode_GameplayMashup), u32(ENode_GameplayOSC)})
        if (QK_GM_FlowNode* node = getFlowNode(index))
            node->setAutoPrepare(0);
}

// The choice decides which node must be ready. While it is not, the result is false and onEvent
// drops the event, so the screens don't move on and the free mode and song count stay as they
// were. Without a workout manager the choice is still accepted.
bool QK_GameModule_Gameplay_Sweat::applyProgramChoice(const String8& choice)
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    if (sweat)
        sweat->resetEnergy();
    if (choice.equals(String8("Free"), true))
    {
        // The free mode depends on the quit node, the way to the main menu, and not on the
        // playlist.
        const QK_GM_FlowNode* quit = getFlowNode(ENode_Quit);
        if (!quit || !quit->isReady())
            return false;
        if (sweat)
        {
            // Choosing "Free" is a toggle: with the mode off, "on" becomes true and mode, timer
            // and workout are switched on together; choosing it again gives false and switches all
            // three off.
            const bool on = !sweat->isFreeMode();
            sweat->setFreeMode(on);
            sweat->setTimerActive(on);
            sweat->setActive(on);
        }
        return true;
    }
    const QK_GM_FlowNode* playlist = getFlowNode(ENode_Playlist);
    if (!playlist || !playlist->isReady())
        return false;
    if (sweat)
    {
        // A programme ends a free mode that is still on, together with its timer, before the
        // choice sets the number of songs.
        sweat->setFreeMode(false);
        sweat->setTimerActive(false);
        sweat->setActive(false);
        sweat->selectPlaylistSongCount(choice);
    }
    // Reported for an accepted programme only; the free mode has returned before this point.
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processSweatPlaylistEnter();
    return true;
}

void QK_GameModule_Gameplay_Sweat::onEvent(Event* event)
{
    // Other kinds of event give null here and pass through. The tag is compared before
    // applyProgramChoice runs, so other UI events never touch the workout manager.
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == StringID(s_ProgramTag) && !applyProgramChoice(ui->m_UserData))
        return;
    // Runs after the choice is applied, so the screens find the workout manager already set for
    // the programme.
    QK_GameModule::onEvent(event);
}

} // namespace QAN
