#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "core/strings/String8.h"

namespace QAN
{

class Actor;

// A page that opens a popup page through a connection while it keeps
// running underneath: one step per frame from preparing the popup to
// handing it the input, and back. The back action closes an open popup and
// is swallowed while one opens or closes.
class QK_GSS_PopupPageHandler : public QK_GSS_UpdatePage
{
public:
    enum PopupPageState : u32
    {
        State_Idle = 0,
        State_PreparePopup = 1,
        State_PreparingPopup = 2,
        State_ActivatePopup = 3,
        State_ActivatingPopup = 4,
        State_DisableInput = 5,
        State_PopupReady = 6,
        State_DeactivatePopup = 7,
        State_EnableInput = 8,
    };

    QK_GSS_PopupPageHandler() = default;
    explicit QK_GSS_PopupPageHandler(const char* connection) : m_currentConnection(connection) {}
    String8 getName() const override { return String8("QK_GSS_PopupPageHandler"); }
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    bool processBackConnection() override;

    // Only when idle, with a name.
    bool showPopupPage(const String8& name);
    bool showPopupPage() { return showPopupPage(m_currentConnection); }
    // Only once the popup is up.
    bool hidePopupPage();
    void setConnectionName(const String8& name);
    bool isInputDisabled() const;
    PopupPageState getPopupState() const { return m_currentState; }

    String8 m_currentConnection;
    PopupPageState m_currentState = State_Idle;
    bool m_blockBackConnection = false;

private:
    Actor* pageActor() const;
};

} // namespace QAN
