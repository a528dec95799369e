/*
 * Reports a successful start, then does nothing on update or termination.
 */
#include "adapters/Adapter_UserGeneratedContent_fake/UserGeneratedContent_fake.h"

namespace QAN
{

bool UserGeneratedContent_fake::init()
{
    return true;
}

void UserGeneratedContent_fake::term() {}

void UserGeneratedContent_fake::update() {}

} // namespace QAN
