#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GS_Page;
class QK_UIPage;

// Brings a page screen's page in: plays its enter transition and shows the
// screen's scenes, at once or (delayed) once the transition has started. A
// page without enter transition stays just over half a second.
class QK_GSS_EnterPage : public QK_GSState
{
public:
    static constexpr f32 NO_TRANSITION_TIME = 0.5f;

    explicit QK_GSS_EnterPage(int delayActivation) : m_delayActivation(delayActivation != 0) {}
    String8 getName() const override { return String8("QK_GSS_EnterPage"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    f32 m_debugTimer = 0.0f;
    bool m_animationStopped = false;
    bool m_transitionIsSkipped = false;
    bool m_delayActivation;
    bool m_scenesActive = false;
    QK_GS_Page* m_pageGameScreen = nullptr;
    QK_UIPage* m_pageComponent = nullptr;

private:
    void activateScenes();
};

} // namespace QAN
