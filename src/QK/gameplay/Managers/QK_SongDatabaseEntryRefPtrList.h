#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// Song entries by pointer, in the order they were added; owns none of them.
// Lookups skip null slots and entries whose description is gone.
class QK_SongDatabaseEntryRefPtrList : public vector<QK_SongDatabaseEntry*>
{
public:
    QK_SongDatabaseEntryRefPtrList() = default;
    QK_SongDatabaseEntryRefPtrList(const QK_SongDatabaseEntryRefPtrList&) = default;
    QK_SongDatabaseEntryRefPtrList& operator=(const QK_SongDatabaseEntryRefPtrList&) = default;
    virtual ~QK_SongDatabaseEntryRefPtrList() = default;

    // Position of the first match, or size() (at once for the all-ones id,
    // the id of an entry without description).
    u32 findByUniqueID(u64 id) const;
    u32 findByMapName(StringID id) const;
    // Removes the element (the last one takes its place); true when it was there.
    bool removeEntry(const QK_SongDatabaseEntry* entry);
    bool holds(const QK_SongDatabaseEntry* entry) const { return find(const_cast<QK_SongDatabaseEntry*>(entry)) >= 0; }
};

} // namespace QAN
