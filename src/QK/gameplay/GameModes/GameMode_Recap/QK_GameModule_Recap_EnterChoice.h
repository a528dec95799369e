#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"

namespace QAN
{

// The recap's way in: the score recap, or the fitness recap after a song of
// the fitness mode's free play (which this game does not run yet).
class QK_GameModule_Recap_EnterChoice : public QK_GM_FlowNodeChoice
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Recap_EnterChoice, QK_GM_FlowNodeChoice)

public:
    QK_GameModule_Recap_EnterChoice(const char* name, QK_GameModule* owner);
    bool prepare() override;
};

} // namespace QAN
