#pragma once

// Shared by the fuzz entries of cooked objects: one object of type T read
// from the bytes through the binary serializer. Whatever the bytes, the read
// must stay inside them and end cleanly or in the serializer's sticky error.

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace QANFuzz
{

template <typename T>
void readSerializableInto(T& object, const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
}

template <typename T>
void readSerializable(const uint8_t* data, u32 size)
{
    T object;
    readSerializableInto(object, data, size);
}

// Seed writers: the object in the serializer's write direction, to a file.
template <typename T>
void writeSerializableSeed(const std::string& path, T& object, u32 flags)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(archive.getData(), 1, archive.getSize(), file);
    std::fclose(file);
}

// A whole cooked template file in the writer's form (binary or load in
// place): the data version, the class id, then the template's fields.
template <typename Writer, typename T>
std::vector<uint8_t> cookTemplateFile(T& t)
{
    QAN::ArchiveMemory archive(false);
    {
        Writer writer;
        writer.Init(&archive, 0);
        QAN::StringID classId(t.GetObjectClassCRC());
        writer.Serialize(nullptr, classId);
        t.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
        if constexpr (requires { writer.close(); })
            writer.close();
    }
    return std::vector<uint8_t>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace QANFuzz
