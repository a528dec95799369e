/*
 * These tests check String8Patcher, a set of key and value texts that patch() applies to a string
 * in place. Keys are unique, and a later value for the same key replaces the earlier one, whether
 * it comes from addPatch() or from operator+=. Keys are applied in sorted order, each to the
 * result of the step before.
 */
#include "core/strings/String8Patcher.h"

#include <gtest/gtest.h>

namespace QAN
{
namespace
{

// Works on its own copy of the text, so one patcher can be tried on several inputs in a row.
String8 patched(const String8Patcher& patcher, const char* text)
{
    String8 s(text);
    patcher.patch(s);
    return s;
}

TEST(String8Patcher, ReplacesEveryMarker)
{
    String8Patcher patcher;
    patcher.addPatch("<root_dir>", "a/");
    patcher.addPatch("<song_name>", "b");
    EXPECT_TRUE(patched(patcher, "<root_dir><song_name>.ckd") == "a/b.ckd");
    EXPECT_TRUE(patched(patcher, "<song_name>/<song_name>_x") == "b/b_x");
    EXPECT_TRUE(patched(patcher, "no markers here") == "no markers here");
    EXPECT_TRUE(patched(patcher, "") == "");
}

TEST(String8Patcher, EmptyKeyIgnoredAndLastValueKept)
{
    String8Patcher patcher;
    patcher.addPatch("", "x");
    // A key without a buffer is ignored in the same way as an empty one.
    patcher.addPatch(String8(), "x");
    EXPECT_EQ(patcher.size(), 0u);

    patcher.addPatch("<a>", "first");
    patcher.addPatch("<a>", "second");
    EXPECT_EQ(patcher.size(), 1u);
    EXPECT_TRUE(patched(patcher, "<a>") == "second");

    patcher.clear();
    EXPECT_EQ(patcher.size(), 0u);
    EXPECT_TRUE(patched(patcher, "<a>") == "<a>");
}

TEST(String8Patcher, AppliesKeysInOrderOnTheRunningResult)
{
    // "<a>" sorts before "<b>": the value of <a> introduces a <b> that the
    // next step replaces, while the value of <b> brings an <a> that stays.
    String8Patcher patcher;
    // The keys are added in reverse order, so a patcher that followed insertion order would fail
    // here.
    patcher.addPatch("<b>", "B<a>");
    patcher.addPatch("<a>", "A<b>");
    // The step for <a> gives "A<b>", then the step for <b> gives "AB<a>". The <a> step is over by
    // then, so the new marker remains.
    EXPECT_TRUE(patched(patcher, "<a>") == "AB<a>");
    EXPECT_TRUE(patched(patcher, "<b>") == "B<a>");
}

TEST(String8Patcher, AddedPatcherWinsOnEqualKeys)
{
    String8Patcher base;
    base.addPatch("<lang>", "en");
    base.addPatch("<root>", "data/");
    String8Patcher over;
    over.addPatch("<lang>", "fr");
    over.addPatch("<ext>", ".ckd");

    base += over;
    // The shared <lang> counts once, which leaves <lang>, <root> and <ext>.
    EXPECT_EQ(base.size(), 3u);
    EXPECT_TRUE(patched(base, "<root><lang><ext>") == "data/fr.ckd");
    EXPECT_EQ(over.size(), 2u);

    // Adding a patcher to itself reads and writes the same set, and must leave the values as they
    // are.
    base += base;
    EXPECT_TRUE(patched(base, "<root><lang><ext>") == "data/fr.ckd");
}

} // namespace
} // namespace QAN
