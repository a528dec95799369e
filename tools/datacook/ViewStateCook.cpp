/*
 * Turns the textual key and value options of view-state components (clear colour, camera planes,
 * fog box, light masks, reflection, post-process and after-effects) into fields of engine
 * templates and scene components. Small parsers at the top check the text of a value and write the
 * result through a reference; the option functions pick the target field by key and hand it to one
 * of them. Templates and scene components take separate paths, each finding the concrete class
 * with dynamic_cast. The result false means that the key is unknown for that class or that its
 * value did not parse. The registration functions make the same classes known to an object
 * factory, and newComponent builds one from its class name.
 */
#include "ViewStateCook.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/AFXPostProcessComponent.h"
#include "engine/actors/components/AfterFxComponent.h"
#include "engine/actors/components/CameraNearFarFadeComponent.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaskResolverComponent.h"
#include "engine/actors/components/fogBoxComponent.h"
#include "engine/actors/components/reflectionComponent.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace QANTools
{

namespace
{

// Splits the text at commas and parses each part as a float. The list is cleared first, so a
// caller can reuse one vector, but after a failure it may hold the parts read so far and must not
// be used.
bool numbers(const std::string& text, std::vector<f32>& out)
{
    out.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
    {
        // strtof reads an empty string as 0 and stops at its terminator, so without this test
        // "1,,2" would pass as 1, 0, 2.
        if (part.empty())
            return false;
        char* end = nullptr;
        out.push_back(std::strtof(part.c_str(), &end));
        // The whole part has to be consumed: "1.5x" stops at the x and is refused, and so is a
        // word that is no number.
        if (*end != 0)
            return false;
    }
    // An empty text never enters the loop, so it counts as a failure and not as an empty list.
    return !out.empty();
}

// The comma expression assigns and then yields true, so a parsed 0 does not turn the result false.
// The assignment comes last in the chain, so the target keeps its old value on failure. The other
// small parsers use the same pattern.
bool one(const std::string& text, f32& value)
{
    std::vector<f32> v;
    return numbers(text, v) && v.size() == 1 && (value = v[0], true);
}

// Goes through the float parser and accepts only whole values: "3.0" gives 3, while "2.5"
// truncates to 2, differs from the float and is refused.
bool integer(const std::string& text, int& value)
{
    f32 f = 0.0f;
    return one(text, f) && f == f32(int(f)) && (value = int(f), true);
}

// The sign is tested before the cast, since -1 would otherwise wrap to 4294967295.
bool unsignedInt(const std::string& text, u32& value)
{
    int v = 0;
    return integer(text, v) && v >= 0 && (value = u32(v), true);
}

// "r,g,b" (alpha 1) or "r,g,b,a".
bool color(const std::string& text, QAN::Color& c)
{
    std::vector<f32> v;
    if (!numbers(text, v) || (v.size() != 3 && v.size() != 4))
        return false;
    // The constructor takes alpha first while the text has it last: "0.1,0.2,0.3" becomes Color(1,
    // 0.1, 0.2, 0.3).
    c = QAN::Color(v.size() == 4 ? v[3] : 1.0f, v[0], v[1], v[2]);
    return true;
}

bool vec2(const std::string& text, QAN::Vec2d& out)
{
    std::vector<f32> v;
    return numbers(text, v) && v.size() == 2 && (out = QAN::Vec2d(v[0], v[1]), true);
}

bool name(const std::string& text, QAN::StringID& id)
{
    return !text.empty() && (id = QAN::StringID(text.c_str()), true);
}

// Describes an input by name with the float type. It does no checking, so callers test for an
// empty name first.
QAN::InputDesc floatInput(const std::string& text)
{
    QAN::InputDesc d;
    d.m_id = QAN::StringID(text.c_str());
    d.m_type = QAN::InputType_F32;
    return d;
}

// "name" or "name:minInput:maxInput:minVal:maxVal".
bool procedural(const std::string& text, QAN::ProceduralInputData& p)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    // Either the name stands alone or all four range numbers follow it; a partial range such as
    // "speed:0:1" is refused.
    if (parts.empty() || parts[0].empty() || (parts.size() != 1 && parts.size() != 5))
        return false;
    p.m_input = QAN::StringID(parts[0].c_str());
    // For "speed:0:1:2:5" the input range is 0 to 1 and the value range 2 to 5. With only a name,
    // the ranges already in the target stay as they are.
    if (parts.size() == 5)
        return one(parts[1], p.m_minInput) && one(parts[2], p.m_maxInput) && one(parts[3], p.m_minVal) &&
               one(parts[4], p.m_maxVal);
    return true;
}

// Scalar keys overwrite their field, whereas "floats", "ints", "vector", "color" and "input"
// append, so these can be repeated and their order in the source becomes the parameter order.
bool afterFxOption(const std::string& key, const std::string& value, QAN::AfterFxComponent_Template& t)
{
    std::vector<f32> v;
    if (key == "texture")
        return !value.empty() && (t.m_effectTexturePath = QAN::Path(value.c_str()), true);
    if (key == "type")
    {
        int type = 0;
        // The range is checked on the plain integer, so only values between the first and last
        // accepted enumerators are cast to the enum.
        return integer(value, type) && type >= QAN::AFX_None && type <= QAN::AFX_Refraction &&
               (t.m_type = QAN::AFTERFX_Type(type), true);
    }
    if (key == "customValue")
        return integer(value, t.m_customValue);
    if (key == "zStartOffset")
        return one(value, t.m_zStartOffset);
    if (key == "zRenderOffset")
        return one(value, t.m_zRenderOffset);
    if (key == "renderInTarget")
        return unsignedInt(value, t.m_defaultRenderInTarget);
    if (key == "targetColor")
        return color(value, t.m_defaultTargetColor);
    if (key == "floats")
    {
        // The whole list is parsed into a local vector before anything is appended, so a bad
        // number adds no parameters at all.
        if (!numbers(value, v))
            return false;
        for (f32 f : v)
            t.m_floatParams.push_back(f);
        return true;
    }
    if (key == "ints")
    {
        if (!numbers(value, v))
            return false;
        for (f32 f : v)
            t.m_intParams.push_back(int(f));
        return true;
    }
    if (key == "vector")
    {
        if (!numbers(value, v) || v.size() != 3)
            return false;
        t.m_vectorParams.push_back(QAN::Vec3d(v[0], v[1], v[2]));
        return true;
    }
    if (key == "color")
    {
        QAN::Color c;
        return color(value, c) && (t.m_colorParams.push_back(c), true);
    }
    if (key == "input")
        return !value.empty() && (t.m_inputDescs.push_back(floatInput(value)), true);
    if (key == "floatInput")
    {
        // "index:name[:ranges]": the input that drives float parameter index.
        const size_t colon = value.find(':');
        u32 index = 0;
        if (colon == std::string::npos || !unsignedInt(value.substr(0, colon), index) || index >= 8)
            return false;
        // Pads the list with default entries until the index exists, so inputs may be given in any
        // order. For "2:speed" on an empty list, three entries are made and the last one gets the
        // name; entries 0 and 1 stay default until their own option comes.
        while (t.m_floatParamInputs.size() <= index)
            t.m_floatParamInputs.push_back(QAN::ProceduralInputData());
        return procedural(value.substr(colon + 1), t.m_floatParamInputs[index]);
    }
    if (key == "colorFrom")
        return color(value, t.m_colorFrom);
    if (key == "colorTo")
        return color(value, t.m_colorTo);
    if (key == "colorInput")
        return procedural(value, t.m_colorInput);
    if (key == "fadeMode")
        return integer(value, t.m_fadeMode) && t.m_fadeMode >= 0 && t.m_fadeMode <= 2;
    if (key == "radialSpeed")
        return one(value, t.m_radialSpeed);
    if (key == "fadeLength")
        return one(value, t.m_fadeLength);
    if (key == "fadeToOpaque")
        return integer(value, t.m_fadeToOpaque);
    if (key == "activeDuration")
        return one(value, t.m_activeDuration);
    // The first two numbers form one corner point and the last two the other: "0,1,2,3" gives the
    // points (0,1) and (2,3).
    if (key == "box")
        return numbers(value, v) && v.size() == 4 &&
               (t.m_effectAABB = QAN::AABB(QAN::Vec2d(v[0], v[1]), QAN::Vec2d(v[2], v[3])), true);
    if (key == "deactivateAtEnd")
        return integer(value, t.m_deactivateAtEnd);
    return false;
}

// The post-process blocks by name, for "use=blur,glow".
bool useBlocks(const std::string& value, QAN::AFXPostProcessComponent& c)
{
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, ',');)
    {
        int* use = part == "blur"           ? &c.m_blur.m_use
                   : part == "glow"         ? &c.m_glow.m_use
                   : part == "colorSetting" ? &c.m_colorSetting.m_use
                   : part == "refraction"   ? &c.m_refraction.m_use
                   : part == "tile"         ? &c.m_tile.m_use
                   : part == "mosaic"       ? &c.m_mosaic.m_use
                   : part == "negatif"      ? &c.m_negatif.m_use
                   : part == "kalei"        ? &c.m_kalei.m_use
                   : part == "eyeFish"      ? &c.m_eyeFish.m_use
                   : part == "mirror"       ? &c.m_mirror.m_use
                   : part == "oldTV"        ? &c.m_oldTV.m_use
                   : part == "noise"        ? &c.m_noise.m_use
                                            : nullptr;
        if (!use)
            return false;
        *use = 1;
    }
    return true;
}

} // namespace

// A class added here also needs its scene counterpart in registerComponents, a branch in
// newComponent and, if it has options, branches in the two option functions.
void ViewStateCook::registerTemplates(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<QAN::ClearColorComponent_Template>();
    factory.RegisterObject<QAN::CameraNearFarFadeComponent_Template>();
    factory.RegisterObject<QAN::FogBoxComponent_Template>();
    factory.RegisterObject<QAN::MaskResolverComponent_Template>();
    factory.RegisterObject<QAN::ReflectionComponent_Template>();
    factory.RegisterObject<QAN::AFXPostProcessComponent_Template>();
    factory.RegisterObject<QAN::AfterFxComponent_Template>();
}

void ViewStateCook::registerComponents(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<QAN::ClearColorComponent>();
    factory.RegisterObject<QAN::CameraNearFarFadeComponent>();
    factory.RegisterObject<QAN::FogBoxComponent>();
    factory.RegisterObject<QAN::MaskResolverComponent>();
    factory.RegisterObject<QAN::ReflectionComponent>();
    factory.RegisterObject<QAN::AFXPostProcessComponent>();
    factory.RegisterObject<QAN::AfterFxComponent>();
}

// Two results come back: handled tells whether the template is one of the classes known here, and
// the return value whether the option was applied. A caller can thus tell a wrong option from a
// template that belongs elsewhere.
bool ViewStateCook::templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                                   bool& handled)
{
    handled = true;
    if (auto* fx = dynamic_cast<QAN::AfterFxComponent_Template*>(&t))
        return afterFxOption(key, value, *fx);
    if (auto* post = dynamic_cast<QAN::AFXPostProcessComponent_Template*>(&t))
    {
        // The conditional yields the chosen member itself, not a copy, so the assignment lands in
        // the template.
        if (key == "colorInput" || key == "factorInput")
            return !value.empty() && ((key == "colorInput" ? post->m_inputColor : post->m_inputFactor) = floatInput(value), true);
        if (key == "oldTV")
            return !value.empty() && (post->m_customTexOldTV = QAN::Path(value.c_str()), true);
        return false;
    }
    if (auto* planes = dynamic_cast<QAN::CameraNearFarFadeComponent_Template*>(&t))
    {
        QAN::StringID* id = key == "interpInput" ? &planes->m_interpInput
                            : key == "nearInput" ? &planes->m_nearInput
                            : key == "farInput"  ? &planes->m_farInput
                            : key == "fadeInput" ? &planes->m_fadeInput
                                                 : nullptr;
        // An unknown key leaves the pointer null, and the short circuit keeps it from being
        // dereferenced.
        return id && name(value, *id);
    }
    if (auto* mask = dynamic_cast<QAN::MaskResolverComponent_Template*>(&t))
    {
        if (key == "front")
            return integer(value, mask->m_resolveFrontLightBuffer);
        if (key == "back")
            return integer(value, mask->m_resolveBackLightBuffer);
        return false;
    }
    // These templates take no options, so each key fails, yet handled stays true for them. For a
    // class not known here, handled becomes false.
    handled = dynamic_cast<QAN::ClearColorComponent_Template*>(&t) || dynamic_cast<QAN::FogBoxComponent_Template*>(&t) ||
              dynamic_cast<QAN::ReflectionComponent_Template*>(&t);
    return false;
}

// Compares the CRC of the given name with the static CRC of each class. The new object is
// allocated under the scene memory id and no reference to it is kept here; an unknown name gives
// null, which the caller has to check.
QAN::ActorComponent* ViewStateCook::newComponent(const std::string& className)
{
    const u32 crc = QAN::classCRC(className.c_str());
    using namespace QAN;
    if (crc == ClearColorComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) ClearColorComponent();
    if (crc == CameraNearFarFadeComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) CameraNearFarFadeComponent();
    if (crc == FogBoxComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) FogBoxComponent();
    if (crc == MaskResolverComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) MaskResolverComponent();
    if (crc == ReflectionComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) ReflectionComponent();
    if (crc == AFXPostProcessComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) AFXPostProcessComponent();
    if (crc == AfterFxComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) AfterFxComponent();
    return nullptr;
}

// Works like templateOption for the scene instances but has no handled flag: a wrong key, a bad
// value and a component without options all give false.
bool ViewStateCook::componentOption(const std::string& key, const std::string& value, QAN::ActorComponent& c)
{
    if (auto* clear = dynamic_cast<QAN::ClearColorComponent*>(&c))
    {
        QAN::Color* target = key == "color"  ? &clear->m_clearColor
                             : key == "front" ? &clear->m_clearFrontLightColor
                             : key == "back"  ? &clear->m_clearBackLightColor
                                              : nullptr;
        return target && color(value, *target);
    }
    if (auto* planes = dynamic_cast<QAN::CameraNearFarFadeComponent*>(&c))
    {
        f32* target = key == "near" ? &planes->m_near : key == "far" ? &planes->m_far : key == "fadeRange" ? &planes->m_fadeRange : nullptr;
        return target && one(value, *target);
    }
    if (auto* fog = dynamic_cast<QAN::FogBoxComponent*>(&c))
    {
        if (key == "attenuation")
            return vec2(value, fog->m_attenuationDist);
        // All three members are floats, so the nested conditional can bind straight to the
        // parser's reference parameter. The outer test on the key is needed because the last
        // branch would otherwise take any other key as "zClip".
        if (key == "near" || key == "far" || key == "zClip")
            return one(value, key == "near" ? fog->m_nearDistance : key == "far" ? fog->m_farDistance : fog->m_ZWorldCliping);
        if (key == "nearColor" || key == "farColor")
            return color(value, key == "nearColor" ? fog->m_nearColor : fog->m_farColor);
        if (key == "useNearOffset")
            return integer(value, fog->m_useNearOffset);
        return false;
    }
    if (auto* mask = dynamic_cast<QAN::MaskResolverComponent*>(&c))
    {
        if (key == "clearFront" || key == "clearBack" || key == "blurFront" || key == "blurBack")
            return integer(value, key == "clearFront" ? mask->m_clearFrontLight
                                  : key == "clearBack" ? mask->m_clearBackLight
                                  : key == "blurFront" ? mask->m_blurFrontLightBuffer
                                                       : mask->m_blurBackLightBuffer);
        if (key == "frontColor" || key == "backColor")
            return color(value, key == "frontColor" ? mask->m_clearFrontLightColor : mask->m_clearBackLightColor);
        if (key == "blurQuality" || key == "blurSize")
            return unsignedInt(value, key == "blurQuality" ? mask->m_blurQuality : mask->m_blurSize);
        return false;
    }
    if (auto* post = dynamic_cast<QAN::AFXPostProcessComponent*>(&c))
        return key == "use" && useBlocks(value, *post);
    // Reflection and after-effect components end here, because they have no scene options; the
    // options of an after-effect belong to its template.
    return false;
}

} // namespace QANTools
