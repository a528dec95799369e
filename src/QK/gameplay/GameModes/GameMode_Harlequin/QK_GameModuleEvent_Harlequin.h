#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"

namespace QAN
{

class QK_HarlequinBrick;

// The announcements of a harlequin brick, broadcast at once through the
// module manager and never kept: each names only the brick that sent it,
// and that pointer is never serialised.
#define QK_DECLARE_HARLEQUIN_EVENT(ClassName)                                      \
    class ClassName : public QK_GameModuleEvent                                    \
    {                                                                              \
        QAN_DECLARE_EVENT(ClassName, QK_GameModuleEvent)                           \
                                                                                   \
    public:                                                                        \
        ClassName() = default;                                                     \
        QK_HarlequinBrick* m_harlequinBrick = nullptr;                             \
    };

// The brick was prepared without a scene batch.
QK_DECLARE_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_SceneBatchRequest)
// Its batch is loaded.
QK_DECLARE_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_BrickReady)
// More than two beats after it became ready: its coach may be added.
QK_DECLARE_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_AddVideoBrick)
// The conductor stopped it.
QK_DECLARE_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_BrickEnd)

#undef QK_DECLARE_HARLEQUIN_EVENT

} // namespace QAN
