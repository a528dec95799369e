/*
 * Pushes and pops heap-choice flags so that m_Flag mirrors m_Stack[m_Index], the entry on top.
 */
#include "core/memory/WII/MEM_FlagStack.h"

#include "core/Log.h"

namespace QAN
{

bool MEM_FlagStack::Push(u32 flag)
{
    // With a DEPTH of 8 the seventh push fills entry 7 and the eighth is refused.
    if (m_Index + 1 >= DEPTH)
    {
        QAN_LOG_ERROR("memory flag stack: push of flag %u refused, %u pushes are outstanding", flag, m_Index);
        return false;
    }
    m_Stack[++m_Index] = flag;
    m_Flag = flag;
    return true;
}

void MEM_FlagStack::Pop()
{
    if (m_Index == 0)
    {
        QAN_LOG_ERROR_ONCE("memory flag stack: pop without a matching push");
        m_Flag = 0;
        return;
    }
    --m_Index;
    m_Flag = m_Stack[m_Index];
}

void MEM_FlagStack::Reset()
{
    m_Stack[0] = 0;
    m_Index = 0;
    m_Flag = 0;
}

} // namespace QAN
