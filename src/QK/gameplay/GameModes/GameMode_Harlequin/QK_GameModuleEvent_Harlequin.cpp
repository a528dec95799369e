#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

#define QK_IMPLEMENT_HARLEQUIN_EVENT(ClassName)                                     \
    QAN_IMPLEMENT_EVENT(ClassName)                                                  \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)         \
    {                                                                               \
        QAN_SERIALIZE_PARENT(QK_GameModuleEvent);                                   \
    }

QK_IMPLEMENT_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_SceneBatchRequest)
QK_IMPLEMENT_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_BrickReady)
QK_IMPLEMENT_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_AddVideoBrick)
QK_IMPLEMENT_HARLEQUIN_EVENT(QK_GameModuleEvent_Harlequin_BrickEnd)

#undef QK_IMPLEMENT_HARLEQUIN_EVENT

} // namespace QAN
