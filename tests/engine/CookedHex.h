#pragma once

// Cooked bytes as hand-writable hex, for tests that pin a cooked form.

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

} // namespace QANTest
