#pragma once

#include "core/strings/String8.h"

namespace QAN
{

// An address on the network ("http://host/path"), held as one text.
class URL
{
public:
    URL() = default;
    explicit URL(const String8& text);
    explicit URL(const char* text);

    bool isEmpty() const { return m_value.isEmpty(); }
    const String8& getText() const { return m_value; }
    const char* cStr() const { return m_value.cStr(); }

    String8 m_value;
};

} // namespace QAN
