/*
 * Turns the "key=value" words of drawable component statements into fields of the engine's
 * template and instance objects. The two register functions enter the classes in an object
 * factory, templateOption fills a template, and newComponent makes an instance by class name for
 * componentOption to fill. Both option functions find the object's kind with dynamic_cast, then
 * hand the value to small parsers that return false on malformed text. Nothing is kept between
 * calls: each result lives in the object passed in, so options may come in any order, though a few
 * keys append on each use instead of replacing.
 */
#include "DrawableCook.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/AtlasAnimationComponent.h"
#include "engine/actors/components/CameraGraphicComponent.h"
#include "engine/actors/components/TexturePatcherComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/actors/components/Mesh3DReachComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/actors/components/texturegraphiccomponent2D.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace QANTools
{

namespace
{

// Splits at commas and demands that each part is a complete finite number. "1,,2" fails on its
// empty middle part, but "1,2," passes as two numbers because getline yields no part after a final
// comma. Empty text yields no parts and fails.
bool numbers(const std::string& text, std::vector<f32>& out)
{
    out.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');)
    {
        char* end = nullptr;
        const f32 v = std::strtof(part.c_str(), &end);
        // The empty test is needed because strtof leaves `end` on the terminator for "", which
        // would otherwise read as 0. The `*end` test refuses trailing text such as "1.5x", and
        // isfinite refuses "nan", "inf" and values too large for a float.
        if (part.empty() || *end != 0 || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return !out.empty();
}

// The count must match exactly: "1,2" for three fields fails. Fields are written only after the
// whole text has parsed, so a refused option leaves them as they were.
bool floats(const std::string& text, std::initializer_list<f32*> fields)
{
    std::vector<f32> v;
    if (!numbers(text, v) || v.size() != fields.size())
        return false;
    size_t i = 0;
    for (f32* f : fields)
        *f = v[i++];
    return true;
}

// Accepts a whole number from 0 to `max` inclusive. It is read as a float, so "3.0" and "1e2" pass
// as 3 and 100. Floats hold whole numbers exactly only up to 16777216, so `max` must stay below
// that; the largest used here is 100000.
bool whole(const std::string& text, u32& value, u32 max)
{
    f32 f = 0.0f;
    // The comma expression runs last, so `value` changes only once each test before it has passed,
    // and its `true` becomes the result. The same idiom is used throughout the option functions
    // below.
    return floats(text, {&f}) && f >= 0.0f && f <= f32(max) && f == std::floor(f) && (value = u32(f), true);
}

// Only the numbers 0 and 1 are accepted; words such as "true" fail in the number parser.
bool flag(const std::string& text, int& value)
{
    u32 v = 0;
    return whole(text, v, 1) && (value = int(v), true);
}

// "r,g,b" (alpha 1) or "r,g,b,a".
bool color(const std::string& text, QAN::Color& c)
{
    std::vector<f32> v;
    if (!numbers(text, v) || (v.size() != 3 && v.size() != 4))
        return false;
    // The text puts alpha last while the constructor takes it first: "1,0.5,0,0.25" becomes
    // Color(0.25, 1, 0.5, 0). Components are not limited to 0..1.
    c = QAN::Color(v.size() == 4 ? v[3] : 1.0f, v[0], v[1], v[2]);
    return true;
}

// Sets the diffuse slot alone and leaves the material's other texture slots untouched. Empty or
// overlong text is refused before a Path is built from it.
bool texture(const std::string& value, QAN::GFXMaterialSerializable& material)
{
    if (value.empty() || value.size() > QAN::Path::MaxTextLength)
        return false;
    material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path(value.c_str()));
    return true;
}

// Options every drawable template shares.
bool graphicOption(const std::string& key, const std::string& value, QAN::GraphicComponent_Template& t, bool& handled)
{
    // Assumed true and taken back at the end when no key matched, so a false result with `handled`
    // still true means a known key with a bad value.
    handled = true;
    if (key == "posOffset")
        return floats(value, {&t.m_posOffset.m_x, &t.m_posOffset.m_y});
    if (key == "angleOffset")
        return floats(value, {&t.m_angleOffset});
    // The limit is inclusive: 21 is accepted and 22 refused.
    if (key == "blend")
        return whole(value, t.m_blendMode, 21);
    if (key == "patchLevel")
        return whole(value, t.m_patchLevel, 64);
    if (key == "disableLight")
        return flag(value, t.m_disableLight);
    // Order is minX, minY, maxX, maxY. That min lies below max is not checked.
    if (key == "visualAABB")
        return floats(value, {&t.m_visualAABB.m_Min.m_x, &t.m_visualAABB.m_Min.m_y, &t.m_visualAABB.m_Max.m_x,
                              &t.m_visualAABB.m_Max.m_y});
    handled = false;
    return false;
}

// On failure `out` keeps its former value, unlike the list form below, which clears its target
// first.
bool path(const std::string& value, QAN::Path& out)
{
    if (value.empty() || value.size() > QAN::Path::MaxTextLength)
        return false;
    out = QAN::Path(value.c_str());
    return true;
}

// "a,b,c": one path each; an empty entry stays empty.
bool paths(const std::string& value, QAN::vector<QAN::Path>& out)
{
    // Clearing first makes a repeated key replace the list instead of extending it. A later
    // overlong entry fails with the entries before it already stored.
    out.clear();
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, ',');)
    {
        if (part.size() > QAN::Path::MaxTextLength)
            return false;
        // Empty entries are kept so that positions hold: "a,,c" gives three paths with the middle
        // one empty. A trailing comma adds nothing, so "a," gives one.
        out.push_back(part.empty() ? QAN::Path() : QAN::Path(part.c_str()));
    }
    return !out.empty();
}

// "NAME:x,y,z[:sx,sy[:degrees[:flip]]]" for one stored instance;
// "NAME:count:x,y,z:dx,dy,dz[:sx,sy]" for a row of them, each `d` further.
bool crowdOption(const std::string& key, const std::string& value, QAN::AnimMeshVertexComponent& crowd)
{
    if (key == "mergeRange")
        return floats(value, {&crowd.m_mergeRange});
    if (key == "localAABB")
        return floats(value, {&crowd.m_localAABB.m_Min.m_x, &crowd.m_localAABB.m_Min.m_y,
                              &crowd.m_localAABB.m_Max.m_x, &crowd.m_localAABB.m_Max.m_y});
    if (key != "instance" && key != "row")
        return false;
    std::vector<std::string> fields;
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, ':');)
        fields.push_back(part);
    const bool row = key == "row";
    // A row needs name, count, position and step; an instance needs name and position. This
    // minimum is what keeps the unconditional `fields[at++]` reads below inside the vector.
    if (fields.size() < (row ? 4u : 2u) || fields[0].empty())
        return false;
    QAN::SingleAnimData d;
    d.m_animName = QAN::StringID(fields[0].c_str());
    // An instance is treated as a row of one with no step, so both forms share the loop at the
    // end.
    u32 count = 1;
    QAN::Vec3d step(0.0f, 0.0f, 0.0f);
    // `at` is the next unread field. It moves past the count and step only when `row` is set,
    // because the short-circuited tests skip the increment otherwise; for an instance field 1 is
    // therefore the position.
    size_t at = 1;
    // A row is bounded so that a typing slip cannot ask for millions.
    if (row && (!whole(fields[at++], count, 10000) || count == 0))
        return false;
    if (!floats(fields[at++], {&d.m_pos.m_x, &d.m_pos.m_y, &d.m_pos.m_z}))
        return false;
    if (row && !floats(fields[at++], {&step.m_x, &step.m_y, &step.m_z}))
        return false;
    // The optional fields are positional: an angle can be given only after a scale, and a flip
    // only after an angle.
    if (at < fields.size() && !floats(fields[at++], {&d.m_scale.m_x, &d.m_scale.m_y}))
        return false;
    f32 degrees = 0.0f;
    if (!row && at < fields.size() && !floats(fields[at++], {&degrees}))
        return false;
    // Degrees become radians (pi / 180), so 90 is stored as about 1.5708. A row never reads an
    // angle and gets 0.
    d.m_angle.SetRadians(degrees * 0.017453292f);
    int flip = 0;
    if (!row && at < fields.size() && !flag(fields[at++], flip))
        return false;
    d.m_flip = bbool(flip);
    // Refuses surplus fields, such as an angle after a row's scale. It stands before the loop, so
    // a refused option adds nothing to the crowd.
    if (at != fields.size())
        return false;
    // Stores first and steps afterwards, so the first copy stands at the given position:
    // "A:3:0,0,0:2,0,0" gives x = 0, 2, 4. Entries are added to those already in the list, so
    // repeated options build up one crowd.
    for (u32 i = 0; i < count; ++i)
    {
        crowd.m_animList.push_back(d);
        d.m_pos = d.m_pos + step;
    }
    return true;
}

} // namespace

// Named (not anonymous), as the factory reaches its creation routines.
namespace DrawableCookClasses
{

// The game's avatar anchor: a graphic component template with nothing of its
// own, which marks where a widget stands its player's avatar.
class CookedAvatarAnchorTemplate : public QAN::GraphicComponent_Template
{
    // The class id comes from the QK_ name and not from this C++ class's name, so renaming the C++
    // class leaves the id unchanged.
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAvatarAnchorTemplate, QAN::GraphicComponent_Template,
                                      QAN::classCRC("QK_AvatarAnchor_Template"))

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    static QAN::IRTTIObject* CreateNewObjectStatic()
    {
        return new (QAN::MemoryId::mId_Serialization) CookedAvatarAnchorTemplate();
    }
    static QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where)
    {
        // Placement new on a null address is undefined, so null is passed back instead.
        return where ? new (where) CookedAvatarAnchorTemplate() : nullptr;
    }
    // No instance can be made from this template here. Code that calls this through the base class
    // must accept null; the component's id is still available from getComponentClassCRC.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_AvatarAnchor"); }
};

} // namespace DrawableCookClasses

// Run this on a factory before asking it to create one of these templates by class id.
void DrawableCook::registerTemplates(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<DrawableCookClasses::CookedAvatarAnchorTemplate>();
    factory.RegisterObject<QAN::MaterialGraphicComponent_Template>();
    factory.RegisterObject<QAN::CameraGraphicComponent_Template>();
    factory.RegisterObject<QAN::TexturePatcherComponent_Template>();
    factory.RegisterObject<QAN::TextureGraphicComponent_Template>();
    factory.RegisterObject<QAN::TextureGraphicComponent2D_Template>();
    factory.RegisterObject<QAN::AtlasAnimationComponent_Template>();
    factory.RegisterObject<QAN::AnimLightComponent_Template>();
    factory.RegisterObject<QAN::AnimatedComponent_Template>();
    factory.RegisterObject<QAN::Mesh3DComponent_Template>();
    factory.RegisterObject<QAN::Mesh3DReachComponent_Template>();
    factory.RegisterObject<QAN::AnimMeshVertexComponent_Template>();
}

// These are the same classes newComponent can make, so a class added to one belongs in the other
// as well. The list does not mirror registerTemplates: the avatar anchor, anim light, animated and
// reach templates have no component here, and VexoTextureGraphicComponent has no template there.
void DrawableCook::registerComponents(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<QAN::MaterialGraphicComponent>();
    factory.RegisterObject<QAN::CameraGraphicComponent>();
    factory.RegisterObject<QAN::TexturePatcherComponent>();
    factory.RegisterObject<QAN::VexoTextureGraphicComponent>();
    factory.RegisterObject<QAN::TextureGraphicComponent>();
    factory.RegisterObject<QAN::TextureGraphicComponent2D>();
    factory.RegisterObject<QAN::AtlasAnimationComponent>();
    factory.RegisterObject<QAN::Mesh3DComponent>();
    factory.RegisterObject<QAN::AnimMeshVertexComponent>();
}

// `handled` reports that the template's kind is dealt with here, not that the key is known: for
// such a kind a bad value and an unknown key both return false with `handled` true. With `handled`
// false the template has not been touched.
bool DrawableCook::templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                                  bool& handled)
{
    handled = false;
    // This kind is finished inside its own block, so the options shared by the drawable templates
    // are not offered to it.
    if (auto* r = dynamic_cast<QAN::Mesh3DReachComponent_Template*>(&t))
    {
        handled = true;
        if (key == "bone")
            return !value.empty() && (r->m_boneName = QAN::StringID(value.c_str()), true);
        if (key == "bones")
            return whole(value, r->m_boneCount, 64);
        if (key == "solver")
        {
            const char* names[] = {"Normal", "Reverse", "SmoothChain", "LookAt"};
            // The index in `names` is the stored value ("LookAt" gives 3), so reordering the names
            // would change what existing sources cook to.
            for (int i = 0; i < 4; ++i)
                if (value == names[i])
                    return r->m_solver = i, true;
            return false;
        }
        if (key == "target")
            return floats(value, {&r->m_target.m_x, &r->m_target.m_y, &r->m_target.m_z});
        if (key == "maxRotation")
            return floats(value, {&r->m_maxRotationByBone});
        if (key == "passes")
        {
            // The parser writes a u32 while the field is an int, hence the local.
            u32 passes = 0;
            return whole(value, passes, 100) && (r->m_maxIter = int(passes), true);
        }
        if (key == "stop")
            return floats(value, {&r->m_maxValue});
        return false;
    }
    auto* graphic = dynamic_cast<QAN::GraphicComponent_Template*>(&t);
    if (!graphic)
        return false;
    // The first cast that succeeds picks the branch. A class deriving from another one in this
    // chain must be tested before its base, or the base's branch would take it.
    if (auto* amv = dynamic_cast<QAN::AnimMeshVertexComponent_Template*>(&t))
    {
        handled = true;
        if (key == "amv")
            return path(value, amv->m_amvPath);
        if (key == "texture")
            return texture(value, amv->m_material);
        int* flagField = key == "defaultUpdate"   ? &amv->m_defaultUpdate
                         : key == "draw2D"        ? &amv->m_draw2D
                         : key == "useEditor"     ? &amv->m_useEditor
                         : key == "useDataAnims"  ? &amv->m_useDataAnims
                         : key == "useActorScale" ? &amv->m_useActorScale
                                                  : nullptr;
        // Null means the key is no flag of this kind; control then leaves the chain and tries the
        // shared options at the end.
        if (flagField)
            return flag(value, *flagField);
    }
    else if (auto* m = dynamic_cast<QAN::MaterialGraphicComponent_Template*>(&t))
    {
        handled = true;
        if (key == "texture")
            return texture(value, m->m_material);
        if (key == "color")
            return color(value, m->m_defaultColor);
        if (key == "draw2D")
            return flag(value, m->m_draw2D);
        if (key == "zOffset")
            return floats(value, {&m->m_zOffset});
        if (key == "sinusSpeed")
            return floats(value, {&m->m_material.m_sinusSpeed});
    }
    else if (auto* q = dynamic_cast<QAN::TextureGraphicComponent_Template*>(&t))
    {
        handled = true;
        if (key == "texture")
            return texture(value, q->m_material);
        if (key == "color")
            return color(value, q->m_defaultColor);
        if (key == "angle")
            return floats(value, {&q->m_angleX, &q->m_angleY, &q->m_angleZ});
        if (key == "speed")
            return floats(value, {&q->m_speedRotX, &q->m_speedRotY, &q->m_speedRotZ});
        if (key == "size")
            return floats(value, {&q->m_size.m_x, &q->m_size.m_y});
        if (key == "zOffset")
            return floats(value, {&q->m_zOffset});
        if (key == "draw2D")
            return flag(value, q->m_draw2D);
    }
    else if (auto* s = dynamic_cast<QAN::TextureGraphicComponent2D_Template*>(&t))
    {
        handled = true;
        // This kind keeps a plain path where the others hold a material, so the texture helper
        // does not fit.
        if (key == "texture")
            return !value.empty() && value.size() <= QAN::Path::MaxTextLength && (s->m_textureFile = QAN::Path(value.c_str()), true);
        if (key == "depthRank")
            return whole(value, s->m_depthRank, 0xFFFF);
    }
    else if (auto* a = dynamic_cast<QAN::AtlasAnimationComponent_Template*>(&t))
    {
        handled = true;
        if (key == "texture")
            return texture(value, a->m_material);
        if (key == "rate")
            return floats(value, {&a->m_playRate});
        if (key == "size")
            return floats(value, {&a->m_width, &a->m_height});
    }
    else if (auto* m3 = dynamic_cast<QAN::Mesh3DComponent_Template*>(&t))
    {
        handled = true;
        if (key == "mesh")
            return path(value, m3->m_mesh3DFile);
        // Each use replaces the whole list, while "texture" below adds one material per use.
        if (key == "submeshes")
            return paths(value, m3->m_mesh3DFileList);
        if (key == "skeleton")
            return path(value, m3->m_skeleton3DFile);
        if (key == "clip")
            return path(value, m3->m_animation3DFile);
        if (key == "clips")
            return paths(value, m3->m_animation3DFileList);
        if (key == "color")
            return color(value, m3->m_defaultColor);
        // "texture=file": one more template material, textured by the file.
        if (key == "texture")
            return texture(value, m3->m_materialList.emplace_back());
        if (key == "forcedAABB")
            return floats(value, {&m3->m_forcedAABB.m_Min.m_x, &m3->m_forcedAABB.m_Min.m_y,
                                  &m3->m_forcedAABB.m_Max.m_x, &m3->m_forcedAABB.m_Max.m_y});
    }
    else if (auto* b = dynamic_cast<QAN::AnimLightComponent_Template*>(&t))
    {
        handled = true;
        int i = 0;
        if (key == "defaultAnimation" || key == "subSkeleton" || key == "visualAABBanim")
        {
            // An empty name is refused for all three ids before one is chosen.
            if (value.empty())
                return false;
            (key == "defaultAnimation" ? b->m_defaultAnimation
             : key == "subSkeleton"    ? b->m_subSkeleton
                                       : b->m_visualAABBanimID) = QAN::StringID(value.c_str());
            return true;
        }
        if (key == "defaultBlendFrames")
            return whole(value, b->m_defaultBlendFrames, 100000);
        // The field is a u32, unlike the int flags below, so it goes through `whole` with a limit
        // of 1, which accepts the same 0 and 1.
        if (key == "draw2D")
            return whole(value, b->m_draw2D, 1);
        if (key == "color")
            return color(value, b->m_defaultColor);
        if (key == "scale")
            return floats(value, {&b->m_scale.m_x, &b->m_scale.m_y});
        // The last arm of the choice has no test of its own and relies on this condition admitting
        // only the four keys. A fifth key needs a change in both places.
        if (key == "backZOffset" || key == "frontZOffset" || key == "zOrderExtract" || key == "zAmplify")
            return floats(value, {key == "backZOffset"    ? &b->m_backZOffset
                                  : key == "frontZOffset" ? &b->m_frontZOffset
                                  : key == "zOrderExtract" ? &b->m_zOrderExtract
                                                           : &b->m_zAmplify});
        int* flagField = key == "useBase"                    ? &b->m_useBase
                         : key == "smooth"                   ? &b->m_smoothAnim
                         : key == "canonizeTransitions"      ? &b->m_canonizeTransitions
                         : key == "startFlip"                ? &b->m_startFlip
                         : key == "synchronous"              ? &b->m_isSynchronous
                         : key == "restoreStateAtCheckpoint" ? &b->m_restoreStateAtCheckpoint
                         : key == "disableVisiblePrediction" ? &b->m_disableVisiblePrediction
                         : key == "notifyAnimUpdate"         ? &b->m_notifyAnimUpdate
                                                             : nullptr;
        if (flagField)
            return flag(value, i) && (*flagField = i, true);
    }
    else
        return false;
    // Reached when a known kind has no such key of its own, so a kind's own keys win over shared
    // ones. `handled` is already true by now, so graphicOption's verdict goes to a local and only
    // its result counts.
    bool common = false;
    return graphicOption(key, value, *graphic, common);
}

// Each call allocates a new object and keeps no pointer to it, so it is the caller's to hold. A
// class name outside this list gives null, which must be tested before options are applied.
QAN::ActorComponent* DrawableCook::newComponent(const std::string& className)
{
    const u32 crc = QAN::classCRC(className.c_str());
    using namespace QAN;
    if (crc == MaterialGraphicComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) MaterialGraphicComponent();
    if (crc == CameraGraphicComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) CameraGraphicComponent();
    if (crc == TexturePatcherComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) TexturePatcherComponent();
    if (crc == VexoTextureGraphicComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) VexoTextureGraphicComponent();
    if (crc == TextureGraphicComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) TextureGraphicComponent();
    if (crc == TextureGraphicComponent2D::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) TextureGraphicComponent2D();
    if (crc == AtlasAnimationComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) AtlasAnimationComponent();
    if (crc == Mesh3DComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) Mesh3DComponent();
    if (crc == AnimMeshVertexComponent::GetClassCRCStatic())
        return new (MemoryId::mId_Scene) AnimMeshVertexComponent();
    return nullptr;
}

// There is no `handled` here: a bad value, an unknown key and an unsupported class all return
// false alike.
bool DrawableCook::componentOption(const std::string& key, const std::string& value, QAN::ActorComponent& c)
{
    if (auto* patcher = dynamic_cast<QAN::TexturePatcherComponent*>(&c))
    {
        // "path1=" .. "path4=": the run-time textures for the four layers.
        QAN::Path* paths[] = {&patcher->m_diffusePath1, &patcher->m_diffusePath2, &patcher->m_diffusePath3,
                              &patcher->m_diffusePath4};
        // "path1" matches at k = 0 and "path4" at k = 3; "path0" or "path5" match nothing and
        // fail.
        for (u32 k = 0; k < 4; ++k)
            if (key == "path" + std::to_string(k + 1))
                return !value.empty() && value.size() <= QAN::Path::MaxTextLength &&
                       (*paths[k] = QAN::Path(value.c_str()), true);
        return false;
    }
    // The key is part of the condition, so this component with a key other than "channel" goes on
    // to the tests below instead of failing here.
    if (auto* surface = dynamic_cast<QAN::VexoTextureGraphicComponent*>(&c); surface && key == "channel")
        return !value.empty() && (surface->m_channelID = QAN::String8(value.c_str()), true);
    auto* graphic = dynamic_cast<QAN::GraphicComponent*>(&c);
    if (!graphic)
        return false;
    // Placed ahead of the tests by kind because each of their blocks returns, so every graphic
    // component gets this option.
    if (key == "tint")
        return color(value, graphic->m_primitiveParam.m_colorFactor);
    if (auto* m = dynamic_cast<QAN::MaterialGraphicComponent*>(&c))
    {
        u32 anchor = 0;
        if (key == "anchor")
            return whole(value, anchor, 9) && (m->m_anchor = QAN::MaterialGraphicComponent::TEXTURE_ANCHOR(anchor), true);
        if (key == "customAnchor")
            return floats(value, {&m->m_customAnchor.m_x, &m->m_customAnchor.m_y});
        if (key == "sinusAmplitude")
            return floats(value, {&m->m_sinusAmplitude.m_x, &m->m_sinusAmplitude.m_y, &m->m_sinusAmplitude.m_z});
        if (key == "sinusSpeed")
            return floats(value, {&m->m_sinusSpeed});
        // Stored as written, with no conversion from degrees such as the crowd's instance angle
        // gets.
        if (key == "angleX" || key == "angleY")
            return floats(value, {key == "angleX" ? &m->m_initialAngleX : &m->m_initialAngleY});
        if (key == "texture")
            return texture(value, m->m_materialSerializable);
        return false;
    }
    if (auto* q = dynamic_cast<QAN::TextureGraphicComponent*>(&c))
    {
        u32 n = 0;
        // The limit is 8 here and 9 for the material component above, though both are stored as
        // the same enum.
        if (key == "anchor")
            return whole(value, n, 8) && (q->m_anchor = QAN::MaterialGraphicComponent::TEXTURE_ANCHOR(n), true);
        if (key == "sprite")
            return whole(value, n, 0xFFFF) && (q->m_spriteIndex = n, true);
        if (key == "texture")
            return texture(value, q->m_materialSerializable);
        return false;
    }
    if (auto* crowd = dynamic_cast<QAN::AnimMeshVertexComponent*>(&c))
        return crowdOption(key, value, *crowd);
    if (auto* m3 = dynamic_cast<QAN::Mesh3DComponent*>(&c))
    {
        if (key == "scaleZ")
            return floats(value, {&m3->m_ScaleZ});
        if (key == "mode")
        {
            // The index is cast straight to the player's Mode, so this order has to follow that
            // enum: "Expanded" becomes Mode(2).
            const char* const names[] = {"Cine", "Contracted", "Expanded", "ExpandedAffectPos"};
            for (u32 i = 0; i < 4; ++i)
                if (value == names[i])
                    return m3->m_anim.m_Mode = QAN::Animation3DPlayer::Mode(i), true;
            return false;
        }
        // Takes the same keys as the mesh template but writes the placed component's own fields,
        // leaving the template alone.
        if (key == "mesh")
            return path(value, m3->m_mesh3DFile);
        if (key == "skeleton")
            return path(value, m3->m_skeleton3DFile);
        if (key == "clip")
            return path(value, m3->m_animation3DFile);
        if (key == "node")
            return !value.empty() && (m3->m_animation3DNode = QAN::StringID(value.c_str()), true);
        return false;
    }
    if (auto* s = dynamic_cast<QAN::TextureGraphicComponent2D*>(&c))
    {
        if (key == "quadSize")
            return floats(value, {&s->m_quadSize.m_x, &s->m_quadSize.m_y});
        if (key == "align")
            return whole(value, s->m_align, 3);
        if (key == "file")
            return !value.empty() && value.size() <= QAN::Path::MaxTextLength && (s->m_instanceFile = QAN::Path(value.c_str()), true);
        return false;
    }
    // A graphic component of none of the kinds above ends here, with "tint" as its sole option.
    return false;
}

} // namespace QANTools
