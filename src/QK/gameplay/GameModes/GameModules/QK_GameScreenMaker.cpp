/*
 * Finds a screen by class CRC among the engine's registered object factories, considering just
 * those named "gameScreen". A matching factory that cannot make the class does not end the search.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "core/serializer/ObjectFactory.h"

#include <cstring>

namespace QAN
{

QK_GameScreen* createGameScreenFromFactory(u32 classCRC)
{
    for (ObjectFactory* factory : ObjectFactory::getFactoryList())
        if (factory && std::strcmp(factory->getName().cStr(), "gameScreen") == 0)
            if (QK_GameScreen* screen = factory->CreateObject<QK_GameScreen>(classCRC))
                return screen;
    return nullptr;
}

} // namespace QAN
