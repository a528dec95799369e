/*
 * Runs the party master's screen from its view to its timer. createSceneBatches makes the batch
 * and the view that shows it, and setupStateChains then queues the states that load the scenes,
 * wait for the widgets and play. During the wait, registration requests are broadcast, and the
 * replies come back through processEvent to fill the panel slots and the timer pointer, which
 * unregistration empties again. The getters give a widget out once its elements are ready, so
 * callers must expect null.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Prepare_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyMasterRemote.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/display/View.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_PartyMaster_Remote, mId_Serialization)

const StringID QK_GS_PartyMaster_Remote::s_pmWidgetTag("PartyMaster");
const StringID QK_GS_PartyMaster_Remote::s_pmTimerTag("PM_Timer");

QK_GS_PartyMaster_Remote::~QK_GS_PartyMaster_Remote()
{
    View::deleteView(m_remoteView);
    m_remoteView = nullptr;
}

void QK_GS_PartyMaster_Remote::createSceneBatches()
{
    // The batch is created on every call, but the view just once: a second call finds m_remoteView
    // set and returns.
    createSceneBatch<QK_ScenesBatch>("PartyMaster_Remote", View::MASKID_REMOTE, 1);
    if (m_remoteView)
        return;
    // Nothing else makes a view for the remote mask; without one the
    // batch's scenes would load and update but never be seen.
    m_remoteView = View::createView("remote0", int(View::MASKID_REMOTE), 0);
    if (!m_remoteView)
        return;
    m_remoteView->createCamera();
    m_remoteView->m_type = viewType_Remote;
    // The viewport covers the whole window, with depth from 0 to 1. Without a graphics adapter
    // both the viewport and the draw list are skipped.
    if (GFXAdapter* gfx = GFXAdapter::getptr())
    {
        m_remoteView->setViewport(0, 0, gfx->getWindowWidth(), gfx->getWindowHeight(), 0.0f, 1.0f);
        m_remoteView->setZlistID(gfx->m_ZlistManager.createZListView());
    }
    m_remoteView->m_isActive = 1;
}

void QK_GS_PartyMaster_Remote::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    // The batch is looked up by the name createSceneBatches gave it, so the two strings must match
    // and the batch must exist first.
    auto* scene = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatch<QK_ScenesBatch>(String8("PartyMaster_Remote")));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or its configuration, the loading state is still queued, but with no
    // scene path.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        scene->addScenePath(config->getUiScene("remote_partymaster"));
    addStateToChain("Init", scene);
    // Statuses move on only through a chain's closing state.
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_PartyMaster_Remote());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The running state comes first, so the screen is deactivated once that state has finished.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_PartyMaster_Remote());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void QK_GS_PartyMaster_Remote::processEvent(Event* event)
{
    QK_GS_Page::processEvent(event);
    // An unregistration is also a registration reply by type, as its handler's parameter shows. It
    // must be tested first, or a leaving widget would be registered again.
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_StartMap>(event))
        timer_Init();
    else if (auto* gone = DynamicCast<QK_EventUnregistration>(event))
        eventUnregistrationCB(gone);
    else if (auto* reply = DynamicCast<QK_EventRegistrationReply>(event))
        eventRegistrationReplyCB(reply);
}

void QK_GS_PartyMaster_Remote::askForComponentsRegistration()
{
    // One request goes out per tag. Asking again is harmless to the slots, as a repeated reply
    // stores the same widget at the same index.
    for (const StringID* tag : {&s_pmWidgetTag, &s_pmTimerTag})
    {
        QK_EventRegistrationRequest request;
        request.m_tag = *tag;
        QK_GameModulesManager::broadcastToModules(request);
    }
}

void QK_GS_PartyMaster_Remote::assignWidgetGroupComponents(QK_UIWidgetGroupMenu_PartyMasterRemote* widget, u32 index)
{
    m_wdgGroupMenuPM[index] = widget;
    // The slot index becomes the widget's ID, which isRemoteReady requires to be zero or more.
    widget->setID(s32(index));
}

void QK_GS_PartyMaster_Remote::unassignWidgetGroupComponents(QK_UIWidgetGroupMenu_PartyMasterRemote* widget,
                                                             u32 index)
{
    // Clears the slot if it still holds this widget, so a replacement that registered before the
    // old one left is kept.
    if (m_wdgGroupMenuPM[index] == widget)
        m_wdgGroupMenuPM[index] = nullptr;
}

void QK_GS_PartyMaster_Remote::eventRegistrationReplyCB(const QK_EventRegistrationReply* reply)
{
    Actor* actor = reply ? reply->m_actor : nullptr;
    if (!actor)
        return;
    if (reply->m_tag == s_pmWidgetTag)
    {
        auto* widget = actor->GetComponent<QK_UIWidgetGroupMenu_PartyMasterRemote>();
        // The reply's user data picks the slot: i = 2 builds "Position_02", so a panel with that
        // text lands in slot 2. Text that matches no position assigns nothing, and a missing
        // widget component ends the loop at once.
        for (u32 i = 0; widget && i < WIDGET_COUNT; ++i)
        {
            String8 position;
            position.setTextFormat("Position_%02u", i);
            if (reply->m_userData == position)
                assignWidgetGroupComponents(widget, i);
        }
    }
    else if (reply->m_tag == s_pmTimerTag)
    {
        if (QK_UIWidgetGroup* timer = actor->GetComponent<QK_UIWidgetGroup>())
        {
            // Widget and actor are stored together, because unregistration recognises the timer by
            // its actor.
            m_timer = timer;
            m_timerActor = actor;
        }
    }
}

void QK_GS_PartyMaster_Remote::eventUnregistrationCB(const QK_EventRegistrationReply* reply)
{
    const Actor* actor = reply ? reply->m_actor : nullptr;
    if (!actor)
        return;
    if (reply->m_tag == s_pmWidgetTag)
    {
        // The position text isn't needed here: each slot is compared with the leaving widget.
        auto* widget = actor->GetComponent<QK_UIWidgetGroupMenu_PartyMasterRemote>();
        for (u32 i = 0; widget && i < WIDGET_COUNT; ++i)
            unassignWidgetGroupComponents(widget, i);
    }
    else if (reply->m_tag == s_pmTimerTag && actor == m_timerActor)
    {
        m_timer = nullptr;
        m_timerActor = nullptr;
    }
}

bool QK_GS_PartyMaster_Remote::isRemoteReady() const
{
    // Ready means registered, with an ID on each panel. It doesn't check the elements, so the
    // getters below can still return null after this has returned true.
    for (const QK_UIWidgetGroupMenu_PartyMasterRemote* widget : m_wdgGroupMenuPM)
        if (!widget || widget->getID() < 0)
            return false;
    return m_timer != nullptr;
}

QK_UIWidgetGroupMenu_PartyMasterRemote* QK_GS_PartyMaster_Remote::getWidgetPartyMaster(u32 index) const
{
    // The range test comes before the array read, so an index of 4 or more gives null.
    QK_UIWidgetGroupMenu_PartyMasterRemote* widget = index < WIDGET_COUNT ? m_wdgGroupMenuPM[index] : nullptr;
    return widget && widget->areElementsReady() ? widget : nullptr;
}

QK_UIWidgetGroup* QK_GS_PartyMaster_Remote::getWidgetTimer() const
{
    return m_timer && m_timer->areElementsReady() ? m_timer : nullptr;
}

void QK_GS_PartyMaster_Remote::timer_Init()
{
    if (QK_UIWidgetGroup* timer = getWidgetTimer())
    {
        // The flag is reset together with the label; if the timer isn't ready, both stay as they
        // were.
        timer->playUITapeLabel(String8("INIT"), false);
        m_timerVisible = 0;
    }
}

void QK_GS_PartyMaster_Remote::timer_Show(bool show)
{
    QK_UIWidgetGroup* timer = getWidgetTimer();
    if (!timer)
        return;
    // The flag lets a label play on a change of state alone: two timer_Show(true) calls in a row
    // play "SHOW" once. It's set only after the timer was found, so a call made too early can be
    // repeated later.
    if (show && !m_timerVisible)
    {
        timer->playUITapeLabel(String8("SHOW"), false);
        m_timerVisible = 1;
    }
    else if (!show && m_timerVisible)
    {
        timer->playUITapeLabel(String8("HIDE"), false);
        m_timerVisible = 0;
    }
}

void QK_GS_PartyMaster_Remote::timer_start()
{
    if (QK_UIWidgetGroup* timer = getWidgetTimer())
    {
        timer->playUITapeLabel(String8("TIMER"), true);
        // Starting counts as showing, so a later timer_Show(false) plays "HIDE", while
        // timer_Show(true) does nothing and leaves "TIMER" undisturbed.
        m_timerVisible = 1;
    }
}

} // namespace QAN
