#pragma once

#include "core/Types.h"
#include "core/container/map.h"

namespace QAN
{

class ArchiveMemory;

// Pointer links of one archive pass. The stream carries a u32 id per object
// and per pointer; ids are handed out in order of first sight (1, 2, ...; 0 is
// null), so they never depend on host addresses, which do not fit 32 bits.
class ArchiveLinker
{
public:
    // Takes the archive's direction at this moment.
    explicit ArchiveLinker(ArchiveMemory* archive);
    ArchiveLinker(const ArchiveLinker&) = delete;
    ArchiveLinker& operator=(const ArchiveLinker&) = delete;

    // Reading: reads an id and records that it names `address`.
    // Writing: writes the id of `address`.
    void serialize(void* address);
    // The address recorded for `id` while reading; null when none was.
    void* getLink(u32 id) const;
    // The id of `address` while writing, given on first sight; 0 for null.
    u32 getId(const void* address);
    // Forgets every id and serves the given direction from now on.
    void reset(bool isReading);
    bool isReading() const { return m_bReading; }

private:
    // Reading: id -> address of the object read.
    map<u32, void*> m_References;
    // Writing: address -> id given to it.
    map<uPtr, u32> m_ids;
    ArchiveMemory* m_pArchive;
    u32 m_nextId = 1;
    bool m_bReading;
};

} // namespace QAN
