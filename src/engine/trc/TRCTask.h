#pragma once

#include "core/Types.h"

namespace QAN
{

class TRCMessage_Base;

// Work that waits for a message box's answer. No kind of task exists yet; a
// box only wakes and tells the one it holds when it closes.
class TRCTask
{
public:
    enum TaskName : u32
    {
        Unknown = 0,
        Pad = 1,
    };

    TRCTask() = default;
    virtual ~TRCTask() = default;
    // The box it waits for has closed; its answer is set.
    virtual void onMessageClosed(TRCMessage_Base* /*box*/) {}
    // One step of its work, once a frame while alive, synchronous and awake.
    virtual void step() {}

    s32 _isAsync = 0;
    s32 _isAlive = 1;
    s32 _isSleeping = 0;
    s32 _isDisable = 0;
    TaskName _name = Unknown;
};

// The condition of the boxes that close by themselves (a controller coming
// back, an input, the shop): raisers derive from it.
class TRCMessage_Callback_Template
{
public:
    TRCMessage_Callback_Template() = default;
    virtual ~TRCMessage_Callback_Template() = default;
    // Non-zero when the box should close.
    virtual s32 check() = 0;
    // Handed the box that owns the condition.
    virtual void attach(TRCMessage_Base* /*box*/) {}
};

} // namespace QAN
