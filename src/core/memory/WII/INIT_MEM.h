#pragma once

namespace QAN
{

// The program's first static object: creates the thread-local storage
// manager (the heap manager keeps each thread's flag-stack number in a slot),
// then the heap manager, and points the allocation hooks at it. Its
// destructor, the last of the program, tears both down.
class INIT_MEM
{
public:
    INIT_MEM();
    ~INIT_MEM();
    INIT_MEM(const INIT_MEM&) = delete;
    INIT_MEM& operator=(const INIT_MEM&) = delete;

    static void CreateMemoryManager();
};

} // namespace QAN
