#pragma once

#include "core/container/vector.h"
#include "core/memory/Memory.h"

namespace QAN
{

// Frees the objects a template owns through a vector of pointers and empties
// it. Objects read into a load-in-place block share it and are freed with it:
// only their destructors run.
template <typename T>
void releaseOwned(vector<T*>& list, bool inPlace)
{
    for (T* object : list)
    {
        if (!object)
            continue;
        if (inPlace)
            object->~T();
        else
            deleteCategory(object);
    }
    list.clear();
}

} // namespace QAN
