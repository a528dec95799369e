/*
 * Implements the concrete message boxes, which differ in what closes them: a log entry at start, a
 * timer, a polled condition, or a press on one of up to three buttons. Each start() calls its
 * parent's first and adds captions or a countdown only if that succeeded. Presses arrive through
 * TRCMessage_Base::update(), which calls the virtual onValidate(); the button boxes compare the
 * frame stamped at start with the running one before they close. Boxes that also watch a timer or
 * condition do so after that call, and only while still alive.
 */
#include "engine/trc/TRCMessages.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/trc/TRCLocalisation_Detail.h"
#include "engine/trc/TRCTask.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

namespace
{

// Each name selects the UI page a box is shown on, so it has to match a page that exists with that
// number of buttons.
const char* const s_trcPage0 = "menuGeneric0Button";
const char* const s_trcPage1 = "menuGeneric1Buttons";
const char* const s_trcPage2 = "menuGeneric2Buttons";
const char* const s_trcPage3 = "menuGeneric3Buttons";

// Captions are passed by pointer because the markers are replaced in place; one template serves
// both the text and the number overloads.
template <typename V>
void trcInsertInCaptions(std::initializer_list<String8*> captions, const String8& name, const V& value)
{
    for (String8* caption : captions)
        LocalisationManager::insertTextValue(*caption, name, value);
}

StringID trcButtonItem(ButtonType type)
{
    const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
    // Without an adapter the result is Invalid, which matches no press coming from update(), since
    // that forwards valid items only.
    return adapter ? adapter->getButtonIDFromButtonType(type) : StringID::Invalid;
}

} // namespace

// ---------------------------------------------------------------- critical

QAN_IMPLEMENT_CREATION(TRCMessage_Critical, mId_System)

TRCMessage_Critical::~TRCMessage_Critical() = default;

TRCMessage_Critical::TRCMessage_Critical()
{
    setCriticalDefaults();
}

TRCMessage_Critical::TRCMessage_Critical(ErrorContext context, s32 errorCode)
    : TRCMessage_Base(StringID::Invalid, context, errorCode)
{
    setCriticalDefaults();
}

void TRCMessage_Critical::setCriticalDefaults()
{
    // Set in the body because both members belong to the base class, and shared so that both
    // constructors give the same box.
    m_useUIMessageSystem = 1;
    m_systemPriority = HighPriority;
}

bool TRCMessage_Critical::start()
{
    if (!TRCMessage_Base::start())
        return false;
    // No system dialog exists to show it: the text goes to the log and the
    // raiser is told through the usual close notification.
    QAN_LOG_WARNING("Critical system message %d (code %d): %s %s", s32(m_ErrorContext), m_errorCode,
                    m_title.cStr(), m_message.cStr());
    // The box is closed by the time start() returns true, so a caller has to look at isAlive()
    // before treating it as on display. With no answer given, the raiser reads
    // Answer_InvalidButton.
    killWithCallback();
    return true;
}

// ---------------------------------------------------------------- no button, timer

QAN_IMPLEMENT_CREATION(TRCMessage_NoButtonTimer, mId_System)

TRCMessage_NoButtonTimer::~TRCMessage_NoButtonTimer() = default;

TRCMessage_NoButtonTimer::TRCMessage_NoButtonTimer() : TRCMessage_Base(StringID(s_trcPage0), GenericContexte, 0) {}

TRCMessage_NoButtonTimer::TRCMessage_NoButtonTimer(f64 seconds, ErrorContext context, s32 errorCode)
    : TRCMessage_Base(StringID(s_trcPage0), context, errorCode), m_timer(seconds)
{
}

bool TRCMessage_NoButtonTimer::start()
{
    if (!TRCMessage_Base::start())
        return false;
    // The countdown is loaded here and not in the constructor, so time spent waiting to be shown
    // does not count. m_timer keeps the full duration.
    m_openingTime = m_timer;
    return true;
}

void TRCMessage_NoButtonTimer::update(f64 elapsedSeconds)
{
    TRCMessage_Base::update(elapsedSeconds);
    if (!m_isAlive)
        return;
    // m_openingTime holds the seconds left. The test is strict: with a timer of 2.0 and updates of
    // 0.5, the fourth update reaches 0.0 and keeps the box open, and the fifth closes it.
    m_openingTime -= elapsedSeconds;
    if (m_openingTime < 0.0)
        killWithCallback();
}

// ---------------------------------------------------------------- no button, condition

QAN_IMPLEMENT_CREATION(TRCMessage_NoButtonCallback, mId_System)

TRCMessage_NoButtonCallback::~TRCMessage_NoButtonCallback()
{
    // The box owns its condition, so the caller must not delete the one it passed in or share it
    // with another box.
    deleteCategory(m_pCallback);
}

TRCMessage_NoButtonCallback::TRCMessage_NoButtonCallback()
    : TRCMessage_Base(StringID(s_trcPage0), GenericContexte, 0)
{
}

TRCMessage_NoButtonCallback::TRCMessage_NoButtonCallback(TRCMessage_Callback_Template* condition,
                                                         ErrorContext context, s32 errorCode)
    : TRCMessage_Base(StringID(s_trcPage0), context, errorCode), m_pCallback(condition)
{
    // The condition is given its box here, before any update() can call check().
    if (m_pCallback)
        m_pCallback->attach(this);
}

void TRCMessage_NoButtonCallback::update(f64 elapsedSeconds)
{
    TRCMessage_Base::update(elapsedSeconds);
    // The alive test comes first, so the condition is no longer polled once the box is closed.
    if (m_isAlive && m_pCallback && m_pCallback->check())
        killWithCallback();
}

// ---------------------------------------------------------------- one button

QAN_IMPLEMENT_CREATION(TRCMessage_OneButton, mId_System)

TRCMessage_OneButton::~TRCMessage_OneButton() = default;

TRCMessage_OneButton::TRCMessage_OneButton() : TRCMessage_OneButton(GenericContexte, 0) {}

TRCMessage_OneButton::TRCMessage_OneButton(ErrorContext context, s32 errorCode)
    : TRCMessage_Base(StringID(s_trcPage1), context, errorCode)
{
    // Set in the body because the member belongs to the base class; an entry applied later
    // replaces it with its own default button.
    m_defaultButton = OneButton;
}

void TRCMessage_OneButton::insertTextValue(const String8& name, const String8& value)
{
    TRCMessage_Base::insertTextValue(name, value);
    trcInsertInCaptions({&m_button}, name, value);
}

void TRCMessage_OneButton::insertTextValue(const String8& name, s32 value)
{
    TRCMessage_Base::insertTextValue(name, value);
    trcInsertInCaptions({&m_button}, name, value);
}

bool TRCMessage_OneButton::start()
{
    if (!TRCMessage_Base::start())
        return false;
    // Reached only when the base has accepted the box, so a refused one leaves no caption on the
    // page.
    buildButton(m_button, OneButton);
    return true;
}

void TRCMessage_OneButton::buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer)
{
    TRCMessage_Base::buildFromLocalisationDetail(entry, allowedPlayer);
    // An entry has no caption meant for a single button, so the left one is used, in line with the
    // Answer_LeftButton that a press records.
    if (entry)
        m_button = entry->getButtonLeftLineId();
}

void TRCMessage_OneButton::onValidate(const StringID&)
{
    m_answer = Answer_LeftButton;
    // A press in the very frame of display is recorded but does not close the box, so the press
    // that led to the box cannot also dismiss it. Shown on frame 100, it stays open for a press on
    // frame 100 and closes for one on 101.
    if (m_frameDisplayed != currentFrame())
        killWithCallback();
}

// ---------------------------------------------------------------- one button, condition

QAN_IMPLEMENT_CREATION(TRCMessage_OneButtonWithCB, mId_System)

TRCMessage_OneButtonWithCB::~TRCMessage_OneButtonWithCB()
{
    // As with the box without buttons, the condition belongs to the box.
    deleteCategory(m_pCallback);
}

TRCMessage_OneButtonWithCB::TRCMessage_OneButtonWithCB() = default;

TRCMessage_OneButtonWithCB::TRCMessage_OneButtonWithCB(TRCMessage_Callback_Template* condition,
                                                       ErrorContext context, s32 errorCode)
    : TRCMessage_OneButton(context, errorCode), m_pCallback(condition)
{
}

void TRCMessage_OneButtonWithCB::update(f64 elapsedSeconds)
{
    TRCMessage_Base::update(elapsedSeconds);
    // The base update may already have closed the box through a press; the alive test then skips
    // the condition.
    if (m_isAlive && m_pCallback && m_pCallback->check())
        killWithCallback();
}

// ---------------------------------------------------------------- pad disconnection

QAN_IMPLEMENT_CREATION(TRCMessage_PadDeconnection, mId_System)

TRCMessage_PadDeconnection::~TRCMessage_PadDeconnection() = default;

TRCMessage_PadDeconnection::TRCMessage_PadDeconnection() = default;

TRCMessage_PadDeconnection::TRCMessage_PadDeconnection(TRCMessage_Callback_Template* condition, ErrorContext context)
    : TRCMessage_OneButtonWithCB(condition, context, 0)
{
}

void TRCMessage_PadDeconnection::onValidate(const StringID& item)
{
    // This may close the box and run its callbacks, yet m_playerControllerId is read afterwards,
    // so no close callback may destroy the box.
    TRCMessage_OneButton::onValidate(item);
    GameManager* game = GameManager::s_instance;
    if (!game)
        return;
    // When the lost controller owned the pause, ownership moves to the main controller, or to
    // index 0 without an adapter, and the player's connection is left as it is.
    if (game->getIndexPauseOwner() == u32(m_playerControllerId))
    {
        const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
        game->setIndexMainPauseOwner(adapter ? adapter->getMainIndexPlayerControllerId() : 0);
        return;
    }
    const Player* player = game->getLocalPlayerFromControllerId(m_playerControllerId);
    // A controller with no local player is still reported, with 0xFFFFFFFF as the player index.
    game->changePlayerConnection(0, player ? player->m_index : 0xFFFFFFFFu, m_playerControllerId, 0);
}

// ---------------------------------------------------------------- two buttons

QAN_IMPLEMENT_CREATION(TRCMessage_TwoButton, mId_System)

TRCMessage_TwoButton::~TRCMessage_TwoButton() = default;

TRCMessage_TwoButton::TRCMessage_TwoButton() : TRCMessage_TwoButton(GenericContexte, 0) {}

TRCMessage_TwoButton::TRCMessage_TwoButton(ErrorContext context, s32 errorCode)
    : TRCMessage_TwoButton(StringID(s_trcPage2), context, errorCode)
{
}

// Takes the page name so that the three-button box can reuse this class with its own page and
// still get the right button as default.
TRCMessage_TwoButton::TRCMessage_TwoButton(const StringID& baseName, ErrorContext context, s32 errorCode)
    : TRCMessage_Base(baseName, context, errorCode)
{
    m_defaultButton = TwoButtons_Right;
}

void TRCMessage_TwoButton::insertTextValue(const String8& name, const String8& value)
{
    TRCMessage_Base::insertTextValue(name, value);
    trcInsertInCaptions({&m_buttonL, &m_buttonR}, name, value);
}

void TRCMessage_TwoButton::insertTextValue(const String8& name, s32 value)
{
    TRCMessage_Base::insertTextValue(name, value);
    trcInsertInCaptions({&m_buttonL, &m_buttonR}, name, value);
}

bool TRCMessage_TwoButton::start()
{
    if (!TRCMessage_Base::start())
        return false;
    buildButton(m_buttonL, TwoButtons_Left);
    buildButton(m_buttonR, TwoButtons_Right);
    return true;
}

void TRCMessage_TwoButton::buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer)
{
    TRCMessage_Base::buildFromLocalisationDetail(entry, allowedPlayer);
    if (entry)
    {
        m_buttonL = entry->getButtonLeftLineId();
        m_buttonR = entry->getButtonRightLineId();
    }
}

bool TRCMessage_TwoButton::answerGuardPassed() const
{
    // The comparison is strict, so the guard covers the display frame and AnswerGuardFrames more.
    // If the guard were 10, a box shown on frame 100 would refuse a press on frame 110 and accept
    // one on 111.
    return m_frameDisplayed + AnswerGuardFrames < currentFrame();
}

void TRCMessage_TwoButton::onValidate(const StringID& item)
{
    // Records the answer even when the guard then refuses the press, and sets Answer_NoButton for
    // an item that is neither left nor right, which the last test of this method relies on.
    TRCMessage_Base::onValidate(item);
    if (!answerGuardPassed())
        return;
    if (item == trcButtonItem(TwoButtons_Right))
    {
        // The action runs before the close, so it still sees a living box. The answer is written
        // again afterwards, so whatever the action did to it does not reach the close callback.
        onRightButtonAction();
        m_answer = Answer_RightButton;
    }
    else if (item == trcButtonItem(TwoButtons_Left))
    {
        onLeftButtonAction();
        m_answer = Answer_LeftButton;
    }
    // Still Answer_NoButton means neither button matched, and the box stays open. This is how a
    // press on the middle button passes through to TRCMessage_ThreeButton::onValidate().
    if (m_answer != Answer_NoButton)
        killWithCallback();
}

// ---------------------------------------------------------------- three buttons

QAN_IMPLEMENT_CREATION(TRCMessage_ThreeButton, mId_System)

TRCMessage_ThreeButton::~TRCMessage_ThreeButton() = default;

TRCMessage_ThreeButton::TRCMessage_ThreeButton() : TRCMessage_ThreeButton(GenericContexte, 0) {}

TRCMessage_ThreeButton::TRCMessage_ThreeButton(ErrorContext context, s32 errorCode)
    : TRCMessage_TwoButton(StringID(s_trcPage3), context, errorCode)
{
}

void TRCMessage_ThreeButton::insertTextValue(const String8& name, const String8& value)
{
    // The parent fills the title, message and outer captions, which leaves only the middle one
    // here.
    TRCMessage_TwoButton::insertTextValue(name, value);
    trcInsertInCaptions({&m_buttonM}, name, value);
}

void TRCMessage_ThreeButton::insertTextValue(const String8& name, s32 value)
{
    TRCMessage_TwoButton::insertTextValue(name, value);
    trcInsertInCaptions({&m_buttonM}, name, value);
}

bool TRCMessage_ThreeButton::start()
{
    if (!TRCMessage_TwoButton::start())
        return false;
    buildButton(m_buttonM, ThreeButtons_Mid);
    return true;
}

void TRCMessage_ThreeButton::onValidate(const StringID& item)
{
    TRCMessage_TwoButton::onValidate(item);
    // The parent call returns nothing, so its outcome is checked again: a left or right press has
    // closed the box, and a press inside the guard period must not trigger the middle action
    // either.
    if (!m_isAlive || !answerGuardPassed())
        return;
    if (item == trcButtonItem(ThreeButtons_Mid))
    {
        onMidButtonAction();
        // Replaces the Answer_NoButton the base recorded for this item, and has to come before the
        // close so that the callbacks read the right answer.
        m_answer = Answer_MidButton;
        killWithCallback();
    }
}

// Makes the box types known to the factory; a new box type needs its own line here to be
// registered along with them.
void registerTRCMessages(ObjectFactory& factory)
{
    factory.RegisterObject<TRCMessage_Base>();
    factory.RegisterObject<TRCMessage_Critical>();
    factory.RegisterObject<TRCMessage_NoButtonTimer>();
    factory.RegisterObject<TRCMessage_NoButtonCallback>();
    factory.RegisterObject<TRCMessage_OneButton>();
    factory.RegisterObject<TRCMessage_OneButtonWithCB>();
    factory.RegisterObject<TRCMessage_PadDeconnection>();
    factory.RegisterObject<TRCMessage_TwoButton>();
    factory.RegisterObject<TRCMessage_ThreeButton>();
}

} // namespace QAN
