/*
 * Converts between the text form of an object path and its chain of levels plus a name, compares
 * paths, and passes them to a serializer. Parsing cuts the text at each bar, and both toString
 * forms walk the same levels through one shared template. The cached reference is cleared by
 * parsing, can settle the name part of an equality test, and is left out of the serialized form.
 */
#include "core/object/ObjectPath.h"

#include "core/serializer/CSerializerObject.h"

#include <cstring>

namespace QAN
{

namespace
{
constexpr char Separator = '|';
constexpr const char* ParentText = "..";

// Names are equal when both are empty or when they hold the same bytes.
bool sameName(const String8& a, const String8& b)
{
    if (a.isEmpty() && b.isEmpty())
        return true;
    // Lengths are compared first, so memcmp never reads past the shorter name.
    return a.getLen() == b.getLen() && std::memcmp(a.cStr(), b.cStr(), a.getLen()) == 0;
}

// A piece means the parent when it is the start of ".." without case: "",
// "." or "..". Dots have no case, so this is a plain prefix test.
bool isParentPiece(const char* piece, u32 length)
{
    return length <= 2 && std::strncmp(piece, ParentText, length) == 0;
}

// Every level is followed by a bar, so a path with levels but no name ends in one. A level parsed
// from "" or "." comes back as "..".
template <typename Appender>
void writeText(const ObjectPath& path, Appender append)
{
    for (const ObjectPath::Level& level : path.m_levels)
    {
        if (level.m_parent)
            append(ParentText, 2);
        else
            append(level.m_name.cStr(), level.m_name.getLen());
        append("|", 1);
    }
    append(path.m_strId.cStr(), path.m_strId.getLen());
}
} // namespace

ObjectPath::ObjectPath(const String8& text)
{
    fromString(text);
}

ObjectPath::~ObjectPath() = default;

void ObjectPath::fromString(const String8& text)
{
    m_levels.clear();
    m_strId.clear();
    m_objRef = ObjectRef::InvalidRef;

    const char* bytes = text.cStr();
    const u32 length = text.getLen();
    const char* firstBar = static_cast<const char*>(std::memchr(bytes, Separator, length));
    if (firstBar)
    {
        // In "scene.isc|sub|actor" the extension is at 5 and the first bar at 9, so the path is
        // absolute; in "a|b.isc|c" it is at 3, after the bar at 1, so the path is relative.
        const s32 isc = text.find(".isc");
        m_absolute = (isc >= 0 && bytes + isc < firstBar) ? 1 : 0;
    }

    u32 start = 0;
    // For "scene.isc|sub|actor" the bars at 9 and 13 close the pieces 0 to 8 and 10 to 12, and
    // start ends at 14, where the name begins.
    for (u32 i = 0; i < length; ++i)
    {
        if (bytes[i] != Separator)
            continue;
        Level& level = m_levels.emplace_back();
        if (isParentPiece(bytes + start, i - start))
            level.m_parent = 1;
        else
            level.m_name.setText(bytes + start, i - start);
        start = i + 1;
    }
    // Text that is empty or ends in a bar leaves the name empty, as cleared above.
    if (start < length)
        m_strId.setText(bytes + start, length - start);
}

void ObjectPath::toString(String8& out) const
{
    out.clear();
    writeText(*this, [&out](const char* s, u32 n) {
        if (n != 0)
            out += String8(s, n);
    });
}

void ObjectPath::toString(std::string& out) const
{
    writeText(*this, [&out](const char* s, u32 n) { out.append(s, n); });
}

bool ObjectPath::operator==(const ObjectPath& other) const
{
    if (m_absolute != other.m_absolute)
        return false;
    // With only one reference cached, or none, the names are compared instead.
    if (m_objRef.isValid() && other.m_objRef.isValid())
    {
        if (m_objRef != other.m_objRef)
            return false;
    }
    else if (!sameName(m_strId, other.m_strId))
    {
        return false;
    }
    u32 a = m_levels.size();
    u32 b = other.m_levels.size();
    while (a != 0 && b != 0)
    {
        --a;
        --b;
        const Level& mine = m_levels[a];
        const Level& theirs = other.m_levels[b];
        if (!sameName(mine.m_name, theirs.m_name) || mine.m_parent != theirs.m_parent)
            return false;
    }
    // Both counts must run out together: "sub|actor" matches the tail of "top|sub|actor" but is
    // not equal to it.
    return a == 0 && b == 0;
}

bool ObjectPath::operator<(const ObjectPath& other) const
{
    return m_strId < other.m_strId;
}

bool ObjectPath::isEmpty() const
{
    return m_levels.empty() && m_strId.isEmpty();
}

void ObjectPath::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void ObjectPath::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The stream is positional, so this order is part of the data format, for reading and writing
    // alike.
    serializer->Serialize(nullptr, m_levels, flags);
    serializer->Serialize(nullptr, m_strId);
    serializer->Serialize(nullptr, m_absolute);
}

void ObjectPath::Level::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void ObjectPath::Level::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    serializer->Serialize(nullptr, m_name);
    serializer->Serialize(nullptr, m_parent);
}

} // namespace QAN
