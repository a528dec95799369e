/*
 * Drives a carousel cover from its first focus to a press. gainFocus moves an enabled cover to
 * Focused, and Update lets it rest there for a dwell time before it turns Highlighted and the
 * carousel is told. A press then has to pass receiveInput and acceptsPress, and takes a
 * highlighted cover to Selected. These steps share the focus timer and the list of players over
 * the cover, so code that changes focus must keep both up to date.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Cover)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverSong)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Cover_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverSong_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Cover, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSong, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Cover_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSong_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Cover_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Cover();
}

ActorComponent* QK_UIWidgetGroupMenu_CoverSong_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverSong();
}

void QK_UIWidgetGroupMenu_Cover::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_ChangePage);
    s32 type = s32(m_coverType);
    QAN_SERIALIZE_MEMBER(type);
    if (serializer->isReading())
    {
        // 9 was never a cover type; anything outside 0..20 is bad data.
        if (type < CVF_COVERTYPE_NONE || type > CVF_COVERTYPE_DANCERCARD_NEW || type == 9)
        {
            serializer->rejectValue("cover type outside 0..20");
            type = CVF_COVERTYPE_NONE;
        }
        m_coverType = ECoverType(type);
    }
}

// ---------------------------------------------------------------- states

void QK_UIWidgetState_Cover_Enabled::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (m_owner && (trigger == ExtTrigger_CursorIn || trigger == ExtTrigger_FocusIn))
        m_owner->changeState(ST_Focused);
}

// A pointer leaving is not handled here, in line with manageCursorOut. The way on to Highlighted
// is s_focusHeld, which Update sends when the dwell is over.
void QK_UIWidgetState_Cover_Focused::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_FocusOut || trigger == ExtTrigger_Reset)
        m_owner->changeState(ST_Enabled);
    else if (trigger == QK_UIWidgetGroupMenu_Cover::s_focusHeld)
        m_owner->changeState(ST_Highlighted);
}

// Focus coming and going changes just the look here, so a highlighted cover stays highlighted when
// its pointer leaves; it takes a Reset to bring it back to Enabled.
void QK_UIWidgetState_Cover_Highlighted::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (!m_owner)
        return;
    switch (trigger)
    {
    case ExtTrigger_CursorIn:
    case ExtTrigger_FocusIn:
        m_owner->playUITapeLabel(String8("FOCUS"), false);
        break;
    case ExtTrigger_CursorOut:
    case ExtTrigger_FocusOut:
        m_owner->playUITapeLabel(String8("UNFOCUS"), false);
        break;
    case ExtTrigger_Press:
        m_owner->changeState(ST_Selected);
        break;
    case ExtTrigger_Reset:
        m_owner->changeState(ST_Enabled);
        break;
    default:
        break;
    }
}

void QK_UIWidgetGroupMenu_Cover::createStates()
{
    m_states.reserve(5);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Cover_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Cover_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Cover_Focused(this));
    // The generic Selected: a release validates and goes back to
    // Highlighted; a pointer or focus leaving or a reset passes through
    // Highlighted to Enabled.
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Selected(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
}

// ---------------------------------------------------------------- page

QK_UIPage_CVF_Base* QK_UIWidgetGroupMenu_Cover::getCarouselPage()
{
    Actor* page = getParentPage();
    return page ? page->GetComponent<QK_UIPage_CVF_Base>() : nullptr;
}

void QK_UIWidgetGroupMenu_Cover::changeState(EWidgetStateID id)
{
    if (!m_currentState || m_currentState->m_ID == id)
        return;
    QK_UIWidgetGroupMenu_ChangePage::changeState(id);
    // The state is read again because the base call may not have ended in Highlighted. Gaining
    // focus for player 0 means a highlighted cover has someone over it; with nobody there,
    // acceptsPress would refuse its presses on a carousel.
    if (id == ST_Highlighted && m_currentState && m_currentState->m_ID == ST_Highlighted)
        gainFocus(0);
}

// The first player over the cover sends FocusIn, restarts the dwell and tells the page; later
// players are just recorded. The player is added last because the emptiness test depends on it.
void QK_UIWidgetGroupMenu_Cover::gainFocus(unsigned int player)
{
    if (m_playersOver.empty())
    {
        sendTrigger(ExtTrigger_FocusIn, player);
        m_focusTime = 0.0f;
        if (QK_UIPage* page = getParentPageComponent())
            page->onButtonCursorIn(GetActor(), player);
    }
    addPlayerOver(player);
}

void QK_UIWidgetGroupMenu_Cover::loseFocus(unsigned int player)
{
    if (!m_playersOver.empty() && hasFocus(player))
    {
        sendTrigger(ExtTrigger_FocusOut, player);
        m_focusTime = 0.0f;
        if (m_currentState && m_currentState->m_ID == ST_Focused)
            returnToEnabled(player);
        // A cover that stays highlighted keeps its place with the page, so the page hears of the
        // cursor leaving only in the other states.
        if (!m_currentState || m_currentState->m_ID != ST_Highlighted)
            if (QK_UIPage* page = getParentPageComponent())
                page->onButtonCursorOut(GetActor(), player);
    }
    removePlayerOver(player);
}

// Reset leaves Highlighted as well as Focused, so this works where FocusOut alone would just play
// a label.
void QK_UIWidgetGroupMenu_Cover::returnToEnabled(unsigned int player)
{
    sendTrigger(ExtTrigger_Reset, player);
    m_focusByPad = 0;
    removePlayerOver(player);
}

void QK_UIWidgetGroupMenu_Cover::manageCursorOut(unsigned int /*player*/)
{
    // The carousel decides focus changes through its highlight rules; a
    // pointer leaving a cover changes nothing by itself.
}

void QK_UIWidgetGroupMenu_Cover::Update(f32 dt)
{
    QK_UIWidgetGroupMenu_ChangePage::Update(dt);
    if (!m_currentState || m_currentState->m_ID != ST_Focused)
        return;
    // Time builds up only while Focused and must exceed 0.3 s. With updates of 0.125 s it stands
    // at 0.25 after the second and 0.375 after the third, which is the one that fires.
    m_focusTime += dt;
    if (m_playersOver.empty() || m_focusTime <= s_highlightDwell)
        return;
    Actor* pageActor = getParentPage();
    if (!pageActor)
        return;
    // Fast scrolling holds the highlight back without resetting the timer, so a cover that is
    // still focused and has waited long enough is highlighted on the first update after the scroll
    // ends.
    QK_UIPage_CVF_Base* carousel = pageActor->GetComponent<QK_UIPage_CVF_Base>();
    if (carousel && carousel->m_fastScrollActivated)
        return;
    m_focusTime = 0.0f;
    sendTrigger(s_focusHeld, 0);
    if (carousel)
        carousel->onButtonChange(GetActor(), 0);
}

bool QK_UIWidgetGroupMenu_Cover::acceptsPress(unsigned int player)
{
    // Without an input manager the cursor is taken as (-1, -1), which is off screen, so the tests
    // that need an on-screen pointer do not refuse the press.
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    const EInputPriority priority = input ? input->getInputPriority() : EInputPriority_Cursor;
    const Vec2d cursor = input ? input->getCursorPosition(QK_PlayerId(player)) : Vec2d(-1.0f, -1.0f);
    const Vec2d screen = Pickable::getScreenSize();
    const bool inScreen = cursor.m_x >= 0.0f && cursor.m_x <= screen.m_x && cursor.m_y >= 0.0f && cursor.m_y <= screen.m_y;
    const bool inBox = m_collisionBox.contains(cursor);

    // A Selected cover skips the carousel tests, so the release that ends a press is not refused
    // because pointers have moved meanwhile. The button count must be exactly 1: none under a
    // pointer refuses just as two do.
    QK_UIPage_CVF_Base* carousel = getCarouselPage();
    if (carousel && (!m_currentState || m_currentState->m_ID != ST_Selected))
    {
        // A pointer resting elsewhere on screen while several buttons are
        // under pointers must not choose this cover.
        if (carousel->m_buttonsOver.size() != 1 && priority != EInputPriority_DPad && inScreen)
            return false;
        if (m_playersOver.empty() || carousel->isCursorOnArrow())
            return false;
    }
    // This test holds for a Selected cover too: with the cursor in charge, a release outside the
    // box is dropped.
    if (inScreen && !inBox && priority == EInputPriority_Cursor)
        return false;
    return true;
}

void QK_UIWidgetGroupMenu_Cover::receiveInput(unsigned int player, const StringID& action, PadType /*pad*/)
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
    if (!hasFocus(player) || !acceptsPress(player))
        return;
    sendTrigger(trigger, player);
}

} // namespace QAN
