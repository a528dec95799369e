/*
 * Turns the words of readable source lines into frieze data: configuration statements fill a
 * FriseConfig or a MetaFriezeConfig, scene statements create friezes and meta-friezes and fill
 * them. Small option parsers at the top check the key, the number of values and sometimes their
 * range, and the public methods turn a refusal into an error text. Scene lines depend on order
 * through the frieze passed as 'last': points come before a hole that names one of them, and a
 * 'cook' line before vertices and indices. A meta-frieze becomes one frieze per configuration
 * entry once its points are known. finishScene comes after the statements, as it checks the cooked
 * strips as a whole and makes their bounding boxes.
 */
#include "FriezeCook.h"

#include "DataCook.h"

#include "core/math/FloatToUnsigned.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <sstream>

namespace QANTools
{

namespace
{

// Pieces come from getline, so a separator at the very end adds no empty piece while two in a row
// do: "1,2," gives two pieces, "1,,2" gives three with an empty middle one. Empty text gives no
// pieces at all.
std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        parts.push_back(part);
    return parts;
}

// Reads a comma list into out, replacing what was there. Empty text succeeds with an empty list,
// which is why callers test the size as well as the result. On failure out still holds the numbers
// before the bad one, so it must not be used then.
bool floats(const std::string& text, std::vector<f32>& out)
{
    out.clear();
    for (const std::string& part : split(text, ','))
    {
        f32 v = 0.f;
        if (!cookFloat(part, v))
            return false;
        out.push_back(v);
    }
    return true;
}

// Wants exactly eight characters, so a colour without its last two digits is refused instead of
// being read with its channels shifted. value is written on success and left alone otherwise.
bool hex32(const std::string& text, u32& value)
{
    if (text.size() != 8)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (!end || *end != '\0')
        return false;
    value = u32(v);
    return true;
}

// Cuts at the first '=', so "a=b=c" gives key "a" and value "b=c". "=5" fails for want of a key,
// but "pos=" passes with an empty value, and refusing that is left to the option's own parser. On
// failure key and value keep what they held.
bool keyValue(const std::string& word, std::string& key, std::string& value)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

// fluid key=value: levels=FRONT,BACK delta=X,Y,Z uvDelta=U,V unityWidth=W
// sides=N weight=F heights=MIN,MAX,TARGET
// perpendicularBack=SCALE,POS,POSZ,Z perpendicularFront=SCALE,POS,POSZ,Z
// springs=ELASTICITY,VELOCITY,VISCOSITY,AMPLIFICATION push=ADD,REACH,LIMIT
// blend=B absorption=START,END,LENGTH
bool fluidOption(const std::string& key, const std::string& value, QAN::FluidConfig& fluid)
{
    // Every fluid option is numeric, so the list is read once before the key is looked at. Each
    // branch tests key, count and range together; a known key with the wrong number of values
    // therefore falls through to the final else and is refused with no field touched.
    std::vector<f32> v;
    if (!floats(value, v))
        return false;
    // The level counts arrive as floats and are cast to u32 further down, so they must be whole
    // and within 0..16 first: 3 passes, 2.5 fails because its floor is 2, and -1 fails the lower
    // bound. A NaN fails the comparisons too.
    auto count = [](f32 x) { return x >= 0.f && x <= 16.f && x == std::floor(x); };
    if (key == "levels" && v.size() == 2 && count(v[0]) && count(v[1]))
        fluid.m_levelsFront = u32(v[0]), fluid.m_levelsBack = u32(v[1]);
    else if (key == "delta" && v.size() == 3)
        fluid.m_levelDelta = QAN::Vec3d(v[0], v[1], v[2]);
    else if (key == "uvDelta" && v.size() == 2)
        fluid.m_UVDelta = QAN::Vec2d(v[0], v[1]);
    else if (key == "unityWidth" && v.size() == 1 && v[0] > 0.f)
        fluid.m_unityWidth = v[0];
    else if (key == "sides" && v.size() == 1 && (v[0] == 1.f || v[0] == 2.f))
        fluid.m_sideCount = u32(v[0]);
    else if (key == "weight" && v.size() == 1)
        fluid.m_weightMultiplier = v[0];
    else if (key == "heights" && v.size() == 3)
        fluid.m_targetMinHeight = v[0], fluid.m_targetMaxHeight = v[1], fluid.m_targetHeight = v[2];
    else if (key == "springs" && v.size() == 4)
    {
        fluid.m_elasticity = v[0], fluid.m_velocity = v[1];
        fluid.m_viscosity = v[2], fluid.m_amplification = v[3];
    }
    else if (key == "push" && v.size() == 3)
        fluid.m_targetAddHeight = v[0], fluid.m_maxDstInfluence = v[1], fluid.m_influenceLimit = v[2];
    else if (key == "blend" && v.size() == 1 && v[0] >= 0.f && v[0] < 1.f)
        fluid.m_blendFactor = v[0];
    else if (key == "absorption" && v.size() == 3)
    {
        fluid.m_absorptionAtEdgeStart = v[0], fluid.m_absorptionAtEdgeEnd = v[1];
        fluid.m_absorptionAtEdge_Length = v[2];
    }
    else if (key == "perpendicularBack" && v.size() == 4)
    {
        // Giving the option is what turns the perpendicular part on; there is no separate switch
        // in the source. The front variant works the same way with its own flag.
        fluid.m_perpendicularBack = 1;
        fluid.m_perpendicularBackScale = v[0], fluid.m_perpendicularBackPos = v[1];
        fluid.m_perpendicularBackPosZ = v[2], fluid.m_perpendicularBackZ = v[3];
    }
    else if (key == "perpendicularFront" && v.size() == 4)
    {
        fluid.m_perpendicularFront = 1;
        fluid.m_perpendicularFrontScale = v[0], fluid.m_perpendicularFrontPos = v[1];
        fluid.m_perpendicularFrontPosZ = v[2], fluid.m_perpendicularFrontZ = v[3];
    }
    else
        return false;
    return true;
}

// Handles one option of a texture line. Most branches end in "(assignment, true)": the comma makes
// the result true whatever was assigned, so a legal value of 0 isn't taken for a failure. The
// assignment is reached after the checks to its left have passed.
bool textureOption(const std::string& key, const std::string& value, QAN::FriseTextureConfig& tex)
{
    std::vector<f32> v;
    u32 n = 0;
    if (key == "texture")
    {
        // The length is tested before the Path is built, so an overlong text is reported as a bad
        // option and never reaches the Path.
        if (value.empty() || value.size() > QAN::Path::MaxTextLength)
            return false;
        tex.m_gfxMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path(value.c_str()));
        return true;
    }
    // Writes the same field as 'zone' below, so when a texture line has both, the later word wins.
    if (key == "friendly")
        return !value.empty() && (tex.m_friendly = QAN::StringID(value.c_str()), true);
    if (key == "zone")
    {
        // The architecture methods find their zone and switch textures by
        // these fixed names' ids.
        static const struct
        {
            const char* name;
            u32 id;
        } zones[] = {{"top", 3905696052u},
                     {"right", 1954320889u},
                     {"left", 3639257683u},
                     {"bottom", 74673459u},
                     {"switch", 2442097248u}};
        // The id is taken from the table and not computed from the value's text, so the spelling
        // in the source serves just to pick the row. An unknown zone name is refused.
        for (const auto& z : zones)
            if (value == z.name)
                return tex.m_friendly = QAN::StringID(z.id), true;
        return false;
    }
    if (key == "color")
        return hex32(value, n) && (tex.m_color = QAN::ColorInteger(n), true);
    // The bound is checked before the cast to u8, where 256 would wrap round to 0 and 300 to 44.
    if (key == "alphaBorder")
        return cookNumber(value, n) && n <= 255 && (tex.m_alphaBorder = u8(n), true);
    if (key == "alphaUp")
        return cookNumber(value, n) && n <= 255 && (tex.m_alphaUp = u8(n), true);
    if (key == "scroll")
        return floats(value, v) && v.size() == 2 && (tex.m_scrollingSpeedTrans = QAN::Vec2d(v[0], v[1]), true);
    if (key == "collision")
        return cookNumber(value, n) && (tex.m_collisionTex.m_build = n ? 1 : 0, true);
    if (key == "collisionOffset")
        return floats(value, v) && v.size() == 1 && (tex.m_collisionTex.m_offset = v[0], true);
    // Both corners share the parsing; the inner conditional picks which of the two fields receives
    // the pair.
    if (key == "cornerIn" || key == "cornerOut")
        return floats(value, v) && v.size() == 2 &&
               ((key == "cornerIn" ? tex.m_collisionTex.m_cornerIn : tex.m_collisionTex.m_cornerOut) =
                    QAN::Vec2d(v[0], v[1]),
                true);
    if (key == "fillOffset")
        return floats(value, v) && v.size() == 1 && (tex.m_fillOffset = v[0], true);
    if (key == "gameMaterial")
        return !value.empty() && value.size() <= QAN::Path::MaxTextLength &&
               (tex.m_gameMaterial = QAN::Path(value.c_str()), true);
    return false;
}

// An option of the configuration's collision line.
bool collisionOption(const std::string& key, const std::string& value, QAN::CollisionFrieze& c)
{
    std::vector<f32> v;
    u32 n = 0;
    // The first three options take whole numbers and return from here, before the value is read as
    // floats for the rest. For 'build' and 'flip' any number but 0 is stored as 1, while 'methode'
    // keeps the number itself.
    if (key == "build")
        return cookNumber(value, n) && (c.m_build = n ? 1 : 0, true);
    if (key == "methode")
        return cookNumber(value, n) && (c.m_methode = n, true);
    if (key == "flip")
        return cookNumber(value, n) && (c.m_isFlip = n ? 1 : 0, true);
    if (!floats(value, v))
        return false;
    if (key == "offset" && v.size() == 1)
        c.m_offset = v[0];
    else if (key == "smooth" && v.size() == 1)
        c.m_smoothFactor = v[0];
    else if (key == "parallel" && v.size() == 1)
        c.m_distMaxToSkipParallelEdge = v[0];
    else if (key == "extremity" && v.size() == 2)
        c.m_extremity = QAN::Vec2d(v[0], v[1]);
    else if (key == "extremity2" && v.size() == 2)
        c.m_extremity2 = QAN::Vec2d(v[0], v[1]);
    else
        return false;
    return true;
}

// An option of the configuration's fill; the texture is named by its
// friendly name and found when the configuration is loaded.
bool fillOption(const std::string& key, const std::string& value, QAN::FillConfig& f)
{
    std::vector<f32> v;
    // Must come before the float parsing, since a texture name is not a number and would be
    // refused there.
    if (key == "texture")
        return !value.empty() && (f.m_friendly = QAN::StringID(value.c_str()), true);
    if (!floats(value, v))
        return false;
    if (key == "offset" && v.size() == 1)
        f.m_offSet = v[0];
    else if (key == "smooth" && v.size() == 1)
        f.m_smoothFactor = v[0];
    else if (key == "angle" && v.size() == 1)
        f.m_fillAngle.m_value = v[0];
    else if (key == "scale" && v.size() == 2)
        f.m_scale = QAN::Vec2d(v[0], v[1]);
    else if (key == "z" && v.size() == 1)
        f.m_zExtrude = v[0];
    else
        return false;
    return true;
}

// A placement option of a frieze or of its cook transform.
struct Placement
{
    // The defaults are the placement that changes nothing, so a word left out of the source line
    // means no move, no turn, scale 1 and no flip.
    QAN::Vec3d pos = QAN::Vec3d(0.f, 0.f, 0.f);
    f32 angle = 0.f;
    QAN::Vec2d scale = QAN::Vec2d(1.f, 1.f);
    int flip = 0;
};

// Shared by the 'frieze', 'metafrieze' and 'cook' lines. It changes the one field its word names,
// so words may come in any order and a repeated word replaces the earlier one.
bool placementOption(const std::string& word, Placement& p)
{
    std::string key, value;
    std::vector<f32> v;
    if (!keyValue(word, key, value) || !floats(value, v))
        return false;
    // The depth may be left out: pos=3,4 becomes (3, 4, 0), and pos=3,4,2 keeps the 2.
    if (key == "pos" && (v.size() == 2 || v.size() == 3))
        p.pos = QAN::Vec3d(v[0], v[1], v.size() == 3 ? v[2] : 0.f);
    else if (key == "angle" && v.size() == 1)
        p.angle = v[0];
    else if (key == "scale" && v.size() == 2)
        p.scale = QAN::Vec2d(v[0], v[1]);
    else if (key == "flip" && v.size() == 1)
        p.flip = v[0] != 0.f ? 1 : 0;
    else
        return false;
    return true;
}

// The transform a frieze placed so is drawn with.
QAN::Transform2d transformOf(const Placement& p)
{
    // The transform is two-dimensional, so the z of the position is not in it. Callers that set
    // m_xfForCook from this store that z beside it in m_depthForCook, and the two have to be set
    // together.
    return QAN::Frise::buildTransform(QAN::Vec2d(p.pos.m_x, p.pos.m_y), p.angle, p.scale, p.flip);
}

} // namespace

// Applies one statement, already split into words, to the configuration; words must hold at least
// the key. Most settings replace the earlier value, while each 'texture' and 'fluidLayer' line
// adds an entry, so the order of those lines is the order in the lists. A setting with several
// options stops at the first bad one, and for settings that write straight into the configuration
// the options before it stay applied.
bool FriezeCook::configStatement(const std::vector<std::string>& words, QAN::FriseConfig& c, std::string& error)
{
    const std::string& key = words[0];
    std::vector<f32> v;
    u32 n = 0;
    // For settings made of a single float: exactly one word must follow the key, so an extra word
    // is an error and not ignored.
    auto one = [&](f32& field) {
        return words.size() == 2 && cookFloat(words[1], field);
    };
    bool ok = false;
    if (key == "methode")
        ok = words.size() == 2 && cookNumber(words[1], n) && (c.m_methode = n, true);
    else if (key == "height")
        ok = one(c.m_height);
    else if (key == "width")
        ok = one(c.m_width);
    else if (key == "visualOffset")
        ok = one(c.m_visualOffset);
    else if (key == "wallAngle")
        ok = one(c.m_wallAngle.m_value);
    else if (key == "smooth")
        ok = one(c.m_smoothFactorVisual) && (c.m_isSmoothVisual = 1, true);
    else if (key == "switchExtremityAuto")
        ok = words.size() == 2 && cookNumber(words[1], n) && (c.m_switchExtremityAuto = n ? 1 : 0, true);
    else if (key == "slope")
    {
        // slope S=NAME ...: sector S (0..16, by direction from -180 degrees
        // in steps of 22.5) drawn with the texture of that friendly name.
        ok = words.size() >= 2;
        // Several sectors may be given in one line, as in "slope 0=wall 8=floor". The sector is
        // checked against SlopeCount because it indexes the array directly, and an empty name
        // after '=' is refused.
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            u32 sector = 0;
            ok = keyValue(words[i], k, value) && cookNumber(k, sector) &&
                 sector < QAN::FriseConfig::SlopeCount && !value.empty();
            if (ok)
                c.m_FriseTextureConfigFriendlyBySlope[sector] = QAN::StringID(value.c_str());
        }
    }
    else if (key == "sway")
    {
        // sway speed=GLOBAL,X,Y sync=ALL,X,Y amplitude=X,Y [angle=RADIANS]
        // [rotation=RADIANS]: the vertex animation of swaying strips.
        QAN::VertexAnim& a = c.m_vtxAnim;
        ok = words.size() >= 2;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            ok = keyValue(words[i], k, value) && floats(value, v);
            // Leaves before v is looked at, because after a failed read it may hold part of a list
            // or the values of the previous word.
            if (!ok)
                break;
            // 'angle' also raises m_angleUsed, so angle=0 differs from leaving the angle out. The
            // other options just store their numbers.
            if (k == "speed" && v.size() == 3)
                a.m_globalSpeed = v[0], a.m_speedX = v[1], a.m_speedY = v[2];
            else if (k == "sync" && v.size() == 3)
                a.m_sync = v[0], a.m_syncX = v[1], a.m_syncY = v[2];
            else if (k == "amplitude" && v.size() == 2)
                a.m_amplitudeX = v[0], a.m_amplitudeY = v[1];
            else if (k == "angle" && v.size() == 1)
                a.m_angleUsed = 1, a.m_angle.m_value = v[0];
            else if (k == "rotation" && v.size() == 1)
                a.m_globalRotSpeed.m_value = v[0];
            else
                ok = false;
        }
    }
    else if (key == "patch")
    {
        // patch coeffOffset=F scale=F oriented=0|1 angleMin=RADIANS: the
        // patched pipe's run ends and corner patches.
        ok = words.size() >= 2;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            // All patch options take one number, so the count is checked once here and the
            // branches below can read v[0] directly.
            ok = keyValue(words[i], k, value) && floats(value, v) && v.size() == 1;
            if (!ok)
                break;
            if (k == "coeffOffset")
                c.m_patchCoeffOffset = v[0];
            else if (k == "scale")
                c.m_patchScale = v[0];
            else if (k == "oriented")
                c.m_patchOriented = v[0] != 0.f ? 1 : 0;
            else if (k == "angleMin")
                c.m_patchAngleMin.m_value = v[0];
            else
                ok = false;
        }
    }
    else if (key == "extremityScale")
        ok = words.size() == 3 && cookFloat(words[1], c.m_extremityScale.m_x) &&
             cookFloat(words[2], c.m_extremityScale.m_y);
    else if (key == "fluid")
    {
        ok = words.size() >= 2;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            ok = keyValue(words[i], k, value) && fluidOption(k, value, c.m_fluid);
        }
    }
    else if (key == "fluidLayer")
    {
        // One more layer of the surface (the first is the texture's own).
        QAN::FluidFriseLayer layer;
        // The options are gathered in a local layer that joins the configuration after all of them
        // have passed, so a bad line doesn't leave a half-filled layer in the list.
        ok = words.size() >= 2;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            u32 rgba = 0;
            ok = keyValue(words[i], k, value);
            // The colour is parsed inside the condition: if it isn't valid hex, no later branch
            // matches 'color' either and the last else marks the line as bad.
            if (ok && k == "color" && hex32(value, rgba))
            {
                const QAN::ColorInteger ci(rgba);
                // The layer keeps its colour as floats with alpha first, while the source gives
                // packed bytes. Each byte is divided by 255, so 255 becomes 1 and 128 about 0.502.
                layer.m_color = QAN::Color(ci.getAlpha() / 255.f, ci.getRed() / 255.f, ci.getGreen() / 255.f,
                                           ci.getBlue() / 255.f);
            }
            else if (ok && k == "threshold")
                ok = cookFloat(value, layer.m_threshold);
            else if (ok && k == "collisionHeight")
                ok = cookFloat(value, layer.m_collisionHeight);
            else if (ok && (k == "gameMaterial" || k == "backGameMaterial"))
            {
                // Both material paths share this check, made before a Path is built from the text;
                // the key then picks the front or the backside field.
                ok = !value.empty() && value.size() <= QAN::Path::MaxTextLength;
                if (ok)
                    (k == "gameMaterial" ? layer.m_gameMaterialPath : layer.m_backsideGameMaterialPath) =
                        QAN::Path(value.c_str());
            }
            else if (ok && k == "forcedHeight")
                ok = cookFloat(value, layer.m_forcedHeightWhenNotColored);
            else if (ok && k == "erosion")
                ok = cookNumber(value, layer.m_erosion);
            else if (ok && k == "backsideInversion")
            {
                u32 flag = 0;
                ok = cookNumber(value, flag) && (layer.m_hasBacksideInversion = flag ? 1 : 0, true);
            }
            else
                ok = false;
        }
        if (ok)
        {
            // As the reader sets them.
            layer.m_gameMaterialIds[0] = layer.m_gameMaterialPath.getStringID();
            // The ids are taken from the paths after the loop because the two material options may
            // come in any order, or not at all.
            layer.m_gameMaterialIds[1] = layer.m_backsideGameMaterialPath.getStringID();
            c.m_fluid.m_layers.push_back(layer);
            // The count is stored apart from the list and has to be brought up to date whenever a
            // layer is added.
            c.m_fluid.m_layerCount = c.m_fluid.m_layers.size();
        }
    }
    else if (key == "cornerFactor")
        ok = one(c.m_cornerFactor);
    else if (key == "skew")
        ok = one(c.m_skewAngle);
    else if (key == "snap")
        ok = words.size() == 3 && cookFloat(words[1], c.m_snapCoeff) && cookFloat(words[2], c.m_snapCoeffUv);
    else if (key == "flexibility")
        ok = one(c.m_flexibility);
    else if (key == "overlay")
        ok = words.size() == 3 && cookFloat(words[1], c.m_density) && cookFloat(words[2], c.m_scale);
    else if (key == "ratioFixed")
        ok = words.size() == 2 && cookNumber(words[1], n) && (c.m_isRatioFixed = n ? 1 : 0, true);
    else if (key == "region")
        ok = words.size() == 2 && (c.m_regionId = QAN::StringID(words[1].c_str()), true);
    else if (key == "gameMaterial")
        ok = words.size() == 2 && (c.m_gameMaterial = QAN::Path(words[1].c_str()), true);
    else if (key == "flipUV")
        ok = words.size() == 3 && cookNumber(words[1], n) && (c.m_isUvFlipX = n ? 1 : 0, true) &&
             cookNumber(words[2], n) && (c.m_isUvFlipY = n ? 1 : 0, true);
    else if (key == "useFriezeFlipToFlipUV")
        ok = words.size() == 2 && cookNumber(words[1], n) && (c.m_useFriezeFlipToFlipUV = n ? 1 : 0, true);
    else if (key == "extrude")
        ok = words.size() == 5 && cookFloat(words[1], c.m_zVtxExtrudeUp) && cookFloat(words[2], c.m_zVtxExtrudeDown) &&
             cookFloat(words[3], c.m_zVtxExtrudeStart) && cookFloat(words[4], c.m_zVtxExtrudeStop);
    else if (key == "gameMaterialStart")
        ok = words.size() == 2 && (c.m_gameMaterialStartExtremity = QAN::Path(words[1].c_str()), true);
    else if (key == "gameMaterialStop")
        ok = words.size() == 2 && (c.m_gameMaterialStopExtremity = QAN::Path(words[1].c_str()), true);
    else if (key == "collision" || key == "fill")
    {
        ok = words.size() >= 2;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            // 'collision' and 'fill' differ only in the parser each word goes to, so they share
            // the loop and the messages.
            ok = keyValue(words[i], k, value) &&
                 (key == "collision" ? collisionOption(k, value, c.m_collisionFrieze) : fillOption(k, value, c.m_fill));
            if (!ok)
                error = "bad " + key + " option '" + words[i] + "'";
        }
        // Returns here so that the message naming the bad word isn't replaced by the general one
        // at the end. With no options the loop never ran and the text is still empty, provided the
        // caller passed it in empty; that case gets its own message.
        return ok ? true : (error.empty() ? (error = "no " + key + " options", false) : false);
    }
    else if (key == "texture")
    {
        // Filled apart from the configuration and added when every option is good. A 'texture'
        // line with no options is accepted and adds an entry with the defaults.
        QAN::FriseTextureConfig tex;
        ok = true;
        for (size_t i = 1; i < words.size() && ok; ++i)
        {
            std::string k, value;
            ok = keyValue(words[i], k, value) && textureOption(k, value, tex);
            if (!ok)
                error = "bad texture option '" + words[i] + "'";
        }
        if (ok)
            c.m_textureConfigs.push_back(tex);
        return ok;
    }
    else
        return error = "unknown frieze configuration setting '" + key + "'", false;
    // The general message for settings that haven't returned by now; it names the key but not
    // which of its words was wrong.
    if (!ok)
        error = "bad value for '" + key + "'";
    return ok;
}

// Each accepted line adds one entry to the configuration, and generateMetaFrieze makes one frieze
// from each entry in the same order. The entry is built locally and added last, so a refused line
// leaves the list as it was.
bool FriezeCook::metaConfigStatement(const std::vector<std::string>& words, QAN::MetaFriezeConfig& config,
                                     std::string& error)
{
    if (words[0] != "frieze" || words.size() < 2)
        return error = "expected 'frieze CONFIG [worldOffset=x,y,z] [localOffset=F] [scale=F]'", false;
    if (words[1].size() > QAN::Path::MaxTextLength)
        return error = "configuration path too long", false;
    QAN::MetaFriezeParams params;
    params.m_path = QAN::Path(words[1].c_str());
    for (size_t i = 2; i < words.size(); ++i)
    {
        std::string k, value;
        std::vector<f32> v;
        // k and v are tested below behind ok, because neither can be relied on when the word has
        // no '=' or its value isn't a list of numbers.
        bool ok = keyValue(words[i], k, value) && floats(value, v);
        if (ok && k == "worldOffset" && v.size() == 3)
            params.m_worldOffset = QAN::Vec3d(v[0], v[1], v[2]);
        else if (ok && k == "localOffset" && v.size() == 1)
            params.m_localOffset = v[0];
        else if (ok && k == "scale" && v.size() == 1)
            params.m_scale = v[0];
        else
            return error = "bad meta-frieze option '" + words[i] + "'", false;
    }
    config.m_paramList.push_back(params);
    return true;
}

// Makes the friezes a meta-frieze stands for, one per configuration entry, and adds them to the
// scene. Each takes the meta-frieze's position plus the entry's world offset, its angle and the
// entry's scale, and gets its own copy of the points, shifted sideways by the local offset. The
// meta-frieze's points must have been read before. If an entry fails, the friezes made for the
// entries before it are already in the scene.
bool FriezeCook::generateMetaFrieze(QAN::Scene& scene, QAN::MetaFrieze& meta, const QAN::MetaFriezeConfig& config,
                                    std::string& error)
{
    const QAN::PolyPointList& points = meta.m_pointsList;
    const u32 n = points.getPosCount();
    // With fewer than two points there is no edge to take a direction from.
    if (n < 2)
        return error = "meta-frieze '" + std::string(meta.getUserFriendly().cStr()) + "' needs two points or more", false;
    meta.m_configCRC = meta.getTemplatePath().getStringID().getId();
    // Both lists are emptied and then filled together in the loop, so the same position in each
    // belongs to the same configuration entry.
    meta.m_friezePathList.clear();
    meta.m_friezePrimitiveParameters.clear();
    const QAN::Vec3d base = meta.getLocalInitialPos();
    for (u32 i = 0; i < config.m_paramList.size(); ++i)
    {
        const QAN::MetaFriezeParams& params = config.m_paramList[i];
        // Checked before anything is created for this entry, because the points are divided by the
        // scale further down.
        if (params.m_scale <= 0.f)
            return error = "meta-frieze entry " + std::to_string(i) + ": scale must be above 0", false;
        // The entry's number keeps the names apart: a meta-frieze "wall" with two entries gives
        // "wall_0" and "wall_1". The same name is stored as the object path below, which is how
        // the meta-frieze refers to its friezes, so the two must stay equal.
        const std::string name = std::string(meta.getUserFriendly().cStr()) + "_" + std::to_string(i);
        auto* frieze = new (QAN::MemoryId::mId_Scene) QAN::Frise();
        scene.m_FriseList.push_back(frieze);
        frieze->setUserFriendly(QAN::String8(name.c_str()));
        frieze->setTemplatePath(params.m_path);
        Placement p;
        p.pos = QAN::Vec3d(base.m_x + params.m_worldOffset.m_x, base.m_y + params.m_worldOffset.m_y,
                           base.m_z + params.m_worldOffset.m_z);
        p.angle = meta.getLocalInitialRot();
        p.scale = QAN::Vec2d(params.m_scale, params.m_scale);
        frieze->setLocalInitialPos(p.pos);
        frieze->setLocalInitialRot(p.angle);
        frieze->setLocalInitialScale(p.scale);
        frieze->m_xfForCook = transformOf(p);
        frieze->m_depthForCook = p.pos.m_z;
        // Each point pushed along the line's left normal there (the mean of
        // its two edges' directions), then given in the frieze's scaled
        // space so the strip follows the meta-frieze's line at any scale.
        for (u32 k = 0; k < n; ++k)
        {
            // At the ends the missing neighbour is replaced by the point itself, so the direction
            // there is that of the one edge. Elsewhere it runs from the previous point to the
            // next, which gives a longer edge more weight.
            const QAN::Vec2d& before = points.getPosAt(k == 0 ? 0 : k - 1);
            const QAN::Vec2d& after = points.getPosAt(k + 1 < n ? k + 1 : n - 1);
            f32 dx = after.m_x - before.m_x, dy = after.m_y - before.m_y;
            const f32 length = std::sqrt(dx * dx + dy * dy);
            // If the two neighbours coincide there is no direction; zero is used instead of
            // dividing by zero, and the point then isn't shifted.
            dx = length > 0.f ? dx / length : 0.f;
            dy = length > 0.f ? dy / length : 0.f;
            const QAN::Vec2d& at = points.getPosAt(k);
            // The left normal of (dx, dy) is (-dy, dx). For the points (0,0), (4,0), (4,3) the
            // middle one has direction (4,3)/5 = (0.8, 0.6); a local offset of 0.5 moves it to
            // (3.7, 0.4). With scale 2 it is stored as (1.85, 0.2), which the frieze's scale
            // brings back to (3.7, 0.4).
            const QAN::Vec2d pushed(at.m_x - dy * params.m_localOffset, at.m_y + dx * params.m_localOffset);
            frieze->m_pointsList.addPoint(QAN::Vec2d(pushed.m_x / params.m_scale, pushed.m_y / params.m_scale), -1);
        }
        frieze->m_pointsList.m_loop = points.m_loop;
        frieze->m_pointsList.executeRecomputeData();
        frieze->m_switchExtremityStart = meta.m_switchExtremityStart;
        frieze->m_switchExtremityStop = meta.m_switchExtremityStop;
        meta.m_friezePathList.push_back(QAN::ObjectPath(QAN::String8(name.c_str())));
        meta.m_friezePrimitiveParameters.push_back(frieze->m_primitiveParamSerialized);
    }
    return true;
}

// Applies one scene line. handled comes back false, with no error text, when the key isn't one of
// these, so the caller must look at it before taking the false result as a failure. 'last' is the
// frieze that the following lines add to: a 'frieze' line sets it, a 'metafrieze' line clears it,
// and the other lines leave it as it is.
bool FriezeCook::sceneStatement(const std::vector<std::string>& words, QAN::Scene& scene, QAN::Frise*& last,
                                bool& handled, std::string& error)
{
    handled = true;
    const std::string& key = words[0];
    if (key == "frieze")
    {
        if (words.size() < 3)
            return error = "expected 'frieze NAME CONFIG [pos=..] [angle=..] [scale=..] [flip=..]'", false;
        auto* frieze = new (QAN::MemoryId::mId_Scene) QAN::Frise();
        // The frieze joins the scene before its options are read, so a bad option leaves it in the
        // list; 'last' still points to the earlier frieze then.
        scene.m_FriseList.push_back(frieze);
        frieze->setUserFriendly(QAN::String8(words[1].c_str()));
        frieze->setTemplatePath(QAN::Path(words[2].c_str()));
        Placement p;
        for (size_t i = 3; i < words.size(); ++i)
            if (!placementOption(words[i], p))
                return error = "bad frieze option '" + words[i] + "'", false;
        frieze->setLocalInitialPos(p.pos);
        frieze->setLocalInitialRot(p.angle);
        frieze->setLocalInitialScale(p.scale);
        frieze->setLocalInitialFlip(p.flip);
        // The cook transform starts out equal to the frieze's own placement, and a later 'cook'
        // line may replace it.
        frieze->m_xfForCook = transformOf(p);
        frieze->m_depthForCook = p.pos.m_z;
        last = frieze;
        return true;
    }
    if (key == "metafrieze")
    {
        if (words.size() < 3)
            return error = "expected 'metafrieze NAME CONFIG [pos=..] [angle=..] [switch=START,STOP]'", false;
        // The options are read in full before the meta-frieze is created, so a bad one leaves the
        // scene unchanged.
        Placement p;
        bbool switches[2] = {0, 0};
        for (size_t i = 3; i < words.size(); ++i)
        {
            std::string k, value;
            std::vector<f32> v;
            // keyValue runs first and fills k, which the next branch relies on. Scale and flip are
            // refused although placementOption knows them: generateMetaFrieze takes the scale from
            // the configuration entries and sets no flip.
            if (keyValue(words[i], k, value) && k == "switch" && floats(value, v) && v.size() == 2)
            {
                switches[0] = v[0] != 0.f ? 1 : 0;
                switches[1] = v[1] != 0.f ? 1 : 0;
            }
            else if (k == "scale" || k == "flip" || !placementOption(words[i], p))
                return error = "bad meta-frieze option '" + words[i] + "'", false;
        }
        auto* meta = new (QAN::MemoryId::mId_Scene) QAN::MetaFrieze();
        scene.m_MetaFriezeList.push_back(meta);
        meta->setUserFriendly(QAN::String8(words[1].c_str()));
        meta->setTemplatePath(QAN::Path(words[2].c_str()));
        meta->m_switchExtremityStart = switches[0];
        meta->m_switchExtremityStop = switches[1];
        meta->setLocalInitialPos(p.pos);
        meta->setLocalInitialRot(p.angle);
        // The points that follow are the meta-frieze's.
        last = nullptr;
        return true;
    }
    // This list has to match the branches below: a key handled there but absent here would be
    // reported as not handled. It also lets the last branch take whatever remains as 'indices'.
    if (key != "points" && key != "loop" && key != "uv" && key != "cook" && key != "vertices" && key != "indices" &&
        key != "hole" && key != "lock" && key != "pipeSwitch")
    {
        handled = false;
        return false;
    }
    // With no current frieze, points and loop go to the newest meta-frieze, where
    // generateMetaFrieze picks them up. Other keys, such as 'uv' or 'hole', end in the error below
    // when they follow a 'metafrieze' line.
    if (!last && (key == "points" || key == "loop") && !scene.m_MetaFriezeList.empty())
    {
        QAN::PolyPointList& points = scene.m_MetaFriezeList.back()->m_pointsList;
        if (key == "loop")
            return points.m_loop = 1, words.size() == 1 || (error = "'loop' takes nothing", false);
        std::vector<f32> v;
        for (size_t i = 1; i < words.size(); ++i)
        {
            if (!floats(words[i], v) || v.size() != 2)
                return error = "bad point '" + words[i] + "'", false;
            points.addPoint(QAN::Vec2d(v[0], v[1]), -1);
        }
        points.executeRecomputeData();
        return true;
    }
    if (!last)
        return error = "'" + key + "' before any 'frieze'", false;
    QAN::Frise& f = *last;
    std::vector<f32> v;
    if (key == "points")
    {
        for (size_t i = 1; i < words.size(); ++i)
        {
            if (!floats(words[i], v) || v.size() != 2)
                return error = "bad point '" + words[i] + "'", false;
            f.m_pointsList.addPoint(QAN::Vec2d(v[0], v[1]), -1);
        }
        // Run once the whole line has been added, not after each point. A frieze's points may be
        // spread over several lines, and each line ends with a recompute.
        f.m_pointsList.executeRecomputeData();
        return true;
    }
    if (key == "loop")
    {
        f.m_pointsList.m_loop = 1;
        return words.size() == 1 || (error = "'loop' takes nothing", false);
    }
    if (key == "hole")
    {
        // hole INDEX visual|collision|both: the edge leaving point INDEX.
        u32 index = 0;
        static const char* const kinds[] = {"none", "collision", "visual", "both"};
        // The index is checked against the points read so far, so the 'points' line has to come
        // first.
        if (words.size() != 3 || !cookNumber(words[1], index) || index >= f.m_pointsList.getPosCount())
            return error = "expected 'hole INDEX visual|collision|both' after the points", false;
        // The position in the table is the enumeration's value, so the order of the names matters:
        // "visual" is found at 2 and stored as HoleMode(2). The search starts at 1, so "none" is
        // not accepted as a hole kind.
        for (u32 k = 1; k < 4; ++k)
            if (words[2] == kinds[k])
            {
                f.m_pointsList.m_edgeData[index].m_holeMode = QAN::PolyLineEdge::HoleMode(k);
                return true;
            }
        return error = "bad hole kind '" + words[2] + "'", false;
    }
    if (key == "lock")
    {
        // lock top|right|left|bottom|none|switch: the zone every pipe edge
        // takes, or one run per edge.
        static const char* const locks[] = {"top", "right", "left", "bottom", "none", "switch"};
        // The word count is part of the loop condition: a line with too few or too many words
        // skips the search and gets the error below. As with the hole kinds, the position of the
        // name becomes the enumeration's value.
        for (u32 k = 0; k < 6 && words.size() == 2; ++k)
            if (words[1] == locks[k])
            {
                f.m_lockTexture = QAN::Frise::LockTexture(k);
                return true;
            }
        return error = "expected 'lock top|right|left|bottom|none|switch'", false;
    }
    if (key == "pipeSwitch")
    {
        // pipeSwitch 0..3: which caps of a one-edge pipe take the switch
        // texture (1 start, 2 stop, 3 both).
        u32 value = 0;
        if (words.size() != 2 || !cookNumber(words[1], value) || value > 3)
            return error = "expected 'pipeSwitch 0|1|2|3'", false;
        f.m_switchTexturePipeExtremity = value;
        return true;
    }
    if (key == "uv")
    {
        for (size_t i = 1; i < words.size(); ++i)
        {
            std::string k, value;
            if (!keyValue(words[i], k, value) || !floats(value, v))
                return error = "bad uv option '" + words[i] + "'", false;
            // Each option writes both of its fields at once, so a pair can't be set by halves. The
            // atlas values are refused when negative, before they are converted to unsigned.
            if (k == "offset" && v.size() == 2)
                f.m_uvXoffSet = v[0], f.m_uvYoffSet = v[1];
            else if (k == "flip" && v.size() == 2)
                f.m_uvX_flip = v[0] != 0.f, f.m_uvY_flip = v[1] != 0.f;
            else if (k == "tile" && v.size() == 1)
                f.m_uvY_tile = v[0];
            else if (k == "switch" && v.size() == 2)
                f.m_switchExtremityStart = v[0] != 0.f, f.m_switchExtremityStop = v[1] != 0.f;
            else if (k == "atlas" && v.size() == 2 && v[0] >= 0.f && v[1] >= 0.f)
                f.m_atlasIndex = QAN::f32ToU32Saturate(v[0]), f.m_atlasTessellationIndex = QAN::f32ToU32Saturate(v[1]);
            else
                return error = "bad uv option '" + words[i] + "'", false;
        }
        return true;
    }
    if (key == "cook")
    {
        // Starts from the neutral placement and not from the frieze's own: "cook angle=1" cooks at
        // position (0, 0) with scale 1, wherever the frieze stands. The frieze's initial position,
        // angle and scale aren't changed.
        Placement p;
        for (size_t i = 1; i < words.size(); ++i)
            if (!placementOption(words[i], p))
                return error = "bad cook option '" + words[i] + "'", false;
        // Marks the frieze as bringing its own strips; without this flag the vertices and indices
        // lines are refused.
        f.m_preComputedForCook = 1;
        f.m_xfForCook = transformOf(p);
        f.m_depthForCook = p.pos.m_z;
        return true;
    }
    if (!f.m_preComputedForCook)
        return error = "'" + key + "' needs a 'cook' line before it", false;
    if (key == "vertices")
    {
        for (size_t i = 1; i < words.size(); ++i)
        {
            const std::vector<std::string> parts = split(words[i], ',');
            QAN::VertexPCT vertex;
            u32 color = 0;
            // Holds the five floats of a vertex without its colour. They are read further down
            // only if every part was good, so they need no starting values.
            f32 n[5];
            bool ok = parts.size() == 6 && hex32(parts[3], color);
            // k walks the six parts and j the float slots, and the colour at part 3 is skipped
            // without using up a slot: parts 0, 1, 2 go to n[0..2] and parts 4, 5 (u, v) to n[3]
            // and n[4].
            for (u32 k = 0, j = 0; ok && k < 6; ++k)
                if (k != 3)
                    ok = cookFloat(parts[k], n[j++]);
            if (!ok)
                return error = "bad vertex '" + words[i] + "' (x,y,z,RRGGBBAA,u,v)", false;
            vertex.m_pos = QAN::Vec3d(n[0], n[1], n[2]);
            vertex.m_color = color;
            vertex.m_uv = QAN::Vec2d(n[3], n[4]);
            f.m_meshBuildData.m_staticVertexList.push_back(vertex);
        }
        return true;
    }
    // indices TEXTURE i,i,i,...
    QAN::Frise::IndexList list;
    u32 tex = 0;
    if (words.size() != 3 || !cookNumber(words[1], tex))
        return error = "expected 'indices TEXTURE i,i,i,...'", false;
    list.m_idTexConfig = tex;
    for (const std::string& part : split(words[2], ','))
    {
        u32 index = 0;
        // The indices are stored in 16 bits, so a larger one is refused here and not cut off by
        // the cast. Whether it lies within the vertices is checked in finishScene, because
        // vertices may still follow.
        if (!cookNumber(part, index) || index > 0xFFFFu)
            return error = "bad index '" + part + "'", false;
        list.m_list.push_back(u16(index));
    }
    if (list.m_list.size() % 3 != 0)
        return error = "indices come three to a triangle", false;
    // Each 'indices' line adds a list of its own with its texture number, so one frieze can have
    // several.
    f.m_meshBuildData.m_staticIndexList.push_back(list);
    return true;
}

// Checks each frieze's cooked strips and makes the static data holding their boxes. It has to run
// after the last 'vertices' and 'indices' line, as later vertices would not be in the boxes. It
// stops at the first bad frieze, leaving the earlier ones finished.
bool FriezeCook::finishScene(QAN::Scene& scene, std::string& error)
{
    for (QAN::Frise* f : scene.m_FriseList)
    {
        QAN::Frise::MeshBuildData& b = f->m_meshBuildData;
        // A frieze with neither vertices nor indices has no cooked strips and is passed over;
        // having just one of the two goes on to the checks.
        if (b.m_staticVertexList.empty() && b.m_staticIndexList.empty())
            continue;
        const u32 count = b.m_staticVertexList.size();
        // Indices count from 0, so with 4 vertices the highest good one is 3 and an index of 4 is
        // reported.
        for (const QAN::Frise::IndexList& list : b.m_staticIndexList)
            for (u16 index : list.m_list)
                if (index >= count)
                    return error = "frieze '" + std::string(f->getUserFriendly().cStr()) + "': index " +
                                   std::to_string(index) + " past its " + std::to_string(count) + " vertices",
                           false;
        // Also makes sure there is a first vertex, which the box below starts from.
        if (count < 3 || b.m_staticIndexList.empty())
            return error = "frieze '" + std::string(f->getUserFriendly().cStr()) +
                           "': cooked strips need 3 vertices and an index list",
                   false;
        // Built here by the cooker: its boxes are already set.
        if (f->m_pMeshStaticData)
            continue;
        auto* data = new (QAN::MemoryId::mId_Frieze) QAN::Frise::MeshStaticData();
        // Starts at the first vertex and not at the origin, which would otherwise be included in
        // the box even when the strip lies far from it.
        QAN::AABB box(b.m_staticVertexList[0].m_pos);
        for (const QAN::VertexPCT& v : b.m_staticVertexList)
            box.grow(v.m_pos);
        data->m_aabbLocal = box;
        // The vertices are in the frieze's local space, so the world box comes from the local one
        // through the cook transform, which must be final by now.
        QAN::Frise::transformLocalAabbToWorld(box, data->m_aabbWorld, f->m_xfForCook);
        f->m_pMeshStaticData = data;
    }
    return true;
}

} // namespace QANTools
