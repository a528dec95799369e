/*
 * Turns short text sources into cooked bytes and, for skeletons and patch banks, into loaded
 * objects ready for use. The load helpers cook, read and then post-process, and stop before the
 * last step when the read fails. The other helpers supply what tests need around that: a rest
 * pose, a byte patcher and the demo sources.
 */
#pragma once

// Skeletons, patch banks and baked meshes cooked by the animation cooker from
// short sources, read back by the engine's readers.

#include "AnimCookModels.h"
#include "core/container/SafeArray.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimSkeleton.h"
#include "tools/common/ToolFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

enum class AnimKind
{
    Skeleton,
    PatchBank,
    MeshVertex
};

// A cooking error is recorded with its message but does not stop the test; the bytes are returned
// either way.
inline std::vector<u8> cookModel(AnimKind kind, const std::string& source)
{
    std::vector<u8> out;
    std::string error;
    // MeshVertex is the fallback of this chain, so a new kind needs a branch of its own.
    const bool cooked = kind == AnimKind::Skeleton    ? QANTools::cookSkeleton(source, out, error)
                        : kind == AnimKind::PatchBank ? QANTools::cookPatchBank(source, out, error)
                                                      : QANTools::cookMeshVertex(source, out, error);
    EXPECT_TRUE(cooked) << error;
    return out;
}

// Read and post-processed as a resource load does.
inline bool loadSkeleton(const std::string& source, QAN::AnimSkeleton& skeleton)
{
    const std::vector<u8> bytes = cookModel(AnimKind::Skeleton, source);
    if (!skeleton.readFromMemory(bytes.data(), u32(bytes.size()), 0))
        return false;
    // Runs only on an object that was read completely.
    skeleton.postProcess(QAN::Path(), QAN::Platform::current(), 1);
    return true;
}

inline bool loadPatchBank(const std::string& source, QAN::AnimPatchBank& bank)
{
    const std::vector<u8> bytes = cookModel(AnimKind::PatchBank, source);
    if (!bank.readFromMemory(bytes.data(), u32(bytes.size()), 0))
        return false;
    bank.postProcess(QAN::Path(), QAN::Platform::current(), 1);
    return true;
}

// The object's dynamic bones at the skeleton's rest pose.
inline QAN::SafeArray<QAN::AnimBoneDyn> restPose(const QAN::AnimSkeleton& skeleton)
{
    QAN::SafeArray<QAN::AnimBoneDyn> dyn;
    // Gives the array one entry for each rest-pose bone before SetTPause receives it.
    dyn.resize(skeleton.m_BonesTPauseDyn.size());
    skeleton.SetTPause(&dyn);
    return dyn;
}

// Overwrites four bytes, highest first: 999 is stored as 00 00 03 E7. The caller must ensure that
// at + 4 does not pass the end.
inline void putBE32(std::vector<u8>& bytes, size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = u8(value >> (24 - 8 * i));
}

inline std::string demoSource(const char* name)
{
    std::string text;
    EXPECT_TRUE(QANTools::readWholeFile((std::string(QK_SOURCE_DIR) + "/tools/defaultdata/demo/" + name).c_str(), text))
        << name;
    return text;
}

} // namespace QANTest
