#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

class QK_AvatarDatabaseEntry;
class QK_AvatarDescComponent;

// A list of catalogue entries. The list never owns them, but for
// releaseList, which its owner calls for the lists that do.
class QK_AvatarDatabaseEntryList : public vector<QK_AvatarDatabaseEntry*>
{
public:
    virtual ~QK_AvatarDatabaseEntryList() = default;

    // The first entry whose descriptor has the id; null for the no-avatar id.
    QK_AvatarDatabaseEntry* getEntry(u64 id) const;
    // Takes the entry of the component out (the last entry fills its place).
    QK_AvatarDatabaseEntry* getAndRemoveEntry(const QK_AvatarDescComponent* component);
    // Deletes every entry held, then empties the list.
    void releaseList();
};

} // namespace QAN
