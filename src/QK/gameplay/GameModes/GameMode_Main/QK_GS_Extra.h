#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The extras: the credits and the archive of downloaded songs.
class QK_GS_Extra : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Extra, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Extra();
};

} // namespace QAN
