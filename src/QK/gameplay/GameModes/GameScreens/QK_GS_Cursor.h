#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// The permanent screen that holds the pointer cursors' scene; it keeps
// running while the game is paused for a menu.
class QK_GS_Cursor : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Cursor, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Cursor();
    void createSceneBatches() override;
    void setupStateChains() override;
};

// Keeps the cursor screen in its main loop while it is active: the cursors
// live in the loaded scene.
class QK_GSS_Cursor : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Cursor"); }
    EGSState_ReturnValue process(f32 dt) override;
};

// The permanent screen kept for invitations; it keeps running while the game
// is paused for a menu. Nothing yet detects or shows an invitation.
class QK_GS_Invitation : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Invitation, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Invitation();
    void setupStateChains() override;
};

class QK_GSS_Invitation : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Invitation"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    bool m_hasInvitation = false;
    bool m_hadInvitation = false;
    bool m_decliningInvitation = false;
    bool m_preparingGameModule = false;
    bool m_showNotification = false;
    f64 m_invitationTime = 0.0;
};

} // namespace QAN
