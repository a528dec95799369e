/*
 * Reads and writes the typed values attached to timeline blocks, and creates and destroys the
 * objects that hold them. Each class passes its fields to the serializer under the same field
 * condition, the single-value ones through a shared template. The factory registers the concrete
 * classes so that a stored parameter can be created by class, and destroyBlockParameter ends its
 * life according to how its memory was obtained.
 */
#include "QK/gameplay/Managers/Timeline/BlockParameter.h"

#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(BlockParameterInt32, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterUInt, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterFloat, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterString, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterBool, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterBeatFlag, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterFlag, mId_Serialization)
QAN_IMPLEMENT_CREATION(BlockParameterEnum, mId_Serialization)

QAN_IMPLEMENT_SERIALIZE(BlockParameterInt32)
QAN_IMPLEMENT_SERIALIZE(BlockParameterUInt)
QAN_IMPLEMENT_SERIALIZE(BlockParameterFloat)
QAN_IMPLEMENT_SERIALIZE(BlockParameterString)
QAN_IMPLEMENT_SERIALIZE(BlockParameterBool)
QAN_IMPLEMENT_SERIALIZE(BlockParameterBeatFlag)
QAN_IMPLEMENT_SERIALIZE(BlockParameterFlag)
QAN_IMPLEMENT_SERIALIZE(BlockParameterEnum)

namespace BlockParameterImpl
{
// Works for any parameter whose whole stored state is m_value; the overload of Serialize follows
// from that member's type.
template <typename P>
void serializeValue(CSerializerObject* serializer, u32 flags, P& parameter)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
        serializer->Serialize(nullptr, parameter.m_value);
    // Stands outside the test because the condition is closed whether or not it was met.
    serializer->closeCondition();
}

// The one visit of the flag and enumeration parameters: value, then type.
void serializeValueAndType(CSerializerObject* serializer, u32 flags, u32& value, BlockParamType& type)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        // The stored order is the reverse of the member declarations, so it must not be rearranged
        // to match them.
        serializer->Serialize(nullptr, value);
        serializer->Serialize(nullptr, type);
    }
    serializer->closeCondition();
}
} // namespace BlockParameterImpl

void BlockParameterInt32::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValue(serializer, flags, *this);
}

void BlockParameterUInt::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValue(serializer, flags, *this);
}

void BlockParameterFloat::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValue(serializer, flags, *this);
}

void BlockParameterString::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValue(serializer, flags, *this);
}

void BlockParameterBool::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValue(serializer, flags, *this);
}

void BlockParameterBeatFlag::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        // Low, medium, high is the stored order; changing it would swap the values of existing
        // data.
        QAN_SERIALIZE_MEMBER(m_beatFlagLow);
        QAN_SERIALIZE_MEMBER(m_beatFlagMedium);
        QAN_SERIALIZE_MEMBER(m_beatFlagHigh);
    }
    serializer->closeCondition();
}

// The type is stored with the value because GetType returns m_flagType, which the class alone does
// not determine.
void BlockParameterFlag::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValueAndType(serializer, flags, m_value, m_flagType);
}

void BlockParameterEnum::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    BlockParameterImpl::serializeValueAndType(serializer, flags, m_value, m_enumType);
}

// A new concrete parameter class has to be registered here as well as given its creation and
// serialize macros above.
BlockParameterFactory::BlockParameterFactory() : ObjectFactory("blockParameter")
{
    RegisterObject<BlockParameterInt32>();
    RegisterObject<BlockParameterUInt>();
    RegisterObject<BlockParameterBool>();
    RegisterObject<BlockParameterFloat>();
    RegisterObject<BlockParameterBeatFlag>();
    RegisterObject<BlockParameterString>();
    RegisterObject<BlockParameterFlag>();
    RegisterObject<BlockParameterEnum>();
}

// Being a static object, it registers the classes through its constructor, without an explicit
// call.
BlockParameterFactory BlockParameterFactory::m_blockParameterFactory;

// The caller's pointer is taken by reference and cleared, so a second call returns at the null
// test. loadedInPlace must match how the parameter was created.
void destroyBlockParameter(BlockParameter*& parameter, bool loadedInPlace)
{
    if (!parameter)
        return;
    // The destructor is virtual, so members of the concrete class, such as a string, are still
    // released. deleteCategory would also try to free memory that belongs to the load block.
    if (loadedInPlace)
        parameter->~BlockParameter();
    else
        deleteCategory(parameter);
    parameter = nullptr;
}

} // namespace QAN
