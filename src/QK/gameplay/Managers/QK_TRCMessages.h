#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/trc/TRCMessages.h"
#include "engine/trc/TRCTask.h"

namespace QAN
{

// The game's own system-message boxes: they are shown through the game's
// popups and carry, beside their texts, the song, avatar and pictures the
// popup shows.

// True once any connected remote (held sideways, with its extension, or the
// classic pad) has just pressed the button.
class QK_TRCMessage_Callback_WaitforInput : public TRCMessage_Callback_Template
{
public:
    explicit QK_TRCMessage_Callback_WaitforInput(JoyButton_Common button) : m_buttonId(button) {}
    s32 check() override;

    JoyButton_Common m_buttonId;
};

// Closed by pressing A, but not before its minimum duration has run: the
// press that raised it, or an impatient one, does not close it unread.
class QK_TRCMessagePressA : public TRCMessage_NoButtonCallback
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TRCMessagePressA, TRCMessage_NoButtonCallback)

public:
    static constexpr f32 DEFAULT_MIN_DURATION = 1.5f;

    QK_TRCMessagePressA(ErrorContext context, s32 parameter, f32 minDuration);
    ~QK_TRCMessagePressA() override;
    QK_TRCMessagePressA(const QK_TRCMessagePressA&) = delete;
    QK_TRCMessagePressA& operator=(const QK_TRCMessagePressA&) = delete;
    void update(f64 elapsedSeconds) override;
    void buildMessage() override;

    QK_TRCMessageParams m_params;
    f32 m_minDuration;
};

#define QK_DECLARE_PRESS_A_MESSAGE(ClassName)                                     \
    class ClassName : public QK_TRCMessagePressA                                  \
    {                                                                             \
        QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, QK_TRCMessagePressA)             \
                                                                                  \
    public:                                                                       \
        ClassName(ErrorContext context, s32 parameter);                           \
        ~ClassName() override;                                                    \
    };

QK_DECLARE_PRESS_A_MESSAGE(QK_TRCMessageCongrats)
QK_DECLARE_PRESS_A_MESSAGE(QK_TRCMessageGift)
QK_DECLARE_PRESS_A_MESSAGE(QK_TRCMessageHowto)
QK_DECLARE_PRESS_A_MESSAGE(QK_TRCMessageHowtoTriptic)
#undef QK_DECLARE_PRESS_A_MESSAGE

class QK_TRCMessageOneButton : public TRCMessage_OneButton
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TRCMessageOneButton, TRCMessage_OneButton)

public:
    QK_TRCMessageOneButton(ErrorContext context, s32 parameter);
    ~QK_TRCMessageOneButton() override;
    QK_TRCMessageOneButton(const QK_TRCMessageOneButton&) = delete;
    QK_TRCMessageOneButton& operator=(const QK_TRCMessageOneButton&) = delete;
    void buildMessage() override;

    QK_TRCMessageParams m_params;
};

class QK_TRCMessageTwoButtons : public TRCMessage_TwoButton
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TRCMessageTwoButtons, TRCMessage_TwoButton)

public:
    QK_TRCMessageTwoButtons(ErrorContext context, s32 parameter);
    ~QK_TRCMessageTwoButtons() override;
    QK_TRCMessageTwoButtons(const QK_TRCMessageTwoButtons&) = delete;
    QK_TRCMessageTwoButtons& operator=(const QK_TRCMessageTwoButtons&) = delete;
    void buildMessage() override;

    QK_TRCMessageParams m_params;
};

// Two buttons, the right one lit first.
class QK_TRCMessageTwoButtonsWithHighlightedOne : public QK_TRCMessageTwoButtons
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TRCMessageTwoButtonsWithHighlightedOne, QK_TRCMessageTwoButtons)

public:
    QK_TRCMessageTwoButtonsWithHighlightedOne(ErrorContext context, s32 parameter);
    ~QK_TRCMessageTwoButtonsWithHighlightedOne() override;
};

// Two buttons in the event layout (new content, free mash-ups).
class QK_TRCMessageEvent : public QK_TRCMessageTwoButtons
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TRCMessageEvent, QK_TRCMessageTwoButtons)

public:
    QK_TRCMessageEvent(ErrorContext context, s32 parameter);
    ~QK_TRCMessageEvent() override;
};

// The popup extras of a game box, null for an engine box.
QK_TRCMessageParams* getQKMessageParams(TRCMessage_Base* box);

} // namespace QAN
