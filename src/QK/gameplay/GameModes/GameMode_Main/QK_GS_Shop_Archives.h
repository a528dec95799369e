#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The archive of downloaded songs, reached from the extras.
class QK_GS_Shop_Archives : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Archives, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Archives();
    QK_GSState* makePageState() override;
};

} // namespace QAN
