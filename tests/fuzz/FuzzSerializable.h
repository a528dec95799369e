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

// True when the read ended cleanly.
template <typename T>
bool readSerializableInto(T& object, const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// An instance as an actor's scene carries it; true when the read ended
// cleanly.
inline bool readInstance(QAN::IRTTIObject& object, const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, QAN::CSerializerObject::Flags_ArchiveCopy);
    return !reader.hasError();
}

template <typename T>
void readSerializable(const uint8_t* data, u32 size)
{
    T object;
    readSerializableInto(object, data, size);
}

// Seed writers: the bytes `write(serializer)` produces, after `prefix`,
// stored at `path`. False when the file cannot be written whole.
template <typename Write>
bool writeSeedFilePrefixed(const std::string& path, const std::string& prefix, Write&& write)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    write(&writer);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(prefix.data(), 1, prefix.size(), file) == prefix.size() &&
                         std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}

template <typename Write>
bool writeSeedFile(const std::string& path, Write&& write)
{
    return writeSeedFilePrefixed(path, std::string(), write);
}

// Behind one picker byte (the byte an entry point reads first to choose its
// reader).
template <typename Write>
bool writeSeedFileWithPicker(const std::string& path, uint8_t picker, Write&& write)
{
    return writeSeedFilePrefixed(path, std::string(1, char(picker)), write);
}

template <typename Write>
bool writeSeed(const char* directory, const char* name, Write&& write)
{
    return writeSeedFile(std::string(directory) + "/" + name, write);
}

// The object in the serializer's write direction, with `flags`.
template <typename T>
bool writeSerializableSeed(const std::string& path, T& object, u32 flags)
{
    return writeSeedFile(path, [&](QAN::CSerializerObject* writer) { object.Serialize(writer, flags); });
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
