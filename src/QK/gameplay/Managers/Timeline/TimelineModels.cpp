/*
 * Gives each timeline model class and the small structs nested in a block model its field visit,
 * one SerializeImpl per type. Reading and writing share that visit, so a type's stored fields and
 * their order are decided in a single place. Each visit opens a flag condition, goes through the
 * members in declaration order and closes the condition again. The Kinect move first runs its
 * base's visit, and a block model pulls in its flag, enum and parameter types through its arrays.
 * Only the block model has work left after a load.
 */
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(TimelineModelMove, mId_Serialization)
QAN_IMPLEMENT_CREATION(TimelineKinectModelMove, mId_Serialization)
QAN_IMPLEMENT_CREATION(TimelineModelPicto, mId_Serialization)
QAN_IMPLEMENT_CREATION(TimelineLayer, mId_Serialization)
QAN_IMPLEMENT_CREATION(TimelineModelBlock, mId_Serialization)

QAN_IMPLEMENT_SERIALIZE(TimelineModelMove)
QAN_IMPLEMENT_SERIALIZE(TimelineKinectModelMove)
QAN_IMPLEMENT_SERIALIZE(TimelineModelPicto)
QAN_IMPLEMENT_SERIALIZE(TimelineLayer)
QAN_IMPLEMENT_SERIALIZE(TimelineFlagType)
QAN_IMPLEMENT_SERIALIZE(TimelineEnumType)
QAN_IMPLEMENT_SERIALIZE(TimelineParameterType)
QAN_IMPLEMENT_SERIALIZE(TimelineModelBlock)

void TimelineModelMove::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // FieldMask is 0xC3, so bits 0x01, 0x02, 0x40 and 0x80 are the ones that concern the fields; a
    // pass that does not meet the condition leaves every member as it was.
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_name);
        QAN_SERIALIZE_MEMBER(m_lengthInSubdivisions);
        QAN_SERIALIZE_MEMBER(m_nbSubdivisionsInBeat);
        QAN_SERIALIZE_MEMBER(m_color);
        QAN_SERIALIZE_MEMBER(m_slack);
        QAN_SERIALIZE_MEMBER(m_slackPS3);
        QAN_SERIALIZE_MEMBER(m_slackWiiU);
        QAN_SERIALIZE_MEMBER(m_capacity);
        QAN_SERIALIZE_MEMBER(m_stability);
        QAN_SERIALIZE_MEMBER(m_goldenMove);
        QAN_SERIALIZE_MEMBER(m_achievementAndQuest);
        QAN_SERIALIZE_MEMBER(m_sweatIntensity);
        QAN_SERIALIZE_MEMBER(m_energyEvaluation);
    }
    // Stands outside the if on purpose: the condition is closed whether or not it was met, so each
    // meetsConditionFlags() call has its matching close.
    serializer->closeCondition();
}

void TimelineKinectModelMove::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The base visit opens and closes its own condition, so it must stay before the one opened
    // below and not inside it. It also fixes the order: the move's fields come ahead of the
    // scoring fields.
    QAN_SERIALIZE_PARENT(TimelineModelMove);
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_scoreOffset);
        QAN_SERIALIZE_MEMBER(m_scoreScale);
        QAN_SERIALIZE_MEMBER(m_scoreSmoothing);
        QAN_SERIALIZE_MEMBER(m_scoringMode);
        QAN_SERIALIZE_MEMBER(m_scoreOffsetDurango);
        QAN_SERIALIZE_MEMBER(m_scoreScaleDurango);
        QAN_SERIALIZE_MEMBER(m_scoreSmoothingDurango);
        QAN_SERIALIZE_MEMBER(m_scoringModeDurango);
        QAN_SERIALIZE_MEMBER(m_scoreDisableEnergy);
        QAN_SERIALIZE_MEMBER(m_scoreDisableEnergyDurango);
    }
    serializer->closeCondition();
}

void TimelineModelPicto::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
        QAN_SERIALIZE_MEMBER(m_pictoName);
    serializer->closeCondition();
}

void TimelineLayer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_layerType);
        QAN_SERIALIZE_MEMBER(m_layerName);
        QAN_SERIALIZE_MEMBER(m_layerPosition);
        QAN_SERIALIZE_MEMBER(m_layerID);
        QAN_SERIALIZE_MEMBER(m_layerColor);
    }
    serializer->closeCondition();
}

void TimelineFlagType::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_flagTypeName);
        QAN_SERIALIZE_MEMBER(m_flagNameArray);
    }
    serializer->closeCondition();
}

void TimelineEnumType::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_enumTypeName);
        QAN_SERIALIZE_MEMBER(m_enumNameArray);
        // Runs parallel to the names: a value belongs to the name at the same index, so both lists
        // have to be edited together.
        QAN_SERIALIZE_MEMBER(m_enumValueArray);
    }
    serializer->closeCondition();
}

void TimelineParameterType::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_name);
        QAN_SERIALIZE_MEMBER(m_bDisplayInTimeline);
        // The member is a pointer to the polymorphic BlockParameter, so reading needs the factory
        // to create the right concrete class; a new kind of parameter has to be known to it.
        QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_ParameterTypeAndDefaultValue,
                                          &BlockParameterFactory::m_blockParameterFactory);
    }
    serializer->closeCondition();
}

void TimelineModelBlock::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_name);
        QAN_SERIALIZE_MEMBER(m_defaultLengthInUnits);
        QAN_SERIALIZE_MEMBER(m_nbSubdivisionsInBeat);
        QAN_SERIALIZE_MEMBER(m_sizeInModel);
        // Arrays of structs or of object pointers go through the container macro, whereas the
        // string and integer arrays above use the plain member one.
        QAN_SERIALIZE_CONTAINER(m_flagTypeArray);
        QAN_SERIALIZE_CONTAINER(m_enumTypeArray);
        QAN_SERIALIZE_CONTAINER(m_ParameterTypeArray);
    }
    serializer->closeCondition();
    // Runs after the condition is closed, when the name has been read. All three tests must hold:
    // a read, the template flag among the flags, and no request on the serializer to skip
    // post-load work. Writing therefore never alters the name.
    if (serializer->isReading() && (flags & CSerializerObject::Flags_Template) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        onLoad();
}

void TimelineModelBlock::onLoad()
{
    // A name read as "FooBar" is kept as "foobar"; lookups by model name must use the lower-case
    // form.
    m_name.toLower();
}

} // namespace QAN
