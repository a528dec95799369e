#pragma once

#include "core/Types.h"

namespace QAN
{

class IRTTIObject;

// Copies `source` into `dest` (an object of the same class) by writing it to
// a memory archive as an archive copy and reading it back as a template
// read; false when the serializer refused either pass.
bool binaryCloneObject(IRTTIObject* source, IRTTIObject* dest);

template <typename T>
bool BinaryClone(T* source, T* dest)
{
    return binaryCloneObject(source, dest);
}

} // namespace QAN
