#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"

namespace QAN
{

// The workout's menu pages: the programme, the playlist drawn for it, the
// carousel that picks a song to replace one of the playlist's, and the
// pre-lobby that confirms the replacement's mode.

// The connection from the playlist (or to the next song from the recap)
// for a song game mode; null for a mode the workout has no gameplay for.
const char* sweatPlaylistConnection(SongGameMode mode);

// Choosing a programme or the free mode.
class QK_GSS_Sweat_Program : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Sweat_Program"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;
};

// The playlist: reshuffled, edited through the carousel, or started with
// "next" behind a transition once the first song's gameplay is prepared.
class QK_GSS_Sweat_Playlist : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Sweat_Playlist"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue terminate() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;
    bool processBackConnection() override;

    // Kept across visits: the launch runs again only after a new "next".
    s32 m_NextButtonEnable = 1;
    String8 m_nextConnection;
    QK_TransitionToken m_transitionOver;
    s32 m_transitionSend = 0;

private:
    bool blockInputs();
};

// The carousel: an album chosen goes on to the pre-lobby.
class QK_GSS_Sweat_CVF : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Sweat_CVF"); }
    void processEvent(Event* event) override;
};

// The pre-lobby: the replacement song's mode confirmed.
class QK_GSS_Sweat_PreLobby : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Sweat_PreLobby"); }
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    bool isBackReady() const override;
    void processConnection(const String8& name) { QK_GSS_UpdatePage::processConnection(name, false); }
    using QK_GSS_UpdatePage::processConnection;
};

class QK_GS_Sweat_Program : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Sweat_Program, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Sweat_Program();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

class QK_GS_Sweat_Playlist : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Sweat_Playlist, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Sweat_Playlist();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

class QK_GS_Sweat_CVF : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Sweat_CVF, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Sweat_CVF();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addUnprepareStates() override;
};

class QK_GS_Sweat_PreLobby : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Sweat_PreLobby, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Sweat_PreLobby();
    QK_GSState* makePageState() override;
};

} // namespace QAN
