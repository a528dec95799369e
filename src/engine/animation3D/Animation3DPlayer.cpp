#include "engine/animation3D/Animation3DPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
void* s_workMemory = nullptr;
}

bool Animation3DPlayer::edgeInit()
{
    if (!s_workMemory)
        s_workMemory = Memory::alignedMallocCategory(WORK_MEMORY_SIZE, 16, MemoryId::mId_Animation);
    return s_workMemory != nullptr;
}

void Animation3DPlayer::edgeDestroy()
{
    if (s_workMemory)
        Memory::alignedFree(s_workMemory);
    s_workMemory = nullptr;
}

void* Animation3DPlayer::getWorkMemory()
{
    return s_workMemory;
}

} // namespace QAN
