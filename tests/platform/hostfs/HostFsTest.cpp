#include "platform/hostfs/hostfs.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

namespace
{

struct SplitCase
{
    std::string path;
    hostfs::PathError error;
    std::vector<std::string> names;
};

TEST(HostFsPath, SplitsConsolePathsAndRefusesEscapes)
{
    hostfs::PathRules rules;
    rules.maxName = 12;
    rules.maxLength = 63;
    rules.asciiOnly = true;
    rules.refuseDotNames = true;
    const SplitCase cases[] = {
        {"/title/00010000/data", hostfs::PathError_None, {"title", "00010000", "data"}},
        {"a//./b/", hostfs::PathError_None, {"a", "b"}},
        {"/", hostfs::PathError_Empty, {}},
        {"", hostfs::PathError_Empty, {}},
        {"../x", hostfs::PathError_Parent, {}},
        {"/abs/../../etc/passwd", hostfs::PathError_Parent, {}},
        {std::string("ok\0/x", 5), hostfs::PathError_Nul, {}},
        {"a\\b", hostfs::PathError_BadByte, {}},
        {"tab\there", hostfs::PathError_BadByte, {}},
        {"caf\xc3\xa9", hostfs::PathError_BadByte, {}},
        {".hidden", hostfs::PathError_BadByte, {}},
        {"thirteen_char", hostfs::PathError_TooLong, {}},
        {"twelve_chars", hostfs::PathError_None, {"twelve_chars"}},
        {"/" + std::string(63, 'a'), hostfs::PathError_TooLong, {}},
    };
    for (const SplitCase& c : cases)
    {
        std::vector<std::string_view> names;
        bool absolute = false;
        EXPECT_EQ(hostfs::splitPath(c.path, rules, names, &absolute), c.error) << c.path;
        if (c.error == hostfs::PathError_None)
        {
            EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.names) << c.path;
        }
    }
}

TEST(HostFsWalk, LinksOnTheWayAreNeverFollowed)
{
    TempTree tree;
    tree.write("outside/secret.txt", {1, 2, 3});
    tree.makeDir("root/inner");
    tree.symlink(tree.path("outside"), "root/inner/out");
    tree.symlink(tree.path("outside/secret.txt"), "root/file");
    hostfs::UniqueFd root;
    ASSERT_EQ(hostfs::openRootDirectory(tree.path("root").c_str(), false, root), 0);

    hostfs::UniqueFd dir;
    const std::string_view through[] = {"inner", "out"};
    EXPECT_EQ(hostfs::openDirectory(root.get(), through, 2, dir), ELOOP);
    hostfs::UniqueFd file;
    EXPECT_EQ(hostfs::openAt(root.get(), "file", O_RDONLY, 0, file), ELOOP);
    // Creating through a link fails too and leaves the outside alone.
    EXPECT_NE(hostfs::makeDirectories(root.get(), through, 2, 0755), 0);
    EXPECT_EQ(tree.list("outside"), std::vector<std::string>{"secret.txt"});
    // Removing the link removes the link only.
    EXPECT_EQ(hostfs::removeTree(root.get(), "inner", 16384), 0);
    EXPECT_TRUE(tree.exists("outside/secret.txt"));
}

TEST(HostFsWalk, OpenRegularFileAnswersOnlyPlainFilesOfConsoleLength)
{
    TempTree tree;
    tree.write("root/dir/data.bin", patternBytes(300));
    tree.write("outside/secret.txt", {1, 2, 3});
    tree.symlink(tree.path("outside/secret.txt"), "root/dir/link");
    tree.write("root/huge.bin", {});
    // Sparse: one byte past what a 32-bit length can hold.
    std::filesystem::resize_file(tree.path("root/huge.bin"), 0x100000000ull);
    hostfs::UniqueFd root;
    ASSERT_EQ(hostfs::openRootDirectory(tree.path("root").c_str(), false, root), 0);

    hostfs::UniqueFd file;
    u32 length = 0;
    const std::string_view data[] = {"dir", "data.bin"};
    ASSERT_EQ(hostfs::openRegularFile(root.get(), data, 2, file, length), 0);
    EXPECT_TRUE(file.valid());
    EXPECT_EQ(length, 300u);

    const std::string_view dir[] = {"dir"};
    const std::string_view link[] = {"dir", "link"};
    const std::string_view missing[] = {"dir", "none.bin"};
    const std::string_view huge[] = {"huge.bin"};
    EXPECT_EQ(hostfs::openRegularFile(root.get(), dir, 1, file, length), EINVAL);
    EXPECT_FALSE(file.valid()) << "a refused open leaves no descriptor";
    EXPECT_EQ(hostfs::openRegularFile(root.get(), link, 2, file, length), ELOOP);
    EXPECT_EQ(hostfs::openRegularFile(root.get(), missing, 2, file, length), ENOENT);
    EXPECT_EQ(hostfs::openRegularFile(root.get(), huge, 1, file, length), EFBIG);
    EXPECT_EQ(hostfs::openRegularFile(root.get(), nullptr, 0, file, length), EINVAL);
    EXPECT_FALSE(file.valid());
}

} // namespace
