#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/container/vector.h"

namespace QAN
{

// Releases the listed batches once the conductor no longer plays from the
// screen's scenes. A wait that goes on is reported once; it keeps waiting,
// since releasing scenes the conductor reads would pull them from under it.
class QK_GSS_UnloadScenes : public QK_GSState
{
public:
    // Console-clock seconds of waiting before the wait is reported.
    static constexpr f64 REPORT_AFTER_SECONDS = 10.0;

    QK_GSS_UnloadScenes() = default;
    String8 getName() const override { return String8("QK_GSS_UnloadScenes"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    bool hasReportedWait() const { return m_reported; }

    vector<QK_ScenesBatch*> m_sceneBatches;

private:
    f64 m_waitStart = -1.0;
    bool m_reported = false;
};

} // namespace QAN
