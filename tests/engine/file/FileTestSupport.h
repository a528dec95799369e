#pragma once

#include "core/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace QAN
{
class FileMemoryShared;
}

namespace QANTest
{

// Big-endian bytes written by hand: hex text (spaces ignored), words, texts.
class ByteBuilder
{
public:
    ByteBuilder& hex(const char* text);
    ByteBuilder& byte(u8 value);
    ByteBuilder& word(u32 value);
    ByteBuilder& longWord(u64 value);
    // The bytes of the text, no length, no terminator.
    ByteBuilder& text(const std::string& value);
    // u32 length, then the bytes.
    ByteBuilder& string(const std::string& value);
    size_t size() const { return m_bytes.size(); }
    const std::vector<u8>& bytes() const { return m_bytes; }

private:
    std::vector<u8> m_bytes;
};

// Writes and reads big-endian words inside a byte buffer (patching fixtures).
void putU32(std::vector<u8>& bytes, size_t at, u32 value);
u32 getU32(const std::vector<u8>& bytes, size_t at);

// An in-memory file holding the bytes.
std::unique_ptr<QAN::FileMemoryShared> memoryFile(const std::vector<u8>& bytes);

// A fresh directory under the temporary folder, removed with its contents.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return m_path; }
    // Writes a file below the directory, creating its parent directories.
    void write(const std::string& relative, const std::vector<u8>& bytes) const;
    std::vector<u8> read(const std::string& relative) const;

private:
    std::string m_path;
};

} // namespace QANTest
