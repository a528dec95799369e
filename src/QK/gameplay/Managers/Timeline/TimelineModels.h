#pragma once

#include "QK/gameplay/Managers/Timeline/NetworkObject.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class BlockParameter;

// One dance move of the choreography; move clips of the same name point to it.
class TimelineModelMove : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineModelMove, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 64;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    String8 m_name;
    u32 m_lengthInSubdivisions = 0;
    u32 m_nbSubdivisionsInBeat = 1;
    u32 m_color = 0;
    f32 m_slack = 0.0f;
    f32 m_slackPS3 = 0.0f;
    f32 m_slackWiiU = 0.0f;
    f32 m_capacity = 0.0f;
    f32 m_stability = 0.0f;
    bool m_goldenMove = false;
    u32 m_achievementAndQuest = 0;
    s32 m_sweatIntensity = 0;
    bool m_energyEvaluation = false;
};

// The model of a full-body move: the base's fields, then its scoring tuning.
class TimelineKinectModelMove : public TimelineModelMove
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineKinectModelMove, TimelineModelMove)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 104;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    f32 m_scoreOffset = 0.0f;
    f32 m_scoreScale = 1.0f;
    f32 m_scoreSmoothing = 0.0f;
    s32 m_scoringMode = 0;
    f32 m_scoreOffsetDurango = 0.0f;
    f32 m_scoreScaleDurango = 1.0f;
    f32 m_scoreSmoothingDurango = 0.0f;
    s32 m_scoringModeDurango = 0;
    s32 m_scoreDisableEnergy = 0;
    s32 m_scoreDisableEnergyDurango = 0;
};

// The model picto clips of the same name point to.
class TimelineModelPicto : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineModelPicto, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 16;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    String8 m_pictoName;
};

// One row of the authoring tool's timeline; items carry its id. The rows
// "Moves1".."Moves6" and "KinectMoves1".."KinectMoves6" hold the coaches' moves.
class TimelineLayer : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineLayer, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 32;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    u32 m_layerType = 0;
    String8 m_layerName{"Undefined"};
    s32 m_layerPosition = -1;
    s32 m_layerID = -1;
    s32 m_layerColor = 0;
};

// A set of named flags a block model's parameters may use.
struct TimelineFlagType
{
    static constexpr u32 s_cookedSize = 20;
    QAN_DECLARE_SERIALIZE()

    String8 m_flagTypeName;
    vector<String8> m_flagNameArray;
};

// An enumeration a block model's parameters may use.
struct TimelineEnumType
{
    static constexpr u32 s_cookedSize = 32;
    QAN_DECLARE_SERIALIZE()

    String8 m_enumTypeName;
    vector<String8> m_enumNameArray;
    vector<u32> m_enumValueArray;
};

// One parameter of a block model: its name and, as a polymorphic parameter,
// its type and default value (which it owns).
struct TimelineParameterType
{
    static constexpr u32 s_cookedSize = 16;
    QAN_DECLARE_SERIALIZE()

    String8 m_name;
    bool m_bDisplayInTimeline = false;
    BlockParameter* m_ParameterTypeAndDefaultValue = nullptr;
};

// One kind of block: its default length and its parameters.
class TimelineModelBlock : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineModelBlock, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 64;
    // Releases its lists only: the timeline destroys the parameter types.
    ~TimelineModelBlock() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    // Lower-cases the name, as blocks' model names are on load.
    void onLoad();

    String8 m_name;
    u32 m_defaultLengthInUnits = 1;
    u32 m_nbSubdivisionsInBeat = 2;
    bool m_sizeInModel = true;
    vector<TimelineFlagType> m_flagTypeArray;
    vector<TimelineEnumType> m_enumTypeArray;
    vector<TimelineParameterType*> m_ParameterTypeArray;
};

} // namespace QAN
