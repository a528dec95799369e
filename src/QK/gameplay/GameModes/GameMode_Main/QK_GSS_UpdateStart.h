#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_TitleCheats.h"

namespace QAN
{

class TRCMessage_Base;
class StringID;

// The title's wait for the first player: his validate leaves through "next"
// to the song selection, once that is ready. While it waits it watches the two cheat sequences of
// the first player's remote and, after a while without input, starts the
// attract mode.
class QK_GSS_UpdateStart : public QK_GSS_UpdatePage
{
public:
    // The menus' validate action.
    static constexpr u32 MENU_VALID_ACTION = 0x0B12DD20u;

    String8 getName() const override { return String8("QK_GSS_UpdateStart"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    void processEvent(Event* event) override;
    // The first player's validate, or the page's "next": leave by "next".
    void leaveByNext();

    // The cheat sequences on the first player's remote, unless the cheat is
    // already on.
    void processCheats();
    // Without input for the configured time, and only while the attract
    // module waits and the current module is active, the attract mode
    // starts.
    void processAttractMode(f32 dt);
    // The hidden cheat's warning closed: the right button of one of its
    // three contexts turns the cheat on.
    static void hiddenCheatWarningClosed(const StringID& item, TRCMessage_Base* message, void* userData);

    f32 m_currWaitingTime = 0.0f;
    QK_TitleCheatSequence m_hiddenCheatSequence = QK_TitleCheatSequence::makeHidden();
    QK_TitleCheatSequence m_publicCheatSequence = QK_TitleCheatSequence::makePublic();
};

} // namespace QAN
