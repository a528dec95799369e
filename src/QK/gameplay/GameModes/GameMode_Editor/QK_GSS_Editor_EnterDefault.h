#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

namespace QAN
{

// Waits for the screen's HUD connection (ready at once while the module
// has no HUD node).
class QK_GSS_Editor_EnterDefault : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_EnterDefault"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
