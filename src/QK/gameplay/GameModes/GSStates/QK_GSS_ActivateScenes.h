#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/container/vector.h"

namespace QAN
{

// Shows (or hides) the listed scenes batches of the screen.
class QK_GSS_ActivateScenes : public QK_GSState
{
public:
    explicit QK_GSS_ActivateScenes(int activation) : m_activationStatus(activation) {}
    String8 getName() const override { return String8("QK_GSS_ActivateScenes"); }
    EGSState_ReturnValue init() override;
    // False when the batch is listed already.
    bool addSceneBatch(QK_ScenesBatch* batch);

    vector<QK_ScenesBatch*> m_sceneBatches;
    int m_activationStatus;
};

} // namespace QAN
