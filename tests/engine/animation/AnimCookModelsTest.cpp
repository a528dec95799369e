// The animation cooker's skeleton, patch-bank and baked-mesh forms: a dump
// cooks back to the bytes it was made from.

#include "AnimModelTestSupport.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::AnimKind;

// Each source is cooked, read into its structure, described as text and cooked again. Bytes are
// compared instead of text, because a dump may be laid out differently from a handwritten source
// and still mean the same.
TEST(AnimCookModels, DumpsCookBackToTheSameBytes)
{
    // Next to the demo sources stand tiny ones for the sparse cases: no bones, an empty
    // subskeleton, a template without content, animations without keys.
    const struct
    {
        AnimKind kind;
        std::string source;
    } rows[] = {
        {AnimKind::Skeleton, QANTest::demoSource("character.skl.txt")},
        {AnimKind::Skeleton, "bone a points 9 8\nbone b parent a flags 5\nsubskeleton s 1 0\nsubskeleton t\nnopolylines\n"},
        {AnimKind::Skeleton, "polylines\n"},
        {AnimKind::PatchBank, QANTest::demoSource("character.pbk.txt")},
        {AnimKind::PatchBank, "ratio 0.5\ntemplate empty\n"},
        {AnimKind::MeshVertex, QANTest::demoSource("character.amv.txt")},
        {AnimKind::MeshVertex, "anim a\nanim b\nredirect\nnokeys\n"},
    };
    for (const auto& row : rows)
    {
        const std::vector<u8> bytes = QANTest::cookModel(row.kind, row.source);
        std::string text;
        if (row.kind == AnimKind::Skeleton)
        {
            AnimSkeleton skeleton;
            // Asserted, since describing a structure that was not fully read would only produce a
            // misleading second failure.
            ASSERT_TRUE(QANTools::readSkeleton(bytes.data(), u32(bytes.size()), skeleton)) << row.source;
            text = QANTools::describeSkeleton(skeleton);
        }
        else if (row.kind == AnimKind::PatchBank)
        {
            AnimPatchBank bank;
            ASSERT_TRUE(QANTools::readPatchBank(bytes.data(), u32(bytes.size()), bank)) << row.source;
            text = QANTools::describePatchBank(bank);
        }
        else
        {
            AnimMeshVertex mesh;
            ASSERT_TRUE(QANTools::readMeshVertex(bytes.data(), u32(bytes.size()), mesh)) << row.source;
            text = QANTools::describeMeshVertex(mesh);
        }
        EXPECT_EQ(QANTest::cookModel(row.kind, text), bytes) << text;
    }

    // Sources the cooker refuses name their line.
    std::vector<u8> out;
    std::string error;
    EXPECT_FALSE(QANTools::cookSkeleton("bone a\nbone b parent nobody\n", out, error));
    // The point is tied to a bone that no earlier line declares.
    EXPECT_FALSE(QANTools::cookPatchBank("template t\npoint 0 0 0 0 ghost 0 0 0 0\n", out, error));
    // The patch asks for points 0 and 1 in a template that has a bone but no points.
    EXPECT_FALSE(QANTools::cookPatchBank("template t\nbone b\npatch 0 1\n", out, error));
    // The error string is shared by the calls, so this has to follow directly after the patch bank
    // whose third line is wrong.
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_FALSE(QANTools::cookMeshVertex("patch 70000 0 0 0 0 0 0 0 0 0\n", out, error));
}
