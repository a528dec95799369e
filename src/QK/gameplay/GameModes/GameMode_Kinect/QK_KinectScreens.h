#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The camera's screens: its control screen, its lobby and the five steps of
// its sign-in. No module of the game places them (the camera reports no
// device on this console); they are registered so a flow that names them
// finds them working.
class QK_GS_KinectControl : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectControl, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectControl();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

class QK_GS_KinectLobby : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectLobby, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectLobby();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addEnterStates() override;
    void addLeaveStates() override;
};

class QK_GS_KinectSignIn_RaiseHand : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectSignIn_RaiseHand, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectSignIn_RaiseHand();
};

class QK_GS_KinectSignIn_Biometry : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectSignIn_Biometry, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectSignIn_Biometry();
};

class QK_GS_KinectSignIn_SelectProfile : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectSignIn_SelectProfile, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectSignIn_SelectProfile();
};

class QK_GS_KinectSignIn_SelectStorage : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectSignIn_SelectStorage, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectSignIn_SelectStorage();
};

// The last step waits for the save before it shows the online log-in.
class QK_GS_KinectSignIn_End : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_KinectSignIn_End, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_KinectSignIn_End();
    void addActiveStates() override;
    void addLeaveStates() override;
};

// Holds its chain while the console's save is being read or written.
class QK_GSS_WaitSaveIdle : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_WaitSaveIdle"); }
    EGSState_ReturnValue process(f32 dt) override;
};

// The control screen goes on as soon as someone controls the menus with the
// camera, or on the first player's validate press.
class QK_GSS_UpdateKinectControlPage : public QK_GSS_UpdatePage
{
public:
    EGSState_ReturnValue process(f32 dt) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

private:
    void goNext();
};

// The camera lobby's loop: once "next" is ready it tells the page the map
// is ready (once a visit), then leaves forward on the page's "StartSong" or
// back on its "PrevPage", each remembered until then.
class QK_GSS_KinectLobby : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_KinectLobby"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    bool processBackConnection() override;

    int m_StartSong = 0;
    int m_PreviousPage = 0;
    int m_MapIsReadySent = 0;
};

} // namespace QAN
