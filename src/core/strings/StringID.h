#pragma once

#include "core/Types.h"

namespace QAN
{

class String8;

// 32-bit case-insensitive hash of a text. Names classes (the factories' class
// CRC), events, actions, resources and table keys; ids are compared, never
// turned back into text, and they are stored in cooked data, so the hash must
// stay bit-exact.
class StringID
{
public:
    // The id of no text.
    static constexpr u32 InvalidId = 0xFFFFFFFFu;
    // A StringID holding InvalidId (constant-initialised, usable from any
    // static initialiser).
    static const StringID Invalid;

    constexpr StringID() : m_id(InvalidId) {}
    // Null or empty text gives InvalidId.
    StringID(const char* s);
    // No text or length 0 gives InvalidId; otherwise the hash of exactly
    // length() bytes (embedded zero bytes included).
    StringID(const String8& s);
    // An id whose value is already known (read from data, or a constant).
    constexpr explicit StringID(u32 id) : m_id(id) {}

    // The hashing member behind the C-string constructor: null or n = 0 gives
    // InvalidId, else the hash of the n bytes.
    template <int Version>
    void setStr(const char* s, u32 n);

    // Hash of the C string with no special case: the empty text (and a null
    // pointer, taken as empty) gives the hash of zero bytes, not InvalidId.
    static u32 StrToCRC(const char* s);
    // Same computation over exactly n bytes.
    static u32 StrToCRC(const char* s, u32 n);

    constexpr bool isValid() const { return m_id != InvalidId; }
    constexpr u32 getId() const { return m_id; }
    // Ids keep no text: always the shared empty string.
    const String8& getDebugString() const;

    // Unsigned 32-bit order, the order of maps and sets keyed by ids.
    friend constexpr bool operator==(const StringID& a, const StringID& b) { return a.m_id == b.m_id; }
    friend constexpr bool operator!=(const StringID& a, const StringID& b) { return a.m_id != b.m_id; }
    friend constexpr bool operator<(const StringID& a, const StringID& b) { return a.m_id < b.m_id; }
    friend constexpr bool operator>(const StringID& a, const StringID& b) { return a.m_id > b.m_id; }
    friend constexpr bool operator<=(const StringID& a, const StringID& b) { return a.m_id <= b.m_id; }
    friend constexpr bool operator>=(const StringID& a, const StringID& b) { return a.m_id >= b.m_id; }

    // Public so the serializer can read and write the 32-bit value in place.
    u32 m_id;
};

template <>
void StringID::setStr<1>(const char* s, u32 n);

static_assert(sizeof(StringID) == 4, "a StringID is stored as its 32-bit value");

} // namespace QAN
