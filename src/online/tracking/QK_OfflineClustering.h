#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/TemplateSingleton.h"

namespace QAN
{

// The players' offline clusters, kept in the game's save between sessions.
// The game interface makes it before the game manager starts and registers
// its record once the save manager exists. The sessions are not classified
// yet, so no cluster is ever set and the record is still empty; the content
// advisor already asks for the current cluster.
class QK_OfflineClustering : public TemplateSingleton<QK_OfflineClustering>, public ISavable
{
public:
    // The player's profile.
    enum Cluster : int
    {
        Cluster_None = 0,
        Cluster_CasualPlayer = 1,
        Cluster_DancePerformer = 2,
        Cluster_CompletePlayer = 3,
        Cluster_Sweater = 4,
        Cluster_ControlGroup = 5,
    };
    // Sessions a save plays before its cluster counts.
    static constexpr u32 CLUSTER_SET_SESSIONS = 3;

    QK_OfflineClustering() = default;
    ~QK_OfflineClustering() override = default;

    // Registers the record under the StringID of "QK_OfflineClustering".
    void init();

    // 1 once enough sessions were classified for the cluster to count.
    int isClusterSet() const { return m_initialSessionNumber >= CLUSTER_SET_SESSIONS ? 1 : 0; }
    Cluster getCurrentCluster() const { return m_currentCluster; }
    // The clustering never runs in this game: processing a session changes
    // nothing and it never reports itself active.
    void process() {}
    int isActive() const { return 0; }

    u32 m_initialSessionNumber = 0;
    Cluster m_currentCluster = Cluster_None;

    int onSaving(ArchiveMemory*) override { return 1; }
    int onLoading(ArchiveMemory*) override { return 1; }
    u32 getRequiredSpace() const override { return 0; }
};

} // namespace QAN
