/*
 * Collects key/value pairs in a map, then rewrites a string with them in one pass.
 */
#include "core/strings/String8Patcher.h"

namespace QAN
{

String8Patcher::~String8Patcher()
{
    clear();
}

void String8Patcher::addPatch(const String8& key, const String8& value)
{
    // Tests the first byte, not the length, so a key starting with a zero byte is dropped too.
    if (key.isEmpty())
        return;
    m_patches[key] = value;
}

String8Patcher& String8Patcher::operator+=(const String8Patcher& other)
{
    // Adding a patcher to itself would only reassign every value to itself.
    if (&other == this)
        return *this;
    for (const auto& entry : other.m_patches)
        m_patches[entry.first] = entry.second;
    return *this;
}

void String8Patcher::patch(String8& text) const
{
    // No second pass: with a→x and b→a, "b" ends as "a".
    for (const auto& entry : m_patches)
        text.replace(entry.first.cStr(), entry.second.cStr());
}

void String8Patcher::clear()
{
    m_patches.clear();
}

} // namespace QAN
