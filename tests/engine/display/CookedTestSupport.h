#pragma once

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <vector>

namespace DisplayTest
{

// The cooked form of one object, without the stream's leading data version.
template <typename T>
std::vector<u8> cook(T& object)
{
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, 0);
    const u8* data = archive.getData();
    return std::vector<u8>(data + 4, data + archive.getSize());
}

// Reads a cooked form (version word added) into `object`; false on a
// serializer error.
template <typename T>
bool uncook(const std::vector<u8>& bytes, T& object)
{
    std::vector<u8> stream = {0, 0, 0, 1};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    QAN::ArchiveMemory archive(stream.data(), u32(stream.size()));
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// Every cut of a cooked form fails to read.
template <typename T>
bool everyCutFails(const std::vector<u8>& bytes)
{
    QAN::LogSilencer silence;
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        T object;
        if (uncook(std::vector<u8>(bytes.begin(), bytes.begin() + long(n)), object))
            return false;
    }
    return true;
}

inline f32 cookedFloat(const std::vector<u8>& bytes, size_t offset)
{
    const u32 bits = u32(bytes[offset]) << 24 | u32(bytes[offset + 1]) << 16 | u32(bytes[offset + 2]) << 8 | u32(bytes[offset + 3]);
    f32 value;
    __builtin_memcpy(&value, &bits, 4);
    return value;
}

} // namespace DisplayTest
