#pragma once

namespace QAN
{

// Sets the inputs of an animation tree each update: the owner's game code
// drives them through this callback, which the animated component calls
// before its tree reads them.
class IUpdateAnimInputCriteria
{
public:
    virtual void updateAnimInput() = 0;

protected:
    ~IUpdateAnimInputCriteria() = default;
};

} // namespace QAN
