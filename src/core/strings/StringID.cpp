/*
 * Turns text into 32-bit ids through one shared hash call. The constructors and setStr map missing
 * or empty text to InvalidId, while StrToCRC hashes zero bytes instead.
 */
#include "core/strings/StringID.h"

#include "core/strings/String8.h"
#include "core/strings/StringIDHash.h"

#include <cstring>

namespace QAN
{

constinit const StringID StringID::Invalid;

namespace
{
inline u32 hashBytes(const char* s, u32 n) { return StringIDHash::hash(s, n); }
} // namespace

StringID::StringID(const char* s) : m_id(InvalidId)
{
    // strlen must not see a null pointer; m_id then keeps InvalidId.
    if (s)
        setStr<1>(s, static_cast<u32>(std::strlen(s)));
}

StringID::StringID(const String8& s) : m_id(InvalidId)
{
    const u32 length = s.getLen();
    if (length != 0)
        m_id = hashBytes(s.cStr(), length);
}

template <>
void StringID::setStr<1>(const char* s, u32 n)
{
    m_id = (s == nullptr || n == 0) ? InvalidId : hashBytes(s, n);
}

u32 StringID::StrToCRC(const char* s)
{
    return s ? hashBytes(s, static_cast<u32>(std::strlen(s))) : hashBytes("", 0);
}

u32 StringID::StrToCRC(const char* s, u32 n)
{
    // With n = 0 no byte of s is read, so the result equals the null case.
    return s ? hashBytes(s, n) : hashBytes("", 0);
}

const String8& StringID::getDebugString() const
{
    return String8::emptyString;
}

} // namespace QAN
