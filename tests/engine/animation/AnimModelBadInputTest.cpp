// Damaged skeleton, patch-bank and baked-mesh files: every one fails the
// load cleanly and leaves the object empty.

#include "AnimModelTestSupport.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QAN;
using QANTest::AnimKind;
using QANTest::cookModel;
using QANTest::putBE32;

namespace
{

// Loads the bytes into a fresh object of the given kind, so nothing carries over between calls,
// and returns whether the load succeeded. A failed load is also checked for leftovers here, which
// lets the tests look at the result alone.
bool readModel(AnimKind kind, const std::vector<u8>& bytes)
{
    const u8* data = bytes.data();
    const u32 size = u32(bytes.size());
    switch (kind)
    {
    case AnimKind::Skeleton:
    {
        AnimSkeleton skeleton;
        const bool read = QANTools::readSkeleton(data, size, skeleton);
        // When the read succeeds the emptiness test is skipped. After a failure neither bones nor
        // a polyline bank may remain.
        EXPECT_TRUE(read || (skeleton.getBoneCount() == 0 && !skeleton.m_PolylineBank));
        return read;
    }
    case AnimKind::PatchBank:
    {
        AnimPatchBank bank;
        const bool read = QANTools::readPatchBank(data, size, bank);
        EXPECT_TRUE(read || bank.m_templateList.size() == 0);
        return read;
    }
    case AnimKind::MeshVertex:
    {
        AnimMeshVertex mesh;
        const bool read = QANTools::readMeshVertex(data, size, mesh);
        EXPECT_TRUE(read || (mesh.getAnimCount() == 0 && mesh.m_patchList.size() == 0));
        return read;
    }
    }
    // Reached only by a value outside the three kinds; it counts as a failed load.
    return false;
}

// One bone "a" (link id 1, no patch points, no parent), no sub-skeleton, no
// polyline. Offsets: name keys 4, uid keys 20, sub keys 36, bone count 44,
// bone link 48, name 52, flags 56, point-id count 57, parent 61, rest count
// 65, rest 69, sub count 109, flush time 113, polyline flag 121.
const char* const s_oneBone = "bone a\n";

// One template of one bone and a four-point patch that ends the file.
// Offsets: bank link 4, template keys 12, template count 28, bone keys 32,
// bone count 48, bone link 52, point-id count 61, first point id 65, parent
// 81, rest count 85, point count 129, first point: link 133, index 137,
// bone id 157.
const char* const s_quadBank = "template t\nbone b\npoint 0 0 0 0 b 0 0 0 1\npoint 1 0 0 0 b 1 0 0 1\n"
                               "point 1 1 0 0 b 1 1 0 1\npoint 0 1 0 0 b 0 1 0 1\npatch 0 1 2 3\n";

} // namespace

TEST(AnimModelBadInput, EveryTruncationFails)
{
    // Failed loads are the expected outcome here, so their log output is muted for the length of
    // the test.
    LogSilencer quiet;
    const struct
    {
        AnimKind kind;
        const char* file;
    } files[] = {
        {AnimKind::Skeleton, "character.skl.txt"},
        {AnimKind::PatchBank, "character.pbk.txt"},
        {AnimKind::MeshVertex, "character.amv.txt"},
    };
    for (const auto& file : files)
    {
        const std::vector<u8> bytes = cookModel(file.kind, QANTest::demoSource(file.file));
        // The whole file has to load first, otherwise the failures below would say nothing about
        // the cut.
        ASSERT_TRUE(readModel(file.kind, bytes)) << file.file;
        // Tries each length from 0 to one byte short of the full size, so cuts fall inside words
        // as well as between them. The cost grows with the square of the file size, which suits
        // the small demo files.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(readModel(file.kind, std::vector<u8>(bytes.begin(), bytes.begin() + cut)))
                << file.file << " cut at " << cut;
    }
}

TEST(AnimModelBadInput, DamagedFieldsFail)
{
    LogSilencer quiet;
    using Damage = std::function<void(std::vector<u8>&)>;
    // Builds a damage that overwrites the four bytes at an offset. The lambda captures by copy
    // because it runs later, when these parameters are gone.
    const auto word = [](size_t at, u32 value) { return Damage([=](std::vector<u8>& b) { putBE32(b, at, value); }); };
    // Each row damages one otherwise good source. A key list is a count and its keys, followed by
    // a count and its values: with one name the key count is at 4, the key at 8 and the value
    // count at 12, so word(12, 0) leaves a key without its value. One sub-skeleton name adds 8
    // bytes to the offsets after it, which moves the sub count from 109 to 117 and puts the size
    // at 121. Changing a source or the format moves these offsets.
    const struct
    {
        const char* what;
        AnimKind kind;
        const char* source;
        Damage damage;
    } rows[] = {
        {"skeleton: name values fewer than keys", AnimKind::Skeleton, s_oneBone, word(12, 0)},
        {"skeleton: hostile key count", AnimKind::Skeleton, s_oneBone, word(4, 0x40000000)},
        {"skeleton: hostile bone count", AnimKind::Skeleton, s_oneBone, word(44, 0xFFFFFFFF)},
        {"skeleton: parent id no bone registered", AnimKind::Skeleton, s_oneBone, word(61, 99)},
        {"skeleton: rest pose of no bone", AnimKind::Skeleton, s_oneBone, word(65, 0)},
        {"skeleton: hostile point-id count", AnimKind::Skeleton, s_oneBone,
         Damage([](std::vector<u8>& b) { b[57] = 0x7F; })},
        {"skeleton: hostile sub-skeleton size", AnimKind::Skeleton, "bone a\nsubskeleton s 1\n", word(121, 0x10000)},
        {"bank: five-point patch", AnimKind::PatchBank, s_quadBank,
         Damage([](std::vector<u8>& b) {
             // The patch ends the file with four ids of 4 bytes, 16 in all, so the 17th byte from
             // the end belongs to its point count.
             b[b.size() - 17] = 5;
             b.insert(b.end(), b.end() - 4, b.end());
         })},
        {"bank: one-point patch", AnimKind::PatchBank, s_quadBank,
         Damage([](std::vector<u8>& b) {
             // The count becomes 1 and three ids, 12 bytes, are dropped to match it. The file
             // length then agrees with the count, so the refusal must come from the count itself.
             b[b.size() - 17] = 1;
             b.resize(b.size() - 12);
         })},
        {"bank: patch point id unknown", AnimKind::PatchBank, s_quadBank,
         Damage([](std::vector<u8>& b) { putBE32(b, b.size() - 4, 999); })},
        {"bank: patch point id of a bone", AnimKind::PatchBank, s_quadBank,
         Damage([](std::vector<u8>& b) { putBE32(b, b.size() - 4, 2); })},
        {"bank: patch of another bank", AnimKind::PatchBank, s_quadBank,
         Damage([](std::vector<u8>& b) { putBE32(b, b.size() - 25, 77); })},
        {"bank: bone's point id unknown", AnimKind::PatchBank, s_quadBank, word(65, 999)},
        {"bank: point's bone id unknown", AnimKind::PatchBank, s_quadBank, word(157, 999)},
        {"bank: point index past the points", AnimKind::PatchBank, s_quadBank, word(137, 4)},
        {"bank: template names differ in count", AnimKind::PatchBank, s_quadBank, word(20, 2)},
        {"bank: hostile template count", AnimKind::PatchBank, s_quadBank, word(28, 0x0FFFFFFF)},
        {"mesh: hostile frame count", AnimKind::MeshVertex, "anim a\nframe 0 0\n", word(20, 0x20000000)},
        {"mesh: keys and values differ", AnimKind::MeshVertex, "anim a\n", word(12, 0)},
    };
    for (const auto& row : rows)
    {
        // Cooked anew for each row, as the damage edits the bytes in place.
        std::vector<u8> bytes = cookModel(row.kind, row.source);
        // Proves the source good before it is damaged, so the failure that follows is due to the
        // damage.
        ASSERT_TRUE(readModel(row.kind, bytes)) << row.what << " (undamaged)";
        row.damage(bytes);
        EXPECT_FALSE(readModel(row.kind, bytes)) << row.what;
    }
}
