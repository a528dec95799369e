#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"

#include "core/memory/Memory.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Popups, mId_GameplayMisc)

StringID QK_GS_Popups::getLastButtonClicked() const
{
    const char* name = m_lastButtonClicked.cStr();
    // The generic and the journey layouts name their buttons apart.
    if (!std::strcmp(name, "ui_menu_popup_button_1") || !std::strcmp(name, "ui_wdg_popup_button_1"))
        return StringID(s_button1Id);
    if (!std::strcmp(name, "ui_menu_popup_button_2") || !std::strcmp(name, "ui_wdg_popup_button_2"))
        return StringID(s_button2Id);
    return StringID::Invalid;
}

} // namespace QAN
