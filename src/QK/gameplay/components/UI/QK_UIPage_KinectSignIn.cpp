/*
 * Runs one sign-in step per page and moves the screen on by broadcasting a named connection to the
 * game modules. Each frame Update looks first at an open popup, then at a connection already asked
 * for, and only then at the step m_mode selects, so the first two hold the step back. Steps,
 * button clicks and popup answers lead to goTo, which records the target that Update repeats.
 * Entering the page calls resetState, which drops the old popup and target; without that a page
 * shown again would go on asking for its last connection.
 */
#include "QK/gameplay/components/UI/QK_UIPage_KinectSignIn.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/Kinect/KinectDevice.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessage_Base.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectSignIn)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectSignIn_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectSignIn, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectSignIn_Template, mId_Serialization)

namespace QK_SignInImpl
{

// Null when there is no singleton table or no camera adapter, so callers test the result before
// using it.
KinectAdapter* camera()
{
    Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_KinectAdapter : nullptr;
}

bool contains(const list<DeviceId>& devices, DeviceId id)
{
    for (const DeviceId& d : devices)
        if (d == id)
            return true;
    return false;
}

// "profile_slot_" and a number below the slot count: the slot, else -1.
int profileSlotOf(const String8& name)
{
    // An array rather than a pointer, so that sizeof counts the characters: 13 for the prefix once
    // the terminator is taken off.
    static const char prefix[] = "profile_slot_";
    const char* text = name.cStr();
    if (!text || std::strncmp(text, prefix, sizeof(prefix) - 1) != 0)
        return -1;
    const char* digits = text + sizeof(prefix) - 1;
    // strtol would accept leading spaces or a sign, and would read no digits as 0, so the first
    // character must be a digit.
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    const long slot = std::strtol(digits, &end, 10);
    // The whole rest of the name must be the number and lie below PROFILE_SLOTS. "profile_slot_3"
    // gives 3, while "profile_slot_4" and "profile_slot_2b" give -1. A number too big for long is
    // clamped by strtol to the largest long and fails the same test.
    return (*end == '\0' && slot < long(QK_UIPage_KinectSignIn::PROFILE_SLOTS)) ? int(slot) : -1;
}

// Whether the message layer still shows or queues the box (compared by
// address only: a box the layer let go of may be freed already).
bool layerHolds(const TRCManagerAdapter& messages, const TRCMessage_Base* box)
{
    if (messages.getCurrentMessage() == box)
        return true;
    for (const TRCMessage_Base* waiting : messages.getWaitingMessages())
        if (waiting == box)
            return true;
    return false;
}

} // namespace QK_SignInImpl

using namespace QK_SignInImpl;

QK_UIPage_KinectSignIn::QK_UIPage_KinectSignIn()
{
    resetState();
}

// An open box holds a raw pointer to this page as its callback parameter, so the callback is
// removed before the page goes away.
QK_UIPage_KinectSignIn::~QK_UIPage_KinectSignIn()
{
    if (m_popupBox)
        m_popupBox->setOnCloseCallback(nullptr, nullptr);
}

void QK_UIPage_KinectSignIn::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
    // The enum passes through a plain int, so a value read from data can be checked before it
    // becomes m_mode.
    int mode = m_mode;
    serializer->SerializeEnumBegin(nullptr, mode);
    serializer->SerializeEnumVar(MODE_RAISE_HAND, "MODE_RAISE_HAND");
    serializer->SerializeEnumVar(MODE_BIOMETRY, "MODE_BIOMETRY");
    serializer->SerializeEnumVar(MODE_SELECT_PROFILE, "MODE_SELECT_PROFILE");
    serializer->SerializeEnumVar(MODE_SELECT_STORAGE, "MODE_SELECT_STORAGE");
    serializer->SerializeEnumVar(MODE_END, "MODE_END");
    serializer->SerializeEnumVar(MODE_COUNT, "MODE_COUNT");
    serializer->SerializeEnumEnd();
    QAN_SERIALIZE_MEMBER(m_biometryTimeout);
    if (serializer->isReading())
        // A mode outside the steps would run none of them and never ask for
        // a connection: it reads as the last step, which goes on.
        m_mode = (mode >= MODE_RAISE_HAND && mode < MODE_COUNT) ? EMode(mode) : MODE_END;
}

void QK_UIPage_KinectSignIn::resetState()
{
    m_currentPopUp = GameplayErrorContext_enum;
    m_popupBox = nullptr;
    m_identified = 0;
    m_gotoTarget = nullptr;
    m_gotoTimer = 0.0f;
    m_storageOption = u32(-1);
    m_profileSetUpDone = 0;
    // The countdown restarts from the serialized timeout on entry. In the constructor m_mode still
    // has its default, so this branch is not taken there.
    if (m_mode == MODE_BIOMETRY)
        m_biometryTimer = m_biometryTimeout;
}

void QK_UIPage_KinectSignIn::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    resetState();
}

void QK_UIPage_KinectSignIn::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
}

void QK_UIPage_KinectSignIn::onExitBegin()
{
    QK_UIPage::onExitBegin();
    // The camera's recognition ends with the page.
    if (KinectAdapter* adapter = camera())
        adapter->endIdentification();
}

// Broadcasts the connection, then arms the repeat. Only the pointer is kept, so the text must
// outlive the request; the callers here pass string literals.
void QK_UIPage_KinectSignIn::goTo(const char* connection)
{
    QK_UIEventWidgetValidated validated;
    validated.setConnectionToActivate(connection);
    QK_GameModulesManager::broadcastToModules(validated);
    m_gotoTimer = GOTO_REPEAT;
    m_gotoTarget = connection;
}

// Slots 0 to 3 go on to storage, u32(-1) stands for going on without a profile, and other values
// do nothing.
void QK_UIPage_KinectSignIn::selectProfileSlot(u32 slot)
{
    if (slot < PROFILE_SLOTS)
        goTo("goto.storage");
    else if (slot == u32(-1))
        goTo("goto.end");
}

void QK_UIPage_KinectSignIn::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    if (hasPopup())
    {
        const TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
        if (messages && m_popupBox && layerHolds(*messages, m_popupBox))
            return;
        // Gone without an answer: the step goes on.
        if (m_popupBox)
            m_popupBox->setOnCloseCallback(nullptr, nullptr);
        m_popupBox = nullptr;
        // hasPopup() has to turn false here, or the next frame would come back to this branch
        // instead of counting down to the repeat.
        m_currentPopUp = GameplayErrorContext_enum;
        goTo("next");
        return;
    }
    if (m_gotoTarget)
    {
        m_gotoTimer -= dt;
        // The timer has to pass below zero. With steps of 0.5 s the 2 s countdown reads 0.0 on the
        // fourth frame and the request goes out again on the fifth, when goTo sets the timer back
        // to the full 2 s.
        if (m_gotoTimer < 0.0f)
            goTo(m_gotoTarget);
        return;
    }
    switch (m_mode)
    {
    case MODE_RAISE_HAND: updateRaiseHand(); break;
    case MODE_BIOMETRY: updateBiometry(dt); break;
    case MODE_SELECT_PROFILE: updateSelectProfile(); break;
    case MODE_END: goTo("next"); break;
    default: break;
    }
}

void QK_UIPage_KinectSignIn::updateRaiseHand()
{
    const QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
    if (!mapping)
        return;
    // The first device that controls the menu and holds the pose is enough; with none, the page
    // tries again next frame.
    for (const KinectDevice& device : mapping->getDeviceList())
        if (mapping->menuControllingPlayerDeviceInControllingPose(device.m_deviceId))
        {
            goTo("next");
            return;
        }
}

void QK_UIPage_KinectSignIn::updateBiometry(f32 dt)
{
    // Time only runs while this step runs: Update returns earlier during a popup or a pending
    // connection, which pauses the countdown.
    m_biometryTimer -= dt;
    if (m_biometryTimer < 0.0f && !m_identified)
    {
        // If no box can be shown there will be no answer to wait for, so the page moves on by
        // itself.
        if (!showPopup(Gam_Signin_Biometry_NotRecognized, nullptr))
            goTo("next");
        return;
    }
    KinectAdapter* adapter = camera();
    if (!adapter)
        return;
    list<DeviceId> current;
    for (s32 i = 0; i < adapter->getDeviceCount(); ++i)
    {
        const DeviceId id = adapter->getDeviceId(i);
        if (id != DeviceId::DEVICE_NONE)
            current.push_back(id);
    }
    // m_lastActiveDeviceList still holds the previous frame's devices here, so those absent from
    // the current list have just left and are unenrolled.
    for (const DeviceId& id : m_lastActiveDeviceList)
        if (!contains(current, id))
            adapter->unenrollDevice(id);
    // The old list is copied before it is overwritten because the loop below needs it to tell new
    // devices from known ones. The member is updated before the loop since the loop can return
    // early.
    list<DeviceId> seen = m_lastActiveDeviceList;
    m_lastActiveDeviceList = current;
    for (const DeviceId& id : current)
    {
        switch (adapter->getDeviceIdentificationStatus(id))
        {
        case KINECT_IDENTIFICATION_PENDING:
            // A pending device is enrolled only on the frame it first appears, not on every frame
            // it stays pending. One that leaves and comes back counts as new.
            if (!contains(seen, id))
                adapter->enrollDevice(id);
            break;
        case KINECT_IDENTIFICATION_RECOGNISED:
        {
            String8 name;
            // Recognition without a readable user name shows nothing yet: the loop goes on to the
            // next device and the countdown keeps running.
            if (adapter->getDeviceXboxUserId(id, name))
            {
                showPopup(Gam_Signin_Biometry_Recognized, &name);
                return;
            }
            break;
        }
        case KINECT_IDENTIFICATION_NOT_RECOGNISED:
            if (!showPopup(Gam_Signin_Biometry_NotRecognized, nullptr))
                goTo("next");
            return;
        default: break;
        }
    }
}

// Matches child actors to slots by name. It is called again each frame until the four widgets are
// found, and keeps those found earlier; if two children name the same slot, the first one stays.
void QK_UIPage_KinectSignIn::findProfileSlots()
{
    const Actor* page = GetActor();
    if (!page)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        const int slot = child ? profileSlotOf(child->getUserFriendly()) : -1;
        // The slot is tested first, so a null child or a name that is no slot never reaches
        // GetComponent or the array index below.
        QK_UIWidgetGroupMenu* widget = slot >= 0 ? child->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
        if (!widget || m_profileSlotsText[slot].widget)
            continue;
        m_profileSlotsText[slot].widget = widget;
        if (UITextBox* box = widget->GetUITextBox(String8("TXT_MAP_MODE")))
            m_profileSlotsText[slot].textUIs.push_back(box);
    }
    u32 found = 0;
    for (const TProfileSlotNfo& slot : m_profileSlotsText)
        found += slot.widget ? 1 : 0;
    // Only widgets count here: a slot without the text box is still complete and simply shows no
    // name.
    m_profileSetUpDone = found == PROFILE_SLOTS ? 1 : 0;
}

void QK_UIPage_KinectSignIn::updateSelectProfile()
{
    if (!m_profileSetUpDone)
        findProfileSlots();
    const QK_GameManager* game = QK_GameManager::getptr();
    for (u32 slot = 0; slot < PROFILE_SLOTS; ++slot)
    {
        TProfileSlotNfo& info = m_profileSlotsText[slot];
        const TSignedUserInfo user = game ? game->getSignedInUserInfo(slot) : TSignedUserInfo();
        for (UITextBox* box : info.textUIs)
            box->setText(user.name);
        // A signed-in user with an empty name leaves the slot disabled. setEnable is called only
        // when the state really changes.
        const bool usable = (user.signed_local || user.signed_online) && !user.name.isEmpty();
        if (info.widget && info.widget->isEnabled() != usable)
            info.widget->setEnable(usable);
    }
}

void QK_UIPage_KinectSignIn::OnButtonClick(const Actor* button, u32 /*player*/)
{
    // While a popup is open or a connection is pending, clicks are dropped, so a second click
    // cannot replace the target being repeated.
    if (!button || hasPopup() || m_gotoTarget)
        return;
    const String8& name = button->getUserFriendly();
    if (name == String8("guest"))
    {
        showPopup(Gam_Signin_GuestWarning, nullptr);
        return;
    }
    const int slot = profileSlotOf(name);
    if (slot >= 0)
        selectProfileSlot(u32(slot));
}

// Popup state changes only once a box exists, so after a false result hasPopup() is unchanged and
// the caller may pick another way on. A null title leaves the message's own.
bool QK_UIPage_KinectSignIn::showPopup(GameplayErrorContext context, const String8* title)
{
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    TRCMessage_Base* box = messages ? messages->addGameplayMessage(ErrorContext(context), 1) : nullptr;
    if (!box)
        return false;
    if (title)
        box->forceTitle(*title);
    box->setOnCloseCallback(&QK_UIPage_KinectSignIn::onPopupClosed, this);
    m_popupBox = box;
    m_currentPopUp = context;
    return true;
}

// Static because the box calls back through a plain function pointer; the page comes back as the
// parameter given in showPopup.
void QK_UIPage_KinectSignIn::onPopupClosed(const StringID& /*item*/, TRCMessage_Base* box, void* parameter)
{
    auto* page = static_cast<QK_UIPage_KinectSignIn*>(parameter);
    // The answer is read before the box is handed back for removal, as the box may not be usable
    // afterwards.
    const Trc_Answer answer = box ? box->getAnswer() : Answer_None;
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(box, 1);
    if (!page)
        return;
    page->m_popupBox = nullptr;
    if (answer == Answer_LeftButton || answer == Answer_RightButton)
        page->onPopupAnswer(answer == Answer_LeftButton ? 1 : 0);
    // Cleared last, because onPopupAnswer chooses its action from m_currentPopUp.
    page->m_currentPopUp = GameplayErrorContext_enum;
}

void QK_UIPage_KinectSignIn::onPopupAnswer(int leftButton)
{
    switch (m_currentPopUp)
    {
    case Gam_Signin_Biometry_Recognized: goTo(leftButton ? "goto.storage" : "next"); break;
    case Gam_Signin_Biometry_NotRecognized: goTo(leftButton ? "goto.end" : "next"); break;
    case Gam_Signin_GuestWarning:
        // The right button goes on as a guest, to "goto.end"; the left one only closes the warning
        // and leaves the player on the profile page.
        if (!leftButton)
            selectProfileSlot(u32(-1));
        break;
    default: break;
    }
}

ActorComponent* QK_UIPage_KinectSignIn_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_KinectSignIn();
}

} // namespace QAN
