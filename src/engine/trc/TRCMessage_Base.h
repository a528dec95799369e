#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

class TRCLocalisation_Detail;
class TRCTask;

// One system message: its texts, buttons, priorities and flags, its lifetime
// and the answer given. A UI page named by the base name shows it; the
// system-message adapter starts it, updates it once a frame while it shows
// and destroys it once it is neither alive nor held by its raiser.
//
// Closing makes the box not alive and turns a missing answer into
// Answer_InvalidButton. Closing with notification then calls the box's own
// on-close callback and every close listener of the adapter, once: a box
// that is already closed notifies nobody again.
class TRCMessage_Base : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TRCMessage_Base, IRTTIObject)

public:
    enum TrcCallbackEventType : s32
    {
        TrcCbDisconnected = 0,
        TrcCbRestored = 1,
        TrcCbOther = 2,
    };

    // Zero refuses the box.
    using PreStartCallback = s32 (*)(TRCMessage_Base* box, void* parameter);
    using OnCloseCallback = void (*)(const StringID& item, TRCMessage_Base* box, void* parameter);

    TRCMessage_Base();
    TRCMessage_Base(const StringID& baseName, ErrorContext context, s32 errorCode);
    TRCMessage_Base(const TRCMessage_Base&) = delete;
    TRCMessage_Base& operator=(const TRCMessage_Base&) = delete;
    ~TRCMessage_Base() override;

    QAN_DECLARE_CREATION()

    // Fills "[var:name]" markers in the message, the title and the captions.
    virtual void insertTextValue(const String8& name, const String8& value);
    virtual void insertTextValue(const String8& name, s32 value);
    // Once a frame while shown and alive.
    virtual void update(f64 elapsedSeconds);
    // True when the box is now shown.
    virtual bool start();
    // Texts and default button from the entry (none: unchanged); the allowed
    // player in every case.
    virtual void buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer);
    // The page's message and title fields.
    virtual void buildMessage();
    virtual void onValidate(const StringID& item);
    virtual void onBack(const StringID& item);

    // The pre-start step alone: false (the box then closed with
    // notification) when the pre-start callback refuses the box.
    bool checkStartCallback();
    // Closing without notification.
    void kill();
    // Closing with notification.
    void killWithCallback();
    void callOnCloseCallback(const StringID& item);

    void setMessage(const String8& message) { m_message = message; }
    void forceTexts(const String8& title, const String8& message);
    void forceTitle(const String8& title);
    void forceName(const StringID& baseName) { m_baseName = baseName; }
    void setNeedPause(bool needPause) { m_needPause = needPause ? 1 : 0; }
    void setCanBeDupplicated(bool duplicable) { m_canBeDupplicated = duplicable ? 1 : 0; }
    void setForceOverPauseMenu() { m_forceOverPauseMenu = 1; }
    void setActivePlayer(u32 player) { m_activePlayer = player; }
    void setAllowedPlayer(u32 player) { m_allowedPlayer = player; }
    void setDisplayPriority(DisplayPriority priority) { m_displayPriority = priority; }
    void setOnCloseCallback(OnCloseCallback callback, void* parameter);
    void setPreStartCallback(PreStartCallback callback, void* parameter);

    bool isAlive() const { return m_isAlive != 0; }
    bool isWaiting() const { return m_isWaiting != 0; }
    Trc_Answer getAnswer() const { return m_answer; }
    const String8& getMessage() const { return m_message; }
    const String8& getTitle() const { return m_title; }
    const StringID& getBaseName() const { return m_baseName; }

    String8 m_title;
    String8 m_message;
    s32 m_useLocBase = 1;
    s32 m_isAlive = 1;
    s32 m_isWaiting = 1;
    s32 m_forceOverPauseMenu = 0;
    s32 m_canBeDupplicated = 0;
    s32 m_needPause = 1;
    s32 m_isListen = 0;
    SystemPriority m_systemPriority = NormalPriority;
    DisplayPriority m_displayPriority = Normal;
    s32 m_errorCode = 0;
    StringID m_baseName;
    TRCTask* m_pTaskCaller = nullptr;
    u32 m_activePlayer = 0xFFFFFFFFu;
    u32 m_allowedPlayer = 0xFFFFFFFFu;
    u32 m_playerControllerId = 0xFFFFFFFFu;
    s32 m_useUIMessageSystem = 0;
    u32 m_frameDisplayed = 0;
    u32 m_customParameter = 0xFFFFFFFFu;
    PreStartCallback m_preStartCallback = nullptr;
    OnCloseCallback m_onCloseCallback = nullptr;
    void* m_pParamsPreStart = nullptr;
    void* m_pParamsOnClose = nullptr;
    ErrorContext m_ErrorContext = GenericContexte;
    Trc_Answer m_answer = Answer_None;
    ButtonType m_defaultButton = NoneButton;
    TrcCallbackEventType m_msgResult = TrcCbDisconnected;

protected:
    // Closing, shared by every way of closing; false when already closed.
    bool close();
    // The frame counter of the running frame.
    static u32 currentFrame();
    // The caption of one button onto the page, unless it is empty.
    void buildButton(const String8& caption, ButtonType type) const;
};

} // namespace QAN
