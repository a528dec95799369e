#include "core/archive/Versioning.h"

#include "core/archive/ArchiveMemory.h"

#include "core/Log.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(Versioning, WritesAndChecksVersionWords)
{
    ArchiveMemory a(false);
    EXPECT_TRUE(Versioning::serializeVersion(a, 7));
    EXPECT_TRUE(Versioning::serializeVersion(a, 8));
    ASSERT_EQ(a.getSize(), 8u);
    EXPECT_EQ(a.getData()[3], 7);

    a.rewindForReading();
    EXPECT_TRUE(Versioning::serializeVersion(a, 7));
    // A mismatch still consumes the word.
    EXPECT_FALSE(Versioning::serializeVersion(a, 7));
    EXPECT_EQ(a.getSeekPos(), 8u);
    EXPECT_FALSE(a.hasError());

    // A missing word is a mismatch too, even against version 0.
    LogSilencer quiet;
    EXPECT_FALSE(Versioning::serializeVersion(a, 0));
    EXPECT_TRUE(a.hasError());

    // This build carries no changelist number.
    EXPECT_EQ(Versioning::getEngineVersion(), 0u);
}
