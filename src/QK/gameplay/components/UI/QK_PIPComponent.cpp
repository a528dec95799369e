/*
 * Supplies a picture panel with a colour table and, in the menu scheme, drives animated warnings
 * through the parent actor's tapes. Activation asks the picture manager for a panel id, paints the
 * table and looks up the parent's tape case and text box; deactivation gives the id back. Update
 * runs the menu state machine when both the scheme and the mapping manager say menu, and otherwise
 * just repaints the table. m_waitForAnimPlaying holds that machine still until a hide or bounce
 * tape has ended. An id of 0 stands for no panel.
 */
#include "QK/gameplay/components/UI/QK_PIPComponent.h"

#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_PIPComponent)
QAN_IMPLEMENT_SERIALIZE(QK_PIPComponent_Template)
QAN_IMPLEMENT_CREATION(QK_PIPComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_PIPComponent_Template, mId_Serialization)

ActorComponent* QK_PIPComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_PIPComponent();
}

namespace QK_PIPComponentImpl
{

// The picture of a panel: 6 is the panel kind, 0.5 its scale.
constexpr u32 PIP_KIND = 6;
constexpr f32 PIP_SCALE = 0.5f;
const Color s_clear(0.0f, 0.0f, 0.0f, 0.0f);
// The menu-controlling player, whoever it is (alpha first).
const Color s_controlling(1.0f, 0.4f, 0.4f, 1.0f);

// The label that takes a state off the screen, played when the state is left. PS_OK and
// PS_NUM_STATES have none, so leaving them starts no tape and no wait.
const char* hideLabel(PIPState state)
{
    switch (state)
    {
    case PS_OUTSIDE_LEFT:
        return "DISAPPEARLEFT";
    case PS_OUTSIDE_RIGHT:
        return "DISAPPEARRIGHT";
    case PS_NO_PLAYER:
        return "PLAYERFLASH";
    case PS_TOO_CLOSE:
    case PS_TOO_FAR:
    case PS_CONTROLLER:
        return "INIT";
    default:
        return nullptr;
    }
}

// The label that brings a state in, with the localisation id of its warning in `text`. An id of 0
// means the state has no warning, and updateMenu then leaves the text box as it is.
const char* showLabel(PIPState state, u32& text)
{
    text = 0;
    switch (state)
    {
    case PS_OUTSIDE_LEFT:
        return "APPEARLEFT";
    case PS_OUTSIDE_RIGHT:
        return "APPEARRIGHT";
    case PS_CONTROLLER:
        return "CONTROLLER";
    case PS_NO_PLAYER:
        text = 8827;
        return "NOPLAYER";
    case PS_TOO_CLOSE:
        text = 8825;
        return "TOONEAR";
    case PS_TOO_FAR:
        text = 8826;
        return "TOOFAR";
    default:
        return nullptr;
    }
}

bool menuMapping()
{
    const QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
    return mapping && mapping->getMode() == PLAYER_MAPPING_MENU_MODE;
}

// DEVICE_NONE also covers an absent mapping manager, so callers need a single test.
DeviceId menuDevice()
{
    const QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
    return mapping ? mapping->getMenuControllingPlayerDeviceId() : DeviceId::DEVICE_NONE;
}

} // namespace QK_PIPComponentImpl

QK_PIPComponent::~QK_PIPComponent() = default;

void QK_PIPComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        // The enum goes through an int because the serializer fills an int; it is copied back only
        // when reading, so writing leaves the member untouched.
        int scheme = int(m_colorScheme);
        serializer->SerializeEnumBegin("colorScheme", scheme);
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_MENU, "PIP_COLOR_SCHEME_MENU");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_0, "PIP_COLOR_SCHEME_PLAYER_0");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_1, "PIP_COLOR_SCHEME_PLAYER_1");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_2, "PIP_COLOR_SCHEME_PLAYER_2");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_3, "PIP_COLOR_SCHEME_PLAYER_3");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_4, "PIP_COLOR_SCHEME_PLAYER_4");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_PLAYER_5, "PIP_COLOR_SCHEME_PLAYER_5");
        serializer->SerializeEnumVar(PIP_COLOR_SCHEME_ALL_PLAYERS, "PIP_COLOR_SCHEME_ALL_PLAYERS");
        serializer->SerializeEnumEnd();
        if (serializer->isReading())
            m_colorScheme = PipColorScheme(scheme);
        serializer->closeCondition();
    }
}

void QK_PIPComponent::paintColorTable()
{
    using namespace QK_PIPComponentImpl;
    // The scheme is a bit mask over the table entries: PIP_COLOR_SCHEME_PLAYER_2 is 0x4, so only
    // entry 2 gets a colour. The table holds four entries, so bits 4 and 5 tint nothing and
    // PIP_COLOR_SCHEME_ALL_PLAYERS fills entries 0 to 3. The menu scheme is 0 and leaves all four
    // clear here.
    for (u32 i = 0; i < COLOR_TABLE_SIZE; ++i)
    {
        const Color* colour =
            (u32(m_colorScheme) >> i) & 1u ? QK_KinectPlayerMappingManager::getPlayerColor(QK_PlayerId(i)) : nullptr;
        m_colorTable[i] = colour ? *colour : s_clear;
    }
    if (m_colorScheme != PIP_COLOR_SCHEME_MENU)
        return;
    const DeviceId device = menuDevice();
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game || device.m_id == DeviceId::DEVICE_NONE.m_id)
        return;
    // The device may belong to no player or to one beyond the table, so both bounds are tested
    // before the index is used.
    const QK_PlayerId player = game->getPlayerId(QK_Player::DEVICE_MAIN, device.m_id);
    if (player >= PLAYER_0 && u32(player) < COLOR_TABLE_SIZE)
        m_colorTable[player] = s_controlling;
}

void QK_PIPComponent::fillPicture()
{
    // Painted before the manager is looked up, so the table stays current even without a manager.
    paintColorTable();
    QK_KinectPiPManager* pip = QK_KinectPiPManager::get();
    if (!pip)
        return;
    pip->setColorTable(m_pipId, m_colorTable, COLOR_TABLE_SIZE, QK_PIPComponentImpl::s_clear);
    // No texture: the panel keeps what it shows. A camera picture would be
    // handed to the material here.
    (void)pip->getTexture(m_pipId);
}

void QK_PIPComponent::clearPicture()
{
    setTexture(ResourceID());
}

void QK_PIPComponent::keepPlaying(const char* label)
{
    // updateMenu comes here on each frame it is not waiting: a running tape is left alone, and one
    // that has ended is started again.
    if (m_tapeCase && !m_tapeCase->isPlaying(String8(label)))
        m_tapeCase->play(String8(label));
}

void QK_PIPComponent::onBecomeActive()
{
    MaterialGraphicComponent::onBecomeActive();
    // These two must differ, so that the first menu update sees a change and plays the show label.
    // PS_NUM_STATES as the previous state has no hide label, so nothing is hidden first.
    m_currentState = PS_NO_PLAYER;
    m_previousState = PS_NUM_STATES;
    m_tapeCase = nullptr;
    m_tooText = nullptr;
    // Forgetting the device makes the first controlling player found after activation count as
    // new, which plays the sound.
    m_soundPreviousMenuControllingPlayerDeviceId = DeviceId::DEVICE_NONE;
    Actor* actor = GetActor();
    m_soundComponent = actor ? actor->GetComponent<SoundComponent>() : nullptr;
    QK_KinectPiPManager* pip = QK_KinectPiPManager::get();
    m_pipId = pip ? pip->createPiP(QK_PIPComponentImpl::PIP_KIND, QK_PIPComponentImpl::PIP_SCALE) : 0;
    // A nonzero id can only come from a manager that was found, so `pip` needs no second test
    // here.
    if (m_pipId != 0)
    {
        paintColorTable();
        pip->setColorTable(m_pipId, m_colorTable, COLOR_TABLE_SIZE, QK_PIPComponentImpl::s_clear);
    }
    Actor* parent = actor ? actor->getParent().getActor() : nullptr;
    // Only the menu scheme uses the tapes and the warning text; for the other schemes both
    // pointers stay null.
    if (m_colorScheme != PIP_COLOR_SCHEME_MENU || !parent)
        return;
    m_tapeCase = parent->GetComponent<TapeCase_Component>();
    for (const ObjectRef& ref : parent->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        // Only the length of TEXT_BOX_NAME is compared, so a child whose name continues with a
        // suffix matches too. The search ends at the first match, even when that child has no
        // UITextBox.
        if (child && std::strncmp(child->getUserFriendly().cStr(), TEXT_BOX_NAME, std::strlen(TEXT_BOX_NAME)) == 0)
        {
            m_tooText = child->GetComponent<UITextBox>();
            break;
        }
    }
}

void QK_PIPComponent::onBecomeInactive()
{
    if (m_pipId != 0)
        if (QK_KinectPiPManager* pip = QK_KinectPiPManager::get())
            pip->releasePiP(m_pipId);
    MaterialGraphicComponent::onBecomeInactive();
}

void QK_PIPComponent::updateMenu()
{
    using namespace QK_PIPComponentImpl;
    const DeviceId device = menuDevice();
    // Compares with the device stored at the end of the last Update, so the sound plays once per
    // change of controlling player and stays silent when control is merely lost.
    if (m_soundComponent && device.m_id != m_soundPreviousMenuControllingPlayerDeviceId.m_id &&
        device.m_id != DeviceId::DEVICE_NONE.m_id && menuMapping())
        m_soundComponent->playSound(StringID(SHOW_PLAYER_SOUND_NAME), 0xFFFFFFFFu, nullptr, StringID(), 1, 0);
    // While a hide or bounce tape runs, neither the state nor the picture is touched. The frame
    // that finds the tape over only clears the name; the state logic resumes on the next frame.
    // Without a tape case the wait ends at once.
    if (!m_waitForAnimPlaying.isEmpty())
    {
        if (!m_tapeCase || !m_tapeCase->isPlaying(m_waitForAnimPlaying))
            m_waitForAnimPlaying.clear();
        return;
    }
    // The state follows from the panel id alone. PS_NUM_STATES has no label and falls to the
    // default case below, which clears the picture.
    m_currentState = m_pipId != 0 ? PS_CONTROLLER : PS_NUM_STATES;
    const bool changed = m_currentState != m_previousState;
    if (changed && m_tapeCase)
    {
        if (const char* hide = hideLabel(m_previousState))
        {
            m_waitForAnimPlaying = hide;
            // Stopping comes before both plays, since it would otherwise cut the new hide and show
            // tapes too. Going from PS_CONTROLLER to PS_NUM_STATES plays "INIT" and no show label.
            m_tapeCase->stopAll();
            m_tapeCase->play(m_waitForAnimPlaying);
        }
        u32 text = 0;
        if (const char* show = showLabel(m_currentState, text))
        {
            if (text && m_tooText)
                m_tooText->setLoc(LocalisationId(text));
            m_tapeCase->play(String8(show));
        }
    }
    switch (m_currentState)
    {
    case PS_NO_PLAYER:
        keepPlaying("NOPLAYER");
        clearPicture();
        break;
    case PS_OK:
        fillPicture();
        break;
    case PS_OUTSIDE_LEFT:
    case PS_OUTSIDE_RIGHT:
    {
        const bool left = m_currentState == PS_OUTSIDE_LEFT;
        const String8 appear(left ? "APPEARLEFT" : "APPEARRIGHT");
        const String8 bounce(left ? "BOUNCELEFT" : "BOUNCERIGHT");
        // The bounce follows once the appear tape has ended, and is played again each time it runs
        // out. Naming it in m_waitForAnimPlaying delays any state change until the current bounce
        // is complete.
        if (m_tapeCase && !m_tapeCase->isPlaying(appear) && !m_tapeCase->isPlaying(bounce))
        {
            m_waitForAnimPlaying = bounce;
            m_tapeCase->play(bounce);
        }
        fillPicture();
        break;
    }
    case PS_TOO_CLOSE:
        keepPlaying("TOONEAR");
        fillPicture();
        break;
    case PS_TOO_FAR:
        keepPlaying("TOOFAR");
        fillPicture();
        break;
    case PS_CONTROLLER:
        keepPlaying("CONTROLLER");
        fillPicture();
        break;
    default:
        clearPicture();
        break;
    }
    // Stored only after a full pass; the waiting frames return earlier, so they cannot swallow a
    // change.
    m_previousState = m_currentState;
}

void QK_PIPComponent::Update(f32 dt)
{
    MaterialGraphicComponent::Update(dt);
    if (m_colorScheme == PIP_COLOR_SCHEME_MENU && QK_PIPComponentImpl::menuMapping())
        updateMenu();
    else
        fillPicture();
    // Updated outside the menu mode too, so a change of device made there does not trigger the
    // sound when the menu mode returns.
    m_soundPreviousMenuControllingPlayerDeviceId = QK_PIPComponentImpl::menuDevice();
}

} // namespace QAN
