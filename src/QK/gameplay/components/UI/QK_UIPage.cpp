/*
 * Runs a menu page from load to destruction: it announces itself to the module manager, plays
 * enter and exit transitions, and routes cursor positions and menu actions to its widgets. The
 * expected order is onEnterBegin, onEnterEnd, onExitBegin, onExitEnd; the navigation grid and
 * m_registered are set up in the second and dropped in the third. A transition runs either on a
 * tape of the actor's tape case or, when the actor has none, on a clock advanced by Update, and
 * both ways end in onStop, which notifies the screen. D-pad focus is a row and column into a grid
 * of raw widget pointers, so it has to be looked up again after the grid changes.
 */
#include "QK/gameplay/components/UI/QK_UIPage.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeActorResolvers.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Template)

namespace QK_UIPageImpl
{

// The running game, as opposed to a tool previewing the page's data.
bool loadGame()
{
    const Singletons* singletons = Singletons::get();
    const XMLConfig* config = singletons ? singletons->m_Config : nullptr;
    // Missing singletons or a missing configuration count as the running game; a configuration
    // with m_loadGame at 0 is what selects the preview behaviour.
    return !config || config->m_loadGame != 0;
}

const char* enterLabel(QK_UIPage::EFlowConfig flow)
{
    return flow == QK_UIPage::FlowConfig_Backward ? "ENTER_BACKWARD" : "ENTER_FORWARD";
}

const char* exitLabel(QK_UIPage::EFlowConfig flow)
{
    return flow == QK_UIPage::FlowConfig_Backward ? "EXIT_BACKWARD" : "EXIT_FORWARD";
}

// Rows sort left to right, then top to bottom among equal x.
bool horinzontalNavigationSort(const QK_UIWidgetGroupMenu* a, const QK_UIWidgetGroupMenu* b)
{
    // Both actors are dereferenced without a test: initNavigationGrid puts a widget in a row after
    // checking that it has one.
    const Vec3d pa = a->GetActor()->getPos();
    const Vec3d pb = b->GetActor()->getPos();
    // (100, 50) sorts before (100, 80), and both before (200, 10). Two widgets at the same
    // position compare false both ways, as std::sort requires of its predicate.
    return pa.m_x < pb.m_x || (pa.m_x == pb.m_x && pa.m_y < pb.m_y);
}

} // namespace QK_UIPageImpl

ActorComponent* QK_UIPage_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage();
}

QK_UIPage::QK_UIPage() : m_cursorActivationType(CursorFirstPlayer) {}

// The tape case may be gone already: the page stops observing it when the
// actor starts its destruction.
QK_UIPage::~QK_UIPage() = default;

void QK_UIPage::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        // The enum travels through a plain integer so that a value read from data can be
        // range-checked before it reaches the member.
        u32 activation = u32(m_cursorActivationType);
        QAN_SERIALIZE_MEMBER(activation);
        QAN_SERIALIZE_MEMBER(m_DPadNavigationAllow);
        if (serializer->isReading())
        {
            // A rejected value leaves m_cursorActivationType as it was, which is CursorFirstPlayer
            // on a freshly built page.
            if (activation > u32(CursorIgnore))
                serializer->rejectValue("page cursor activation outside 0..5");
            else
                m_cursorActivationType = ECursorActivation(activation);
        }
    }
    serializer->closeCondition();
}

// ---------------------------------------------------------------- life cycle

void QK_UIPage::sendRegisterEvent(bool registering)
{
    // Without a manager or an actor nothing is sent. The event lives on this stack frame, so a
    // receiver must copy what it needs rather than keep the pointer.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules || !GetActor())
        return;
    QK_UIEventBase event(registering ? QK_UIEventBase::s_PageRegisterID : QK_UIEventBase::s_PageUnregisterID,
                         GetActor()->getRef());
    event.m_UserData = GetActor()->getUserFriendly();
    modules->broadcastEvent(&event);
}

void QK_UIPage::setGSPage(QK_GS_Page* screen)
{
    if (!m_gsPage)
        m_gsPage = screen;
}

void QK_UIPage::onFinalizeLoad()
{
    // The announcement goes out before the tape case and widget list are set, so code reacting to
    // it synchronously finds both still empty on a new page.
    if (QK_UIPageImpl::loadGame())
        sendRegisterEvent(true);
    Actor* actor = GetActor();
    // This lookup decides how transitions work from here on: with a tape case the durations given
    // to setTransition are ignored, without one they are the sole source.
    m_tapeCase = actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
    if (m_tapeCase && actor)
    {
        auto* resolver = new (MemoryId::mId_Sequence) UI_PageActorResolver();
        resolver->setParentPage(ActorRef(actor->getRef()));
        m_tapeCase->setTapeActorResolver(resolver);
        // The tape case owns it from now on.
        m_tapeCase->m_mustDestroyResolver = 1;
    }
    // Takes the widgets already present in the scene. registerWidget skips known pointers, so a
    // widget found here may still register itself later without being listed twice.
    initializeWidgetsList();
}

void QK_UIPage::onResourceLoaded()
{
    // In a preview no register event was sent, so the page starts its own enter animation, on
    // itself and on the widgets of its scene.
    if (!QK_UIPageImpl::loadGame())
        playPageAnim(String8("ENTER_FORWARD"), Transition_Enter, true);
}

void QK_UIPage::onStartDestroy()
{
    // Sent first, while the actor and its name can still be read for the event.
    if (QK_UIPageImpl::loadGame())
        sendRegisterEvent(false);
    // From here on onStop returns early, so a tape ending during teardown no longer reaches the
    // screen.
    m_gsPage = nullptr;
    m_widgets.clear();
    m_navigationGrid.clear();
    m_backButton = nullptr;
    // The observer is a member of this page; left registered, it would be a dangling pointer in
    // the tape case once the page is gone.
    if (m_tapeCase && m_observingTapes)
        m_tapeCase->unregisterObserver(&m_tapeObserver);
    m_observingTapes = false;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterPage(GetActor());
    m_registered = 0;
}

void QK_UIPage::Update(f32 dt)
{
    // Clocks advance before the registration test because the enter transition runs while the page
    // is not yet registered. The stop notice may be sent from inside this call.
    updateTimedTransitions(dt);
    // Set by onEnterBeginCommon and cleared by onExitBeginCommon, so the level is compared every
    // frame between those two calls.
    if (m_checkInputLevelPriority)
        checkPageInputLevel();
    if (!m_registered)
        return;
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    // This yields CursorIgnore while a higher page has the input, so a covered page cannot switch
    // the menus back to the pointer.
    const ECursorActivation activation = getCursorActivationType();
    if (!input || input->getInputPriority() != EInputPriority_DPad || activation == CursorNone ||
        activation == CursorIgnore)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    if (game && game->padIsShakedSqrNorm(game->getDeviceId(QK_Player::DEVICE_MAIN, PLAYER_0), s_shakeBackToPointer))
        input->changeInputPriority(EInputPriority_Cursor);
}

// ---------------------------------------------------------------- transitions

void QK_UIPage::onEnterBegin()
{
    // The common part comes first because it registers the tape observer; a tape that stopped at
    // once would otherwise go unheard.
    onEnterBeginCommon();
    onEnterBeginTransition();
}

void QK_UIPage::onEnterBeginCommon()
{
    // Clearing the flag makes checkPageInputLevel see a change when the page does have priority,
    // so the cursors are set up again on each entry. Were it still true from an earlier visit,
    // that call would return early.
    m_hasInputLevelPriority = false;
    m_checkInputLevelPriority = true;
    checkPageInputLevel();
    if (m_tapeCase)
    {
        m_tapeCase->registerObserver(&m_tapeObserver);
        m_observingTapes = true;
    }
    initBackButton();
    // initBackButton has to run before this, as activateBackButton does nothing while m_backButton
    // is null.
    if (m_waitBackButton)
        activateBackButton(0);
}

void QK_UIPage::playFlowTransition(ETransition transition)
{
    // playPageAnim returns a player when a tape really started, and that is the test for the
    // fallback. After a missing backward tape the widgets have been given both labels, backward
    // then forward. A timed page also gets null here, so its clock is set to 0 twice within this
    // call, with the same result.
    const bool enter = transition == Transition_Enter;
    // A page without its own way back plays the forward one.
    if (m_flowConfig == FlowConfig_Backward &&
        playPageAnim(String8(enter ? "ENTER_BACKWARD" : "EXIT_BACKWARD"), transition, true))
        return;
    if (m_flowConfig == FlowConfig_Backward || m_flowConfig == FlowConfig_Forward)
        playPageAnim(String8(enter ? "ENTER_FORWARD" : "EXIT_FORWARD"), transition, true);
}

void QK_UIPage::onEnterBeginTransition()
{
    playFlowTransition(Transition_Enter);
}

void QK_UIPage::onEnterEnd()
{
    // Registration waits for the end of the enter transition; m_registered then opens the shake
    // test in Update.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerPage(GetActor());
    m_registered = 1;
    m_blockInputs = 0;
    if (m_DPadNavigationAllow)
    {
        // The grid must exist before a first focus is chosen from it. The chosen cell is then
        // saved, since the back action in dispatchInput returns to it.
        initNavigationGrid();
        initCurrentFocusedWidget();
        m_firstFocusedLayout = m_currentFocusedLayout;
        m_firstFocusedIndex = m_currentFocusedIndex;
    }
    enterHelpWidget();
    // The direction serves for one transition: it falls back to forward here and in onExitEnd, so
    // a backward move has to be requested again before the next one starts.
    m_flowConfig = FlowConfig_Forward;
}

void QK_UIPage::onExitBegin()
{
    // The grid goes before the exit tape plays, so D-pad actions arriving during the animation
    // find no cell to move to.
    exitHelpWidget();
    clearNavigationGrid();
    onExitBeginCommon();
    onExitBeginTransition();
}

void QK_UIPage::onExitBeginCommon()
{
    // Stops the per-frame comparison but leaves m_hasInputLevelPriority at its last value; the
    // next onEnterBeginCommon resets it.
    m_checkInputLevelPriority = false;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterPage(GetActor());
    m_registered = 0;
    resetWidgetsGroupMenu();
}

void QK_UIPage::resetWidgetsGroupMenu()
{
    for (QK_UIWidgetGroupMenu* widget : m_widgets)
        if (widget)
            widget->returnToEnabled();
}

void QK_UIPage::onExitBeginTransition()
{
    playFlowTransition(Transition_Exit);
}

void QK_UIPage::onExitEnd()
{
    // The observer stays registered until the exit has ended, because the stop of the exit tape
    // has to come through it.
    if (m_tapeCase && m_observingTapes)
        m_tapeCase->unregisterObserver(&m_tapeObserver);
    m_observingTapes = false;
    m_flowConfig = FlowConfig_Forward;
}

void QK_UIPage::exitHelpWidget()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->hideHelpWidget(HELP_WIDGET_MAIN);
}

void QK_UIPage::setTransition(ETransition transition, f32 duration)
{
    // Transition_Max is 2, the size of the arrays, so using it as an index would go past their
    // end.
    if (transition >= Transition_Max)
        return;
    // A transition already running is cancelled without a stop notice. A duration of 0 is valid
    // and ends on the first Update after it starts.
    m_transitionDuration[transition] = duration;
    m_transitionTime[transition] = 0.0f;
    m_transitionPlaying[transition] = false;
}

bool QK_UIPage::hasTransition(ETransition transition) const
{
    if (transition >= Transition_Max)
        return false;
    // Either direction is enough for a page with a tape case, and the timed durations are not
    // consulted.
    if (m_tapeCase)
    {
        const bool enter = transition == Transition_Enter;
        const char* forward = enter ? "ENTER_FORWARD" : "EXIT_FORWARD";
        const char* backward = enter ? "ENTER_BACKWARD" : "EXIT_BACKWARD";
        return m_tapeCase->getTapePlayer(String8(forward)) || m_tapeCase->getTapePlayer(String8(backward));
    }
    return m_transitionDuration[transition] >= 0.0f;
}

f64 QK_UIPage::getTransitionDuration(ETransition transition) const
{
    if (transition >= Transition_Max)
        return 0.0;
    // The player is the one stored by the last playPageAnim, so a page with a tape case reports 0
    // until that transition has been played successfully.
    if (const TapePlayer* player = m_transitionTapePlayers[transition])
        return player->getTape() ? f64(player->getTape()->getDuration()) : 0.0;
    // With no tape case, setTransition(Transition_Enter, 0.5f) gives 0.5 here, while the default
    // of -1 gives 0.
    return !m_tapeCase && m_transitionDuration[transition] >= 0.0f ? f64(m_transitionDuration[transition]) : 0.0;
}

f64 QK_UIPage::getTransitionPlaybackTime(ETransition transition) const
{
    if (transition >= Transition_Max)
        return 0.0;
    if (const TapePlayer* player = m_transitionTapePlayers[transition])
        return player->getElapsedTime();
    // After a timed transition has ended this keeps returning its full duration, until the next
    // start or setTransition puts the clock back to 0.
    return !m_tapeCase && m_transitionDuration[transition] >= 0.0f ? f64(m_transitionTime[transition]) : 0.0;
}

const void* QK_UIPage::getTransitionPlayer(ETransition transition) const
{
    if (transition >= Transition_Max)
        return nullptr;
    if (m_tapeCase)
        return m_transitionTapePlayers[transition];
    // The address of the clock serves as the identity: it differs between enter and exit and stays
    // the same for the life of the page. It is not a TapePlayer and must not be cast to one.
    return &m_transitionTime[transition];
}

TapePlayer* QK_UIPage::getTapePlayer(ETransition transition, bool byLabel) const
{
    if (!m_tapeCase || transition >= Transition_Max)
        return nullptr;
    // The stored player may be the forward tape that stood in for a missing backward one. The
    // lookup by label below has no such fallback and follows m_flowConfig as it is now, which the
    // end of a transition resets to forward.
    if (!byLabel || (m_flowConfig != FlowConfig_Forward && m_flowConfig != FlowConfig_Backward))
        return m_transitionTapePlayers[transition];
    const char* label = transition == Transition_Enter ? QK_UIPageImpl::enterLabel(m_flowConfig)
                                                       : QK_UIPageImpl::exitLabel(m_flowConfig);
    return m_tapeCase->getTapePlayer(String8(label));
}

TapePlayer* QK_UIPage::getTapePlayer(const String8& label) const
{
    return m_tapeCase ? m_tapeCase->getTapePlayer(label) : nullptr;
}

TapePlayer* QK_UIPage::playPageAnim(const String8& label, ETransition transition, bool onWidgets)
{
    const bool isTransition = transition < Transition_Max;
    // Forgotten before playing, so a label that fails to start does not leave the previous player
    // behind as if it were current.
    if (isTransition)
        m_transitionTapePlayers[transition] = nullptr;
    TapePlayer* player = nullptr;
    if (m_tapeCase && m_tapeCase->play(label))
    {
        player = m_tapeCase->getTapePlayer(label);
        if (isTransition)
            m_transitionTapePlayers[transition] = player;
    }
    else if (!m_tapeCase && isTransition && m_transitionDuration[transition] >= 0.0f)
    {
        // A timed transition of a page without tapes runs from now.
        m_transitionTime[transition] = 0.0f;
        m_transitionPlaying[transition] = true;
    }
    else
        onStop(static_cast<const void*>(nullptr));
    // The widgets get the label even when the page itself had no tape for it.
    if (onWidgets)
        playAnimOnWidgets(label);
    // Null for a timed transition as well as for a failed one; a caller cannot tell the two apart
    // from this value.
    return player;
}

void QK_UIPage::playAnimOnWidgets(const String8& label)
{
    // Goes through the scene's actors rather than m_widgets, so widget groups that are not menu
    // groups play the label too.
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    if (!scene)
        return;
    // A label may spawn or remove actors of the scene.
    const vector<Actor*> actors = scene->m_ActorsList;
    for (Actor* actor : actors)
        if (QK_UIWidgetGroup* group = actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr)
            group->playUITapeLabel(label, false);
}

void QK_UIPage::updateTimedTransitions(f32 dt)
{
    for (u32 t = 0; t < Transition_Max; ++t)
    {
        if (!m_transitionPlaying[t])
            continue;
        m_transitionTime[t] += dt;
        // With a duration of 0.5 and steps of 0.2 the clock reads 0.2, 0.4, then 0.6, which is
        // clamped to 0.5 and ends the transition.
        if (m_transitionTime[t] >= m_transitionDuration[t])
        {
            m_transitionTime[t] = m_transitionDuration[t];
            // Cleared before the notice, so a handler that starts the same transition again from
            // onStop does not have its new run switched off.
            m_transitionPlaying[t] = false;
            onStop(getTransitionPlayer(ETransition(t)));
        }
    }
}

void QK_UIPage::onStop(const void* player)
{
    // A null player is ignored here, which makes the call from playPageAnim for a label that could
    // not start silent unless a derived page overrides this hook.
    if (!player || !m_gsPage || !GetActor())
        return;
    // A tape player that lost its tape says nothing.
    if (m_tapeCase && !static_cast<const TapePlayer*>(player)->getTape())
        return;
    // The event carries no sender; the pointer is the sole identity, to be compared with
    // getTransitionPlayer to tell enter from exit.
    QK_UIEventBase event(QK_UIEventBase::s_AnimationPageStopped, ObjectRef());
    event.m_TapePlayer = player;
    m_gsPage->processEvent(&event);
}

// ---------------------------------------------------------------- widgets

void QK_UIPage::initializeWidgetsList()
{
    // Built from nothing each time: widgets registered by hand but absent from the scene are
    // dropped, and without a scene the list ends up empty.
    m_widgets.clear();
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    if (!scene)
        return;
    for (Actor* actor : scene->m_ActorsList)
        if (QK_UIWidgetGroupMenu* widget = actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr)
            m_widgets.push_back(widget);
}

void QK_UIPage::registerWidget(QK_UIWidgetGroupMenu* widget)
{
    if (!widget)
        return;
    // A widget listed twice would receive each menu action twice.
    for (QK_UIWidgetGroupMenu* known : m_widgets)
        if (known == widget)
            return;
    m_widgets.push_back(widget);
}

void QK_UIPage::unregisterWidget(QK_UIWidgetGroupMenu* widget)
{
    // One match is enough, since registerWidget admits no duplicates. In the grid rows below, the
    // index stays put after an erase because the next cell has moved into its place.
    for (u32 i = 0; i < m_widgets.size(); ++i)
        if (m_widgets[i] == widget)
        {
            m_widgets.erase(m_widgets.begin() + i);
            break;
        }
    // A widget going away leaves no dangling cell behind.
    for (vector<QK_UIWidgetGroupMenu*>& row : m_navigationGrid)
        for (u32 i = 0; i < row.size();)
            if (row[i] == widget)
                row.erase(row.begin() + i);
            else
                ++i;
    if (m_backButton == static_cast<const void*>(widget))
        m_backButton = nullptr;
}

Actor* QK_UIPage::getActorFromFriendly(const String8& name) const
{
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    Pickable* found = scene ? scene->getPickableFromUserFriendly(name) : nullptr;
    // Names are looked up among pickables, so a match that is not an actor gives null.
    return found ? DynamicCast<Actor>(found) : nullptr;
}

bool QK_UIPage::isReady() const
{
    // Stops at the first widget that is not ready and leaves m_ready untouched. An empty list
    // counts as ready.
    for (const QK_UIWidgetGroupMenu* widget : m_widgets)
        if (widget && !widget->areElementsReady())
            return false;
    return true;
}

bool QK_UIPage::checkIsReady(int onlyRegistered)
{
    // Starts true, so an empty list, or a full check on a page without a scene, reports ready.
    bool ready = true;
    if (onlyRegistered)
    {
        for (QK_UIWidgetGroupMenu* widget : m_widgets)
            if (widget && !widget->checkElementsReady(true))
                ready = false;
    }
    else if (const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr)
    {
        // Iterates over a copy, so the scene's list may change while a group is being checked.
        const vector<Actor*> actors = scene->m_ActorsList;
        for (Actor* actor : actors)
            if (QK_UIWidgetGroup* group = actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr)
                if (!group->checkElementsReady(true))
                    ready = false;
    }
    m_ready = ready;
    return ready;
}

void QK_UIPage::findWidgetsWithFocus(QK_PlayerId player, vector<QK_UIWidgetGroupMenu*>& out) const
{
    // Earlier contents of the vector are discarded; the results follow the order of m_widgets.
    out.clear();
    for (QK_UIWidgetGroupMenu* widget : m_widgets)
        if (widget && widget->hasFocus(u32(player)))
            out.push_back(widget);
}

void QK_UIPage::findMagneticWidgets(vector<QK_UIWidgetGroupMenu*>& out) const
{
    out.clear();
    for (QK_UIWidgetGroupMenu* widget : m_widgets)
        if (widget && widget->isHandMagnetic())
            out.push_back(widget);
}

// ---------------------------------------------------------------- input levels

void QK_UIPage::checkPageInputLevel()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const s32 highest = modules ? s32(modules->getMaxPageInputLevel()) : 0;
    // Equal levels share the priority. With a popup at 3 open, a default page at 0 fails 0 >= 3,
    // and regains priority once the maximum is back to 0. Without a manager the maximum is taken
    // as 0, so the page has priority.
    const bool priority = s32(m_inputLevel) >= highest;
    // The hooks run on a change alone, so the cursors are not reconfigured on every frame.
    if (priority == m_hasInputLevelPriority)
        return;
    m_hasInputLevelPriority = priority;
    if (priority)
        onTakePageInputLevelPriority();
    else
        onLosePageInputLevelPriority();
}

ECursorActivation QK_UIPage::getCursorActivationType() const
{
    return m_hasInputLevelPriority ? m_cursorActivationType : CursorIgnore;
}

void QK_UIPage::onTakePageInputLevelPriority()
{
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // A page that cannot be navigated by D-pad would be unusable in D-pad mode, so the pointer is
    // made the active input, except under CursorIgnore, which leaves the input untouched.
    if (!m_DPadNavigationAllow && m_cursorActivationType != CursorIgnore && input)
        input->changeInputPriority(EInputPriority_Cursor);
    if (!modules)
        return;
    // Applied once on taking priority; players connecting afterwards go through onConnectPlayer,
    // which has to agree with these cases.
    switch (m_cursorActivationType)
    {
    case CursorFirstPlayer:
        modules->enableCursor(PLAYER_0, 1);
        modules->disableAllCursorsExcept(PLAYER_0);
        break;
    case CursorAllPlayers:
        modules->enableAllCursors(1);
        break;
    case CursorNone:
    case CursorDRC:
        modules->enableAllCursors(0);
        break;
    case CursorAllPlayersAndDRC:
    case CursorIgnore:
        break;
    }
    // Must follow the switch, which may just have enabled this cursor: while the D-pad is in
    // charge the first player's pointer stays off.
    if (input && input->getInputPriority() == EInputPriority_DPad)
        modules->enableCursor(PLAYER_0, 0);
}

void QK_UIPage::onConnectPlayer(QK_PlayerId player, int connected)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    // Other players are ignored in first-player mode, whether they connect or leave. The modes not
    // handled here change no cursor.
    if (m_cursorActivationType == CursorFirstPlayer)
    {
        if (player == PLAYER_0)
            modules->enableCursor(player, connected);
    }
    else if (m_cursorActivationType == CursorAllPlayers || m_cursorActivationType == CursorAllPlayersAndDRC)
        modules->enableCursor(player, connected);
}

bool QK_UIPage::cursorOnScreen(QK_PlayerId player) const
{
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    if (!input)
        return false;
    const Vec2d pos = input->getCursorPosition(player);
    const Vec2d screen = Pickable::getScreenSize();
    // The margins let a pointer partly outside still count. On a 1280 by 720 screen, x may run
    // from -160 to 1330 and y from -170 to 780, bounds included.
    return pos.m_x >= -160.0f && pos.m_x <= screen.m_x + 50.0f && pos.m_y >= -170.0f && pos.m_y <= screen.m_y + 60.0f;
}

// ---------------------------------------------------------------- dispatch

void QK_UIPage::dispatchCursorPosition(u32 player, const Vec3d& position)
{
    const QK_UIInputManager* input = QK_UIInputManager::getptr();
    // In D-pad mode pointer positions are dropped, otherwise a resting pointer would keep
    // competing with the focus.
    if ((input && input->getInputPriority() == EInputPriority_DPad) || m_blockInputs || m_paused)
        return;
    // A widget may leave the list while it handles the position.
    const vector<QK_UIWidgetGroupMenu*> widgets = m_widgets;
    for (QK_UIWidgetGroupMenu* widget : widgets)
        if (widget && widget->GetActor())
            widget->checkCursorPosition(player, position);
}

bool QK_UIPage::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    // False means that blocked or paused input was not handed out. In other cases the result is
    // true, even when no widget is listed or reacts.
    if (m_blockInputs || m_paused)
        return false;
    // Navigation belongs to the first player; other players' D-pad actions skip this branch but
    // still reach the widgets below.
    if (m_DPadNavigationAllow && isDPadAction(action) && !m_widgets.empty() && player == PLAYER_0)
    {
        QK_UIInputManager* input = QK_UIInputManager::getptr();
        if (input && input->getInputPriority() != EInputPriority_DPad)
        {
            // The press that switches to D-pad mode also moves the focus. Hover is cleared right
            // after the switch, so no widget stays highlighted by a pointer that is no longer
            // followed.
            input->changeInputPriority(EInputPriority_DPad);
            resetButtonsOver(player);
        }
        // Taken before the move, to tell afterwards whether the focus really changed and deserves
        // a log line.
        const QK_UIWidgetGroupMenu* before = getCurrentFocusedWidget();
        const bool hadFocus = before && before->hasFocus(0);
        goToNextFocusedWidget(action);
        QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
        // Covers a press that moved nowhere, such as the first one on a page whose start cell has
        // coordinates but no focus yet. After a real move changeCurrentFocusedWidget has already
        // given the focus, and the test avoids giving it twice.
        if (focused && !focused->hasFocus(0))
            focused->gainFocus(0);
        if (focused && focused->GetActor() && GetActor() && (focused != before || !hadFocus))
            QAN_LOG_INFO("page '%s': D-pad focus on '%s'", GetActor()->getUserFriendly().cStr(),
                         focused->GetActor()->getUserFriendly().cStr());
    }
    else if (m_DPadNavigationAllow && action.getId() == s_menuBack && !m_widgets.empty() && player == PLAYER_0)
    {
        // Resets the coordinates alone; no widget gains or loses focus until a later D-pad press.
        m_currentFocusedLayout = m_firstFocusedLayout;
        m_currentFocusedIndex = m_firstFocusedIndex;
    }
    // Copied after navigation, since a widget may register or unregister others while handling the
    // action. Direction actions are passed on as well.
    const vector<QK_UIWidgetGroupMenu*> widgets = m_widgets;
    for (QK_UIWidgetGroupMenu* widget : widgets)
        if (widget)
            widget->receiveInput(u32(player), action, padType);
    return true;
}

void QK_UIPage::resetButtonsOver(QK_PlayerId player)
{
    const vector<QK_UIWidgetGroupMenu*> widgets = m_widgets;
    // Calls the widgets directly because dispatchCursorPosition ignores positions in D-pad mode.
    // The point lies far outside the screen, so a widget under the pointer sees it leave.
    for (QK_UIWidgetGroupMenu* widget : widgets)
        if (widget && widget->GetActor())
            widget->checkCursorPosition(u32(player), Vec3d(-10000.0f, -10000.0f, -10000.0f));
}

bool QK_UIPage::isDPadAction(const StringID& action) const
{
    const u32 id = action.getId();
    return id == s_menuLeft || id == s_menuRight || id == s_menuUp || id == s_menuDown;
}

void QK_UIPage::goToNextFocusedWidget(const StringID& action)
{
    switch (action.getId())
    {
    case s_menuRight:
        DPadGoRight();
        break;
    case s_menuLeft:
        DPadGoLeft();
        break;
    case s_menuUp:
        DPadGoUp();
        break;
    case s_menuDown:
        DPadGoDown();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- navigation grid

void QK_UIPage::initNavigationGrid()
{
    if (!m_DPadNavigationAllow)
        return;
    // Makes a refresh a full rebuild instead of adding the same widgets a second time. The focus
    // coordinates are not changed here.
    if (!m_navigationGrid.empty())
        clearNavigationGrid();
    const u32 rows = getNavigationGridRowCount();
    // Clamped at 0 first, as converting a negative float to unsigned is undefined.
    const u32 screenHeight = u32(std::max(0.0f, Pickable::getScreenSize().m_y));
    if (rows == 0)
        return;
    // The screen is cut into horizontal bands. At a height of 720 with 4 rows a band is 180 high:
    // y 400 falls in row 2, y 719 in row 3, and y 720 gives row 4, which is left out.
    const u32 rowHeight = screenHeight / rows;
    m_navigationGrid.resize(rows);
    // Without a screen every widget would fall into one band of height 0.
    if (rowHeight == 0)
        return;
    for (QK_UIWidgetGroupMenu* widget : m_widgets)
    {
        if (!widget || !widget->GetActor() || !widget->checkSensibleToCursor(0) ||
            !widget->m_autoAddToNavigationGrid || widget->IsClassCRC(StringID("QK_UIWidgetGroupMenu_CVFArrow").getId()))
            continue;
        // Above the screen (or not a number) has no band: converting such a
        // y to unsigned is undefined.
        const f32 y = widget->GetActor()->getPos().m_y;
        // Written as a negated comparison so that NaN, which fails every ordering test, is skipped
        // too. The upper bound is 2^32, the first value that no longer fits in a u32.
        if (!(y >= 0.0f) || y >= 4294967296.0f)
            continue;
        const u32 row = u32(y) / rowHeight;
        if (row >= rows || !widget->isDPadSensitive() || !widget->isInScreen())
            continue;
        m_navigationGrid[row].push_back(widget);
    }
    // horizontalMove steps through a row by index, so index order has to match the order on
    // screen.
    for (vector<QK_UIWidgetGroupMenu*>& row : m_navigationGrid)
        std::sort(row.begin(), row.end(), QK_UIPageImpl::horinzontalNavigationSort);
}

void QK_UIPage::clearNavigationGrid()
{
    if (!m_DPadNavigationAllow || m_navigationGrid.empty())
        return;
    // The cells are borrowed pointers, so nothing is deleted. The focus coordinates survive, but
    // lookups with them return null until the grid is built again.
    for (vector<QK_UIWidgetGroupMenu*>& row : m_navigationGrid)
        row.clear();
    m_navigationGrid.clear();
}

void QK_UIPage::initCurrentFocusedWidget()
{
    if (!m_DPadNavigationAllow)
        return;
    // Takes the leftmost widget of the first row that has one, whether enabled or not, and only
    // records where it is. If all rows are empty the previous coordinates remain.
    for (u32 row = 0; row < m_navigationGrid.size(); ++row)
        if (!m_navigationGrid[row].empty())
        {
            m_currentFocusedLayout = row;
            m_currentFocusedIndex = 0;
            return;
        }
}

QK_UIWidgetGroupMenu* QK_UIPage::getWidgetInNavigationGrid(u32 row, u32 column) const
{
    // This bounds test is what lets the focus coordinates outlive the grid: stale values give null
    // instead of a bad access.
    if (!m_DPadNavigationAllow || row >= m_navigationGrid.size() || column >= m_navigationGrid[row].size())
        return nullptr;
    return m_navigationGrid[row][column];
}

QK_UIWidgetGroupMenu* QK_UIPage::getCurrentFocusedWidget() const
{
    return getWidgetInNavigationGrid(m_currentFocusedLayout, m_currentFocusedIndex);
}

QK_UIWidgetGroupMenu* QK_UIPage::getWidgetInNavigationGridFromName(const String8& name) const
{
    for (const vector<QK_UIWidgetGroupMenu*>& row : m_navigationGrid)
        for (QK_UIWidgetGroupMenu* widget : row)
            if (widget && widget->GetActor() && widget->GetActor()->getUserFriendly() == name)
                return widget;
    return nullptr;
}

bool QK_UIPage::getWidgetCoordInNavigationGrid(const QK_UIWidgetGroupMenu* widget, u32& row, u32& column) const
{
    if (!m_DPadNavigationAllow)
        return false;
    // The outputs are written only on success, so callers may preload them with their current
    // position.
    for (u32 r = 0; r < m_navigationGrid.size(); ++r)
        for (u32 c = 0; c < m_navigationGrid[r].size(); ++c)
            if (m_navigationGrid[r][c] == widget)
            {
                row = r;
                column = c;
                return true;
            }
    return false;
}

bool QK_UIPage::isDisabledLayout(u32 row) const
{
    // A row outside the grid counts as disabled, and so does an empty one, which has no enabled
    // widget to end the loop below.
    if (!m_DPadNavigationAllow || row >= m_navigationGrid.size())
        return true;
    for (const QK_UIWidgetGroupMenu* widget : m_navigationGrid[row])
        if (widget && widget->isEnabled())
            return false;
    return true;
}

void QK_UIPage::changeCurrentFocusedWidget(u32 row, u32 column)
{
    QK_UIWidgetGroupMenu* previous = getCurrentFocusedWidget();
    QK_UIWidgetGroupMenu* next = getWidgetInNavigationGrid(row, column);
    // Focus changes hands only when both cells hold widgets and they differ; the old one loses it
    // first. The coordinates below are stored in any case, even for an empty cell.
    if (previous && next && previous != next)
    {
        previous->loseFocus(0);
        next->gainFocus(0);
    }
    m_currentFocusedLayout = row;
    m_currentFocusedIndex = column;
}

QK_UIWidgetGroupMenu* QK_UIPage::findClosestWidgetInLayout(const QK_UIWidgetGroupMenu* from, u32 row) const
{
    if (!m_DPadNavigationAllow || !from || !from->GetActor() || row >= m_navigationGrid.size())
        return nullptr;
    const Vec3d origin = from->GetActor()->getPos();
    QK_UIWidgetGroupMenu* best = nullptr;
    // Also the search limit: a widget 10000 units away or more is never chosen.
    f32 bestDistance = 10000.0f;
    for (QK_UIWidgetGroupMenu* widget : m_navigationGrid[row])
    {
        if (!widget || widget == from || !widget->isEnabled() || !widget->GetActor())
            continue;
        const Vec3d pos = widget->GetActor()->getPos();
        const f32 dx = pos.m_x - origin.m_x;
        const f32 dy = pos.m_y - origin.m_y;
        const f32 distance = std::sqrt(dx * dx + dy * dy);
        // From (300, 100), a widget at (200, 300) is about 223.6 away and one at (350, 300) about
        // 206.2, so the second wins. On a tie the earlier cell in the row is kept.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = widget;
        }
    }
    return best;
}

bool QK_UIPage::jumpTarget(const String8& name, u32& row, u32& column) const
{
    const QK_UIWidgetGroupMenu* target = getWidgetInNavigationGridFromName(name);
    // Row and column may already be overwritten when a disabled target makes this false, so they
    // count only on true.
    return target && getWidgetCoordInNavigationGrid(target, row, column) && target->isEnabled();
}

void QK_UIPage::horizontalMove(bool right)
{
    if (!m_DPadNavigationAllow)
        return;
    const QK_UIWidgetGroupMenu* current = getCurrentFocusedWidget();
    // A widget can name its own neighbour for a direction, and that name takes precedence over the
    // grid order.
    const String8 jump = current ? (right ? current->m_cursorFlowRight : current->m_cursorFlowLeft) : String8();
    u32 row = m_currentFocusedLayout;
    u32 column = m_currentFocusedIndex;
    if (!jump.isEmpty())
    {
        // A named target that is absent from the grid or disabled ends the move; the nearest cell
        // is not tried instead.
        if (jumpTarget(jump, row, column))
            changeCurrentFocusedWidget(row, column);
        return;
    }
    if (row >= m_navigationGrid.size())
        return;
    const vector<QK_UIWidgetGroupMenu*>& cells = m_navigationGrid[row];
    // Signed, so that stepping left from column 0 gives -1 and ends the loop instead of wrapping
    // to a huge index.
    s64 c = s64(column);
    do
        c += right ? 1 : -1;
    while (c >= 0 && c < s64(cells.size()) && !(cells[u32(c)] && cells[u32(c)]->isEnabled()));
    // Running off either end keeps the focus where it is, with no wrap-around. In a row of A,
    // disabled B and C, moving right from A skips index 1 and lands on C; moving right again does
    // nothing.
    if (c < 0 || c >= s64(cells.size()))
        return;
    changeCurrentFocusedWidget(row, u32(c));
}

void QK_UIPage::verticalMove(bool up)
{
    if (!m_DPadNavigationAllow)
        return;
    const QK_UIWidgetGroupMenu* current = getCurrentFocusedWidget();
    // Upward moves continue without a focused widget, but findClosestWidgetInLayout needs an
    // origin and returns null, so the focus stays put then as well.
    if (!up && !current)
        return;
    const String8 jump = current ? (up ? current->m_cursorFlowUp : current->m_cursorFlowDown) : String8();
    u32 row = m_currentFocusedLayout;
    u32 column = m_currentFocusedIndex;
    if (!jump.isEmpty())
    {
        if (jumpTarget(jump, row, column))
            changeCurrentFocusedWidget(row, column);
        return;
    }
    const u32 rows = m_navigationGrid.size();
    if (up)
    {
        // A row equal to the row count is allowed, because the loop decrements before it reads the
        // grid.
        if (row == 0 || row > rows)
            return;
        // Skips rows with nothing to focus. The loop also halts at row 0 without judging it, so
        // that row may still be empty or disabled and is tested further down.
        do
            --row;
        while (row > 0 && (m_navigationGrid[row].empty() || isDisabledLayout(row)));
    }
    else
    {
        // Already on the last row, or the grid is empty.
        if (row + 1 >= rows)
            return;
        do
            ++row;
        while (row < rows && (m_navigationGrid[row].empty() || isDisabledLayout(row)));
        if (row >= rows)
            return;
    }
    if (m_navigationGrid[row].empty())
        return;
    // The column is picked by distance rather than by index, since rows may hold different numbers
    // of widgets.
    const QK_UIWidgetGroupMenu* target = findClosestWidgetInLayout(current, row);
    u32 targetRow = 0;
    // A row whose widgets are all disabled yields no target, which covers the unjudged row 0 of an
    // upward move.
    if (!target || !getWidgetCoordInNavigationGrid(target, targetRow, column) || !target->isEnabled())
        return;
    changeCurrentFocusedWidget(targetRow, column);
}

void QK_UIPage::DPadGoRight()
{
    horizontalMove(true);
}

void QK_UIPage::DPadGoLeft()
{
    horizontalMove(false);
}

void QK_UIPage::DPadGoUp()
{
    verticalMove(true);
}

void QK_UIPage::DPadGoDown()
{
    verticalMove(false);
}

// ---------------------------------------------------------------- back button

void QK_UIPage::initBackButton()
{
    const Actor* actor = GetActor();
    if (!actor)
        return;
    // Looks at direct children only and takes the first one with both the name and the component.
    // If none matches, m_backButton keeps its earlier value.
    for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        if (!child || child->getUserFriendly() != String8("ui_wdg_topleft"))
            continue;
        if (auto* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
        {
            m_backButton = button;
            return;
        }
    }
}

void QK_UIPage::activateBackButton(int on)
{
    if (!m_backButton)
        return;
    // Acts only when the state really changes, so repeated calls do not replay the button's tapes.
    if (on && !m_backButton->isEnabled())
    {
        m_backButton->playUITapeLabel(String8("ENABLE"), false);
        m_backButton->changeState(ST_Enabled);
        m_backButton->setEnable(true);
    }
    else if (!on && m_backButton->isEnabled())
    {
        m_backButton->changeState(ST_Disabled);
        m_backButton->setEnable(false);
        m_backButton->playUITapeLabel(String8("HIDE"), false);
    }
}

} // namespace QAN
