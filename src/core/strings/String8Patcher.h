#pragma once

#include "core/container/map.h"
#include "core/strings/String8.h"

namespace QAN
{

// An ordered set of text substitutions applied to a string in one call; turns
// path templates with markers ("<root_dir><song_name>.ckd") into real paths.
// Substitutions run in key order (String8::operator<), each on the result of
// the previous one, so a value may contain a marker that a later key replaces.
class String8Patcher
{
public:
    String8Patcher() = default;
    ~String8Patcher();

    // An empty key is ignored; a key added again takes the new value.
    void addPatch(const String8& key, const String8& value);
    // Every entry of other, its values winning over equal keys here.
    String8Patcher& operator+=(const String8Patcher& other);
    // For each entry in key order, replaces every occurrence of the key.
    void patch(String8& text) const;
    void clear();

    u32 size() const { return m_patches.size(); }

private:
    map<String8, String8> m_patches;
};

} // namespace QAN
