#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"

namespace QAN
{

// The recap's way out: back to the online floor after one of its songs,
// otherwise to the main menu.
class QK_GameModule_Recap_QuitChoice : public QK_GM_FlowNodeChoice
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Recap_QuitChoice, QK_GM_FlowNodeChoice)

public:
    QK_GameModule_Recap_QuitChoice(const char* name, QK_GameModule* owner);
    bool prepare() override;
};

} // namespace QAN
