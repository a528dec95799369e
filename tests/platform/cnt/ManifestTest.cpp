/*
 * Checks the content manifest, a text with one line of size, SHA-256 sum and relative path for
 * each file. The hash is first compared with the system's sha256sum. A manifest is then built from
 * a directory, written as text, parsed back and held against the directory while its files change.
 * Last, a table of texts pins down what the parser accepts and which error each bad form gives.
 */
#include "platform/cnt/manifest.h"
#include "platform/cnt/sha256.h"

#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string sha256Of(const std::vector<u8>& bytes)
{
    cnt::Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return cnt::Sha256::hex(sha.finish());
}

// The system's own tool is the reference for the sums.
std::string sha256sumOf(const std::string& file)
{
    // Quoted so that the shell takes the path as one word.
    std::string command = "sha256sum '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    // The tool prints 64 hex digits and then the file name; only the digits are read. If the tool
    // cannot be started, the empty answer fails the comparison.
    char text[65] = {};
    const size_t got = fread(text, 1, 64, pipe);
    pclose(pipe);
    return std::string(text, got);
}

TEST(ContentManifest, SumsAgreeWithTheSystemTool)
{
    TempTree tree;
    // The sizes sit around the 64-byte block. Padding needs 9 bytes, so 55 still fits one block,
    // 56 spills into a second and 64 fills one exactly. 1000003 leaves 3 bytes after many full
    // blocks.
    for (const size_t size : {size_t(0), size_t(3), size_t(55), size_t(56), size_t(64), size_t(1000003)})
    {
        std::vector<u8> bytes(size);
        for (size_t k = 0; k < size; ++k)
            bytes[k] = static_cast<u8>(k * 7 + size);
        tree.write("f.bin", bytes);
        EXPECT_EQ(sha256Of(bytes), sha256sumOf(tree.path("f.bin"))) << size;
    }
}

TEST(ContentManifest, BuildsChecksAndReadsBack)
{
    TempTree tree;
    tree.write("c/song.bin", std::vector<u8>(70000, 5));
    tree.write("c/menu/cover.txt", {'a', 'b'});
    std::vector<cnt::ManifestEntry> entries;
    ASSERT_EQ(cnt::buildManifest(tree.path("c"), entries), cnt::Manifest_Ok);
    ASSERT_EQ(entries.size(), 2u);
    // The cover comes first although the song was written first, and paths are relative to the
    // directory given.
    EXPECT_EQ(entries[0].path, "menu/cover.txt");
    EXPECT_EQ(entries[1].size, 70000u);
    std::vector<cnt::ManifestEntry> parsed;
    // Formatting and parsing must be exact inverses.
    ASSERT_EQ(cnt::parseManifest(cnt::formatManifest(entries), parsed), cnt::Manifest_Ok);
    EXPECT_EQ(parsed, entries);
    EXPECT_EQ(cnt::checkManifest(tree.path("c"), entries, true), cnt::Manifest_Ok);

    // Same size, one byte changed: only the sums see it.
    tree.write("c/menu/cover.txt", {'a', 'c'});
    EXPECT_EQ(cnt::checkManifest(tree.path("c"), entries, false), cnt::Manifest_Ok);
    EXPECT_EQ(cnt::checkManifest(tree.path("c"), entries, true), cnt::Manifest_Mismatch);
    // One byte shorter, so the size gives it away without computing sums.
    tree.write("c/menu/cover.txt", {'a'});
    EXPECT_EQ(cnt::checkManifest(tree.path("c"), entries, false), cnt::Manifest_Mismatch);
    // The original bytes are put back so that the unlisted file is the only difference left.
    tree.write("c/menu/cover.txt", {'a', 'b'});
    tree.write("c/extra", {});
    EXPECT_EQ(cnt::checkManifest(tree.path("c"), entries, false), cnt::Manifest_Mismatch);
    // Building fails on a symbolic link instead of following it.
    tree.symlink("/etc/passwd", "c/link");
    EXPECT_EQ(cnt::buildManifest(tree.path("c"), entries), cnt::Manifest_Unreadable);
}

TEST(ContentManifest, HostileManifestsAreRefused)
{
    const std::string sum(64, 'a');
    struct Case
    {
        const char* name;
        std::string text;
        cnt::ManifestError error;
    };
    std::string many;
    // The <= makes one line more than the limit, and the numbered names keep the duplicate rule
    // from rejecting the text first.
    for (u32 k = 0; k <= cnt::MANIFEST_MAX_FILES; ++k)
        many += "1 " + sum + " f" + std::to_string(k) + "\n";
    // 4294967296 is 2^32, one past the largest 32-bit size, and counts as too large; eleven digits
    // are malformed whatever their value. The control byte's literal is split because b would
    // otherwise be read as part of the hex escape. The overlong text has no line feed either, so
    // its length must be checked before its form.
    const Case cases[] = {
        {"plain", "12 " + sum + " a/b.bin\n", cnt::Manifest_Ok},
        {"empty", "", cnt::Manifest_Ok},
        {"parent", "1 " + sum + " ../x\n", cnt::Manifest_BadPath},
        {"inner parent", "1 " + sum + " a/../../x\n", cnt::Manifest_BadPath},
        {"absolute", "1 " + sum + " /etc/passwd\n", cnt::Manifest_BadPath},
        {"backslash", "1 " + sum + " a\\b\n", cnt::Manifest_BadPath},
        {"dot name", "1 " + sum + " a/.hidden\n", cnt::Manifest_BadPath},
        {"doubled separator", "1 " + sum + " a//b\n", cnt::Manifest_BadPath},
        {"control byte", "1 " + sum + " a\x01" "b\n", cnt::Manifest_BadPath},
        {"no path", "1 " + sum + " \n", cnt::Manifest_Malformed},
        {"no line feed", "1 " + sum + " a", cnt::Manifest_Malformed},
        {"size past 4 GiB", "4294967296 " + sum + " a\n", cnt::Manifest_TooLarge},
        {"size too long", "12345678901 " + sum + " a\n", cnt::Manifest_Malformed},
        {"leading zero", "01 " + sum + " a\n", cnt::Manifest_Malformed},
        {"negative size", "-1 " + sum + " a\n", cnt::Manifest_Malformed},
        {"short sum", "1 " + sum.substr(1) + " a\n", cnt::Manifest_Malformed},
        {"upper-case sum", "1 " + std::string(64, 'A') + " a\n", cnt::Manifest_Malformed},
        {"duplicate", "1 " + sum + " a\n2 " + sum + " a\n", cnt::Manifest_Malformed},
        {"too many files", many, cnt::Manifest_TooLarge},
        {"too long", std::string(cnt::MANIFEST_MAX_TEXT + 1, '1'), cnt::Manifest_TooLarge},
    };
    for (const Case& c : cases)
    {
        // Starts with an entry in place to show that a failed parse empties the list and leaves no
        // old or half-read entries.
        std::vector<cnt::ManifestEntry> entries{{"left", 1, sum}};
        EXPECT_EQ(cnt::parseManifest(c.text, entries), c.error) << c.name;
        if (c.error != cnt::Manifest_Ok)
        {
            EXPECT_TRUE(entries.empty()) << c.name;
        }
    }
}

} // namespace
