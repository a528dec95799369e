#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_UIPage;

// The score recap's main loop: books the finished song (statistics, mojo,
// dancer cards, high scores, avatar unlocks, tracking, one final score line
// per dancing player in the log, the recap music, and a save), then waits
// for the first player's validate to take "next".
class QK_GSS_Recap : public QK_GSState
{
public:
    // The menus' validate action.
    static constexpr u32 MENU_VALID_ACTION = 0x0B12DD20u;

    String8 getName() const override { return String8("QK_GSS_Recap"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // The recap's score lines for the players dancing now; the count.
    static u32 logFinalScores();
    // The current song into the statistics, the wallet, the dancing
    // players' cards and the high scores, and its avatars unlocked; nothing
    // but the unlocks without a current song.
    static void bookSong();

    int m_NextScreen = 0;
    QK_UIPage* m_pageComponent = nullptr;
};

} // namespace QAN
