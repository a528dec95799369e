#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"
#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

// Loads the screen's scenes into a batch and waits for them. An empty path
// (a scene the configuration does not give) is left out, so a batch given
// only such paths is loaded at once rather than never.
class QK_GSS_LoadScenes : public QK_GSState
{
public:
    // EGSStatus_Max: no status change on load.
    static constexpr EGSStatus NO_STATUS_ON_LOAD = EGSStatus_Max;

    explicit QK_GSS_LoadScenes(QK_ScenesBatch* batch) : m_sceneBatch(batch) {}
    String8 getName() const override { return String8("QK_GSS_LoadScenes"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    // For its own batch: the screen moves to m_statusOnLoad, then the state
    // may finish.
    void onLoadDone(QK_ScenesBatch* batch) override;
    void addScenePath(const Path& path) { m_scenesPath.push_back(path); }

    vector<Path> m_scenesPath;
    int m_batchLoaded = 0;
    EGSStatus m_statusOnLoad = NO_STATUS_ON_LOAD;
    QK_ScenesBatch* m_sceneBatch;

private:
    bool m_emptyPathReported = false;
};

} // namespace QAN
