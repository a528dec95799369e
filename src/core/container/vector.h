#pragma once

#include "core/container/BaseSacVector.h"

namespace QAN
{

// The engine's growable array (see BaseSacVector for growth and load-in-place).
template <typename T>
class vector : public BaseSacVector<T, ContainerInterface, TagMarker<false>, false>
{
public:
    // Archive form: the serialize(ArchiveMemory&) member template belongs here.
};

} // namespace QAN
