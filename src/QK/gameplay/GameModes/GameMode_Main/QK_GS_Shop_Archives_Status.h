#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// How the action on an archived song went.
class QK_GS_Shop_Archives_Status : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Archives_Status, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Archives_Status();
    QK_GSState* makePageState() override;
};

} // namespace QAN
