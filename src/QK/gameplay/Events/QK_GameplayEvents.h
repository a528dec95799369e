#pragma once

namespace QAN
{

class ObjectFactory;

// Adds the gameplay event classes, move feedback first, to a factory: for
// the tools and checks that read cooked event lists naming them (the game's
// own events factory holds only the move feedback).
void registerGameplayEvents(ObjectFactory& factory);

} // namespace QAN
