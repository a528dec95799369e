#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"

namespace QAN
{

// A small named value whose kind is chosen at run time: what tracking events
// carry and what tracking rules keep. The identity is the hash of the name
// (m_statType); copies keep the hash and never the name text. Arithmetic and
// comparisons only combine values of one kind.
class VarType : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VarType, IRTTIObject)

public:
    enum Type : u32
    {
        TypeNone = 0,
        TypeI32 = 1,
        TypeI64 = 2,
        TypeF32 = 3,
        TypeF64 = 4,
        TypeString = 5,
        TypeBlob = 6,
    };

    // Shared bytes: a value never frees a blob.
    struct vtBinaryBlob
    {
        void* data;
        u32 size;
    };

    VarType();
    explicit VarType(s32 value);
    explicit VarType(f32 value);
    VarType(const VarType& other);
    VarType& operator=(const VarType& other);
    ~VarType() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    QAN_DECLARE_CREATION()

    // Kind TypeNone, hash 0, value 0 (an owned text is released).
    void clear();
    // Releases the text of a TypeString value.
    void cleanOldValue();
    // Stores a copy of the text as a TypeString value; the previous text is
    // released first.
    void copyString(const char* text);

    void setI32(s32 value);
    void setI64(s64 value);
    void setF32(f32 value);
    void setF64(f64 value);
    void setBlob(void* data, u32 size);
    // The name and its hash.
    void setName(const String8& name);

    VarType& operator+=(const VarType& other);
    VarType& operator-=(const VarType& other);
    // False whenever the kinds differ, and always for TypeNone and TypeBlob.
    bool operator==(const VarType& other) const;
    bool operator>(const VarType& other) const;
    bool operator<(const VarType& other) const;
    // Takes the limit (kind, hash and value) when above it; clampMin when below.
    void clampMax(const VarType& limit);
    void clampMin(const VarType& limit);

    Type getType() const { return m_type; }
    u32 getStatType() const { return m_statType; }
    const char* getString() const { return m_string ? m_string : ""; }

    String8 m_statName;
    u32 m_statType = 0;
    Type m_type = TypeNone;
    bool m_canDeleteBlob = false;
    union
    {
        s32 m_int32;
        s64 m_int64;
        f32 m_float;
        f64 m_double;
        char* m_string;
        vtBinaryBlob m_blob;
    };

private:
    // Kind, hash and value of `other`; the name stays.
    void copyFrom(const VarType& other);
    // -1, 0 or 1; `comparable` false when the kinds cannot be ordered.
    s32 compare(const VarType& other, bool& comparable) const;
    void addValue(const VarType& other, s32 sign);
};

} // namespace QAN
