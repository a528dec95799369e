#pragma once

#include "core/Types.h"
#include "core/memory/Memory.h"

namespace QAN
{

class QK_GameScreen;

// The game's screen factory's object of that class, or null when the
// factory is missing or lacks the class.
QK_GameScreen* createGameScreenFromFactory(u32 classCRC);

// A module's own screen: the game's screen factory makes it when it has the
// class; a test world without the factory gets the plain object.
template <typename Screen>
QK_GameScreen* makeGameScreen()
{
    if (QK_GameScreen* screen = createGameScreenFromFactory(Screen::GetClassCRCStatic()))
        return screen;
    return new (MemoryId::mId_GameplayMisc) Screen();
}

} // namespace QAN
