/*
 * Gives tests a temporary host directory and repeatable bytes to fill it with. The constructor
 * creates the directory, the helpers resolve relative names beneath it, and the destructor removes
 * the whole tree.
 */
#include "core/file/WII/ConsoleStorageSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace QAN::test
{

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qk_console_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern becomes the real path. On failure
    // m_path stays empty, which the destructor checks.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    EXPECT_FALSE(m_path.empty()) << "no temporary directory";
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    // With an error_code, remove_all reports failures instead of throwing out of a destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

void TempDir::writeFile(const std::string& relative, const std::vector<u8>& bytes) const
{
    const std::filesystem::path full = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << full;
}

void TempDir::makeDir(const std::string& relative) const
{
    std::filesystem::create_directories(std::filesystem::path(m_path) / relative);
}

void TempDir::makeLink(const std::string& relative, const std::string& target) const
{
    const std::filesystem::path full = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::filesystem::create_symlink(target, full);
}

std::vector<u8> patternBytes(u32 length, u32 seed)
{
    std::vector<u8> bytes(length);
    u32 state = seed * 2654435761u + 1;
    for (u32 i = 0; i < length; ++i)
    {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        bytes[i] = static_cast<u8>(state >> 16);
    }
    return bytes;
}

} // namespace QAN::test
