/*
 * Builds the actor components of a menu scene from text options and writes them in the game's
 * cooked layout. An object is first made by a registered factory or by newComponent;
 * templateOption or componentOption then finds its class with dynamic_cast and parses one key and
 * value into its fields. Later the SerializeImpl methods write those fields in a fixed order,
 * after the fields of the parent class. The small parsers in the middle report malformed text as
 * false, and the option functions pass that straight back. No state is kept between calls:
 * whatever is read lives in the object passed in.
 */
#include "MenuSceneCook.h"

#include "QK/gameplay/Events/QK_DebugTriggerInput.h"
#include "tools/common/ToolNumbers.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "gameplay/Components/Misc/SaveNotificationComponent.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Components/UI/TODOComponent.h"
#include "gameplay/Components/UI/ViewportUIComponent.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace QANTools
{

// Named, not anonymous: the factory glue of these classes must stay visible.
namespace MenuSceneCookImpl
{

// Placed-object data only.
constexpr u32 kMaskPlaced = 0xC3;
// One trigger list exists per button, so valid button indices run from 0 to 17. The same constant
// sizes the array and bounds the index parsed in componentOption.
constexpr u32 kCookedButtons = 18;

// The RTTI macro is given the CRC of the game's class name rather than of this class's own name,
// so the object identifies itself as QK_FixedCameraComponent. newComponent matches on that same
// CRC.
class CookedFixedCamera : public QAN::FixedCameraComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedFixedCamera, QAN::FixedCameraComponent,
                                      QAN::classCRC("QK_FixedCameraComponent"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::FixedCameraComponent);
        // The field goes through the serializer under the placed-object condition. closeCondition
        // is called whether or not the condition held, so it must stay outside the if.
        if (serializer->meetsConditionFlags(flags, kMaskPlaced))
            QAN_SERIALIZE_MEMBER(m_startAsMainCamera);
        serializer->closeCondition();
    }

    // An int used as a boolean: the 'main' option admits just 0 or 1, and it stays 0 without that
    // option.
    int m_startAsMainCamera = 0;
};

// Adds the focale to the base camera template. The m_startAsMainCamera that templateOption sets
// for 'main' is not declared here; it is inherited from the base template.
class CookedFixedCameraTemplate : public QAN::FixedCameraComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedFixedCameraTemplate, QAN::FixedCameraComponent_Template,
                                      QAN::classCRC("QK_FixedCameraComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::FixedCameraComponent_Template);
        if (serializer->meetsConditionFlags(flags, kMaskPlaced))
            QAN_SERIALIZE_MEMBER(m_focale);
        serializer->closeCondition();
    }
    // The template is filled and written by the cooker, not used to spawn actors, so it creates
    // nothing. Components for a scene come from newComponent.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_FixedCameraComponent"); }

    // Pi/4 radians, which is 45 degrees, when no 'focale' option is given.
    f32 m_focale = 0.7853982f;
};

// A template in spite of its name: its CRC is that of QK_AutoStartMusicComponent_Template. It owns
// the event it points to, and adds that event and a delay behind the fields of the music template.
class CookedAutoStartMusic : public QAN::MusicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAutoStartMusic, QAN::MusicComponent_Template,
                                      QAN::classCRC("QK_AutoStartMusicComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    // setAutoStartEvent hands ownership of the event to this object, so it is released here. The
    // pointer is null if no event was ever set.
    ~CookedAutoStartMusic() override
    {
        if (m_autoStartEvent)
            QAN::deleteCategory(m_autoStartEvent);
    }
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::MusicComponent_Template);
        // The member is a pointer to the event base class, so the serializer is given the factory
        // of published events along with it. The event has to stay ahead of the delay in the
        // cooked data.
        QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_autoStartEvent, QAN::EventBroadcaster::getPublishedEventsFactory());
        QAN_SERIALIZE_MEMBER(m_startDelay);
    }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    // No component class for this template exists here, so the CRC is computed from the class name
    // instead of being asked from a class.
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_AutoStartMusicComponent"); }

    // Owned, and null until setAutoStartEvent is called.
    QAN::Event* m_autoStartEvent = nullptr;
    // In seconds; templateOption refuses a negative value.
    f32 m_startDelay = 0.0f;
};

// Holds the debug triggers of a scene actor, grouped by button. Several triggers may share one
// button, since componentOption appends to that button's list.
class CookedDebugTriggers : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedDebugTriggers, QAN::ActorComponent,
                                      QAN::classCRC("QK_DebugTriggerUIComponent"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        // The lists are written one after another in button order, empty ones too, and this loop
        // writes no count of lists. Changing kCookedButtons therefore changes the cooked layout.
        for (QAN::vector<QAN::QK_DebugTriggerInput>& list : m_inputs)
            QAN_SERIALIZE_CONTAINER(list);
    }

    QAN::vector<QAN::QK_DebugTriggerInput> m_inputs[kCookedButtons];
};

// The debug buttons' template carries no fields of its own.
class CookedDebugTriggersTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedDebugTriggersTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_DebugTriggerUIComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return CookedDebugTriggers::GetClassCRCStatic(); }
};

// A widget group's avatar: the player whose avatar stands on the group's
// element flagged "Avatar", the views that show it and whether it stays
// there. Player, mask and permanence are cooked in that order, 32 bits each.
class CookedAvatarComponent : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAvatarComponent, QAN::ActorComponent, QAN::classCRC("QK_AvatarComponent"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        QAN_SERIALIZE_MEMBER(m_playerId);
        QAN_SERIALIZE_MEMBER(m_maskId);
        QAN_SERIALIZE_MEMBER(m_isPermanent);
    }

    // The 'player' option accepts 0 to 6, so -1 remains only when no player was given.
    s32 m_playerId = -1;
    // -1 stands for all views and is stored as it is, unlike the viewport's mask, which
    // componentOption converts to MASKID_ALL.
    s32 m_maskId = -1;
    int m_isPermanent = 1;
};

// The avatar component's template carries no fields of its own.
class CookedAvatarComponentTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAvatarComponentTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_AvatarComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return CookedAvatarComponent::GetClassCRCStatic(); }
};

// An actor the game's flow finds by tag: the tag and the user data the
// answer carries, cooked in that order.
class CookedRegistration : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRegistration, QAN::ActorComponent,
                                      QAN::classCRC("QK_RegistrationComponent"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        QAN_SERIALIZE_MEMBER(m_tag);
        QAN_SERIALIZE_MEMBER(m_userData);
    }

    // Starts out invalid; the 'tag' option refuses empty text, so a tag that was read always came
    // from a non-empty name.
    QAN::StringID m_tag{QAN::StringID::Invalid};
    QAN::String8 m_userData;
};

// The registration template carries no fields of its own.
class CookedRegistrationTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRegistrationTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_RegistrationComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return CookedRegistration::GetClassCRCStatic(); }
};

QAN_IMPLEMENT_CREATION(CookedFixedCamera, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedAvatarComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedAvatarComponentTemplate, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedDebugTriggersTemplate, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedFixedCameraTemplate, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedAutoStartMusic, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedDebugTriggers, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedRegistration, mId_Serialization)
QAN_IMPLEMENT_CREATION(CookedRegistrationTemplate, mId_Serialization)

bool floats(const std::string& text, std::vector<f32>& out, size_t count)
{
    out.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
    {
        char* end = nullptr;
        out.push_back(std::strtof(part.c_str(), &end));
        // strtof stops at the first character it can't use, so anything but the terminator there
        // means trailing text, as in "1.5x". An empty part, as in "1,,2", would pass that test and
        // needs its own check.
        if (part.empty() || *end != 0)
            return false;
    }
    return out.size() == count;
}

// The assignment sits behind the && and a comma operator, so value changes only once the text has
// parsed. The other small parsers here use the same pattern.
bool one(const std::string& text, f32& value)
{
    std::vector<f32> v;
    return floats(text, v, 1) && (value = v[0], true);
}

// Takes 0 or 1 and nothing else; the range check is left to toS64.
bool flag(const std::string& text, int& value)
{
    s64 v = 0;
    return toS64(text, 0, 1, v) && (value = int(v), true);
}

bool vec2(const std::string& text, QAN::Vec2d& value)
{
    std::vector<f32> v;
    return floats(text, v, 2) && (value = QAN::Vec2d(v[0], v[1]), true);
}

// "<tape label>:<trigger>:<actor>", each part possibly empty.
bool trigger(const std::string& text, QAN::QK_DebugTriggerInput& input)
{
    const size_t first = text.find(':');
    // The search for the second colon is skipped when the first is missing, because npos + 1 wraps
    // to 0 and would search from the start again.
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    // Exactly two colons are required; a third one makes the text ambiguous and is refused before
    // input is touched.
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        return false;
    // For "tape:Go:door" the colons are at 4 and 7: the label is the first 4 characters, the
    // trigger the 2 characters from 5, "Go", and the actor everything from 8, "door".
    input.m_tapeLabel = QAN::String8(text.substr(0, first).c_str());
    input.m_uiTrigger = QAN::StringID(text.substr(first + 1, second - first - 1).c_str());
    input.m_actorUserFriendly = QAN::String8(text.substr(second + 1).c_str());
    return true;
}

} // namespace MenuSceneCookImpl

using namespace MenuSceneCookImpl;

// Template classes must be registered here before a factory can make them by class.
// CookedAutoStartMusic belongs in this list because it is a template.
void MenuSceneCook::registerTemplates(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<CookedFixedCameraTemplate>();
    factory.RegisterObject<CookedAutoStartMusic>();
    factory.RegisterObject<QAN::ViewportUIComponent_Template>();
    factory.RegisterObject<QAN::TODOComponent_Template>();
    factory.RegisterObject<CookedDebugTriggersTemplate>();
    factory.RegisterObject<QAN::SaveNotificationComponent_Template>();
    factory.RegisterObject<CookedAvatarComponentTemplate>();
    factory.RegisterObject<CookedRegistrationTemplate>();
}

// Registers the same component classes that newComponent can create; a class added to one belongs
// in the other as well.
void MenuSceneCook::registerComponents(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<CookedFixedCamera>();
    factory.RegisterObject<CookedDebugTriggers>();
    factory.RegisterObject<QAN::ViewportUIComponent>();
    factory.RegisterObject<CookedAvatarComponent>();
    factory.RegisterObject<CookedRegistration>();
}

// Tries each template class in turn. Once a class matches, handled is true even for a bad option,
// so the caller can tell an unknown key from a template that belongs elsewhere.
bool MenuSceneCook::templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                                   bool& handled)
{
    if (auto* camera = dynamic_cast<CookedFixedCameraTemplate*>(&t))
    {
        handled = true;
        if (key == "focale")
            return one(value, camera->m_focale);
        return key == "main" && flag(value, camera->m_startAsMainCamera);
    }
    if (auto* music = dynamic_cast<CookedAutoStartMusic*>(&t))
    {
        handled = true;
        // The delay is stored before its sign is checked, so the result, not the field, tells
        // whether the option was good.
        return key == "delay" && one(value, music->m_startDelay) && music->m_startDelay >= 0.0f;
    }
    if (auto* notice = dynamic_cast<QAN::SaveNotificationComponent_Template*>(&t))
    {
        handled = true;
        // Parsed into a local int first, since flag writes to an int; the template's field is
        // assigned only on success.
        int registered = 0;
        return key == "registered" && flag(value, registered) && (notice->m_isRegistered = registered, true);
    }
    // These templates take no options: handled is true and the result false, so whatever key is
    // given for them is an error.
    handled = dynamic_cast<QAN::ViewportUIComponent_Template*>(&t) || dynamic_cast<QAN::TODOComponent_Template*>(&t) ||
              dynamic_cast<CookedRegistrationTemplate*>(&t);
    return false;
}

bool MenuSceneCook::isAutoStartMusic(const QAN::ActorComponent_Template& t)
{
    return dynamic_cast<const CookedAutoStartMusic*>(&t) != nullptr;
}

// Ownership moves only when the result is true; otherwise the caller still has to release the
// event. The earlier event is deleted before the new one is stored, so the two must be different
// objects.
bool MenuSceneCook::setAutoStartEvent(QAN::ActorComponent_Template& t, QAN::EventPlayMusic* event)
{
    auto* music = dynamic_cast<CookedAutoStartMusic*>(&t);
    if (!music)
        return false;
    if (music->m_autoStartEvent)
        QAN::deleteCategory(music->m_autoStartEvent);
    music->m_autoStartEvent = event;
    return true;
}

// Compares CRCs rather than names, so the game's class name finds the cooker's own class. The
// caller owns the object returned.
QAN::ActorComponent* MenuSceneCook::newComponent(const std::string& className)
{
    const u32 crc = QAN::classCRC(className.c_str());
    if (crc == CookedFixedCamera::GetClassCRCStatic())
        return new (QAN::MemoryId::mId_Scene) CookedFixedCamera();
    if (crc == CookedDebugTriggers::GetClassCRCStatic())
        return new (QAN::MemoryId::mId_Scene) CookedDebugTriggers();
    if (crc == QAN::ViewportUIComponent::GetClassCRCStatic())
        return new (QAN::MemoryId::mId_Scene) QAN::ViewportUIComponent();
    if (crc == CookedAvatarComponent::GetClassCRCStatic())
        return new (QAN::MemoryId::mId_Scene) CookedAvatarComponent();
    if (crc == CookedRegistration::GetClassCRCStatic())
        return new (QAN::MemoryId::mId_Scene) CookedRegistration();
    return nullptr;
}

bool MenuSceneCook::componentOption(const std::string& key, const std::string& value, QAN::ActorComponent& c)
{
    if (auto* camera = dynamic_cast<CookedFixedCamera*>(&c))
    {
        std::vector<f32> v;
        // The offset needs all three numbers; m_offset is inherited from the base camera
        // component.
        if (key == "offset")
            return floats(value, v, 3) && (camera->m_offset = QAN::Vec3d(v[0], v[1], v[2]), true);
        return key == "main" && flag(value, camera->m_startAsMainCamera);
    }
    if (auto* avatar = dynamic_cast<CookedAvatarComponent*>(&c))
    {
        // player=0..6, mask=-1 (all views), 0, 1 or 2, permanent=0|1.
        s64 v = 0;
        if (key == "player")
            return toS64(value, 0, 6, v) && (avatar->m_playerId = s32(v), true);
        if (key == "mask")
            return toS64(value, -1, 2, v) && (avatar->m_maskId = s32(v), true);
        return key == "permanent" && flag(value, avatar->m_isPermanent);
    }
    if (auto* registration = dynamic_cast<CookedRegistration*>(&c))
    {
        if (key == "tag")
            return !value.empty() && (registration->m_tag = QAN::StringID(value.c_str()), true);
        return key == "userData" && (registration->m_userData = QAN::String8(value.c_str()), true);
    }
    if (auto* triggers = dynamic_cast<CookedDebugTriggers*>(&c))
    {
        s64 button = 0;
        QAN::QK_DebugTriggerInput input;
        // The prefix test comes first because substr(6) throws on a key shorter than 6 characters.
        // For "button17" the remaining "17" is the index, and an index of 18 is refused. The
        // trigger is parsed into a local, so a bad one adds nothing to the list.
        if (key.rfind("button", 0) != 0 || !toS64(key.substr(6), 0, kCookedButtons - 1, button) || !trigger(value, input))
            return false;
        triggers->m_inputs[button].push_back(input);
        return true;
    }
    if (auto* viewport = dynamic_cast<QAN::ViewportUIComponent*>(&c))
    {
        if (key == "mask")
        {
            s64 mask = 0;
            if (!toS64(value, -1, 2, mask))
                return false;
            // The text's -1 becomes the engine's mask for all views; 0, 1 and 2 are stored
            // unchanged.
            viewport->m_viewMaskIds = mask < 0 ? u32(QAN::View::MASKID_ALL) : u32(mask);
            return true;
        }
        if (key == "on")
            return flag(value, viewport->m_bInitActiveState);
        // Each pair of keys shares a parser, and the key then picks the field that receives the
        // value. An unknown key drops through to the final false.
        if (key == "focale" || key == "far")
            return one(value, key == "focale" ? viewport->m_focale : viewport->m_farPlane);
        if (key == "pos" || key == "size")
            return vec2(value, key == "pos" ? viewport->m_position : viewport->m_size);
    }
    return false;
}

} // namespace QANTools
