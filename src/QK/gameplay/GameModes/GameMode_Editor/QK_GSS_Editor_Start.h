#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

namespace QAN
{

// Loads the requested map as the only scene of the editor's batch.
class QK_GSS_Editor_Start : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_Start"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
