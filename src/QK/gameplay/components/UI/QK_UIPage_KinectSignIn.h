#pragma once

#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/list.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

namespace QAN
{

class QK_UIWidgetGroupMenu;
class StringID;
class TRCMessage_Base;
class UITextBox;

// The one page behind the camera sign-in screens: its cooked mode picks the
// step (raise a hand, recognition, profile, storage, end). It asks for a
// flow connection and, until the screen leaves, asks again every two
// seconds; it shows the recognition and guest popups through the console's
// message layer and answers them.
class QK_UIPage_KinectSignIn : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectSignIn, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    enum EMode : s32
    {
        MODE_RAISE_HAND = 0,
        MODE_BIOMETRY = 1,
        MODE_SELECT_PROFILE = 2,
        MODE_SELECT_STORAGE = 3,
        MODE_END = 4,
        MODE_COUNT = 5,
    };
    static constexpr u32 PROFILE_SLOTS = 4;
    static constexpr f32 GOTO_REPEAT = 2.0f;

    struct TProfileSlotNfo
    {
        list<UITextBox*> textUIs;
        QK_UIWidgetGroupMenu* widget = nullptr;
    };

    QK_UIPage_KinectSignIn();
    ~QK_UIPage_KinectSignIn() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void OnButtonClick(const Actor* button, u32 player) override;

    void goTo(const char* connection);
    void selectProfileSlot(u32 slot);
    void resetState();
    bool hasPopup() const { return m_currentPopUp != GameplayErrorContext_enum; }

    TProfileSlotNfo m_profileSlotsText[PROFILE_SLOTS];
    list<DeviceId> m_lastActiveDeviceList;
    EMode m_mode = MODE_RAISE_HAND;
    f32 m_biometryTimeout = 15.0f;
    f32 m_biometryTimer = 0.0f;
    f32 m_gotoTimer = 0.0f;
    const char* m_gotoTarget = nullptr;
    GameplayErrorContext m_currentPopUp = GameplayErrorContext_enum;
    int m_identified = 0;
    int m_profileSetUpDone = 0;
    u32 m_storageOption = u32(-1);
    TRCMessage_Base* m_popupBox = nullptr;

private:
    void updateRaiseHand();
    void updateBiometry(f32 dt);
    void updateSelectProfile();
    void findProfileSlots();
    // Adds the popup; false when the message layer would not take it.
    bool showPopup(GameplayErrorContext context, const String8* title);
    void onPopupAnswer(int leftButton);
    static void onPopupClosed(const StringID& item, TRCMessage_Base* box, void* page);
};

class QK_UIPage_KinectSignIn_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectSignIn_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_KinectSignIn::GetClassCRCStatic(); }
};

} // namespace QAN
