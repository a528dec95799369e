#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Puts the loaded map's media on the gameplay score (one block, kept) and
// plays it; a new map request tears the block down before the map changes.
// Never finishes.
class QK_GSS_AutostartMap : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_AutostartMap"); }
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void onLoadDone(QK_ScenesBatch* batch) override;

    int m_useConductor = 0;
    u32 m_blockId = 0;

private:
    void tearDown();
};

} // namespace QAN
