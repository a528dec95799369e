#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/TemplateManager/TemplatePickable.h"

namespace QAN
{

// One frieze a meta-frieze lays along its points: the frieze configuration
// to use, where the strip sits against the points and how large it is.
class MetaFriezeParams
{
public:
    QAN_DECLARE_SERIALIZE()

    bool operator==(const MetaFriezeParams& other) const = default;

    Path m_path;
    Vec3d m_worldOffset = Vec3d(0.f, 0.f, 0.f);
    f32 m_scale = 1.f;
    f32 m_localOffset = 0.f;
};

// The template of meta-friezes ("mcg" files): the friezes generated together.
class MetaFriezeConfig : public TemplatePickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MetaFriezeConfig, TemplatePickable)

public:
    MetaFriezeConfig() = default;
    ~MetaFriezeConfig() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()

    vector<MetaFriezeParams> m_paramList;
};

} // namespace QAN
