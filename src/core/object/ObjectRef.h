#pragma once

#include "core/Types.h"

namespace QAN
{

class BaseObject;

// 32-bit handle of an identified object, resolved by the id server:
// bits 31-24 the slot's generation, 23-4 the slot index in the owning
// thread's table, 3-0 the owning engine thread. A handle whose object is gone
// resolves to null, also after its slot was handed to a newer object.
class ObjectRef
{
public:
    static const ObjectRef InvalidRef;

    constexpr ObjectRef() : m_directValue(0) {}
    constexpr explicit ObjectRef(u32 value) : m_directValue(value) {}

    // The object, or null for the invalid handle, a released object or when
    // no id server runs.
    BaseObject* getObject() const;

    constexpr u32 getValue() const { return m_directValue; }
    constexpr bool isValid() const { return m_directValue != 0; }
    constexpr void invalidate() { m_directValue = 0; }

    friend constexpr bool operator==(ObjectRef a, ObjectRef b) { return a.m_directValue == b.m_directValue; }
    friend constexpr bool operator!=(ObjectRef a, ObjectRef b) { return a.m_directValue != b.m_directValue; }
    friend constexpr bool operator<(ObjectRef a, ObjectRef b) { return a.m_directValue < b.m_directValue; }

    u32 m_directValue;
};

inline constexpr ObjectRef ObjectRef::InvalidRef{};

static_assert(sizeof(ObjectRef) == 4, "an ObjectRef is its 32-bit value");

} // namespace QAN
