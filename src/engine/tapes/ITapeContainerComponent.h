#pragma once

#include "core/container/vector.h"

namespace QAN
{

class ITapeActorResolver;
class Tape;
class TapePlayer;

// What engine code may ask of any component that owns tapes: the tapes, their
// players and the resolver their clips find actors with.
class ITapeContainerComponent
{
public:
    virtual ~ITapeContainerComponent() = default;
    virtual bool hasTapeActorResolver() const { return true; }
    virtual ITapeActorResolver* getTapeActorResolver() = 0;
    // The player of that tape in this component, or null.
    virtual TapePlayer* getTapePlayer(const Tape* tape) = 0;
    // Both append to the caller's vector.
    virtual void getTapes(vector<const Tape*>& out) const = 0;
    virtual void getTapePlayers(vector<TapePlayer*>& out) const = 0;
};

} // namespace QAN
