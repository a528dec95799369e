#include "core/file/URL.h"

namespace QAN
{

URL::URL(const String8& text) : m_url(text) {}

URL::URL(const char* text) : m_url(text ? text : "") {}

} // namespace QAN
