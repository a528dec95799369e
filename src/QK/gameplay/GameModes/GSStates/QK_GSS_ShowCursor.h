#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Shows or hides one player's menu cursor, or every player's.
class QK_GSS_ShowCursor : public QK_GSState
{
public:
    explicit QK_GSS_ShowCursor(int show) : m_show(show) {}
    String8 getName() const override { return String8("QK_GSS_ShowCursor"); }
    EGSState_ReturnValue process(f32 dt) override;

    QK_PlayerId m_playerId = PLAYER_NONE;
    int m_show;
};

} // namespace QAN
