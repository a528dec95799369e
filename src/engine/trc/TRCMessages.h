#pragma once

#include "engine/trc/TRCMessage_Base.h"

namespace QAN
{

class ObjectFactory;
class TRCMessage_Callback_Template;

// The kinds of message box. Each one is creatable by its class CRC; a
// factory-made box has context GenericContexte, error code 0 and its kind's
// page name.

#define QAN_DECLARE_TRC_MESSAGE(ClassName, ParentName)                        \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                      \
                                                                              \
public:                                                                       \
    ClassName(const ClassName&) = delete;                                     \
    ClassName& operator=(const ClassName&) = delete;                          \
    ~ClassName() override;                                                   \
    QAN_DECLARE_CREATION()

// A message the console would show in its own dialog. This console has none,
// so the box is logged and closed with notification as soon as it starts:
// its raiser always hears of it.
class TRCMessage_Critical : public TRCMessage_Base
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_Critical, TRCMessage_Base)

public:
    TRCMessage_Critical();
    TRCMessage_Critical(ErrorContext context, s32 errorCode);
    bool start() override;

    UISystemButtons m_systemButtons = UI_NoButton;
    s32 m_backgroundEnable = 1;
    s32 m_soundEnable = 1;
    s32 m_backButtonEnable = 1;
    f32 m_secondsTimeOut = 0.0f;

private:
    void setCriticalDefaults();
};

// A box without buttons that closes after its duration.
class TRCMessage_NoButtonTimer : public TRCMessage_Base
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_NoButtonTimer, TRCMessage_Base)

public:
    TRCMessage_NoButtonTimer();
    TRCMessage_NoButtonTimer(f64 seconds, ErrorContext context, s32 errorCode);
    void update(f64 elapsedSeconds) override;
    bool start() override;

    f64 m_timer = 1.0;
    f64 m_openingTime = 0.0;
};

// A box without buttons that closes when its condition holds. The box owns
// the condition.
class TRCMessage_NoButtonCallback : public TRCMessage_Base
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_NoButtonCallback, TRCMessage_Base)

public:
    TRCMessage_NoButtonCallback();
    TRCMessage_NoButtonCallback(TRCMessage_Callback_Template* condition, ErrorContext context, s32 errorCode);
    void update(f64 elapsedSeconds) override;

    TRCMessage_Callback_Template* m_pCallback = nullptr;
};

// One button. A validation on the frame the box appeared is recorded and
// otherwise ignored, so the press that raised the box cannot close it.
class TRCMessage_OneButton : public TRCMessage_Base
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_OneButton, TRCMessage_Base)

public:
    TRCMessage_OneButton();
    TRCMessage_OneButton(ErrorContext context, s32 errorCode);
    void insertTextValue(const String8& name, const String8& value) override;
    void insertTextValue(const String8& name, s32 value) override;
    bool start() override;
    void buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer) override;
    void onValidate(const StringID& item) override;

    String8 m_button;
};

// One button, and it also closes when its condition holds (owned).
class TRCMessage_OneButtonWithCB : public TRCMessage_OneButton
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_OneButtonWithCB, TRCMessage_OneButton)

public:
    TRCMessage_OneButtonWithCB();
    TRCMessage_OneButtonWithCB(TRCMessage_Callback_Template* condition, ErrorContext context, s32 errorCode);
    void update(f64 elapsedSeconds) override;

    TRCMessage_Callback_Template* m_pCallback = nullptr;
};

// A lost controller. Answering hands the pause to the main player when the
// box's controller owned it, otherwise drops that controller's player.
class TRCMessage_PadDeconnection : public TRCMessage_OneButtonWithCB
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_PadDeconnection, TRCMessage_OneButtonWithCB)

public:
    TRCMessage_PadDeconnection();
    TRCMessage_PadDeconnection(TRCMessage_Callback_Template* condition, ErrorContext context);
    void onValidate(const StringID& item) override;
};

// Two buttons. Answers count only from the 31st frame after the box started,
// so a press meant for the screen below does not answer it.
class TRCMessage_TwoButton : public TRCMessage_Base
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_TwoButton, TRCMessage_Base)

public:
    static constexpr u32 AnswerGuardFrames = 30;

    TRCMessage_TwoButton();
    TRCMessage_TwoButton(ErrorContext context, s32 errorCode);
    void insertTextValue(const String8& name, const String8& value) override;
    void insertTextValue(const String8& name, s32 value) override;
    bool start() override;
    void buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer) override;
    void onValidate(const StringID& item) override;
    // Hooks for derived boxes.
    virtual void onLeftButtonAction() {}
    virtual void onRightButtonAction() {}

    void setLeftButton(const String8& caption) { m_buttonL = caption; }
    void setRightButton(const String8& caption) { m_buttonR = caption; }

    String8 m_buttonL;
    String8 m_buttonR;

protected:
    TRCMessage_TwoButton(const StringID& baseName, ErrorContext context, s32 errorCode);
    bool answerGuardPassed() const;
};

// Three buttons: the two-button box with a middle one.
class TRCMessage_ThreeButton : public TRCMessage_TwoButton
{
    QAN_DECLARE_TRC_MESSAGE(TRCMessage_ThreeButton, TRCMessage_TwoButton)

public:
    TRCMessage_ThreeButton();
    TRCMessage_ThreeButton(ErrorContext context, s32 errorCode);
    void insertTextValue(const String8& name, const String8& value) override;
    void insertTextValue(const String8& name, s32 value) override;
    bool start() override;
    void onValidate(const StringID& item) override;
    virtual void onMidButtonAction() {}

    String8 m_buttonM;
};

#undef QAN_DECLARE_TRC_MESSAGE

// Registers the base box and every kind in `factory`.
void registerTRCMessages(ObjectFactory& factory);

} // namespace QAN
