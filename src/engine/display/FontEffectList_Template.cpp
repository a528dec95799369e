/*
 * Serializes the font-effect presets and finds them by name. One routine serves both reading and
 * writing, and the list checks effect types only after a successful read. A single unknown type
 * marks the whole list as failed, so FontEffect's switch can count on a known value.
 */
#include "engine/display/FontEffectList_Template.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FontEffect_Template)
QAN_IMPLEMENT_CREATION(FontEffectList_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(FontEffectList_Template)

void FontEffect_Template::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    // The enum passes through a plain u32 and is assigned back afterwards; when writing, that
    // restores the same value. The cast itself accepts any number, so the range check is left to
    // the list.
    u32 type = u32(m_type);
    QAN_SERIALIZE_MEMBER(type);
    m_type = EffectType(type);
    QAN_SERIALIZE_MEMBER(m_timeFadeInStart);
    QAN_SERIALIZE_MEMBER(m_timeFadeInEnd);
    QAN_SERIALIZE_MEMBER(m_timeFadeOutStart);
    QAN_SERIALIZE_MEMBER(m_timeFadeOutEnd);
    QAN_SERIALIZE_MEMBER(m_speedMin);
    QAN_SERIALIZE_MEMBER(m_speedMax);
    QAN_SERIALIZE_MEMBER(m_static);
    QAN_SERIALIZE_MEMBER(m_staticSeed);
    QAN_SERIALIZE_MEMBER(m_min);
    QAN_SERIALIZE_MEMBER(m_max);
    QAN_SERIALIZE_MEMBER(m_limit);
    QAN_SERIALIZE_MEMBER(m_value);
    QAN_SERIALIZE_MEMBER(m_alphaLeft);
    QAN_SERIALIZE_MEMBER(m_alphaMidLeft);
    QAN_SERIALIZE_MEMBER(m_lengthLeft);
    QAN_SERIALIZE_MEMBER(m_alphaRight);
    QAN_SERIALIZE_MEMBER(m_alphaMidRight);
    QAN_SERIALIZE_MEMBER(m_lengthRight);
}

void FontEffectList_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_effects);
    if (!serializer->isReading() || serializer->hasError())
        return;
    // The effect code switches on the type: an unknown one is refused here.
    for (const FontEffect_Template& effect : m_effects)
        if (u32(effect.m_type) >= FontEffect_Template::EffectType_Count)
        {
            QAN_LOG_ERROR("Font effect list refused: effect type %u is unknown", u32(effect.m_type));
            setHasError(true);
            return;
        }
}

const FontEffect_Template* FontEffectList_Template::get(StringID name) const
{
    // A linear search, so among duplicate names the earliest wins. The pointer leads into
    // m_effects and lasts only until that vector changes or is destroyed.
    for (const FontEffect_Template& effect : m_effects)
        if (effect.m_name == name)
            return &effect;
    return nullptr;
}

} // namespace QAN
