/*
 * Builds the game's message boxes on top of the engine's no-button, one-button and two-button
 * boxes. The constructors force a name, and buildMessage runs the engine's build first, then hands
 * the box's base name and m_params to the TRC manager adapter. Callers reach those params through
 * getQKMessageParams and have to fill them before buildMessage runs. The press-A boxes also poll
 * the wait-for-input callback from update.
 */
#include "QK/gameplay/Managers/QK_TRCMessages.h"

#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"

namespace QAN
{

namespace QK_TRCMessagesImpl
{

// dynamic_cast turns both a null adapter and one of another type into null; the extras are then
// left out and the engine's own build stands.
void buildPopupExtras(const TRCMessage_Base& box, const QK_TRCMessageParams& params)
{
    if (QK_TRCManagerAdapter* adapter = dynamic_cast<QK_TRCManagerAdapter*>(TRCManagerAdapter::getptr()))
        adapter->buildJDParamsFields(box.getBaseName(), params);
}

} // namespace QK_TRCMessagesImpl

// Goes through the pads in index order and returns 1 at the first match, so one player is enough
// to answer. Without an input adapter it returns 0.
s32 QK_TRCMessage_Callback_WaitforInput::check()
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
        return 0;
    const u32 pads = input->getMaxPadCount();
    for (u32 pad = 0; pad < pads; ++pad)
    {
        if (!input->isPadConnected(pad))
            continue;
        const PadType type = input->getPadType(pad);
        if (type != Pad_WiiSideWay && type != Pad_WiiNunchuk && type != Pad_WiiClassic)
            continue;
        // Declared inside the loop so that it starts zeroed for each pad and holds nothing from
        // the previous one.
        PressStatus buttons[JOY_MAX_BUT] = {};
        // The input environment the engine's message boxes read.
        input->getGamePadButtons(1, pad, buttons, JOY_MAX_BUT);
        // The unsigned cast lets one comparison reject both ends: an id of -1 becomes 4294967295
        // and fails before the array is indexed.
        if (u32(m_buttonId) < JOY_MAX_BUT && buttons[m_buttonId] == JustPressed)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- press A

QK_TRCMessagePressA::QK_TRCMessagePressA(ErrorContext context, s32 parameter, f32 minDuration)
    : TRCMessage_NoButtonCallback(new (MemoryId::mId_TRC) QK_TRCMessage_Callback_WaitforInput(m_joyButton_A), context,
                                  parameter),
      m_minDuration(minDuration)
{
    forceName(StringID("journeyPressA"));
}

QK_TRCMessagePressA::~QK_TRCMessagePressA() = default;

void QK_TRCMessagePressA::update(f64 elapsedSeconds)
{
    // Neither A nor a button the popup reports closes it before its minimum
    // duration has run.
    if (m_minDuration >= 0.0f)
    {
        // The test comes before the subtraction, so the value has to fall below zero. From 1.5 in
        // steps of 0.5 it goes 1.0, 0.5, 0.0, -0.5 over four updates, and the fifth is the first
        // to look at the buttons.
        m_minDuration -= f32(elapsedSeconds);
        return;
    }
    // m_isAlive is read after the base update, so a box that is no longer alive by then is not
    // killed again.
    TRCMessage_Base::update(elapsedSeconds);
    if (m_isAlive && m_pCallback && m_pCallback->check())
        killWithCallback();
}

void QK_TRCMessagePressA::buildMessage()
{
    TRCMessage_NoButtonCallback::buildMessage();
    QK_TRCMessagesImpl::buildPopupExtras(*this, m_params);
}

// The base constructor has already forced its own name when this body runs, so the name given here
// is the last one set.
#define QK_IMPLEMENT_PRESS_A_MESSAGE(ClassName, BaseName)                                                       \
    ClassName::ClassName(ErrorContext context, s32 parameter)                                                   \
        : QK_TRCMessagePressA(context, parameter, QK_TRCMessagePressA::DEFAULT_MIN_DURATION)                    \
    {                                                                                                           \
        forceName(StringID(BaseName));                                                                          \
    }                                                                                                           \
    ClassName::~ClassName() = default;

QK_IMPLEMENT_PRESS_A_MESSAGE(QK_TRCMessageCongrats, "journeyPressACongrats")
QK_IMPLEMENT_PRESS_A_MESSAGE(QK_TRCMessageGift, "journeyPressAGift")
QK_IMPLEMENT_PRESS_A_MESSAGE(QK_TRCMessageHowto, "howto")
QK_IMPLEMENT_PRESS_A_MESSAGE(QK_TRCMessageHowtoTriptic, "howtoTriptic")
#undef QK_IMPLEMENT_PRESS_A_MESSAGE

// ---------------------------------------------------------------- buttons

QK_TRCMessageOneButton::QK_TRCMessageOneButton(ErrorContext context, s32 parameter)
    : TRCMessage_OneButton(context, parameter)
{
    forceName(StringID("journey1Button"));
}

QK_TRCMessageOneButton::~QK_TRCMessageOneButton() = default;

void QK_TRCMessageOneButton::buildMessage()
{
    TRCMessage_OneButton::buildMessage();
    QK_TRCMessagesImpl::buildPopupExtras(*this, m_params);
}

QK_TRCMessageTwoButtons::QK_TRCMessageTwoButtons(ErrorContext context, s32 parameter)
    : TRCMessage_TwoButton(context, parameter)
{
    forceName(StringID("journey2Buttons"));
}

QK_TRCMessageTwoButtons::~QK_TRCMessageTwoButtons() = default;

void QK_TRCMessageTwoButtons::buildMessage()
{
    TRCMessage_TwoButton::buildMessage();
    QK_TRCMessagesImpl::buildPopupExtras(*this, m_params);
}

QK_TRCMessageTwoButtonsWithHighlightedOne::QK_TRCMessageTwoButtonsWithHighlightedOne(ErrorContext context,
                                                                                     s32 parameter)
    : QK_TRCMessageTwoButtons(context, parameter)
{
    forceName(StringID("journey2ButtonsWithHighlightedOne"));
}

QK_TRCMessageTwoButtonsWithHighlightedOne::~QK_TRCMessageTwoButtonsWithHighlightedOne() = default;

QK_TRCMessageEvent::QK_TRCMessageEvent(ErrorContext context, s32 parameter) : QK_TRCMessageTwoButtons(context, parameter)
{
    forceName(StringID("journey2ButtonsEvent"));
}

QK_TRCMessageEvent::~QK_TRCMessageEvent() = default;

// DynamicCast accepts derived classes too: a QK_TRCMessageGift matches the press-A test and a
// QK_TRCMessageEvent the two-button one. The pointer leads into the box itself and is valid only
// while the box lives.
QK_TRCMessageParams* getQKMessageParams(TRCMessage_Base* box)
{
    if (QK_TRCMessagePressA* pressA = DynamicCast<QK_TRCMessagePressA>(box))
        return &pressA->m_params;
    if (QK_TRCMessageOneButton* one = DynamicCast<QK_TRCMessageOneButton>(box))
        return &one->m_params;
    if (QK_TRCMessageTwoButtons* two = DynamicCast<QK_TRCMessageTwoButtons>(box))
        return &two->m_params;
    return nullptr;
}

} // namespace QAN
