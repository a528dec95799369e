// The UI tape labels a widget group asked for since the last call, oldest
// first; the group's history is emptied.
#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

#include <string>
#include <vector>

namespace QANTest
{

inline std::vector<std::string> takeLabels(QAN::QK_UIWidgetGroup& group)
{
    std::vector<std::string> out;
    for (const QAN::String8& label : group.getLabelHistory())
        out.emplace_back(label.cStr());
    group.clearLabelHistory();
    return out;
}

} // namespace QANTest
