#pragma once

// 3D clips, skeletons and meshes cooked from text by the animation cooker
// and read back by the engine's readers.

#include "AnimCook3D.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Skeleton3D.h"
#include "tools/common/ToolFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

enum class Kind3D
{
    Clip,
    Skeleton,
    Mesh,
};

inline std::vector<u8> cook3D(Kind3D kind, const std::string& source)
{
    std::vector<u8> out;
    std::string error;
    const bool ok = kind == Kind3D::Clip       ? QANTools::cookAnimation3D(source, out, error)
                    : kind == Kind3D::Skeleton ? QANTools::cookSkeleton3D(source, out, error)
                                               : QANTools::cookMesh3D(source, out, error);
    EXPECT_TRUE(ok) << error;
    return out;
}

template <typename T>
bool read3D(const std::vector<u8>& bytes, T& data)
{
    return data.readFromMemory(bytes.data(), u32(bytes.size()), 0);
}

inline std::string demo3DSource(const char* name)
{
    std::string text;
    EXPECT_TRUE(QANTools::readWholeFile((std::string(QK_SOURCE_DIR) + "/tools/defaultdata/demo/" + name).c_str(), text));
    return text;
}

// Big-endian u32 at `at` of cooked bytes.
inline void putU32(std::vector<u8>& bytes, size_t at, u32 value)
{
    bytes[at] = u8(value >> 24);
    bytes[at + 1] = u8(value >> 16);
    bytes[at + 2] = u8(value >> 8);
    bytes[at + 3] = u8(value);
}

} // namespace QANTest
