#include "core/archive/ArchiveLinker.h"
#include "core/archive/ArchiveMemory.h"

#include "core/Log.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

// A small graph whose pointers must survive a write and a read: each node
// links itself, then writes its pointers (which may name nodes not yet met
// while writing, but only nodes already read while reading).
struct Node
{
    u32 value = 0;
    Node* next = nullptr;
    Node* self = nullptr;

    void serialize(ArchiveMemory& a)
    {
        a.serializeLink(this);
        a.serialize(value);
        void* p = self;
        a.serializePtr(p);
        self = static_cast<Node*>(p);
    }
    void serializeNext(ArchiveMemory& a)
    {
        void* p = next;
        a.serializePtr(p);
        next = static_cast<Node*>(p);
    }
};

} // namespace

TEST(ArchiveLinker, PointersRoundTripWithinOneArchive)
{
    Node src[3];
    for (u32 i = 0; i < 3; ++i)
    {
        src[i].value = 10 + i;
        src[i].self = &src[i];
    }
    src[0].next = &src[2];
    src[1].next = nullptr;
    src[2].next = &src[0];

    ArchiveMemory a(false);
    a.createLinker();
    for (Node& n : src)
        n.serialize(a);
    for (Node& n : src)
        n.serializeNext(a);
    ASSERT_FALSE(a.hasError());

    // Ids are per-archive counters: small, distinct, the same for one object.
    a.rewindForReading();
    u32 firstId = 0;
    a.serialize(firstId);
    EXPECT_EQ(firstId, 1u);

    a.rewindForReading();
    a.createLinker();
    Node dst[3];
    for (Node& n : dst)
        n.serialize(a);
    for (Node& n : dst)
        n.serializeNext(a);
    EXPECT_FALSE(a.hasError());
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(dst[i].value, 10 + i);
        EXPECT_EQ(dst[i].self, &dst[i]);
    }
    EXPECT_EQ(dst[0].next, &dst[2]);
    EXPECT_EQ(dst[1].next, nullptr);
    EXPECT_EQ(dst[2].next, &dst[0]);
}

TEST(ArchiveLinker, UnlinkedIdReadsAsNull)
{
    // Id 5 never linked, id 0 is null, and a truncated id fails the archive.
    const u8 bytes[] = {0, 0, 0, 5, 0, 0, 0, 0, 0, 0};
    ArchiveMemory a(bytes, sizeof bytes);
    a.createLinker();
    int dummy = 0;
    void* p = &dummy;
    a.serializePtr(p);
    EXPECT_EQ(p, nullptr);
    p = &dummy;
    a.serializePtr(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(a.hasError());

    LogSilencer quiet;
    p = &dummy;
    a.serializePtr(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(a.hasError());
}

TEST(ArchiveLinker, CreatingAgainReArmsForTheCurrentDirection)
{
    int x = 0, y = 0;
    ArchiveMemory a(false);
    a.createLinker();
    ArchiveLinker* linker = a.getLinker();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->getId(&x), 1u);
    EXPECT_EQ(linker->getId(&y), 2u);
    EXPECT_EQ(linker->getId(&x), 1u);
    EXPECT_EQ(linker->getId(nullptr), 0u);

    a.setReading(true);
    a.createLinker();
    EXPECT_EQ(a.getLinker(), linker); // reused, not leaked
    EXPECT_TRUE(linker->isReading());
    a.setReading(false);
    a.createLinker();
    EXPECT_EQ(linker->getId(&y), 1u); // a new pass numbers afresh
}
