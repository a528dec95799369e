#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"

namespace QAN
{

// The permanent screen that shows the game's own message boxes. Least form:
// it holds the popup being shown and the button its page reported; the
// queue, the layouts and the pictures come with the screen's own work.
class QK_GS_Popups : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Popups, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    // Ids of the two popup buttons, as the system messages compare them.
    static constexpr u32 s_button1Id = 0x01FDA2DAu;
    static constexpr u32 s_button2Id = 0x3DC537A1u;

    const QK_PopupParams& getCurrentPopupParams() const { return m_currentParams; }
    void setCurrentPopupParams(const QK_PopupParams& params) { m_currentParams = params; }
    // The friendly name of the button the popup page reports.
    void setLastButtonClicked(const String8& name) { m_lastButtonClicked = name; }
    // The id of the first or second button, or the invalid id.
    StringID getLastButtonClicked() const;

    QK_PopupParams m_currentParams;
    String8 m_lastButtonClicked;
};

} // namespace QAN
