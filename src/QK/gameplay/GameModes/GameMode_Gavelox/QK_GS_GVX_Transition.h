#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// Between two songs, and when a player joins a song under way: the
// interlude music plays, the song screen is brought back after a short
// pause, and the menu music stops a second before the song so that the
// song's own music takes over.
class QK_GS_GVX_Transition : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Transition, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("gvx_transition_page"); }
    void createFlowConnections(QK_GM_FlowNode* node) override;
    void setupStateChains() override;
};

class QK_GSS_GVX_Transition : public QK_GSState
{
public:
    // Seconds before the song screen is activated.
    static constexpr f64 SONG_ACTIVATION_DELAY = 1.0;
    // Song time (seconds) from which the menu music gives way.
    static constexpr f64 MUSIC_STOP_SONG_TIME = -1.0;

    String8 getName() const override { return String8("QK_GSS_GVX_Transition"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;

    f64 m_transitionStart = 0.0;
    int m_songActivated = 0;
};

} // namespace QAN
