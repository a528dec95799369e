/*
 * Builds big-endian byte fixtures, wraps them in memory files and keeps real files in a throwaway
 * directory for the file tests. The builder's methods append to one vector and return the builder,
 * so a fixture reads as a chain in the order of its bytes. Trouble is reported with EXPECT, which
 * fails the running test but still lets the helper return to it.
 */
#include "engine/file/FileTestSupport.h"

#include "core/file/FileMemoryShared.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace QANTest
{

namespace
{
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

ByteBuilder& ByteBuilder::hex(const char* text)
{
    // Holds the first digit of a pair, or -1 between pairs. It is local, so a byte cannot be split
    // over two calls: a last single digit is dropped and fails the test.
    int high = -1;
    for (; *text; ++text)
    {
        const int digit = hexDigit(*text);
        if (digit < 0)
            continue;
        if (high < 0)
            high = digit;
        else
        {
            m_bytes.push_back(u8(high * 16 + digit));
            high = -1;
        }
    }
    EXPECT_EQ(high, -1) << "odd number of hex digits";
    return *this;
}

ByteBuilder& ByteBuilder::byte(u8 value)
{
    m_bytes.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::word(u32 value)
{
    // Highest byte first: word(0x1234) appends 00 00 12 34.
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(u8(value >> shift));
    return *this;
}

ByteBuilder& ByteBuilder::longWord(u64 value)
{
    word(u32(value >> 32));
    return word(u32(value));
}

ByteBuilder& ByteBuilder::text(const std::string& value)
{
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    return *this;
}

ByteBuilder& ByteBuilder::string(const std::string& value)
{
    word(u32(value.size()));
    return text(value);
}

void putU32(std::vector<u8>& bytes, size_t at, u32 value)
{
    // at() throws when the word would run past the end; the buffer is never grown.
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = u8(value >> (24 - 8 * i));
}

u32 getU32(const std::vector<u8>& bytes, size_t at)
{
    u32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

std::unique_ptr<QAN::FileMemoryShared> memoryFile(const std::vector<u8>& bytes)
{
    auto file = std::make_unique<QAN::FileMemoryShared>(bytes.size());
    EXPECT_EQ(file->getLength(), bytes.size());
    // An empty vector may give a null data pointer, so nothing is written for it.
    if (!bytes.empty())
    {
        EXPECT_TRUE(file->writeStream(0, bytes.data(), u32(bytes.size())));
    }
    return file;
}

TempDirectory::TempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qk_bundles_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern holds the real path afterwards. On failure
    // m_path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    EXPECT_FALSE(m_path.empty()) << "cannot create a temporary directory";
}

TempDirectory::~TempDirectory()
{
    if (!m_path.empty())
    {
        // With an error code remove_all reports failure without throwing a filesystem error out of
        // the destructor.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
}

void TempDirectory::write(const std::string& relative, const std::vector<u8>& bytes) const
{
    const std::filesystem::path file = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(file.parent_path());
    // Truncating lets a test replace a file with a shorter one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << file;
}

std::vector<u8> TempDirectory::read(const std::string& relative) const
{
    // A file that does not open gives an empty vector, without failing the test.
    std::ifstream in(std::filesystem::path(m_path) / relative, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace QANTest
