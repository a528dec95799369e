#pragma once

#include "core/Types.h"

#include <type_traits>

// Element helpers of the archive form of containers, kept apart from
// ArchiveMemory.h so that container headers can use them without it.

namespace QAN
{

// Reads or writes one value through its own serialize(archive) member when it
// has one, else through the archive's typed operations.
template <typename Archive, typename T>
inline void archiveSerialize(Archive& archive, T& value)
{
    if constexpr (requires { value.serialize(archive); })
        value.serialize(archive);
    else
        archive.serialize(value);
}

// Fewest bytes one T can occupy in an archive: bounds element counts read
// from data before a container allocates them. A class states its own bound
// as `static constexpr u32 ArchiveMinBytes`; other classes count as one byte.
template <typename T>
inline constexpr u32 archiveMinBytes()
{
    if constexpr (requires { T::ArchiveMinBytes; })
        return T::ArchiveMinBytes;
    else if constexpr (std::is_enum_v<T>)
        return 4;
    else if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else
        return 1;
}

} // namespace QAN
