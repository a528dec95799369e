#pragma once

#include "core/Types.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

// A placed meta-frieze: a group of friezes built from one description. Its
// own data is the frieze builder's and is not part of this class yet, so its
// cooked form is the placed-object part alone.
class MetaFrieze : public Pickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MetaFrieze, Pickable)

public:
    MetaFrieze();
    ~MetaFrieze() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);
};

} // namespace QAN
