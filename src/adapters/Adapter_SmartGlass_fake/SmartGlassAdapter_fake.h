#pragma once

#include "engine/AdaptersInterfaces/SmartGlassAdapter.h"

namespace QAN
{

// The second-screen companion where the console has none: no device ever
// connects, so the base's tables and device slots stay empty.
class SmartGlassAdapter_fake : public SmartGlassAdapter
{
public:
    SmartGlassAdapter_fake() = default;
    ~SmartGlassAdapter_fake() override = default;

    // False: there is nothing to start.
    bool init() override;
    void term() override;
    void update() override;
};

} // namespace QAN
