#pragma once

#include "engine/AdaptersInterfaces/UserGeneratedContentAdapter.h"

namespace QAN
{

// Player-made content where the platform has no such service: starts, ticks
// and stops without doing anything.
class UserGeneratedContent_fake : public UserGeneratedContentAdapter
{
public:
    UserGeneratedContent_fake() = default;
    ~UserGeneratedContent_fake() override = default;

    bool init() override;
    void term() override;
    void update() override;
};

} // namespace QAN
