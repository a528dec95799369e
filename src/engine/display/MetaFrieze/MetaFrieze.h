#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectPath.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/physics/PolyLine.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

class MetaFriezeConfig;

// A placed group of friezes generated together from one point list. The
// generated friezes are ordinary friezes stored in the scene beside it; the
// meta-frieze keeps their paths and the primitive parameters they were given,
// and at run time only loads, places itself and holds its configuration.
class MetaFrieze : public Pickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MetaFrieze, Pickable)

public:
    // Scene flags that carry the placement only (base, configuration path
    // and switches).
    static constexpr u32 FlagsPlacementOnly = 0x800 | 0x1000;
    // Flags under which the point list travels.
    static constexpr u32 FlagsPoints = 0xF0;
    // Flags under which the generated friezes' paths and parameters travel.
    static constexpr u32 FlagsGenerated = 0xC0;
    // Within those, the flags that leave the configuration identity out.
    static constexpr u32 FlagsNoConfigCRC = 0x10 | 0x20;

    MetaFrieze();
    ~MetaFrieze() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    // The placed object's loading, in the environment update group; any load
    // but a checkpoint reload puts it back at its initial world place.
    void onLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad(int hotReload) override;
    void onDestroy(int hotReload) override;
    // Holds the configuration of the template path (shared through the
    // template database).
    void requestTemplateType() override;

    const MetaFriezeConfig* getConfig() const;

    PolyPointList m_pointsList;
    u32 m_configCRC = 0;
    bbool m_switchExtremityStart = 0;
    bbool m_switchExtremityStop = 0;
    vector<ObjectPath> m_friezePathList;
    vector<GFXPrimitiveParam> m_friezePrimitiveParameters;
};

} // namespace QAN
