#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN::test
{

// A fresh host directory for one test, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Writes the bytes to `relative`, making its folders.
    void writeFile(const std::string& relative, const std::vector<u8>& bytes) const;
    void makeDir(const std::string& relative) const;
    // A symbolic link at `relative` pointing to `target`.
    void makeLink(const std::string& relative, const std::string& target) const;

private:
    std::string m_path;
};

// Bytes that differ at nearby positions and between seeds, so a read from the
// wrong offset or the wrong file shows.
std::vector<u8> patternBytes(u32 length, u32 seed);

} // namespace QAN::test
