#pragma once

// Cooked bytes as hand-writable hex and whole-stream reads, for tests that
// pin a cooked form.

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace QANTest
{

// The bytes `write(serializer)` puts after the stream's data version, as
// "AA BB ..".
template <typename Write>
std::string cookedHex(Write&& write)
{
    QAN::ArchiveMemory out(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    write(&writer);
    EXPECT_FALSE(writer.hasError());
    std::string hex;
    char buf[4];
    for (u32 i = 4; i < out.getSize(); ++i)
    {
        std::snprintf(buf, sizeof buf, "%02X ", out.getData()[i]);
        hex += buf;
    }
    if (!hex.empty())
        hex.pop_back();
    return hex;
}

// Reads `bytes` (a whole stream, data version first) into `object` with
// `flags`; true when the read ended without error and used every byte.
template <typename T>
bool readsWhole(const QAN::ArchiveMemory& bytes, T& object, u32 flags)
{
    QAN::ArchiveMemory in(bytes.getData(), bytes.getSize());
    QAN::CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    object.Serialize(&reader, flags);
    return !reader.hasError() && in.getBytesLeft() == 0;
}

// Reads "AA BB .." (the bytes after a data version of 1) into `object` with
// `flags`; true when the read ended without error and used every byte.
template <typename T>
bool readsHex(const std::string& hex, T& object, u32 flags)
{
    std::string all("\0\0\0\1", 4);
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        all.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    const QAN::ArchiveMemory bytes(all.data(), static_cast<u32>(all.size()));
    return readsWhole(bytes, object, flags);
}

} // namespace QANTest
