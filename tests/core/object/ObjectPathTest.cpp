#include "core/object/ObjectPath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;

struct PathCase
{
    const char* text;
    // Levels as text, "..": a parent level; separated by '/' for the table.
    const char* levels;
    const char* name;
    int absolute;
    // The text form written back (null: the same text).
    const char* written;
};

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

        String8 text("left over");
        path.toString(text);
        const char* written = c.written ? c.written : c.text;
        EXPECT_STREQ(text.cStr(), written);
        std::string appended = ">";
        path.toString(appended);
        EXPECT_EQ(appended, std::string(">") + written);

        const ObjectPath again{text};
        EXPECT_TRUE(again == path);
    }
}

TEST(ObjectPath, ParsingResetsAllButAbsoluteWithoutSeparator)
{
    ObjectPath path{String8("scene.isc|sub|actor")};
    path.m_objRef = ObjectRef(0x01000010u);
    path.fromString("other");
    EXPECT_TRUE(path.m_levels.empty());
    EXPECT_STREQ(path.m_strId.cStr(), "other");
    EXPECT_FALSE(path.m_objRef.isValid());
    EXPECT_EQ(path.m_absolute, 1) << "kept: the text has no separator";
    EXPECT_FALSE(path.isEmpty());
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
        a.m_objRef = ObjectRef(c.refA);
        b.m_objRef = ObjectRef(c.refB);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
    }

    // Same levels and name, different absoluteness.
    ObjectPath relative{String8("scene.isc|actor")};
    ObjectPath absolute{String8("scene.isc|actor")};
    relative.m_absolute = 0;
    EXPECT_FALSE(relative == absolute);

    // Ordering is by name only.
    EXPECT_TRUE(ObjectPath(String8("z|a")) < ObjectPath(String8("a|b")));
    EXPECT_FALSE(ObjectPath(String8("a|b")) < ObjectPath(String8("z|b")));
}

} // namespace
