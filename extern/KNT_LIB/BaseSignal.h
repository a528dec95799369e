#pragma once

#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

// An input of the graph (progress, acceleration x, y, z): the manager sets
// its value directly before each sample runs through the graph.
class BaseSignal final : public AbstractSignal
{
public:
    ~BaseSignal() override;
};

} // namespace KNT_LIB
