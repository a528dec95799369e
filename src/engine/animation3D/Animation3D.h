#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimationSerialize.h"
#include "engine/animation3D/Animation3DBlob.h"

namespace QAN
{

class Actor;

// The motion of one skinned 3D character for one move: its timing, the
// bones it animates, keyed user properties that raise events as it plays,
// and the pose data as one opaque blob (carried, never evaluated).
//
// Cooked file (big-endian): u32 version (7), u32 link id, name, type,
// frequency, start frame, stop frame, the bone names, the properties (name,
// type, event, keys of frame, interpolation, 32-bit value) and the blob.
class Animation3D : public AnimationSerialize
{
public:
    static constexpr u32 Version = 7;

    enum UserPropertyType : u32
    {
        UserPropertyType_Int = 0,
        UserPropertyType_Bool = 1,
        UserPropertyType_Float = 2,
        UserPropertyType_Invalid = 0xFFFFFFFFu,
    };
    enum EventType : u32
    {
        EventType_None = 0,
        EventType_AI = 1,
        EventType_FX = 2,
        EventType_ANIM = 3,
        EventType_Invalid = 0xFFFFFFFFu,
    };
    enum KeyInterpolation : u32
    {
        KeyInterpolation_Constant = 0,
        KeyInterpolation_Linear = 1,
        KeyInterpolation_Invalid = 0xFFFFFFFFu,
    };

    struct Bone
    {
        StringID m_Name;
    };

    // A key of a property; as a property's sampled state, m_frame is the
    // index of the key the sampling stands on.
    struct UserPropertyKey
    {
        s32 m_frame = 0;
        u32 m_interpolation = 0;
        union
        {
            s32 m_int;
            s32 m_bool;
            f32 m_float = 0.0f;
        };
    };

    struct UserProperty
    {
        u32 m_type = UserPropertyType_Invalid;
        StringID m_Name;
        u32 m_event = EventType_None;
        vector<UserPropertyKey> m_keys; // ascending frames
    };

    Animation3D() = default;
    ~Animation3D() override = default;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override;

    // The larger of the bone-name count and the blob's joint count.
    int getMaxBones() const;
    // The first property of that name; false with index = property count.
    bool getUserPropertyIndexByName(const StringID& name, int& index) const;
    // `out` sized to the properties (new entries zero) and every property
    // sampled at `frame`, each key cursor starting at 0.
    void computeUserProperties(vector<UserPropertyKey>& out, unsigned frame) const;
    // One property's state moved to `frame`: the key cursor advances (never
    // back), then the value is interpolated. A property without keys leaves
    // the state alone.
    static void sampleUserProperty(const UserProperty& property, UserPropertyKey& state, f32 frame);

    // The events of bool properties that are on: on their rising edge when a
    // previous state of the same size is given, else every call. Nothing when
    // `current` is null or not one entry per property.
    void generateEventFromUserProperties(Actor* actor, const vector<UserPropertyKey>* current,
                                         const vector<UserPropertyKey>* previous) const;
    // The property's event (gameplay, FX start or animation by its event
    // type; nothing for another type), broadcast through the actor.
    static void generateOneEvent(Actor* actor, const UserProperty* property);

    StringID m_Name;
    s32 m_Type = 0;
    s32 m_Frequency = 60;
    s32 m_StartFrame = 0;
    s32 m_StopFrame = 0;
    vector<Bone> m_ListBones;
    vector<UserProperty> m_ListUserProperty;
    Animation3DBlob m_edgeAnimation;

private:
    bool serializeBody(ArchiveMemory& archive);
};

} // namespace QAN
