#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

namespace QAN
{

// A popup's kind; the _Start and _End values only bound the three families
// (generic, journey, how-to).
enum PopupType : s32
{
    Popup_Generic_Start = 0,
    Popup_NoButton = 1,
    Popup_OneButton = 2,
    Popup_TwoButtons = 3,
    Popup_Generic_End = 4,
    Popup_Journey_Start = 5,
    Popup_Journey_PressA = 6,
    Popup_Journey_OneButton = 7,
    Popup_Journey_TwoButtons = 8,
    Popup_Journey_TwoButtonsWithHighlightedOne = 9,
    Popup_Journey_PressA_Congrats = 10,
    Popup_Journey_PressA_Gift = 11,
    Popup_Journey_Event = 12,
    Popup_Journey_End = 13,
    Popup_Howto_Start = 14,
    Popup_Howto_Simple = 15,
    Popup_Howto_Triptic = 16,
    Popup_Howto_End = 17,
    Popup_Max = 18,
};

// What a system-message popup shows beside its texts: the song and avatar it
// speaks of and its pictures.
struct QK_TRCMessageParams
{
    u64 m_songID = ~u64(0);
    u64 m_avatarID = ~u64(0);
    vector<Path> m_assetPathes;

    void addAssetPath(const Path& path) { m_assetPathes.push_back(path); }
    void clearAssetPathes() { m_assetPathes.clear(); }
};

// One popup request. The texts are shown as they stand: the caller has
// already localised them.
struct QK_PopupParams
{
    PopupType m_type = Popup_OneButton;
    String8 m_title = String8("Set a Popup Title");
    String8 m_message = String8("Set a Popup Message");
    String8 m_buttons[2] = {String8("Left_But"), String8("Right_But")};
    QK_TRCMessageParams m_params;
};

// Every field equal.
bool operator==(const QK_TRCMessageParams& a, const QK_TRCMessageParams& b);
bool operator==(const QK_PopupParams& a, const QK_PopupParams& b);

} // namespace QAN
