#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

TempTree::TempTree()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qk_storage_XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_root = pattern;
    EXPECT_FALSE(m_root.empty()) << "no scratch directory";
}

TempTree::~TempTree()
{
    std::error_code error;
    if (!m_root.empty())
        std::filesystem::remove_all(m_root, error);
}

std::string TempTree::path(std::string_view relative) const
{
    return m_root + "/" + std::string(relative);
}

void TempTree::write(std::string_view relative, const std::vector<u8>& bytes) const
{
    const std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

void TempTree::makeDir(std::string_view relative) const
{
    std::filesystem::create_directories(path(relative));
}

void TempTree::symlink(std::string_view target, std::string_view relative) const
{
    const std::filesystem::path link = path(relative);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(std::string(target), link);
}

bool TempTree::exists(std::string_view relative) const
{
    std::error_code error;
    return std::filesystem::symlink_status(path(relative), error).type() != std::filesystem::file_type::not_found;
}

std::vector<u8> TempTree::read(std::string_view relative) const
{
    std::ifstream in(path(relative), std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempTree::list(std::string_view relative) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path(relative), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<u8> patternBytes(size_t count, u32 seed)
{
    std::vector<u8> bytes(count);
    u32 state = 0x9E3779B9u ^ seed;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<u8>(state >> 24);
    }
    return bytes;
}
