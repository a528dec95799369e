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

// Seed writers: the bytes `write(serializer)` produces, stored as
// `directory/name`. False when the file cannot be written.
template <typename Write>
bool writeSeed(const char* directory, const char* name, Write&& write)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    write(&writer);
    FILE* file = std::fopen((std::string(directory) + "/" + name).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}

} // namespace QANFuzz
