#pragma once

#include "core/Types.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

namespace QAN
{

// Receiver of keyboard and mouse events. Each handler answers true to pass the
// event on to the next listener, false to stop it there.
class Interface_InputListener
{
public:
    virtual bool onMouseButton(MouseButton, PressStatus) { return true; }
    virtual bool onMousePos(s32, s32) { return true; }
    virtual bool onMouseWheel(s32, s32) { return true; }
    virtual bool onKey(s32, PressStatus) { return true; }

protected:
    // Listeners are never deleted through this interface.
    ~Interface_InputListener() = default;
};

} // namespace QAN
