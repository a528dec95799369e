/*
 * Makes the screen that still holds a token drop it before it goes.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"

namespace QAN
{

QK_TransitionToken::~QK_TransitionToken()
{
    if (m_screen)
        m_screen->forgetToken(this);
}

} // namespace QAN
