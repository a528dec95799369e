#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

namespace QAN
{

// Restarts the editor module when a new map is requested.
class QK_GSS_Editor_CheckResetModule : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_CheckNewScene"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
