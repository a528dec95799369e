#pragma once

// A scratch directory for the storage stand-ins' tests, removed with
// everything in it when the object goes (links are removed, not followed).

#include "core/Types.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(std::string_view relative) const;
    // Writes the bytes, creating the parent directories.
    void write(std::string_view relative, const std::vector<u8>& bytes) const;
    void makeDir(std::string_view relative) const;
    void symlink(std::string_view target, std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // The file's bytes; empty when it cannot be read.
    std::vector<u8> read(std::string_view relative) const;
    std::vector<std::string> list(std::string_view relative) const;

private:
    std::string m_root;
};

// `count` bytes that differ from their neighbours and from other offsets.
std::vector<u8> patternBytes(size_t count, u32 seed = 0);
