#pragma once

#include "core/Types.h"

namespace QAN
{

class StringID;

// Receiver of the actions of the action maps of one category.
class IInputListener
{
public:
    IInputListener() = default;
    IInputListener(const IInputListener&) = default;
    IInputListener& operator=(const IInputListener&) = default;

    // `player` is the pad, `value` what the action's bindings left.
    virtual void Receive(u32 player, f32 value, const StringID& action) = 0;

    // Cleared at once by ZInputManager::RemoveListener: a listener being
    // removed gets nothing more, even before the removal is applied.
    s32 m_canReceive = 1;

protected:
    ~IInputListener() = default;
};

} // namespace QAN
