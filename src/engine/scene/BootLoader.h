#pragma once

#include "core/Types.h"

namespace QAN
{

// Runs the boot procedure step by step: each update calls the procedure with
// the current step and, while it answers non-zero, moves on and calls again
// within the same update; a zero answer stops the update and the same step
// runs again next time.
class BootLoader
{
public:
    using Procedure = int (*)(unsigned step);

    // Most steps one update may run: a procedure that never answers zero
    // must not hold the frame forever.
    static constexpr u32 MAX_STEPS_PER_UPDATE = 1024;

    static void init(Procedure procedure);
    static void update();
    static u32 getStep();
    static void reset();

private:
    // The installed procedure and the step it is at; used from the main
    // thread only.
    static Procedure m_proc;
    static u32 m_jmpId;
};

} // namespace QAN
