#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The credits, reached from the extras.
class QK_GS_Credits : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Credits, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Credits();
};

} // namespace QAN
