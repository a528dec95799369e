#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// What to do with an archived song.
class QK_GS_Shop_Archives_Action : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Archives_Action, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Archives_Action();
    QK_GSState* makePageState() override;
};

} // namespace QAN
