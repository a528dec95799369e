/*
 * Turns single words into floats and ids and back: what idText writes takes the hex path of toId,
 * and what floatText writes is read again by toF32.
 */
#pragma once

// The words of the animation cooker's sources: numbers, name ids, and their
// exact text forms for dumps.

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "tools/common/ToolNumbers.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace QANTools
{

inline bool toF32(const std::string& word, f32& value)
{
    // For an empty word strtof leaves end on the terminator, so without this test it would pass as
    // 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return *end == 0;
}

inline bool toId(const std::string& word, QAN::StringID& id)
{
    // A bare 0x is too short for the hex path and is hashed as a name.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        u32 value = 0;
        if (!toU32(word, value))
            return false;
        id = QAN::StringID(value);
        return true;
    }
    id = QAN::StringID(word.c_str());
    return !word.empty();
}

inline std::string idText(const QAN::StringID& id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", id.getId());
    return buf;
}

// Nine significant digits bring any finite f32 back exactly.
inline std::string floatText(f32 value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(value));
    return buf;
}

} // namespace QANTools
