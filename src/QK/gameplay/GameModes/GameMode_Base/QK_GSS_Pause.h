#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"

namespace QAN
{

class QK_UIPage;

// The pause menu's choice: resume the song, restart it or quit it. A resume
// goes back to the song at once; a restart or a quit covers the screen with
// the transition first, then sets the main menu's startup configuration (2
// after a restart, 1 after a quit) that the screen's way out through "next"
// starts it with. A quit in the fitness module restarts that module instead.
class QK_GSS_Pause : public QK_GSState
{
public:
    enum PauseStatus : u32
    {
        PauseStatus_Wait = 0,
        PauseStatus_Resume = 1,
        PauseStatus_Restart = 2,
        PauseStatus_Quit = 3,
        PauseStatus_Max = 4,
    };

    // Seconds of waiting for "next" after which the wait is reported, once.
    static constexpr f32 NEXT_WAIT_REPORT_SECONDS = 10.0f;
    // The menu start button (MENU_START), the one that resumes.
    static const StringID s_menuStartAction;

    String8 getName() const override { return String8("QK_GSS_Pause"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    // Lifts the menu pause level the screen raised.
    EGSState_ReturnValue cancel() override;
    // The pause page's choices, taken only while none is made.
    void processEvent(Event* event) override;
    // The first player's start button resumes, whatever was chosen.
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    PauseStatus m_pauseStatus = PauseStatus_Wait;
    QK_UIPage* m_pageComponent = nullptr;
    // Polled while the transition covers the screen; the transition screen
    // forgets it should the state go first.
    QK_TransitionToken m_transitionOver;
    int m_transitionSend = 0;
    // Time spent waiting for "next", and whether that wait was reported.
    f32 m_nextWaitTime = 0.0f;
    int m_nextWaitReported = 0;

    // The main menu starts with `config` when it is next activated; the shop
    // leaves by it too.
    static void setMainMenuStartupConfig(s32 config);

private:
    // Running until "next" is ready; a long wait is reported once.
    bool waitForNext(f32 dt);
    // Starts the transition once; true once it covers the screen.
    bool transitionCovers();
    void setLeaveChains(bool toGame);
    void setPageFlow(u32 flowConfig);
    static void stopSweatSession();
};

} // namespace QAN
