#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"
#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// Puts the current song's layers (audio, video, timeline, cinematics and one
// stage) into the gameplay batch, each file once, loads the batch and waits
// for it. A batch still not loaded after LOAD_REPORT_SECONDS of console time
// is reported once with the scenes it misses; the state keeps waiting, since
// a slow disc may still deliver.
class QK_GSS_LoadMap : public QK_GSState
{
public:
    static constexpr f32 LOAD_REPORT_SECONDS = 30.0f;

    explicit QK_GSS_LoadMap(QK_ScenesBatch* batch) : m_sceneBatch(batch) {}
    String8 getName() const override { return String8("QK_GSS_LoadMap"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue destroy() override { return EGSState_ReturnSuccess; }
    void onLoadDone(QK_ScenesBatch* batch) override;

    // 1 with the layers listed, 0 for a null entry.
    int addSongLayers(const QK_SongDatabaseEntry* entry);
    // 1 when appended, 0 when an equal path is listed already.
    int addScenePath(const Path& path);
    void fillSceneBatch();
    void loadSceneBatch();

    vector<Path> m_scenesPath;
    // -1: the loaded batch moves the screen nowhere.
    EGSStatus m_statusOnLoad = EGSStatus(-1);
    QK_ScenesBatch* m_sceneBatch;
    int m_sceneBatchLoaded = 0;

private:
    void reportSlowLoad() const;
    f32 m_waited = 0.0f;
    bool m_slowLoadReported = false;
};

} // namespace QAN
