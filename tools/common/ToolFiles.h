#pragma once

// Whole-file reading and writing for the command-line cookers.

#include "core/Types.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QANTools
{

// The file's bytes as text; false when it cannot be opened or read.
inline bool readWholeFile(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        return false;
    text = s.str();
    return true;
}

// Replaces the file with the bytes; false when any of them did not reach it.
inline bool writeWholeFile(const char* path, const std::vector<u8>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

} // namespace QANTools
