#pragma once

#include "core/Types.h"

namespace QAN
{

class ZInput;
struct SInputInfo;

// Edge logic of inputs and the query rules of bindings.
class InputUtils
{
public:
    // Console time in seconds through the system adapter; 0 without one.
    static f64 now();
    // `raw` carries the new axis value.
    static void ProcessAxis(SInputInfo& cur, const SInputInfo& raw);
    // `raw` carries the button: status 1 down, 0 up.
    static void ProcessButton(SInputInfo& cur, const SInputInfo& raw);
    // Applies the binding's query to the input; a match writes `frame` into
    // the binding's match frame for `pad`.
    static void UpdateActionInput(ZInput& input, const SInputInfo& info, u32 pad, u32 frame);
};

} // namespace QAN
