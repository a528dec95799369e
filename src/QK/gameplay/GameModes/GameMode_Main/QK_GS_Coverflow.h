#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The song selection in its least form: one cover per song of the disc is to
// come; for now its page leads to the pre-lobby with the disc's first song.
class QK_GS_Coverflow : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Coverflow, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Coverflow();
    QK_GSState* makePageState() override;
};

} // namespace QAN
