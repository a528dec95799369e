#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

// A placed frieze: a shape built along a point list. The scene keeps, loads,
// reloads and destroys it like any placed object; its geometry (point list,
// configuration, meshes, collision polylines) is the frieze builder's and
// is not part of this class yet, so its cooked form is the placed-object
// part alone.
class Frise : public Pickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Frise, Pickable)

public:
    Frise();
    ~Frise() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    // Before a checkpoint reload: back to the initial transform.
    void preLoadChekpointData();
    // After a checkpoint reload: nothing of the frieze's own was saved.
    void postLoadCheckpointData() {}

    // The frieze's opacity; radial fades set it.
    void setAlpha(f32 alpha) { m_alpha = alpha; }
    f32 getAlpha() const { return m_alpha; }
    // The draw parameters of the running game (tapes tint them), apart from
    // the cooked ones.
    void setColorFactorRunTime(const Color& color) { m_primitiveParamRunTime.m_colorFactor = color; }

    GFXPrimitiveParam m_primitiveParamRunTime;

    // Links the cooked friezes' collision polylines to their previous ones.
    // Friezes carry no collision polylines yet: there is nothing to link.
    static void checkConnectionsDataCooked(const vector<Frise*>& friezes);

private:
    f32 m_alpha = 1.f;
};

} // namespace QAN
