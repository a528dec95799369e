#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GameModule_Editor;

// The base of the editor's states: the editor module of the screen's
// attachment and its batch.
class QK_GSS_Editor : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor"); }
    EGSState_ReturnValue init() override;

    QK_ScenesBatch* m_sceneBatch = nullptr;
    QK_GameModule_Editor* m_gameModuleEditor = nullptr;
};

} // namespace QAN
