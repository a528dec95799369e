#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"

namespace QAN
{

// The type of a block parameter. 100..140 name enumeration types and
// 141..181 flag types of the block's model.
enum BlockParamType : s32
{
    eParamTypeInt = 0,
    eParamTypeUInt = 1,
    eParamTypeFloat = 2,
    eParamTypeString = 3,
    eParamTypeBool = 4,
    eParamTypeFlagBeat = 5,
    eParamTypeNbTypes = 6,
    eParamTypeFirstEnum = 100,
    eParamTypeLastEnum = 140,
    eParamTypeFlagFirst = 141,
    eParamTypeFlagLast = 181,
    eParamTypeNoType = 182,
};

// One typed value of a timeline block, stored with its class id through the
// "blockParameter" factory.
class BlockParameter : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlockParameter, IRTTIObject)

public:
    ~BlockParameter() override = default;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/) {}
    virtual BlockParamType GetType() const { return eParamTypeNoType; }
};

// The concrete parameters. Their values always come from a file; the zero
// start only keeps a half-read object from holding indeterminate bytes.
#define QK_BLOCK_PARAMETER_CLASS(ClassName, CookedSize)                          \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, BlockParameter)                    \
    QAN_DECLARE_CREATION()                                                      \
                                                                                \
public:                                                                         \
    static constexpr u32 s_cookedSize = (CookedSize);                           \
    void Serialize(CSerializerObject* serializer, u32 flags) override;          \
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

class BlockParameterInt32 : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterInt32, 8)
    BlockParamType GetType() const override { return eParamTypeInt; }
    s32 m_value{};
};

class BlockParameterUInt : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterUInt, 8)
    BlockParamType GetType() const override { return eParamTypeUInt; }
    u32 m_value{};
};

class BlockParameterFloat : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterFloat, 8)
    BlockParamType GetType() const override { return eParamTypeFloat; }
    f32 m_value{};
};

class BlockParameterString : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterString, 12)
    BlockParamType GetType() const override { return eParamTypeString; }
    String8 m_value;
};

class BlockParameterBool : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterBool, 8)
    BlockParamType GetType() const override { return eParamTypeBool; }
    bool m_value{};
};

class BlockParameterBeatFlag : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterBeatFlag, 16)
    BlockParamType GetType() const override { return eParamTypeFlagBeat; }
    s32 m_beatFlagLow{};
    s32 m_beatFlagMedium{};
    s32 m_beatFlagHigh{};
};

// Flag and enumeration parameters store the value before the type.
class BlockParameterFlag : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterFlag, 12)
    BlockParamType GetType() const override { return m_flagType; }
    BlockParamType m_flagType{};
    u32 m_value{};
};

class BlockParameterEnum : public BlockParameter
{
    QK_BLOCK_PARAMETER_CLASS(BlockParameterEnum, 12)
    BlockParamType GetType() const override { return m_enumType; }
    BlockParamType m_enumType{};
    u32 m_value{};
};

#undef QK_BLOCK_PARAMETER_CLASS

// The factory every block parameter is created through, built before any
// load with the eight classes above.
class BlockParameterFactory : public ObjectFactory
{
public:
    BlockParameterFactory();
    static BlockParameterFactory m_blockParameterFactory;
};

// Destroys a parameter the timeline owns: only its destructor runs for one
// read in place (its memory is the load block's).
void destroyBlockParameter(BlockParameter*& parameter, bool loadedInPlace);

} // namespace QAN
