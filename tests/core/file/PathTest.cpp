/*
 * Exercises the normalisation, identity, editing, archive form and reference counting of Path,
 * with shorter checks of DynPath and URL. Expected values are plain texts: small helpers turn a
 * path into std::string, and others build archive bytes by hand, so that reading and writing are
 * tested against something other than each other. Directories live as counted entries in one
 * PathDictionary that is shared by the whole process and keeps entries nobody uses. Tests that
 * count entries therefore compare with a number taken beforehand, and those that count references
 * use directories no other test touches.
 */
#include "core/file/Path.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/DynPath.h"
#include "core/file/MapEntry.h"
#include "core/file/PathDictionary.h"
#include "core/file/URL.h"
#include "core/strings/String8.h"
#include "core/system/csAutoLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace QAN
{
namespace
{

// A path without a directory has a null entry; it reads as empty text here, so tables can simply
// expect "".
std::string dirOf(const Path& p)
{
    return p.getDirEntry() ? std::string(p.getDirEntry()->getContent().cStr()) : std::string();
}

std::string textOf(const Path& p)
{
    char buffer[Path::BufferSize];
    // The length comes from the returned end pointer, not from a search for a terminator, so a
    // wrong end shows up as a wrong text.
    const char* end = p.toBuffer(buffer);
    return std::string(buffer, static_cast<size_t>(end - buffer));
}

std::vector<u8> bytesOf(const ArchiveMemory& a)
{
    return std::vector<u8>(a.getData(), a.getData() + a.getSize());
}

void put32(std::vector<u8>& out, u32 v)
{
    // Highest byte first: 0x12345678 is written as 12 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<u8>(v >> shift));
}

// A 32-bit length and then the bare bytes with no terminator, so a zero byte inside the text is
// carried through. The damaged archives below depend on that.
void putText(std::vector<u8>& out, const std::string& text)
{
    put32(out, static_cast<u32>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Archive form built by hand: directory, base name, id, flags.
std::vector<u8> archived(const std::string& dir, const std::string& base, u32 id, u32 flags)
{
    // For "ab/", "c.d" this gives 4 + 3 + 4 + 3 + 4 + 4 = 22 bytes. Nothing is checked here, which
    // lets tests build forms that a Path would never write.
    std::vector<u8> out;
    putText(out, dir);
    putText(out, base);
    put32(out, id);
    put32(out, flags);
    return out;
}

// Divides the flag word in two: these bits are the outcome of normalisation, and the rest belong
// to the caller and must come back unchanged.
constexpr u32 SetByNormalisation = Path::FLAG_TEXT_TOO_LONG | Path::FLAG_BASENAME_TOO_LONG | Path::FLAG_NOT_ASCII |
                                   Path::FLAG_HAS_SPACE | Path::FLAG_RELATIVE_INVALID;

// One row of the table: the input text and caller flags, then the directory, base name and
// normalisation bits they must lead to.
struct NormaliseCase
{
    std::string text;
    u32 flags;
    std::string dir;
    std::string base;
    u32 expectedFlags; // bits set by normalisation
};

TEST(Path, NormalisationTable)
{
    // Holds 60 characters; the table adds ".tga" to reach 64. A name of 63 passes without a flag,
    // one of 64 is kept whole but flagged, and the 70 characters below are cut to 64 and flagged.
    const std::string name64(60, 'n');
    const std::string name70(70, 'm');
    std::string dirs300;
    // Stops at exactly 300, thirty pieces of ten. Cut to 255 characters, that leaves 25 whole
    // pieces (250) as the directory and "abcde" as the base name.
    while (dirs300.size() < 300)
        dirs300 += "abcdefghi/";
    const NormaliseCase cases[] = {
        {"Data\\World\\Map.ISC", 0, "data/world/", "map.isc", 0},
        {"a//b", 0, "a/", "b", 0},
        {"a//b", Path::FLAG_KEEP_SLASHES, "a//", "b", 0},
        {"C:\\Temp\\\\\\X", 0, "c:/temp/", "x", 0},
        {"a/b/../c", 0, "a/", "c", 0},
        // The climb never looks at the first character, so the slash after
        // ".." is written at the start.
        {"a/../b", 0, "/", "b", 0},
        {"a/b/../../c", 0, "/", "c", 0},
        {"../x", 0, "", "", Path::FLAG_RELATIVE_INVALID},
        {"..", 0, "", "", Path::FLAG_RELATIVE_INVALID},
        {"/../x", 0, "", "", Path::FLAG_RELATIVE_INVALID},
        {"a../x", 0, "", "", Path::FLAG_RELATIVE_INVALID},
        // A ".." with no slash after it: the split comes from the text as it
        // finally stands, never from a slash left beyond it or overwritten.
        {"x/a/b/..", 0, "x/", "a", 0},
        {"ab/c/..defgh", 0, "", "abdefgh", 0},
        {"name", 0, "", "name", 0},
        {"dir/my file.txt", 0, "dir/", "my file.txt", Path::FLAG_HAS_SPACE},
        {"dir/ lead.txt", 0, "dir/", " lead.txt", Path::FLAG_HAS_SPACE},
        {"dir/   ", 0, "dir/", "", Path::FLAG_HAS_SPACE},
        {"A/B", Path::FLAG_KEEP_CASE, "A/", "B", 0},
        {"Web\\A", Path::FLAG_KEEP_CASE, "Web/", "A", 0},
        {"ui/caf\xC3\xA9.png", 0, "ui/", "caf\xC3\xA9.png", Path::FLAG_NOT_ASCII},
        {"d/" + std::string(63, 'k'), 0, "d/", std::string(63, 'k'), 0},
        {"d/" + name64 + ".tga", 0, "d/", name64 + ".tga", Path::FLAG_BASENAME_TOO_LONG},
        {"d/" + name70, 0, "d/", std::string(64, 'm'), Path::FLAG_BASENAME_TOO_LONG},
        {dirs300, 0, dirs300.substr(0, 250), "abcde", Path::FLAG_TEXT_TOO_LONG},
        {"", Path::FLAG_NO_DATA_ROOT, "", "", 0},
    };
    for (const NormaliseCase& c : cases)
    {
        SCOPED_TRACE("text '" + c.text + "'");
        const Path p(c.text.c_str(), c.flags);
        EXPECT_EQ(dirOf(p), c.dir);
        EXPECT_STREQ(p.getBasename(), c.base.c_str());
        EXPECT_EQ(p.getFlags() & SetByNormalisation, c.expectedFlags);
        // With the check above this covers the whole flag word: no caller bit may be lost and no
        // unexpected bit may appear.
        EXPECT_EQ(p.getFlags() & ~SetByNormalisation, c.flags);
        EXPECT_EQ(textOf(p), c.dir + c.base);
        // toString8 and toBuffer each put directory and name together, so both are held to the
        // same text.
        EXPECT_EQ(std::string(p.toString8().cStr()), c.dir + c.base);
    }
}

TEST(Path, SetReplacesPreviousTextAndKeepsCallerFlags)
{
    Path p("old/dir/name.bin", Path::FLAG_NO_DATA_ROOT);
    // The raw pointer stays usable after p moves on, because the dictionary keeps the entry even
    // when its count drops.
    const MapEntry* old = p.getDirEntry();
    const s32 before = old->getRefCount();
    // Asking for the id before the text changes matters: the same question after set would expose
    // an id remembered from the old text.
    EXPECT_EQ(p.getStringID(), StringID("old/dir/name.bin"));
    // All 7 characters are passed. FLAG_HAS_SPACE is added for the new text, while the flag given
    // to the constructor survives.
    p.set("New/x y", 7);
    EXPECT_EQ(old->getRefCount(), before - 1);
    EXPECT_EQ(textOf(p), "new/x y");
    EXPECT_EQ(p.getFlags(), Path::FLAG_NO_DATA_ROOT | Path::FLAG_HAS_SPACE);
    EXPECT_EQ(p.getStringID(), StringID("new/x y"));
    // Only the given bytes count.
    p.set("abc/def", 5);
    EXPECT_EQ(textOf(p), "abc/d");
}

TEST(Path, EmptinessEqualityAndIds)
{
    const Path empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getStringID().getId(), StringID::InvalidId);
    // The cast selects the const char* constructor; a null text gives the same empty path as "".
    EXPECT_TRUE(Path(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(Path("").isEmpty());
    EXPECT_TRUE(Path::EmptyPath.isEmpty());

    // Flags alone make a path non-empty, but there is no text to hash.
    const Path flagsOnly("", Path::FLAG_NO_DATA_ROOT);
    EXPECT_FALSE(flagsOnly.isEmpty());
    EXPECT_EQ(flagsOnly.getStringID().getId(), StringID::InvalidId);

    const Path a("A/B.TXT");
    const Path b("a\\b.txt");
    // Case and separators are settled before the directory is looked up, so two spellings of one
    // directory share one entry.
    EXPECT_EQ(a.getDirEntry(), b.getDirEntry());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.getStringID(), b.getStringID());
    EXPECT_EQ(a.getStringID(), StringID("a/b.txt"));
    // Flags are not part of identity.
    EXPECT_TRUE(Path("a/b.txt", Path::FLAG_NO_DATA_ROOT) == a);
    EXPECT_TRUE(Path("a/c.txt") != a);
    EXPECT_TRUE(Path("b/b.txt") != a);

    // The order is the one of maps: strict and consistent with equality,
    // whatever it turns out to be in this run.
    std::set<Path> paths{a, b, Path("a/c.txt"), Path("z/b.txt"), Path("b.txt"), empty};
    // Six values go in, but a and b are equal and collapse into one, which leaves five.
    EXPECT_EQ(paths.size(), 5u);
    for (const Path& x : paths)
    {
        // A std::set needs a strict order: nothing is less than itself, and no pair may be less in
        // both directions.
        EXPECT_FALSE(x < x);
        for (const Path& y : paths)
            EXPECT_FALSE(x < y && y < x);
    }
    // Inside one directory the base names decide.
    EXPECT_TRUE(Path("a/b.txt") < Path("a/c.txt"));
}

// With FLAG_KEEP_CASE, directories that differ only in case must stay separate, although the hash
// used to find them is the same.
TEST(Path, CaseKeptDirectoryIsNotItsLowerCaseTwin)
{
    const Path lower("url/p");
    const Path kept("URL/P", Path::FLAG_KEEP_CASE);
    // The hash folds case, so both land on one hash: the texts tell them apart.
    ASSERT_EQ(StringID::StrToCRC("url/"), StringID::StrToCRC("URL/"));
    EXPECT_NE(lower.getDirEntry(), kept.getDirEntry());
    EXPECT_EQ(textOf(kept), "URL/P");
    EXPECT_EQ(textOf(lower), "url/p");
    EXPECT_TRUE(kept != lower);
    // The id is built on the case-folding hash, so unequal paths can share one. An equal id does
    // not prove that two paths are equal.
    EXPECT_EQ(kept.getStringID(), lower.getStringID());
    // Each text finds its own entry again.
    EXPECT_EQ(Path("URL/Q", Path::FLAG_KEEP_CASE).getDirEntry(), kept.getDirEntry());
    EXPECT_EQ(Path("url/q").getDirEntry(), lower.getDirEntry());
}

TEST(PathDictionary, CollidingDirectoriesKeepTheirOwnEntries)
{
    // Two real texts with one StringID hash (found by search).
    const char* first = "data/d21608/";
    const char* second = "data/d80631/";
    // Guards the premise: if the hash ever changes and these texts stop colliding, the test stops
    // here instead of passing without testing anything.
    ASSERT_EQ(StringID::StrToCRC(first), StringID::StrToCRC(second));

    const Path a(std::string(first).append("f.bin").c_str());
    const Path b(std::string(second).append("f.bin").c_str());
    ASSERT_NE(a.getDirEntry(), nullptr);
    EXPECT_NE(a.getDirEntry(), b.getDirEntry());
    EXPECT_EQ(textOf(a), "data/d21608/f.bin");
    EXPECT_EQ(textOf(b), "data/d80631/f.bin");
    EXPECT_TRUE(a != b);
    // Looking up both directories again, the later one first, shows that neither entry hides the
    // other behind the common hash.
    EXPECT_EQ(Path("data/d80631/g").getDirEntry(), b.getDirEntry());
    EXPECT_EQ(Path("data/d21608/g").getDirEntry(), a.getDirEntry());

    PathDictionary& dictionary = PathDictionary::instance();
    // Covers the direct lookup below. Declared after the paths, the lock is released before their
    // destructors run.
    csAutoLock lock(dictionary.getLock());
    // The hash fits both directories, so only the text passed with it can lead to the entry of the
    // second.
    EXPECT_EQ(dictionary.getMapEntry_Unsafe(second, StringID::StrToCRC(second)), b.getDirEntry());
}

TEST(Path, ReferenceCountsFollowCopiesAndReleases)
{
    // Directories of their own on every run, as the dictionary lives as long
    // as the process.
    static int run = 0;
    const std::string root = "refcount" + std::to_string(run++) + "/";
    const auto at = [&root](const char* rest) { return Path((root + rest).c_str()); };
    PathDictionary& dictionary = PathDictionary::instance();
    const u32 entriesBefore = dictionary.getEntryCount();
    // Declared outside the block so that the count can still be read once every path in it is
    // gone.
    const MapEntry* entry = nullptr;
    {
        Path a = at("dir/a.bin");
        entry = a.getDirEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(dictionary.getEntryCount(), entriesBefore + 1);
        EXPECT_EQ(entry->getRefCount(), 1);
        {
            Path copy(a);
            Path assigned;
            assigned = a;
            Path sibling = at("dir/b.bin");
            // The four holders are a, copy, assigned and sibling.
            EXPECT_EQ(entry->getRefCount(), 4);
            assigned = assigned; // self-assignment changes nothing
            assigned = sibling;  // same entry: dropped and retaken
            EXPECT_EQ(entry->getRefCount(), 4);
            // Moving to another directory gives up one reference here and registers a second
            // entry, which the entry count at the end includes.
            copy = at("other/c.bin");
            EXPECT_EQ(entry->getRefCount(), 3);
            sibling.releaseEntry();
            EXPECT_EQ(entry->getRefCount(), 2);
            EXPECT_STREQ(sibling.getBasename(), "b.bin"); // release keeps the name
        }
        EXPECT_EQ(entry->getRefCount(), 1);

        DynPath held;
        EXPECT_TRUE(held.isEmpty());
        // A DynPath holding nothing hands out the shared EmptyPath object itself, so get() can be
        // used without a check.
        EXPECT_TRUE(&held.get() == &Path::EmptyPath);
        held.set(a);
        DynPath heldCopy(held);
        // Held by a, held and heldCopy: copying a DynPath takes a reference of its own.
        EXPECT_EQ(entry->getRefCount(), 3);
        held = held;
        // The argument refers to the path heldCopy already holds. Dropping the old path before
        // copying the new one would read a destroyed object.
        heldCopy.set(heldCopy.get());
        EXPECT_EQ(entry->getRefCount(), 3);
        EXPECT_TRUE(heldCopy.get() == a);
        heldCopy.set(Path());
        EXPECT_TRUE(heldCopy.isEmpty());
        // Setting an empty path gives the reference back, which leaves a and held.
        EXPECT_EQ(entry->getRefCount(), 2);
        // A path holding only flags is kept.
        heldCopy.set(Path("", Path::FLAG_NO_DATA_ROOT));
        EXPECT_FALSE(heldCopy.isEmpty());
    }
    // The last path gone, the entry is unused but stays for the next path of
    // that directory.
    EXPECT_EQ(entry->getRefCount(), 0);
    // The two additions are "dir/" and "other/"; siblings in a known directory add nothing.
    EXPECT_EQ(dictionary.getEntryCount(), entriesBefore + 2);
    const Path again = at("dir/z");
    EXPECT_EQ(again.getDirEntry(), entry);
    EXPECT_EQ(entry->getRefCount(), 1);
}

TEST(Path, ReadingAndEditing)
{
    const Path p("Levels/World1/Archive.TAR.gz");
    EXPECT_EQ(std::string(p.getExtension().cStr()), "gz");
    // Only the last dot separates the extension, so "archive.tar.gz" keeps "archive.tar".
    EXPECT_EQ(std::string(p.getBasenameWithoutExtension().cStr()), "archive.tar");
    EXPECT_EQ(std::string(Path("dir/noext").getExtension().cStr()), "");
    EXPECT_EQ(std::string(Path("dir/noext").getBasenameWithoutExtension().cStr()), "noext");
    // Depth counts directories and not the name: "levels/" and "world1/" make 2.
    EXPECT_EQ(p.getDepth(), 2u);
    EXPECT_EQ(Path("file").getDepth(), 0u);

    const Path dir = p.getDirectory();
    EXPECT_EQ(textOf(dir), "levels/world1/");
    EXPECT_EQ(dir.getDirEntry(), p.getDirEntry());
    EXPECT_TRUE(p.isInsideDirectory(dir));
    EXPECT_TRUE(p.isInsideDirectory(Path("levels/")));
    // The empty path acts as the root that contains everything, but is itself inside no named
    // directory, as the last check shows.
    EXPECT_TRUE(p.isInsideDirectory(Path()));
    EXPECT_FALSE(p.isInsideDirectory(Path("levels/world2/")));
    EXPECT_FALSE(Path().isInsideDirectory(dir));

    Path renamed = p.copyAndChangeBasename(String8("Other.PNG"));
    EXPECT_EQ(textOf(p), "levels/world1/archive.tar.gz");
    EXPECT_EQ(textOf(renamed), "levels/world1/other.png");
    EXPECT_EQ(renamed.getStringID(), StringID("levels/world1/other.png"));
    // A name with a separator is split again: the base name never holds one.
    renamed.changeBasename(String8("Sub\\File.X"));
    EXPECT_EQ(dirOf(renamed), "levels/world1/sub/");
    EXPECT_STREQ(renamed.getBasename(), "file.x");
    // The slash turns the text into "file.y/z", so what was the base name becomes part of the
    // directory and only "z" remains as the name.
    renamed.changeExtension(String8("y/z"));
    EXPECT_EQ(textOf(renamed), "levels/world1/sub/file.y/z");
    EXPECT_STREQ(renamed.getBasename(), "z");

    Path asDir("levels/world1");
    // The former base name "world1" becomes the last directory, which leads to the very entry p
    // uses.
    asDir.setDirectory();
    EXPECT_EQ(textOf(asDir), "levels/world1/");
    EXPECT_EQ(asDir.getDirEntry(), p.getDirEntry());
    EXPECT_STREQ(asDir.getBasename(), "");

    // A separator is put after "root", the doubled slash collapses and "sub/.." cancels out,
    // leaving "root/file.x". The flags come from the path appended to.
    Path appended = Path("Root", Path::FLAG_NO_DATA_ROOT).copyAndAppend(String8("/Sub/../File.X"));
    EXPECT_EQ(textOf(appended), "root/file.x");
    EXPECT_EQ(appended.getFlags(), Path::FLAG_NO_DATA_ROOT);
    EXPECT_EQ(appended.getStringID(), StringID("root/file.x"));
    // dir already ends in a slash and has no base name, so the appended text follows it directly.
    EXPECT_EQ(textOf(dir.copyAndAppendPath(Path("a/b.c"))), "levels/world1/a/b.c");
}

// Each row gives a path, the new extension and the base name expected. An empty extension removes
// the dot as well, and a leading dot in the argument is not doubled.
TEST(Path, ChangeExtensionTable)
{
    const std::string name60(60, 'e');
    struct Case
    {
        std::string path;
        std::string ext;
        std::string expected;
    } cases[] = {
        {"d/x.tga", "", "x"},
        {"d/x.tga", ".PNG", "x.png"},
        {"d/x", "dds", "x.dds"},
        {"d/a.b.c", "z", "a.b.z"},
        // 60 + ".tga" is 64; "jpeg" would make 65: no extension at all.
        {"d/" + name60 + ".tga", "jpeg", name60},
        {"d/" + name60 + ".tga", "png", name60 + ".png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " <- '" + c.ext + "'");
        Path p(c.path.c_str());
        // The result is dropped on purpose: the copy is then made from a path whose id has already
        // been asked for, and must not carry that id over to the new name.
        p.getStringID();
        const Path changed = p.copyAndChangeExtension(String8(c.ext.c_str()));
        EXPECT_STREQ(changed.getBasename(), c.expected.c_str());
        EXPECT_EQ(changed.getStringID(), StringID(("d/" + c.expected).c_str()));
        EXPECT_EQ(changed.getDirEntry(), p.getDirEntry());
    }
}

TEST(Path, FullTextNeverOutgrowsTheBuffer)
{
    // A directory of 250 characters leaves room for a 5-character name only;
    // longer names and extensions are held to that, so toBuffer's 256 bytes
    // always suffice.
    std::string longDir;
    while (longDir.size() < 250)
        longDir += "abcdefghi/";
    Path p((longDir + "a").c_str());
    // The rest only makes sense if the directory was stored whole, with exactly 5 characters left
    // for the name.
    ASSERT_EQ(dirOf(p), longDir);
    p.changeBasename(String8("abcdefghijkl"));
    EXPECT_STREQ(p.getBasename(), "abcde");
    // 250 + 5 = 255, the longest text; the 256th byte of the buffer is left for the terminator.
    EXPECT_EQ(textOf(p).size(), Path::MaxTextLength);
    p.changeBasename(String8("ab"));
    // "ab.xyz" needs 6 characters where 5 fit, so the name stays without an extension; "ab.xy"
    // below fits exactly.
    p.changeExtension(String8("xyz"));
    EXPECT_STREQ(p.getBasename(), "ab");
    p.changeExtension(String8("xy"));
    EXPECT_STREQ(p.getBasename(), "ab.xy");
    // The closing slash would make 250 + 5 + 1 = 256 characters, one too many, so the text is cut
    // and flagged.
    p.setDirectory();
    EXPECT_TRUE(p.getFlags() & Path::FLAG_TEXT_TOO_LONG);
    EXPECT_LE(textOf(p).size(), Path::MaxTextLength);
}

TEST(Path, ArchiveRoundTrip)
{
    // Covers a path with a directory, one without, kept case and slashes, flags with and without
    // text, and the fully empty path.
    const Path paths[] = {
        Path("Data/World/Map.isc"),
        Path("top"),
        Path("Http://Host/Res", Path::FLAG_KEEP_SLASHES | Path::FLAG_KEEP_CASE),
        Path("dir/my file.txt", Path::FLAG_NO_DATA_ROOT),
        Path("", Path::FLAG_NO_DATA_ROOT),
        Path(),
    };
    ArchiveMemory out(false);
    // Taken by value because serialize works in both directions and needs a path it may change.
    for (Path p : paths)
        p.serialize(out);
    ASSERT_FALSE(out.hasError());

    ArchiveMemory in(out.getData(), out.getSize());
    for (const Path& expected : paths)
    {
        // Starts with other contents, so any part that reading fails to replace shows up in the
        // checks below.
        Path back("stale/value");
        back.serialize(in);
        EXPECT_TRUE(back == expected) << textOf(expected);
        EXPECT_EQ(textOf(back), textOf(expected));
        // Equality ignores flags, so they need a check of their own.
        EXPECT_EQ(back.getFlags(), expected.getFlags());
        EXPECT_EQ(back.getStringID(), expected.getStringID());
        EXPECT_EQ(back.isEmpty(), expected.isEmpty());
    }
    EXPECT_FALSE(in.hasError());
    // The paths lie back to back in one archive; nothing left over means each read took exactly
    // what its write had put there.
    EXPECT_EQ(in.getBytesLeft(), 0u);
}

TEST(Path, ArchiveBytes)
{
    // The empty path: two zero lengths, the invalid id, its flags.
    ArchiveMemory empty(false);
    Path("", Path::FLAG_NO_DATA_ROOT).serialize(empty);
    EXPECT_EQ(bytesOf(empty), archived("", "", StringID::InvalidId, Path::FLAG_NO_DATA_ROOT));

    ArchiveMemory written(false);
    Path("Ab\\C.d").serialize(written);
    // Text is stored after normalisation, and the id is the hash of directory and name together.
    EXPECT_EQ(bytesOf(written), archived("ab/", "c.d", StringID::StrToCRC("ab/c.d"), 0));

    // Hand-written bytes: the stored id is taken as it stands.
    const std::vector<u8> bytes = archived("ab/", "c.d", 0x12345678u, Path::FLAG_HAS_SPACE);
    ArchiveMemory in(bytes.data(), static_cast<u32>(bytes.size()));
    Path p;
    p.serialize(in);
    ASSERT_FALSE(in.hasError());
    EXPECT_TRUE(p == Path("ab/c.d"));
    EXPECT_EQ(p.getStringID().getId(), 0x12345678u);
    // The stored flags are taken as they are too: the text has no space, yet FLAG_HAS_SPACE
    // remains.
    EXPECT_EQ(p.getFlags(), Path::FLAG_HAS_SPACE);
}

TEST(Path, DamagedArchiveFailsCleanly)
{
    // At 255 characters the directory is within the limit by itself; with a one-character name the
    // total reaches 256 and must be refused.
    const std::string dir255 = std::string(254, 'd') + "/";
    std::vector<std::vector<u8>> damaged = {
        archived(std::string(255, 'd') + "/", "x", 0, 0), // directory of 256
        archived("d/", std::string(65, 'n'), 0, 0),      // base name of 65
        archived(dir255, "n", 0, 0),                      // 256 together
        archived("nodirslash", "x", 0, 0),
        archived("d/", "a/b", 0, 0),
        archived("d/", "a\\b", 0, 0),
        archived("d\\e/", "x", 0, 0),
        archived(std::string("d\0/", 3), "x", 0, 0),
        archived("d/", std::string("x\0y", 3), 0, 0),
    };
    // Lengths larger than what follows.
    std::vector<u8> huge;
    // The largest 32-bit length, followed by only 296 bytes. A bounds check that added it to a
    // position in 32 bits would wrap around and accept it.
    put32(huge, 0xFFFFFFFFu);
    huge.resize(300, 'a');
    damaged.push_back(huge);
    // Every cut of a good form.
    const std::vector<u8> good = archived("some/dir/", "file.ext", 7, 0);
    // The good form has 33 bytes, so this adds the cuts of 0 to 32 bytes, the first being an empty
    // archive.
    for (size_t n = 0; n < good.size(); ++n)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));

    const Path before("was/set");
    const u32 entriesBefore = PathDictionary::instance().getEntryCount();
    LogSilencer silencer;
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        ArchiveMemory in(damaged[i].data(), static_cast<u32>(damaged[i].size()));
        // Begins as a copy of a set path: a failed read must leave it empty, flags included, and
        // give back its reference to "was/".
        Path p(before);
        p.serialize(in);
        EXPECT_TRUE(in.hasError());
        EXPECT_TRUE(p.isEmpty());
    }
    // The good form itself reads, and no damaged one registered a directory.
    EXPECT_EQ(PathDictionary::instance().getEntryCount(), entriesBefore);
    // Only before still holds the entry; a higher count would mean that a failed read leaked its
    // reference.
    EXPECT_EQ(before.getDirEntry()->getRefCount(), 1);
    // Shows that the cuts above failed for being short and not because the form itself was
    // refused.
    ArchiveMemory in(good.data(), static_cast<u32>(good.size()));
    Path p;
    p.serialize(in);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(textOf(p), "some/dir/file.ext");
}

// Threads create, copy and drop paths in the same 16 directories at once. Each directory must end
// up with one entry whose count has returned to zero.
TEST(Path, ConcurrentCreationSharesOneEntryPerDirectory)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 1500;
    constexpr int SharedDirs = 16;
    // One row per thread, and mismatches has one element per thread, so the workers write to
    // separate memory and need no lock for their results.
    std::vector<std::vector<const MapEntry*>> seen(Threads, std::vector<const MapEntry*>(SharedDirs, nullptr));
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> workers;
    // t is captured by value because it changes while the workers start; the two vectors are
    // captured by reference and outlive the threads, which are joined below.
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([t, &seen, &mismatches] {
            char text[96];
            for (int r = 0; r < Rounds; ++r)
            {
                // 7 and 16 share no factor, so 16 rounds in a row visit all 16 directories; thread
                // 0 starts with 0, 7, 14, 5. In the same round, different threads use different
                // directories.
                const int d = (r * 7 + t) % SharedDirs;
                snprintf(text, sizeof(text), "Concurrent/Shared%d/File%d.BIN", d, r);
                Path p(text);
                Path copy(p);
                Path assigned;
                assigned = copy;
                DynPath held;
                held.set(assigned);
                // The buffer is reused while p and its copies are alive, so they must not depend
                // on the text they were made from.
                snprintf(text, sizeof(text), "concurrent/own%d/x/../f%d", t, r % 5);
                Path own(text);
                char expected[96];
                snprintf(expected, sizeof(expected), "concurrent/shared%d/file%d.bin", d, r);
                if (textOf(held.get()) != expected || held.get().getStringID() != StringID(expected))
                    ++mismatches[t];
                // The first entry seen is remembered without holding a reference. Later rounds
                // must find the same one, even if its count fell to zero in between.
                if (!seen[t][d])
                    seen[t][d] = p.getDirEntry();
                else if (seen[t][d] != p.getDirEntry())
                    ++mismatches[t];
            }
        });
    for (std::thread& w : workers)
        w.join();

    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(mismatches[t], 0);
    for (int d = 0; d < SharedDirs; ++d)
    {
        const MapEntry* entry = seen[0][d];
        ASSERT_NE(entry, nullptr);
        for (int t = 1; t < Threads; ++t)
            EXPECT_EQ(seen[t][d], entry) << "directory " << d;
        // Every path has been destroyed by now; an increment or decrement lost between threads
        // would most likely leave another number.
        EXPECT_EQ(entry->getRefCount(), 0);
    }
}

} // namespace

TEST(URL, EmptinessCopiesAndAssignment)
{
    EXPECT_TRUE(URL().isEmpty());
    EXPECT_TRUE(URL(String8("")).isEmpty());
    // A blank is text: nothing is trimmed.
    EXPECT_FALSE(URL(String8(" ")).isEmpty());

    URL source(String8("http://127.0.0.1/a.png"));
    // Assigning through a reference is still self-assignment, and the value must survive it.
    URL& self = source;
    source = self;
    EXPECT_EQ(source.m_value, String8("http://127.0.0.1/a.png"));

    URL copy(source);
    // Changing the copy must leave the source alone, so the two cannot share a value that
    // assignment overwrites.
    copy = URL(String8("http://127.0.0.1/b.png"));
    EXPECT_EQ(source.m_value, String8("http://127.0.0.1/a.png"));
    EXPECT_EQ(copy.m_value, String8("http://127.0.0.1/b.png"));
}

} // namespace QAN
