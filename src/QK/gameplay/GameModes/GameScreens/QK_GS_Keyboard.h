#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The on-screen keyboard screen: its page is the keyboard page
// "UI_PAG_Keyboard", configured before each showing. It leaves through
// "confirm" once the typed text is accepted.
class QK_GS_Keyboard : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Keyboard, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    // Wrong parental codes in a row before further tries are refused, and
    // for how long (console-clock seconds).
    static constexpr u32 MAX_WRONG_CODES = 3;
    static constexpr f64 LOCKOUT_SECONDS = 60.0;

    void createFlowConnections(QK_GM_FlowNode* node) override;
    void createSceneBatches() override;
    void setupStateChains() override;
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PAG_Keyboard"); }

    // Configures the keyboard page before it is shown; nothing without one.
    void SetKeyboardConfig(s32 driver, s32 keyboardType, u32 titleId, const StringID& eventTag, u32 maxEntry,
                           u32 explanationId);

    // Checks a parental code for `destination` (a ParentalCtrlDest): the
    // console's code, compared in full, and for the shop the shop
    // connection's own answer. After MAX_WRONG_CODES refusals every try is
    // refused unchecked until LOCKOUT_SECONDS have passed. The code is never
    // logged nor kept.
    bool checkParentalCode(const char* code, u32 destination);
    bool isLockedOut() const;

    // Asks the page screen on show for the parental code before
    // `destination` (a ParentalCtrlDest: the online floor, the video channel
    // or the shop), as the song selection and the shop's purchase
    // confirmation do when the console restricts what the player chose:
    // records the destination, sets the common keyboard up for a four-digit
    // code with that destination's explanation, and validates
    // "parentalControl" on the pages. False without a module manager or for
    // a destination no code guards.
    static bool askParentalCode(u32 destination);
    // The first half of the above without the validation: the destination
    // recorded and the keyboard set up, for a screen that processes
    // "parentalControl" itself.
    static bool setupParentalKeyboard(u32 destination);

    u32 m_wrongCodes = 0;
    f64 m_lockedUntil = -1.0;
};

// The keyboard page's life: a "confirm" of a parental code goes through
// only when the code is accepted; a refused one stays on the page, with its
// wrong-code feedback.
class QK_GSS_Keyboard : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Keyboard"); }
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;
};

} // namespace QAN
