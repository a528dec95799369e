#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/TemplateSingleton.h"

namespace QAN
{

// The players' offline clusters, kept in the game's save between sessions.
// The game interface makes it before the game manager starts and registers
// its record once the save manager exists; the clusters themselves come with
// the tracking client, so the record is still empty.
class QK_OfflineClustering : public TemplateSingleton<QK_OfflineClustering>, public ISavable
{
public:
    QK_OfflineClustering() = default;
    ~QK_OfflineClustering() override = default;

    // Registers the record under the StringID of "QK_OfflineClustering".
    void init();

    int onSaving(ArchiveMemory*) override { return 1; }
    int onLoading(ArchiveMemory*) override { return 1; }
    u32 getRequiredSpace() const override { return 0; }
};

} // namespace QAN
