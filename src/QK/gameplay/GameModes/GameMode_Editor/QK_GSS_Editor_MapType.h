#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

namespace QAN
{

// Waits for the editor's batch, then keeps the map's configuration in the
// module and picks the way out (always the default map).
class QK_GSS_Editor_MapType : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_MapType"); }
    EGSState_ReturnValue process(f32 dt) override;
    void checkMapType();
};

} // namespace QAN
