#pragma once

// Shared by the fuzz entries of cooked objects: one object of type T read
// from the bytes through the binary serializer. Whatever the bytes, the read
// must stay inside them and end cleanly or in the serializer's sticky error.

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <cstdint>

namespace QANFuzz
{

template <typename T>
void readSerializable(const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    T object;
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
}

} // namespace QANFuzz
