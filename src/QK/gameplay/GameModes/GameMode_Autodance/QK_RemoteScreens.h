#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// Pages of the second (remote) display bound to the flow: they carry their
// page's name and the screen base's chains, nothing more.
class QK_GS_RemoteAutodance : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_RemoteAutodance, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("UI_RemoteAutodance"); }
};

class QK_GS_RemoteAutodanceEnd : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_RemoteAutodanceEnd, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PAG_Remote_Autodance_End"); }
};

class QK_GS_RemoteLiveControl : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_RemoteLiveControl, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("ui_menu_pag_remote_livecontrol"); }
};

class QK_GS_Remote_Lyrics : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Remote_Lyrics, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PageRemoteLyrics"); }
};

// The save-and-share offer: shown until the first time its page is left,
// then switched off in the player's journey and saved.
class QK_GS_SaveNShare_Upsell : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_SaveNShare_Upsell, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_SaveNShare_Upsell();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

class QK_GSS_SaveNShare_Upsell : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_SaveNShare_Upsell"); }
    EGSState_ReturnValue terminate() override;
};

} // namespace QAN
