/*
 * Checks how an ObjectPath is parsed from text split at '|', written back, compared and stored in
 * binary. A table drives the parsing test: each text is parsed, its levels are flattened by
 * describeLevels, and the path is written to both string kinds and parsed again. The binary test
 * compares the writer's output with a byte list laid out by hand and then reads that same list, so
 * both directions are held to one layout. The tests share no state.
 */
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/object/ObjectPath.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// One row of the parsing table. The last piece of the text becomes the name and the pieces before
// it become levels, so "sub|..|actor" gives the levels "sub/.." and the name "actor".
struct PathCase
{
    const char* text;
    // Levels as text, "..": a parent level; separated by '/' for the table.
    const char* levels;
    // Empty when the text ends in a separator, as in "scene.isc|".
    const char* name;
    // 1 when a separator follows a first piece ending in ".isc"; case counts, so "scene.ISC|actor"
    // gives 0.
    int absolute;
    // The text form written back (null: the same text).
    const char* written;
};

// A parent level must have an empty name. One that carries a name prints "?", which is in no row,
// so the comparison fails.
std::string describeLevels(const ObjectPath& path)
{
    std::string out;
    for (u32 i = 0; i < path.m_levels.size(); ++i)
    {
        if (i != 0)
            out += '/';
        const ObjectPath::Level& level = path.m_levels[i];
        if (level.m_parent)
            out += level.m_name.isEmpty() ? ".." : "?";
        else
            out += level.m_name.cStr();
    }
    return out;
}

TEST(ObjectPath, TextRoundTrip)
{
    const PathCase cases[] = {
        {"scene.isc|sub|actor", "scene.isc/sub", "actor", 1, nullptr},
        {"..|..|actor", "../..", "actor", 0, nullptr},
        {"actor", "", "actor", 0, nullptr},
        {"", "", "", 0, nullptr},
        {"world/level.isc|actor", "world/level.isc", "actor", 1, nullptr},
        {"sub|..|actor", "sub/..", "actor", 0, nullptr},
        // ".isc" after the first separator does not make the path absolute.
        {"sub|scene.isc|actor", "sub/scene.isc", "actor", 0, nullptr},
        {"scene.isc|", "scene.isc", "", 1, nullptr},
        // Empty and "." pieces mean the parent; "..." is a name.
        {"|actor", "..", "actor", 0, "..|actor"},
        {".|a||b", "../a/..", "b", 0, "..|a|..|b"},
        {"...|x", "...", "x", 0, nullptr},
        {"scene.ISC|actor", "scene.ISC", "actor", 0, nullptr},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ObjectPath path{String8(c.text)};
        EXPECT_EQ(describeLevels(path), c.levels);
        EXPECT_STREQ(path.m_strId.cStr(), c.name);
        EXPECT_EQ(path.m_absolute, c.absolute);
        EXPECT_FALSE(path.m_objRef.isValid());

        // The String8 form must replace this old content, while the std::string form below appends
        // after the '>'.
        String8 text("left over");
        path.toString(text);
        const char* written = c.written ? c.written : c.text;
        EXPECT_STREQ(text.cStr(), written);
        std::string appended = ">";
        path.toString(appended);
        EXPECT_EQ(appended, std::string(">") + written);

        // The written form must parse to an equal path even where it differs from the input:
        // "|actor" is written as "..|actor", and both hold one parent level.
        const ObjectPath again{text};
        EXPECT_TRUE(again == path);
    }
}

TEST(ObjectPath, ParsingResetsAllButAbsoluteWithoutSeparator)
{
    ObjectPath path{String8("scene.isc|sub|actor")};
    // Planted so that the next parse has a valid reference to clear.
    path.m_objRef = ObjectRef(0x01000010u);
    path.fromString("other");
    EXPECT_TRUE(path.m_levels.empty());
    EXPECT_STREQ(path.m_strId.cStr(), "other");
    EXPECT_FALSE(path.m_objRef.isValid());
    EXPECT_EQ(path.m_absolute, 1) << "kept: the text has no separator";
    EXPECT_FALSE(path.isEmpty());
    // The name "other" from the previous parse must go as well, or isEmpty would stay false.
    path.fromString("");
    EXPECT_TRUE(path.isEmpty());
}

TEST(ObjectPath, Equality)
{
    struct EqualityCase
    {
        const char* a;
        u32 refA;
        const char* b;
        u32 refB;
        bool equal;
    };
    const EqualityCase cases[] = {
        {"scene.isc|sub|actor", 0, "scene.isc|sub|actor", 0, true},
        {"scene.isc|sub|actor", 0x01000010u, "scene.isc|sub|actor", 0x01000020u, false},
        // Two references decide for the names; one missing: the names decide.
        {"scene.isc|sub|actor", 0x01000010u, "scene.isc|sub|other", 0x01000010u, true},
        {"scene.isc|sub|actor", 0x01000010u, "scene.isc|sub|actor", 0, true},
        {"scene.isc|sub|actor", 0x01000010u, "scene.isc|sub|other", 0, false},
        {"scene.isc|sub|actor", 0, "scene.isc|SUB|actor", 0, false},
        {"scene.isc|sub|actor", 0, "scene.isc|actor", 0, false},
        {"..|actor", 0, "sub|actor", 0, false},
        {"..|actor", 0, "..|..|actor", 0, false},
        {"a|actor", 0, "a|actor", 0, true},
        {"", 0, "", 0, true},
    };
    for (const EqualityCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        ObjectPath a{String8(c.a)};
        ObjectPath b{String8(c.b)};
        // Parsing leaves the reference invalid, so it is set afterwards; a 0 in the row stands for
        // no reference.
        a.m_objRef = ObjectRef(c.refA);
        b.m_objRef = ObjectRef(c.refB);
        EXPECT_EQ(a == b, c.equal);
        // The order of the operands must not matter, least of all when just one side has a
        // reference.
        EXPECT_EQ(b == a, c.equal);
    }

    // Same levels and name, different absoluteness.
    ObjectPath relative{String8("scene.isc|actor")};
    ObjectPath absolute{String8("scene.isc|actor")};
    // Both texts parse with m_absolute 1, so the flag is cleared by hand to make it the only
    // difference.
    relative.m_absolute = 0;
    EXPECT_FALSE(relative == absolute);

    // Ordering is by name only.
    EXPECT_TRUE(ObjectPath(String8("z|a")) < ObjectPath(String8("a|b")));
    // Equal names give false although "a" comes before "z", so two unequal paths can be equivalent
    // to a sorted container.
    EXPECT_FALSE(ObjectPath(String8("a|b")) < ObjectPath(String8("z|b")));
}

TEST(ObjectPath, BinaryForm)
{
    ObjectPath path{String8("scene.isc|..|actor")};
    path.m_objRef = ObjectRef(0x01000010u);

    ArchiveMemory archive;
    {
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        writer.Serialize(nullptr, path);
        ASSERT_FALSE(writer.hasError());
    }
    // Data version; level count; per level its name and parent flag; the
    // name; m_absolute. The cached reference is not stored.
    const std::vector<u8> expected = {
        0, 0, 0, 1,                                             // data version
        0, 0, 0, 2,                                             // levels
        0, 0, 0, 9, 's', 'c', 'e', 'n', 'e', '.', 'i', 's', 'c', // "scene.isc"
        0, 0, 0, 0,                                             //   not a parent
        0, 0, 0, 0,                                             // ""
        0, 0, 0, 1,                                             //   parent
        0, 0, 0, 5, 'a', 'c', 't', 'o', 'r',                    // name
        0, 0, 0, 1,                                             // absolute
    };
    // 46 bytes: version 4, count 4, first level 13 + 4, second level 4 + 4, name 9, flag 4.
    ASSERT_EQ(archive.getSize(), expected.size());
    EXPECT_EQ(std::vector<u8>(archive.getData(), archive.getData() + archive.getSize()), expected);

    // Read back over a path holding other levels.
    ObjectPath read{String8("a|b|c|d")};
    {
        ArchiveMemory in(expected.data(), u32(expected.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        reader.Serialize(nullptr, read);
        ASSERT_FALSE(reader.hasError());
    }
    String8 text;
    // A leftover of the three old levels or of the old name "d" would show in this text.
    read.toString(text);
    EXPECT_STREQ(text.cStr(), "scene.isc|..|actor");
    EXPECT_EQ(read.m_absolute, 1);
    EXPECT_FALSE(read.m_objRef.isValid());

    // A stream cut inside the second level fails cleanly.
    ArchiveMemory cut(expected.data(), 27);
    // The 27 bytes hold the version (4), the count (4), the first level (17) and two of the four
    // length bytes of the second level's name.
    CSerializerObjectBinary reader;
    reader.Init(&cut, 0);
    ObjectPath partial;
    LogSilencer silence;
    reader.Serialize(nullptr, partial);
    EXPECT_TRUE(reader.hasError());
}

} // namespace
