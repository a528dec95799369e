#pragma once

namespace QAN
{

// Something that keeps the camera running while it is registered with the
// camera adapter; the name says who holds it.
class CamUser
{
public:
    virtual const char* getName() const = 0;

protected:
    ~CamUser() = default;
};

} // namespace QAN
