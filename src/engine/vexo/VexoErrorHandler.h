#pragma once

#include "vexo/Types.h"

namespace QAN
{

// The video library's reports are not shown on this system; the break query
// answers true, and the library's debugger stop only stops under a debugger.
class VexoErrorHandler : public vexo::ErrorHandler
{
public:
    bool ShouldBreak() override { return true; }
    void OnErrorV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnWarningV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnMessageV(const char*, const char*, uint32_t, const char*, va_list) override {}
};

} // namespace QAN
