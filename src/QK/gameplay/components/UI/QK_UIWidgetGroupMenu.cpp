/*
 * Runs an interactive menu widget through a state machine fed by cursor, focus, button and event
 * input. Loading builds the states and transitions. Afterwards cursor positions and focus calls
 * edit one list of players over the widget, and its first arrival and last departure become
 * triggers for the current state. Press and release become triggers too, for players in that list.
 * changeState is where one state gives way to another and where the matching transitions fire. The
 * page found above the actor is cached with a handle, and is told of arrivals, departures and
 * validation.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventEnableWidgetGroupMenu.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu();
}

QK_UIWidgetGroupMenu::~QK_UIWidgetGroupMenu()
{
    destroyStates();
    destroyTransitions();
}

void QK_UIWidgetGroupMenu::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // One member sequence serves both writing and reading, so a member added or moved here changes
    // both directions. The two enums travel as u32 and are turned back into enums further down,
    // after a range check.
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
    u32 state = u32(m_defaultStateID);
    QAN_SERIALIZE_MEMBER(state);
    QAN_SERIALIZE_OBJECT(m_collisionBox);
    u32 cursor = u32(m_isSensibleToCursor);
    QAN_SERIALIZE_MEMBER(cursor);
    QAN_SERIALIZE_MEMBER(m_DPadSensitive);
    QAN_SERIALIZE_MEMBER(m_cursorFlowLeft);
    QAN_SERIALIZE_MEMBER(m_cursorFlowRight);
    QAN_SERIALIZE_MEMBER(m_cursorFlowUp);
    QAN_SERIALIZE_MEMBER(m_cursorFlowDown);
    QAN_SERIALIZE_MEMBER(m_tag);
    QAN_SERIALIZE_MEMBER(m_userData);
    QAN_SERIALIZE_MEMBER(m_isHandMagnetic);
    QAN_SERIALIZE_MEMBER(m_magnetismOffset);
    if (!serializer->isReading())
        return;
    // A rejected number leaves the member as it was. On a new widget, a state of 7 keeps
    // ST_Enabled and a cursor value of 6 keeps CursorFirstPlayer.
    if (state > u32(ST_Unchecked))
        serializer->rejectValue("menu widget default state outside 0..6");
    else
        m_defaultStateID = EWidgetStateID(state);
    if (cursor > u32(CursorIgnore))
        serializer->rejectValue("menu widget cursor activation outside 0..5");
    else
        m_isSensibleToCursor = ECursorActivation(cursor);
}

// ---------------------------------------------------------------- states

void QK_UIWidgetGroupMenu::destroyStates()
{
    // m_currentState is a borrowed pointer into m_states, which owns the objects, so it is dropped
    // before they are deleted. After this call changeState and sendTrigger do nothing until
    // initializeStates picks a state again.
    m_currentState = nullptr;
    for (QK_UIWidgetState* state : m_states)
        deleteCategory(state);
    m_states.clear();
}

void QK_UIWidgetGroupMenu::destroyTransitions()
{
    for (QK_UIWidgetStateTransition* transition : m_transitions)
        deleteCategory(transition);
    m_transitions.clear();
}

void QK_UIWidgetGroupMenu::createStates()
{
    // Each state keeps a pointer back to this widget, so the states must not outlive it; the
    // destructor deletes them.
    m_states.reserve(5);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Focused(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Selected(this));
}

void QK_UIWidgetGroupMenu::createStatesTransitions()
{
    struct Row
    {
        EWidgetStateID source;
        EWidgetStateID target;
        const char* label;
    };
    // A pair without a row can still be travelled: changeState swaps the states but no transition
    // fires. Disabling a highlighted widget is such a case, as ST_Highlighted to ST_Disabled is
    // not listed. Order matters only between rows with the same source and target, and there are
    // none here.
    static const Row s_rows[] = {
            {ST_Enabled, ST_Disabled, "DISABLE"},        {ST_Disabled, ST_Enabled, "ENABLE"},
            {ST_Enabled, ST_Highlighted, "MOUSE_OVER"},  {ST_Highlighted, ST_Enabled, "MOUSE_OUT"},
            {ST_Enabled, ST_Focused, "FOCUS"},           {ST_Focused, ST_Enabled, "UNFOCUS"},
            {ST_Focused, ST_Highlighted, "MOUSE_OVER"},  {ST_Highlighted, ST_Selected, "MOUSE_DOWN"},
            {ST_Selected, ST_Highlighted, "MOUSE_UP"},
    };
    m_transitions.reserve(9);
    for (const Row& row : s_rows)
        m_transitions.push_back(new (MemoryId::mId_UI)
                                        QK_UIWidgetStateTransition(this, row.source, row.target, String8(row.label)));
}

void QK_UIWidgetGroupMenu::initializeStates()
{
    // A second load starts from fresh states.
    destroyStates();
    destroyTransitions();
    // Both creators are virtual, so a derived button supplies its own set. They run from loading
    // because a virtual call made in this class's constructor would not reach a derived override.
    createStates();
    createStatesTransitions();
    // The default may name a state that createStates did not build. getState then gives null, and
    // the widget ignores triggers and state changes.
    m_currentState = getState(m_defaultStateID);
}

QK_UIWidgetState* QK_UIWidgetGroupMenu::getState(EWidgetStateID id) const
{
    for (QK_UIWidgetState* state : m_states)
        if (state->m_ID == id)
            return state;
    return nullptr;
}

void QK_UIWidgetGroupMenu::addOrChangeStateTransition(EWidgetStateID source, EWidgetStateID target,
                                                      const String8& label)
{
    // The loop does not stop at the first match, so duplicates of a pair all get the new label.
    // Otherwise changeState, which fires every match, would play old and new labels together.
    bool found = false;
    for (QK_UIWidgetStateTransition* transition : m_transitions)
        if (transition->m_sourceID == source && transition->m_targetID == target)
        {
            transition->ChangeUITrigger(label);
            found = true;
        }
    if (!found)
        m_transitions.push_back(new (MemoryId::mId_UI) QK_UIWidgetStateTransition(this, source, target, label));
}

bool QK_UIWidgetGroupMenu::validateStateMachine() const
{
    // Compares each pair once. Two states with one id are refused because getState returns the
    // first it meets, which leaves the second out of reach.
    for (u32 i = 0; i < m_states.size(); ++i)
        for (u32 j = i + 1; j < m_states.size(); ++j)
            if (m_states[i]->m_ID == m_states[j]->m_ID)
                return false;
    return m_currentState != nullptr;
}

void QK_UIWidgetGroupMenu::changeState(EWidgetStateID id)
{
    // Without a current state the widget answers nothing.
    if (!m_currentState || m_currentState->m_ID == id)
        return;
    m_currentState->leaveState();
    QK_UIWidgetState* target = getState(id);
    if (!target)
        return;
    // m_currentState stays on the source while the transitions run, so a hook that asks for the
    // current state sees the one being left. The target takes over after the last transition, and
    // enterState then runs with it in place.
    const EWidgetStateID source = m_currentState->m_ID;
    // By index: a transition's hook may append transitions.
    for (u32 i = 0; i < m_transitions.size(); ++i)
    {
        // The pointer is fetched afresh on each pass, as an append may move the vector's storage.
        // Transitions appended by a hook are visited in this same loop, since the size is read
        // again each time.
        QK_UIWidgetStateTransition* transition = m_transitions[i];
        if (transition->m_sourceID == source && transition->m_targetID == id)
            transition->transitionAction();
    }
    m_currentState = target;
    m_currentState->enterState();
}

void QK_UIWidgetGroupMenu::sendTrigger(EUIWigdetExtTrigger trigger, unsigned int player)
{
    if (m_currentState)
        m_currentState->receive(trigger, player);
}

// ---------------------------------------------------------------- life cycle

void QK_UIWidgetGroupMenu::onActorLoaded(HotReloadType /*hotReload*/)
{
    // The box is placed at the actor's 2D position and keeps the width and height it already has,
    // such as those read by SerializeImpl.
    if (Actor* actor = GetActor())
        m_collisionBox.setSize(actor->get2DPos(), m_collisionBox.m_width, m_collisionBox.m_height);
    initializeStates();
    m_playersOver.clear();
}

void QK_UIWidgetGroupMenu::Update(f32 dt)
{
    QK_UIWidgetGroup::Update(dt);
    m_collisionBox.update(GetActor());
}

void QK_UIWidgetGroupMenu::onBecomeInactive()
{
    clearPlayersOver();
}

void QK_UIWidgetGroupMenu::onStartDestroy()
{
    // The raw pointer is compared with what the handle resolves to before it is used, because the
    // page actor may have been destroyed first. Unregistering has to come before the two members
    // are cleared, as they are the way to the page.
    Actor* pageActor = m_parentPage && m_parentPageRef.getObject() == m_parentPage ? m_parentPage : nullptr;
    if (QK_UIPage* page = pageActor ? pageActor->GetComponent<QK_UIPage>() : nullptr)
        page->unregisterWidget(this);
    m_parentPage = nullptr;
    m_parentPageRef = ObjectRef();
    QK_UIWidgetGroup::onStartDestroy();
}

void QK_UIWidgetGroupMenu::onElementsReady()
{
    QK_UIWidgetGroup::onElementsReady();
    // Called for its side effect: the search registers this widget with the page it finds.
    getParentPage();
    updateBonusMojoState();
}

void QK_UIWidgetGroupMenu::onEvent(Event* event)
{
    // The base handles the event first. An enable event then acts on widgets whose tag equals the
    // event's, so several widgets sharing a tag switch together.
    QK_UIWidgetGroup::onEvent(event);
    if (const auto* enable = DynamicCast<QK_UIEventEnableWidgetGroupMenu>(event))
        if (enable->m_tag == m_tag)
            setEnable(enable->m_toEnable != 0);
}

void QK_UIWidgetGroupMenu::setEnable(bool enable)
{
    // The flag and the state are separate: isEnabled gates cursor and button input, while the
    // state decides how triggers are answered. Enabling a widget that is already highlighted takes
    // it back to ST_Enabled.
    m_enabled = enable;
    changeState(enable ? ST_Enabled : ST_Disabled);
}

// ---------------------------------------------------------------- page

Actor* QK_UIWidgetGroupMenu::getParentPage()
{
    // The cached page holds while its handle still resolves to the same actor. Once it does not,
    // the search starts over and registers the widget with the page found then. A widget without a
    // page repeats the walk on each call.
    if (m_parentPage && m_parentPageRef.getObject() == m_parentPage)
        return m_parentPage;
    m_parentPage = nullptr;
    Actor* current = GetActor();
    // Bounded: a cycle of binds must not hang the menu.
    for (u32 depth = 0; current && depth < 64; ++depth)
    {
        // The walk starts at the parent, so a page component on the widget's own actor is not
        // considered.
        const ActorRef parentRef = current->getParent();
        if (!parentRef.isValid())
            break;
        Actor* parent = parentRef.getActor();
        if (!parent)
            break;
        if (QK_UIPage* page = parent->GetComponent<QK_UIPage>())
        {
            m_parentPage = parent;
            m_parentPageRef = parent->getRef();
            page->registerWidget(this);
            break;
        }
        current = parent;
    }
    return m_parentPage;
}

QK_UIPage* QK_UIWidgetGroupMenu::getParentPageComponent()
{
    Actor* page = getParentPage();
    return page ? page->GetComponent<QK_UIPage>() : nullptr;
}

// ---------------------------------------------------------------- players over

bool QK_UIWidgetGroupMenu::checkSensibleToCursor(unsigned int player) const
{
    // Under CursorFirstPlayer player 0 passes and player 1 does not; under CursorAllPlayers both
    // pass.
    if (m_isSensibleToCursor == CursorNone || m_isSensibleToCursor == CursorDRC)
        return false;
    return player == 0 || m_isSensibleToCursor != CursorFirstPlayer;
}

bool QK_UIWidgetGroupMenu::hasFocus(unsigned int player) const
{
    // True for a cursor as well as for D-pad focus, since both are recorded in m_playersOver.
    for (u32 over : m_playersOver)
        if (over == player)
            return true;
    return false;
}

void QK_UIWidgetGroupMenu::addPlayerOver(unsigned int player)
{
    // Keeps each player in the list once. removePlayerOver erases a single entry and playerOut
    // tests for a size of 1, so both rely on this.
    if (!hasFocus(player))
        m_playersOver.push_back(player);
}

void QK_UIWidgetGroupMenu::removePlayerOver(unsigned int player)
{
    for (u32 i = 0; i < m_playersOver.size(); ++i)
        if (m_playersOver[i] == player)
        {
            m_playersOver.erase(m_playersOver.begin() + i);
            return;
        }
}

bool QK_UIWidgetGroupMenu::hasCursorOver(unsigned int player) const
{
    return player < s_maxPlayers && m_hasCursorOver[player] != 0;
}

// The page's cursor hooks are onButtonCursorIn/Out, which some screens call
// onButtonOver/Out: one pair serves both, told on the first arrival and the
// last departure only.
void QK_UIWidgetGroupMenu::playerIn(unsigned int player, EUIWigdetExtTrigger trigger)
{
    // The player is added after the hooks, so during them hasFocus is still false for the first
    // arrival. With no page above, no trigger is sent, yet the player is recorded.
    if (m_playersOver.empty())
        if (Actor* pageActor = getParentPage())
        {
            if (QK_UIPage* page = pageActor->GetComponent<QK_UIPage>())
                page->onButtonCursorIn(GetActor(), player);
            sendTrigger(trigger, player);
        }
    addPlayerOver(player);
}

void QK_UIWidgetGroupMenu::playerOut(unsigned int player, EUIWigdetExtTrigger trigger)
{
    // With players 0 and 1 over, the departure of 0 is silent and that of 1 is told. The player is
    // removed last, so hasFocus is still true while the trigger and the page hook run. A player
    // who is not in the list changes nothing.
    if (m_playersOver.size() == 1 && m_playersOver[0] == player)
    {
        sendTrigger(trigger, player);
        if (QK_UIPage* page = getParentPageComponent())
            page->onButtonCursorOut(GetActor(), player);
    }
    removePlayerOver(player);
}

void QK_UIWidgetGroupMenu::manageCursorIn(unsigned int player)
{
    playerIn(player, ExtTrigger_CursorIn);
}

void QK_UIWidgetGroupMenu::manageCursorOut(unsigned int player)
{
    playerOut(player, ExtTrigger_CursorOut);
}

void QK_UIWidgetGroupMenu::gainFocus(unsigned int player)
{
    playerIn(player, ExtTrigger_FocusIn);
}

void QK_UIWidgetGroupMenu::loseFocus(unsigned int player)
{
    playerOut(player, ExtTrigger_FocusOut);
}

void QK_UIWidgetGroupMenu::returnToEnabled(unsigned int player)
{
    // Takes the player off the list without the page's cursor-out hook, unlike playerOut.
    sendTrigger(ExtTrigger_Reset, player);
    removePlayerOver(player);
}

void QK_UIWidgetGroupMenu::returnToEnabled()
{
    sendTrigger(ExtTrigger_Reset, 0);
}

void QK_UIWidgetGroupMenu::checkCursorPosition(unsigned int player, Vec3d pos)
{
    // Only players 0..6 have an entry; a cursor from any other index is
    // ignored whole rather than written past the table or half-handled.
    if (player >= s_maxPlayers)
        return;
    const bool inside = m_collisionBox.contains(pos);
    // Recorded before the checks below, so hasCursorOver stays current even for a disabled widget
    // or a player whose cursor it does not answer.
    m_hasCursorOver[player] = inside ? 1 : 0;
    if (!checkSensibleToCursor(player) || !isEnabled())
        return;
    // May be called repeatedly with the cursor at rest: a second arrival finds the list occupied,
    // and a second departure finds the player gone, so neither sends another trigger.
    if (inside)
        manageCursorIn(player);
    else
        manageCursorOut(player);
}

void QK_UIWidgetGroupMenu::receiveInput(unsigned int player, const StringID& action, PadType /*pad*/)
{
    if (!isEnabled())
        return;
    EUIWigdetExtTrigger trigger;
    if (action.getId() == s_pressActionId)
        trigger = ExtTrigger_Press;
    else if (action.getId() == s_releaseActionId)
        trigger = ExtTrigger_Release;
    else
        return;
    // Press and release count for players already over the widget; those of others are dropped.
    if (hasFocus(player))
        sendTrigger(trigger, player);
}

void QK_UIWidgetGroupMenu::triggerValidate(unsigned int player)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The broadcast needs a usable tag, but the page is told of the click either way, after the
    // broadcast. The event lives on the stack, so a receiver must not keep its address.
    if (modules && GetActor() && m_tag.isValid() && m_tag != StringID(""))
    {
        QK_UIEventBase event(m_tag, GetActor()->getRef());
        event.m_UserData = m_userData;
        modules->broadcastEvent(&event);
    }
    if (QK_UIPage* page = getParentPageComponent())
        page->OnButtonClick(GetActor(), player);
}

// ---------------------------------------------------------------- screen

bool QK_UIWidgetGroupMenu::isInScreen() const
{
    const Actor* actor = GetActor();
    if (!actor)
        return false;
    const Vec2d screen = Pickable::getScreenSize();
    const Vec3d pos = actor->getPos();
    // The bounds are inclusive. On a screen 1280 wide, x may run from -125 to 1405.
    return pos.m_x >= -s_screenMargin && pos.m_x <= screen.m_x + s_screenMargin && pos.m_y >= -s_screenMargin &&
           pos.m_y <= screen.m_y + s_screenMargin;
}

Vec2d QK_UIWidgetGroupMenu::getMagneticPos() const
{
    const f32 factor = Pickable::referenceToCurrentResolutionFactor();
    // The offset is added before scaling, so it is in the same units as the box centre. A centre x
    // of 600, an offset of 20 and a factor of 1.5 give 930.
    return Vec2d((m_collisionBox.m_center.m_x + m_magnetismOffset.m_x) * factor,
                 (m_collisionBox.m_center.m_y + m_magnetismOffset.m_y) * factor);
}

void QK_UIWidgetGroupMenu::updateBonusMojoState()
{
    // Changing m_isBonusMojo plays nothing by itself; this must be called again for the label to
    // follow.
    playUITapeLabel(String8(m_isBonusMojo ? "MOJO_BONUS_ON" : "MOJO_BONUS_OFF"), false);
}

} // namespace QAN
