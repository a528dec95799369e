#pragma once

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor.h"

namespace QAN
{

// The way out of the default screen: nothing of its own to undo.
class QK_GSS_Editor_LeaveDefault : public QK_GSS_Editor
{
public:
    String8 getName() const override { return String8("QK_GSS_Editor_LeaveDefault"); }
};

} // namespace QAN
