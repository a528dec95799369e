#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"

#include <string>

namespace QAN
{

class CSerializerObject;

// Names a placed object by the chain of scene levels that leads to it and its
// own name. Text form: every level followed by "|" (a step to the parent
// scene written ".."), then the name, e.g. "scene.isc|sub|actor" or
// "..|..|actor". A text in which ".isc" occurs before the first "|" is
// absolute: its first level is the root scene's file.
class ObjectPath
{
public:
    static constexpr u32 s_cookedSize = 48;
    // Size words of the load-in-place form: the console's in-memory sizes of
    // a level and of a path, which this host's layout does not match.
    struct Level
    {
        static constexpr u32 s_cookedSize = 24;
        void Serialize(CSerializerObject* serializer, u32 flags);
        void SerializeImpl(CSerializerObject* serializer, u32 flags);

        String8 m_name;
        // Non-zero: this level steps up to the parent scene (m_name empty).
        int m_parent = 0;
    };

    ObjectPath() = default;
    explicit ObjectPath(const String8& text);
    ObjectPath(const ObjectPath& other) = default;
    ObjectPath& operator=(const ObjectPath& other) = default;
    ~ObjectPath();

    // Replaces levels and name by those of the text; the cached reference is
    // cleared. m_absolute is set only when the text holds a "|".
    void fromString(const String8& text);
    // Replaces the string's content with the text form.
    void toString(String8& out) const;
    // Appends the text form.
    void toString(std::string& out) const;

    // Absoluteness must match; two cached references, when both are set,
    // decide alone for the name; then the levels pairwise from the last.
    bool operator==(const ObjectPath& other) const;
    bool operator!=(const ObjectPath& other) const { return !(*this == other); }
    // By name only (the order of ordered containers).
    bool operator<(const ObjectPath& other) const;
    bool isEmpty() const;

    // Levels as a vector of objects, the name, then m_absolute; the cached
    // reference is not stored.
    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    vector<Level> m_levels;
    String8 m_strId;
    // Cache of the object last found through this path; resolvers update it
    // through const paths.
    mutable ObjectRef m_objRef;
    int m_absolute = 0;
};

} // namespace QAN
