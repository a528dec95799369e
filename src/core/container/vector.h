#pragma once

#include "core/archive/ArchiveSerialize.h"
#include "core/container/BaseSacVector.h"

namespace QAN
{

// The engine's growable array (see BaseSacVector for growth and load-in-place).
template <typename T>
class vector : public BaseSacVector<T, ContainerInterface, TagMarker<false>, false>
{
public:
    // Archive form: u32 count, then each element (through its own serialize
    // member, or the archive's typed operation). Reading clears first and
    // checks the count against the bytes left before allocating; a read that
    // fails part-way leaves the vector empty.
    template <typename Archive>
    void serialize(Archive& archive)
    {
        u32 count = this->size();
        if (!archive.isReading())
        {
            archive.serializeCount(count, 0);
            for (T& element : *this)
                archiveSerialize(archive, element);
            return;
        }
        this->clear();
        if (!archive.serializeCount(count, archiveMinBytes<T>()) || count == 0)
            return;
        this->resize(count);
        for (T& element : *this)
        {
            archiveSerialize(archive, element);
            if (archive.hasError())
            {
                this->clear();
                return;
            }
        }
    }
};

} // namespace QAN
