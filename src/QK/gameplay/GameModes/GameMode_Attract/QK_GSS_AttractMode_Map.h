#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"

namespace QAN
{

// The demonstration's running song. It scores nothing. Every frame it polls
// the connected pads itself (the menus' input does not reach it while a
// transition card shows): a button just pressed on any of them, or a
// camera, ends the demonstration; the state then waits for the title's
// module, plays the transition and leaves through "quit". Without a press
// the song plays out and the screen goes back to the transition card.
class QK_GSS_AttractMode_Map : public QK_GSS_Gameplay_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_AttractMode"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    // No move has a value in a demonstration.
    void evaluateMoveValue() override {}
    // Any input is noted, not acted on: the pads are polled in `process`.
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // Whether a connected pad just pressed a button, or a camera is there.
    static bool somebodyIsThere();

    int m_stopAttractMode = 0;

private:
    EGSState_ReturnValue processStop();
    void setLeaveChains(bool quit);
};

} // namespace QAN
