#pragma once

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/WorldViewProj.h"

namespace QAN
{

// The layer shared by the console family's back ends, between the abstract
// adapter and one console's back end. It holds the drawing written once for
// the family; `Backend` is the concrete back end, so that layer can reach it
// without virtual calls.
template <typename Backend>
class GFXAdapter_Common : public GFXAdapter
{
public:
    GFXAdapter_Common() = default;
    ~GFXAdapter_Common() override = default;

    WorldViewProj m_worldViewProj;

protected:
    Backend& backend() { return static_cast<Backend&>(*this); }
};

} // namespace QAN
