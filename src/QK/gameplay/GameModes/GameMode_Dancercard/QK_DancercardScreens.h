#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The screens of the dancer-card module and their page loops.

// The list of the player's cards, a carousel: its cover pool and ring are
// built while the screen prepares and dropped as it unprepares.
class QK_GS_Dancercard : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Dancercard, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Dancercard();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addEnterStates() override;
    void addUnprepareStates() override;
};

// What to do with the chosen card: use it, edit it or delete it.
class QK_GS_Dancercard_Options : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Dancercard_Options, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Dancercard_Options();
    QK_GSState* makePageState() override;
};

// The avatar of the card being made or edited; the way into the shop for a
// mash-up's avatar.
class QK_GS_Avatar : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Avatar, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Avatar();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

// The country of the card: every flag of the page is loaded before it shows.
class QK_GS_Country_Choice : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Country_Choice, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Country_Choice();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
};

// The questions about the dancer: gender and age bracket.
class QK_GS_Who : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Who, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Who();
};

// The list's loop: back, by the button or the remote, leaves the module for
// the song selection.
class QK_GSS_Dancercard : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Dancercard"); }
    EGSState_ReturnValue init() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
};

// The options' loop: whatever the player takes, the profile pages start
// empty for what comes next.
class QK_GSS_Dancercard_Option : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Dancercard_Option"); }
    EGSState_ReturnValue init() override;
    void processConnection(const String8& name, bool isBack) override;
};

// The avatar page's loop: back leaves the module only when the module was
// entered on this page and the page shows its back button; the shop
// shortcut leads into the shop on the avatar's song.
class QK_GSS_Avatar : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Avatar"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
};

// The country page's loop: no input while the page holds it.
class QK_GSS_Country_Choice : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Country_Choice"); }
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
};

} // namespace QAN
