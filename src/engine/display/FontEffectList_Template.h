#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

// One named font-effect preset: what a running effect animates the glyphs of
// a text with. Plain cooked data.
struct FontEffect_Template
{
    QAN_DECLARE_SERIALIZE()

    enum EffectType : u32
    {
        shiftY = 0,
        scale = 1,
        rotate = 2,
        zoomAlpha = 3,
        clampY = 4,
        fade = 5,
        EffectType_Count = 6,
    };

    StringID m_name;
    EffectType m_type = shiftY;
    f32 m_timeFadeInStart = 0.0f;
    f32 m_timeFadeInEnd = 0.0f;
    f32 m_timeFadeOutStart = -1.0f;
    f32 m_timeFadeOutEnd = -1.0f;
    f32 m_speedMin = 1.0f;
    f32 m_speedMax = 1.0f;
    bbool m_static = 0;
    f32 m_staticSeed = 0.0f;
    f32 m_min = 0.0f;
    f32 m_max = 0.0f;
    f32 m_limit = 0.0f;
    f32 m_value = 0.0f;
    f32 m_alphaLeft = 1.0f;
    f32 m_alphaMidLeft = 1.0f;
    f32 m_lengthLeft = 0.0f;
    f32 m_alphaRight = 1.0f;
    f32 m_alphaMidRight = 1.0f;
    f32 m_lengthRight = 0.0f;
};

// The font-effect presets, found by name; the text manager loads one list.
class FontEffectList_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FontEffectList_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    FontEffectList_Template() = default;
    ~FontEffectList_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // The first preset of that name, or null.
    const FontEffect_Template* get(StringID name) const;

    vector<FontEffect_Template> m_effects;
};

} // namespace QAN
