#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GS_Page;
class QK_UIPage;

// Takes a page screen's page out: plays its exit transition and activates
// the connection the page chose (or the way back). With a cross-fade ratio
// r >= 0 the next screen starts once r of the transition has played; a
// negative ratio waits for its end.
class QK_GSS_ExitPage : public QK_GSState
{
public:
    static constexpr f32 NO_TRANSITION_TIME = 0.5f;

    explicit QK_GSS_ExitPage(f32 crossFadeRatio) : m_crossFadeRatio(crossFadeRatio) {}
    String8 getName() const override { return String8("QK_GSS_ExitPage"); }
    // Failure without a page.
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    EGSState_ReturnValue activateConnection();

    f32 m_debugTimer = 0.0f;
    bool m_animationStopped = false;
    bool m_transitionIsSkipped = false;
    f32 m_crossFadeRatio;
    QK_GS_Page* m_pageGameScreen = nullptr;
    QK_UIPage* m_pageComponent = nullptr;
};

} // namespace QAN
