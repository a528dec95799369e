#pragma once

#include "core/Types.h"

namespace QAN
{

// A game screen's place in its life; the values are fixed because state
// chains are bound to them and the predicates compare ranges.
enum EGSStatus : u32
{
    EGSStatus_None = 0,
    EGSStatus_Init = 1,
    EGSStatus_InitReady = 2,
    EGSStatus_Prepare = 3,
    EGSStatus_PrepareReady = 4,
    EGSStatus_Enter = 5,
    EGSStatus_CustomEnter_Start = 6,
    EGSStatus_CustomEnter_End = 8,
    EGSStatus_Active = 9,
    EGSStatus_CustomActive_Start = 10,
    EGSStatus_CustomActive_End = 18,
    EGSStatus_Leave = 19,
    EGSStatus_CustomLeave_Start = 20,
    EGSStatus_CustomLeave_End = 22,
    EGSStatus_Unprepare = 23,
    EGSStatus_Specific = 24,
    EGSStatus_Max = 0xFFFFFFFFu,
};

} // namespace QAN
