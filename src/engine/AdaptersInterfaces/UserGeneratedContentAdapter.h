#pragma once

#include "core/TemplateSingleton.h"

namespace QAN
{

// Content made by the players themselves (recorded dance clips and the like).
// Platforms without such a service supply a stub; where the adapter is not
// registered at all the locator's pointer stays null and callers skip it.
class UserGeneratedContentAdapter : public TemplateSingleton<UserGeneratedContentAdapter>
{
public:
    UserGeneratedContentAdapter() = default;
    ~UserGeneratedContentAdapter() override = default;

    virtual bool init() = 0;
    virtual void term() = 0;
    virtual void update() = 0;
};

} // namespace QAN
