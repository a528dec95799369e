#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_PlayerJourney;
class TapePlayer;

// Holds the title until the cursors are up: the UI event "CursorsReady" came
// (or the cursor handler says so, for an event sent before the title was
// listening) and the permanent cursor screen is active. Data without a
// cursor handler has no cursors to wait for.
class QK_GSS_WaitCursorsReady : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_WaitCursorsReady"); }
    EGSState_ReturnValue process(f32 dt) override;
};

// The title's first main-loop state. The first pass of a power-on reports
// the game's start to tracking, shows the earlier-editions popup and saves;
// a pending save-data message holds the title and postpones the popups.
// Then the start page's "READY" plays once the screen behind "next" is
// ready, and the state ends when it has played.
class QK_GSS_WaitPressStart : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_WaitPressStart"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    // True while a corrupted-save or not-enough-space message exists.
    static bool isSaveMessagePending();
    // Earlier editions' saves found: the popup names them and four avatars
    // are unlocked, once (the player journey remembers); the first time the
    // game also saves.
    static void runStartupPopups(bool firstTime);
    static void runStartupPopups(bool firstTime, QK_PlayerJourney* journey);

    TapePlayer* m_tapePlayer = nullptr;
    int m_tapeLaunched = 0;
    int m_isTheFirstPressStartPassInSession = 1;
    int m_deferPopups = 0;
};

} // namespace QAN
