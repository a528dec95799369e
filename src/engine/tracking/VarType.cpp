/*
 * Implements a value whose kind is chosen at run time: m_type says which of the overlapping
 * members is live. Whatever replaces the value first releases an owned text, then switches the
 * kind and writes. Texts are private copies, while blobs are just a pointer and a size. Arithmetic
 * and comparison work between equal kinds; with mixed kinds a sum changes nothing and each
 * comparison is false. The stored form is the kind followed by at most 32 bits of number.
 */
#include "engine/tracking/VarType.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/StringID.h"

#include <cstring>

namespace QAN
{

namespace
{

// Null and empty texts both give a one-byte copy holding the terminator, so a null result means
// the allocation failed. The caller owns the copy and releases it with Memory::free.
char* varTypeDupText(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(Memory::mallocCategory(n + 1, MemoryId::mId_String8));
    if (!copy)
        return nullptr;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

// NaN compares false both ways and so gives 0, which is why operator== checks floats again.
template <typename V>
s32 varTypeOrder(V a, V b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// The other constructors delegate here, so the storage is zeroed before they write and copyFrom
// finds no stale pointer to free.
VarType::VarType()
{
    std::memset(&m_blob, 0, sizeof(m_blob));
}

VarType::VarType(s32 value) : VarType()
{
    m_type = TypeI32;
    m_int32 = value;
}

VarType::VarType(f32 value) : VarType()
{
    m_type = TypeF32;
    m_float = value;
}

VarType::VarType(const VarType& other) : VarType()
{
    copyFrom(other);
}

VarType& VarType::operator=(const VarType& other)
{
    // Copying a text onto itself would free the source before reading it.
    if (this != &other)
        copyFrom(other);
    return *this;
}

VarType::~VarType()
{
    cleanOldValue();
}

QAN_IMPLEMENT_SERIALIZE(VarType)

QAN_IMPLEMENT_CREATION(VarType, mId_Serialization)

void VarType::copyFrom(const VarType& other)
{
    cleanOldValue();
    m_type = other.m_type;
    // The hash travels with the value, but m_statName is left as it is.
    m_statType = other.m_statType;
    std::memset(&m_blob, 0, sizeof(m_blob));
    switch (other.m_type)
    {
    case TypeI32:
        m_int32 = other.m_int32;
        break;
    case TypeF32:
        m_float = other.m_float;
        break;
    case TypeI64:
        m_int64 = other.m_int64;
        break;
    case TypeF64:
        m_double = other.m_double;
        break;
    case TypeString:
        m_string = varTypeDupText(other.m_string);
        break;
    case TypeBlob:
        // Both values now refer to the same memory; cleanOldValue does not free blobs.
        m_blob = other.m_blob;
        break;
    case TypeNone:
        break;
    }
}

void VarType::clear()
{
    cleanOldValue();
    m_type = TypeNone;
    m_statType = 0;
    std::memset(&m_blob, 0, sizeof(m_blob));
}

// Must run while m_type still describes the old value: after a change of kind a text would leak,
// or number bits would be freed as a pointer.
void VarType::cleanOldValue()
{
    if (m_type == TypeString && m_string)
    {
        Memory::free(m_string);
        m_string = nullptr;
    }
}

void VarType::copyString(const char* text)
{
    cleanOldValue();
    std::memset(&m_blob, 0, sizeof(m_blob));
    m_type = TypeString;
    m_string = varTypeDupText(text);
}

void VarType::setI32(s32 value)
{
    cleanOldValue();
    m_type = TypeI32;
    // Zeroes all 64 bits first, so no remains of a wider old value stay beside the 32-bit one.
    m_int64 = 0;
    m_int32 = value;
}

void VarType::setI64(s64 value)
{
    cleanOldValue();
    m_type = TypeI64;
    m_int64 = value;
}

void VarType::setF32(f32 value)
{
    cleanOldValue();
    m_type = TypeF32;
    m_int64 = 0;
    m_float = value;
}

void VarType::setF64(f64 value)
{
    cleanOldValue();
    m_type = TypeF64;
    m_double = value;
}

// Keeps the pointer without copying, so the caller's memory must outlive this value and its
// copies.
void VarType::setBlob(void* data, u32 size)
{
    cleanOldValue();
    m_type = TypeBlob;
    m_blob.data = data;
    m_blob.size = size;
}

void VarType::setName(const String8& name)
{
    m_statName = name;
    m_statType = StringID(name).getId();
}

// A positive sign adds, any other subtracts. An empty value counts as zero of the other's kind, so
// subtracting 5 from it gives -5.
void VarType::addValue(const VarType& other, s32 sign)
{
    if (m_type == TypeNone)
    {
        // An empty value takes the other's kind, starting from zero.
        cleanOldValue();
        std::memset(&m_blob, 0, sizeof(m_blob));
        m_statType = 0;
        m_type = other.m_type;
        if (m_type == TypeString)
            m_string = varTypeDupText("");
    }
    if (m_type != other.m_type)
        return;
    switch (m_type)
    {
    case TypeI32:
    {
        // Wrapping arithmetic, as the console's registers did.
        const u32 a = static_cast<u32>(m_int32);
        const u32 b = static_cast<u32>(other.m_int32);
        // Done unsigned because signed overflow is undefined in C++: 2147483647 + 1 becomes
        // -2147483648.
        m_int32 = static_cast<s32>(sign > 0 ? a + b : a - b);
        break;
    }
    case TypeI64:
    {
        const u64 a = static_cast<u64>(m_int64);
        const u64 b = static_cast<u64>(other.m_int64);
        m_int64 = static_cast<s64>(sign > 0 ? a + b : a - b);
        break;
    }
    case TypeF32:
        m_float = sign > 0 ? m_float + other.m_float : m_float - other.m_float;
        break;
    case TypeF64:
        m_double = sign > 0 ? m_double + other.m_double : m_double - other.m_double;
        break;
    case TypeNone:
    case TypeString:
    case TypeBlob:
        break;
    }
}

VarType& VarType::operator+=(const VarType& other)
{
    addValue(other, 1);
    return *this;
}

VarType& VarType::operator-=(const VarType& other)
{
    addValue(other, -1);
    return *this;
}

// Returns -1, 0 or 1; comparable tells a real 0 for equal from the 0 returned when there is no
// order.
s32 VarType::compare(const VarType& other, bool& comparable) const
{
    comparable = m_type == other.m_type;
    if (!comparable)
        return 0;
    switch (m_type)
    {
    case TypeI32:
        return varTypeOrder(m_int32, other.m_int32);
    case TypeI64:
        return varTypeOrder(m_int64, other.m_int64);
    case TypeF32:
        return varTypeOrder(m_float, other.m_float);
    case TypeF64:
        return varTypeOrder(m_double, other.m_double);
    case TypeString:
    {
        const s32 c = std::strcmp(getString(), other.getString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case TypeNone:
    case TypeBlob:
        break;
    }
    // Two empty values or two blobs share a kind but have no order, so even == is false for them.
    comparable = false;
    return 0;
}

bool VarType::operator==(const VarType& other) const
{
    bool comparable = false;
    const s32 c = compare(other, comparable);
    if (!comparable)
        return false;
    // Floats: NaN is neither less nor greater, yet not equal.
    if (m_type == TypeF32)
        return m_float == other.m_float;
    if (m_type == TypeF64)
        return m_double == other.m_double;
    return c == 0;
}

bool VarType::operator>(const VarType& other) const
{
    bool comparable = false;
    const s32 c = compare(other, comparable);
    return comparable && c > 0;
}

bool VarType::operator<(const VarType& other) const
{
    bool comparable = false;
    const s32 c = compare(other, comparable);
    return comparable && c < 0;
}

// A limit of another kind leaves the value alone. When the limit does apply, its m_statType is
// copied along with its value.
void VarType::clampMax(const VarType& limit)
{
    if (*this > limit)
        *this = limit;
}

void VarType::clampMin(const VarType& limit)
{
    if (*this < limit)
        *this = limit;
}

void VarType::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    u32 type = m_type;
    serializer->Serialize(nullptr, type);
    if (serializer->isReading())
    {
        if (type > TypeBlob)
        {
            QAN_LOG_WARNING("Variant value of unknown kind %u read as empty", type);
            type = TypeNone;
        }
        // The name and its hash are not part of the cooked form.
        cleanOldValue();
        std::memset(&m_blob, 0, sizeof(m_blob));
        // The kind must be set before the switch below, which uses it to decide what to read.
        m_type = static_cast<Type>(type);
        // Texts and blobs keep no value in cooked data: an empty text, no blob.
        if (m_type == TypeString)
            m_string = varTypeDupText("");
    }
    switch (m_type)
    {
    case TypeI32:
        serializer->Serialize(nullptr, m_int32);
        break;
    case TypeI64:
    {
        // Stored in 32 bits: a value that does not fit is clamped (and said),
        // never cut to its low half.
        s32 stored = 0;
        if (!serializer->isReading())
        {
            s64 v = m_int64;
            if (v > INT32_MAX || v < INT32_MIN)
            {
                QAN_LOG_WARNING("64-bit variant value %lld does not fit its 32-bit cooked form; clamped",
                                static_cast<long long>(v));
                // For example, 5000000000 is stored as 2147483647 and reads back as that.
                v = v > INT32_MAX ? INT32_MAX : INT32_MIN;
            }
            stored = static_cast<s32>(v);
        }
        serializer->Serialize(nullptr, stored);
        if (serializer->isReading())
            m_int64 = stored;
        break;
    }
    case TypeF32:
        serializer->Serialize(nullptr, m_float);
        break;
    case TypeF64:
    {
        // Stored as a 32-bit float, so precision is lost: 0.1 reads back as about 0.1000000015.
        f32 stored = static_cast<f32>(m_double);
        serializer->Serialize(nullptr, stored);
        if (serializer->isReading())
            m_double = stored;
        break;
    }
    // For these kinds the type word is the whole stored form.
    case TypeNone:
    case TypeString:
    case TypeBlob:
        break;
    }
}

} // namespace QAN
