#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class CSerializerObject;

// One UI trigger a debug button stands for: a tape label to play, a UI
// trigger id and the actor, by its user-friendly name.
class QK_DebugTriggerInput
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags);

    String8 m_tapeLabel;
    StringID m_uiTrigger{StringID::StrToCRC("")};
    String8 m_actorUserFriendly;
};

} // namespace QAN
