#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// An effect of the actors' effect controller, by name.
class FXBaseClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(FXBaseClip, ClipWithActor, 48)

public:
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    StringID m_fxName;
};

} // namespace QAN
