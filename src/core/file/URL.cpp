/*
 * Keeps an address as given, with null stored as empty text.
 */
#include "core/file/URL.h"

namespace QAN
{

URL::URL(const String8& text) : m_value(text) {}

URL::URL(const char* text) : m_value(text ? text : "") {}

} // namespace QAN
