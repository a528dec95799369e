#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "engine/events/Event.h"

namespace QAN
{

class QK_TransitionToken;

// The permanent screen that shows a full-screen transition page between two
// menus on request and tells the requester, through its token, once the
// page covers the screen. It rests in status Specific between transitions:
// a request takes it through Enter and Active, the requester's report (and
// an optional delay) to Leave and back to Specific.
class QK_GS_TransitionScreen : public QK_GS_Page, public IEventListener
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_TransitionScreen, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 DELAY_SECONDS = 0.9f;

    QK_GS_TransitionScreen() = default;
    ~QK_GS_TransitionScreen() override;

    void init() override;
    void createSceneBatches() override;
    void setupStateChains() override;
    void activateScenesBatches(int activate, int all) override;
    void update(f32 dt) override;
    Actor* getRelatedPage() const override;
    void onEvent(Event* event) override;
    String8 getListenerName() const override { return String8("QK_GS_TransitionScreen"); }

    // Nothing without a token. The token reads not over until the
    // transition covers the screen; `delayed` keeps it up 0.9 s longer.
    void startTransition(QK_TransitionToken* token, int delayed);
    // The requester's report: the token reads over and is let go of. Nothing
    // while no transition runs.
    void transitionOver();
    bool isPlayingTransition() { return isActive() || isTransiting(); }
    // The token's requester is gone.
    void forgetToken(const QK_TransitionToken* token);

    int m_transitionWanted = 0;
    QK_TransitionToken* m_transitionOver = nullptr;
    f32 m_delay = 0.0f;

private:
    bool m_overReported = false;
};

} // namespace QAN
