#pragma once

#include "core/Types.h"

namespace QAN
{

// A tracking attribute holding one signed integer, with a flag telling
// whether it was given since the last reset. A persistent attribute keeps
// its value across resets (its tag carries it in the save).
class TrackingTagAttrib_Int32
{
public:
    TrackingTagAttrib_Int32(const char* name, int persistent) : m_name(name), m_isPersistent(persistent) {}

    void setValue(s32 value)
    {
        m_value = value;
        m_isSet = 1;
    }
    s32 getValue() const { return m_value; }
    // Adds to the value and marks it given.
    TrackingTagAttrib_Int32& operator+=(int amount);
    // A persistent attribute keeps its value; any other is cleared.
    void reset();

    const char* getName() const { return m_name; }
    bool isSet() const { return m_isSet != 0; }
    bool isPersistent() const { return m_isPersistent != 0; }

private:
    const char* m_name;
    int m_isSet = 0;
    int m_isPersistent;
    s32 m_value = 0;
};

} // namespace QAN
