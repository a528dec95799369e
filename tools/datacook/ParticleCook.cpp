/*
 * Turns the text of particle generators and effect banks into engine templates. Key and value
 * options go to templateOption, while whole lines such as 'fxdesc', 'input', 'phase' and 'curve'
 * go to statement, which applies them to the template passed as last. Both a lone generator and
 * each effect of a bank hold the same generator parameters, so they share generatorOption,
 * phaseStatement and curveStatement. Order matters inside a bank: phases and curves attach to the
 * most recently added effect. What can be judged only once the lines have been read, such as a
 * missing phase or texture, is left to findFault and descriptorFault.
 */
#include "ParticleCook.h"

#include "core/math/MathTools.h"
#include "core/serializer/ObjectFactory.h"
#include "core/memory/Memory.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"

#include <new>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace QANTools
{

namespace
{

// Base of the number parsers below. It wants at least one number and rejects the whole text at the
// first bad part; out may then hold the parts before it, so callers read it only after true.
// curveStatement passes ':' as separator to split a single point.
bool numbers(const std::string& text, std::vector<f32>& out, char separator = ',')
{
    out.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, separator);)
    {
        if (part.empty())
            return false;
        char* end = nullptr;
        const f32 v = std::strtof(part.c_str(), &end);
        // Trailing text such as "2x" is refused, and so are "inf", "nan" and numbers too large for
        // an f32, which strtof turns into infinity.
        if (*end != 0 || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return !out.empty();
}

// Exactly one number; value is left alone on failure, because the assignment is reached only after
// the checks before it.
bool one(const std::string& text, f32& value)
{
    std::vector<f32> v;
    return numbers(text, v) && v.size() == 1 && (value = v[0], true);
}

// Reads a whole number from 0 to max by way of f32: "3" and "3.0" pass, "3.5" fails the floor
// comparison and "-1" the lower bound. The range is checked before the conversion to u32.
bool whole(const std::string& text, u32& value, u32 max)
{
    f32 f = 0.0f;
    return one(text, f) && f >= 0.0f && f <= f32(max) && f == std::floor(f) && (value = u32(f), true);
}

// Accepts 0 or 1. It writes a bbool, so fields of another type are set through a local and a cast
// by the callers.
bool flag(const std::string& text, bbool& value)
{
    u32 v = 0;
    return whole(text, v, 1) && (value = bbool(v), true);
}

bool vec2(const std::string& text, QAN::Vec2d& out)
{
    std::vector<f32> v;
    return numbers(text, v) && v.size() == 2 && (out = QAN::Vec2d(v[0], v[1]), true);
}

bool vec3(const std::string& text, QAN::Vec3d& out)
{
    std::vector<f32> v;
    return numbers(text, v) && v.size() == 3 && (out = QAN::Vec3d(v[0], v[1], v[2]), true);
}

// Text order is minimum x, minimum y, maximum x, maximum y. A minimum above its maximum is
// refused, while equal values, a box without width or height, pass.
bool box(const std::string& text, QAN::AABB& out)
{
    std::vector<f32> v;
    if (!numbers(text, v) || v.size() != 4 || v[0] > v[2] || v[1] > v[3])
        return false;
    out = QAN::AABB(QAN::Vec2d(v[0], v[1]), QAN::Vec2d(v[2], v[3]));
    return true;
}

// "r,g,b" (alpha 1) or "r,g,b,a".
bool colour(const std::string& text, QAN::Color& c)
{
    std::vector<f32> v;
    if (!numbers(text, v) || (v.size() != 3 && v.size() != 4))
        return false;
    // The Color constructor takes alpha first, the text has it last. "1,0.5,0" becomes Color(1, 1,
    // 0.5, 0), with the leading 1 being the default alpha.
    c = QAN::Color(v.size() == 4 ? v[3] : 1.0f, v[0], v[1], v[2]);
    return true;
}

// Looks a word up in a list of name and value pairs, with exact, case-sensitive matching. An
// unknown word returns false and leaves out unchanged.
template <typename E>
bool named(const std::string& text, std::initializer_list<std::pair<const char*, E>> names, E& out)
{
    for (const auto& [name, value] : names)
        if (text == name)
            return (out = value, true);
    return false;
}

// The options of a generator template and its material, shared by the
// generator component and the FX bank's descriptors.
bool generatorOption(const std::string& key, const std::string& value, QAN::QAN_ParticleGenerator_Template& g,
                     QAN::GFXMaterialSerializable& material)
{
    QAN::ParticleGeneratorParameters& p = g.m_params;
    // The length is checked before a Path is made from the text, and an empty texture is refused
    // at once. generatorFault later catches the case where no texture was given at all.
    if (key == "texture")
        return !value.empty() && value.size() <= QAN::Path::MaxTextLength &&
               (material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path(value.c_str())), true);
    // whole lets 0 through, so the separate test is what demands at least one particle.
    if (key == "maxParticles")
        return whole(value, p.m_maxParticles, QAN::QAN_ParticleGenerator::maxAllowedParticles) && p.m_maxParticles > 0;
    if (key == "emitCount")
        return whole(value, p.m_emitParticlesCount, 0xFFFFFFFEu);
    if (key == "batch")
        return whole(value, p.m_emitBatchCount, QAN::QAN_ParticleGenerator::maxAllowedParticles);
    if (key == "split")
        return whole(value, p.m_nSplit, 360);
    if (key == "orientDir")
        return whole(value, p.m_orientDir, 2);
    // Both frames are read into one u32 and the key picks the field. The fields are signed, hence
    // the cast, and 4095 is the highest frame accepted.
    if (key == "startFrame" || key == "endFrame")
    {
        u32 f = 0;
        return whole(value, f, 4095) && ((key == "startFrame" ? g.m_startAnimIndex : g.m_endAnimIndex) = s32(f), true);
    }
    // The source gives the enum's number, bounded by BOOL_cond before it is cast to the enum type.
    if (key == "useMatrix")
    {
        u32 m = 0;
        return whole(value, m, QAN::BOOL_cond) && (p.m_useMatrix = QAN::BOOL_COND(m), true);
    }
    if (key == "genType")
        return named<QAN::PARGEN_GEN_TYPE>(value,
                                           {{"points", QAN::PARGEN_GEN_POINTS},
                                            {"rectangle", QAN::PARGEN_GEN_RECTANGLE},
                                            {"circle", QAN::PARGEN_GEN_CIRCLE},
                                            {"bezier", QAN::PARGEN_GEN_BEZIER},
                                            {"sphere", QAN::PARGEN_GEN_SPHERE},
                                            {"hemisphere", QAN::PARGEN_GEN_HEMISPHERE}},
                                           p.m_genGenType);
    if (key == "mode")
        return named<QAN::PARGEN_MODE>(value,
                                       {{"follow", QAN::PARGEN_MODE_FOLLOW},
                                        {"complex", QAN::PARGEN_MODE_COMPLEX},
                                        {"manual", QAN::PARGEN_MODE_MANUAL}},
                                       p.m_genMode);
    if (key == "emitMode")
        return named<QAN::PARGEN_EMITMODE>(value,
                                           {{"overtime", QAN::PARGEN_EMITMODE_OVERTIME},
                                            {"allatonce", QAN::PARGEN_EMITMODE_ALLATONCE}},
                                           p.m_genEmitMode);
    if (key == "grav")
        return vec3(value, p.m_grav);
    if (key == "acc")
        return vec3(value, p.m_acc);
    if (key == "pivot")
        return vec2(value, p.m_pivot);
    if (key == "bounding")
        return box(value, p.m_bounding);
    // The field is an s32, so the flag goes through a local bbool first.
    if (key == "followBezier")
    {
        bbool b = 0;
        return flag(value, b) && (p.m_FollowBezier = s32(b), true);
    }
    if (key == "posOffset")
        return vec3(value, p.m_posOffset);
    // The two arrays are matched by index, so a new option needs its entry at the same position in
    // both. The loop is bounded by the first array.
    bbool* flags[] = {&g.m_computeAABB, &g.m_useAnim, &g.m_loop, &p.m_randomizeDirection, &p.m_disableLight,
                      &p.m_getAtlasSize};
    const char* flagNames[] = {"computeAABB", "useAnim", "loop", "randomDir", "disableLight", "atlasSize"};
    for (size_t i = 0; i < std::size(flags); ++i)
        if (key == flagNames[i])
            return flag(value, *flags[i]);
    // Matched by index like the flags above: "friction" is entry 5 of the names and &p.m_friction
    // entry 5 of the pointers. Values are stored as written, without a range check or unit
    // conversion.
    f32* floats[] = {&p.m_freq, &p.m_circleRadius, &p.m_innerCircleRadius, &p.m_velNorm, &p.m_velocityVar,
                     &p.m_friction, &p.m_uniformScale, &g.m_AnimUVfreq, &p.m_renderPrio, &p.m_dieFadeTime,
                     &p.m_emitterMaxLifeTime, &p.m_velParamAngle, &p.m_velParamAngleDelta, &p.m_splitDelta.m_value,
                     &p.m_genBezierStart, &p.m_genBezierEnd, &p.m_genBezierDensity};
    const char* floatNames[] = {"freq", "circleRadius", "innerRadius", "velNorm", "velVar", "friction",
                                "uniformScale", "uvFreq", "renderPrio", "dieFade", "emitterLife", "velAngle",
                                "velAngleDelta", "splitDelta", "bezierStart", "bezierEnd", "bezierDensity"};
    for (size_t i = 0; i < std::size(floats); ++i)
        if (key == floatNames[i])
            return one(value, *floats[i]);
    return false;
}

// Builds the phase in a local and appends it only when every option was good, so a bad line leaves
// the generator's phase list as it was. Options not given keep the defaults of ParPhase.
bool phaseStatement(const std::vector<std::string>& words, QAN::ParticleGeneratorParameters& p, std::string& error)
{
    QAN::ParPhase phase;
    for (size_t w = 1; w < words.size(); ++w)
    {
        const size_t eq = words[w].find('=');
        // A word without '=' becomes a key with an empty value. The value parsers reject empty
        // text, so such a word ends up as a bad option.
        const std::string key = eq == std::string::npos ? words[w] : words[w].substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : words[w].substr(eq + 1);
        bool good = false;
        if (key == "time")
            good = one(value, phase.m_phaseTime) && phase.m_phaseTime > 0.0f;
        else if (key == "delta")
            good = one(value, phase.m_deltaphasetime);
        else if (key == "color")
            good = colour(value, phase.m_colorMin) && (phase.m_colorMax = phase.m_colorMin, true);
        else if (key == "colorMin")
            good = colour(value, phase.m_colorMin);
        else if (key == "colorMax")
            good = colour(value, phase.m_colorMax);
        else if (key == "size")
            good = vec2(value, phase.m_sizeMin) && (phase.m_sizeMax = phase.m_sizeMin, true);
        else if (key == "sizeMin")
            good = vec2(value, phase.m_sizeMin);
        else if (key == "sizeMax")
            good = vec2(value, phase.m_sizeMax);
        else if (key == "anim")
        {
            std::vector<f32> v;
            // First and last frame, whole numbers from -1 to 4095. The range and floor checks come
            // before the casts to s32, and both fields are set together or not at all.
            good = numbers(value, v) && v.size() == 2 && v[0] >= -1.0f && v[1] >= -1.0f && v[0] <= 4095.0f &&
                   v[1] <= 4095.0f && v[0] == std::floor(v[0]) && v[1] == std::floor(v[1]) &&
                   (phase.m_animStart = s32(v[0]), phase.m_animEnd = s32(v[1]), true);
        }
        else if (key == "stretch")
            good = flag(value, phase.m_animstretchtime);
        else if (key == "blend")
            good = flag(value, phase.m_blendToNextPhase);
        // good starts false for each word, so an unknown key arrives here as well as a bad value.
        if (!good)
            return error = "bad phase option '" + words[w] + "'", false;
    }
    // The limit is tested before the append, so the sixteenth phase is accepted and a seventeenth
    // is refused.
    if (p.m_phaseList.size() >= 16)
        return error = "at most 16 phases", false;
    p.m_phaseList.push_back(phase);
    // The count is stored beside the list and must be kept equal to its size.
    p.m_nbPhase = p.m_phaseList.size();
    return true;
}

// Maps the source's curve name to the curve inside p. The pointer returned aims into p and is
// valid only as long as p is; an unknown name gives null.
QAN::ParCurve* curveNamed(const std::string& name, QAN::ParticleGeneratorParameters& p)
{
    const std::pair<const char*, QAN::ParCurve*> curves[] = {
            {"size", &p.m_parSize},
            {"sizeY", &p.m_parSizeY},
            {"alpha", &p.m_parAlpha},
            {"rgb", &p.m_parRGB},
            {"velocityMult", &p.m_parVelocityMult},
            {"angle", &p.m_parAngle},
            {"anim", &p.m_parAnim},
            {"emitAlpha", &p.m_parEmitAlpha},
            {"emitColorFactor", &p.m_parEmitColorFactor},
            {"emitSize", &p.m_parEmitSizeXY},
            {"emitVelocity", &p.m_parEmitVelocity},
            {"emitGravity", &p.m_parEmitGravity},
            {"emitAcceleration", &p.m_parEmitAcceleration},
    };
    for (const auto& [n, curve] : curves)
        if (name == n)
            return curve;
    return nullptr;
}

// Fills one named curve. Time, minimum and maximum are written straight into the curve as they are
// read, whereas the points gather in a local spline that replaces the old one at the end. After a
// failure some of the direct fields may therefore have changed already.
bool curveStatement(const std::vector<std::string>& words, QAN::ParticleGeneratorParameters& p, std::string& error)
{
    QAN::ParCurve* curve = words.size() >= 2 ? curveNamed(words[1], p) : nullptr;
    if (!curve)
        return error = "expected 'curve <name> points=...' with a known curve name", false;
    QAN::Spline spline;
    QAN::Spline::Interpolation interp = QAN::Spline::interp_linear;
    bool hasPoints = false;
    for (size_t w = 2; w < words.size(); ++w)
    {
        const size_t eq = words[w].find('=');
        const std::string key = eq == std::string::npos ? words[w] : words[w].substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : words[w].substr(eq + 1);
        bool good = false;
        if (key == "time")
            good = one(value, curve->m_time) && curve->m_time > 0.0f;
        else if (key == "min")
            good = vec3(value, curve->m_outputMin);
        else if (key == "max")
            good = vec3(value, curve->m_outputMax);
        else if (key == "interp")
            good = named<QAN::Spline::Interpolation>(value,
                                                      {{"linear", QAN::Spline::interp_linear},
                                                       {"spline", QAN::Spline::interp_spline},
                                                       {"constant", QAN::Spline::interp_constant}},
                                                      interp);
        else if (key == "points")
        {
            std::istringstream list(value);
            good = true;
            // Starts below zero so that a first point at time 0 passes the strictly-increasing
            // test. Two points with the same time are refused.
            f32 lastTime = -1.0f;
            for (std::string point; good && std::getline(list, point, ',');)
            {
                std::vector<f32> v;
                // A point is a time followed by one to three values, so two to four numbers in
                // all.
                good = numbers(point, v, ':') && v.size() >= 2 && v.size() <= 4 && v[0] > lastTime;
                if (!good)
                    break;
                lastTime = v[0];
                QAN::Spline::SplinePoint sp;
                sp.m_time = v[0];
                const f32 x = v[1];
                // Missing components repeat the first value: "0.5:2" gives (2, 2, 2) at time 0.5,
                // and "0.5:2:3" gives (2, 3, 2).
                sp.m_vp = QAN::Vec3d(x, v.size() > 2 ? v[2] : x, v.size() > 3 ? v[3] : x);
                spline.m_points.push_back(sp);
            }
            // An empty 'points=' runs the loop zero times with good still true, so the check for
            // at least one point is needed here. More than 64 points are refused too.
            good = good && !spline.m_points.empty() && spline.m_points.size() <= 64;
            hasPoints = good;
        }
        if (!good)
            return error = "bad curve option '" + words[w] + "'", false;
    }
    if (!hasPoints)
        return error = "a curve needs points=", false;
    // The interpolation is applied to the points after the whole line is read, so 'interp' may
    // stand before or after 'points'. Linear is used when it is absent.
    for (QAN::Spline::SplinePoint& sp : spline.m_points)
        sp.m_interp = interp;
    // Called once the points and their interpolation are complete, and before the spline is copied
    // into the curve.
    spline.postLoadForId();
    curve->m_curve = spline;
    // Kept in step with the time: a time of 2 gives 0.5. A 'time' option must be above zero, and
    // without one the curve's existing time is used.
    curve->m_invtime = 1.0f / curve->m_time;
    return true;
}


// Handles the settings that belong to an effect itself; a key it doesn't know is passed on to
// generatorOption, so an effect accepts the generator's options as well.
bool descriptorOption(const std::string& key, const std::string& value, QAN::FxDescriptor_Template& d)
{
    if (key == "minDelay")
        return one(value, d.m_minDelay) && d.m_minDelay >= 0.0f;
    if (key == "maxDelay")
        return one(value, d.m_maxDelay) && d.m_maxDelay >= 0.0f;
    if (key == "angleOffset")
    {
        f32 degrees = 0.0f;
        // The source is in degrees, the stored value in radians: 90 becomes about 1.5708.
        return one(value, degrees) && (d.m_angleOffset.m_value = degrees * (3.14159265358979f / 180.0f), true);
    }
    if (key == "draw2D")
        return flag(value, d.m_draw2D);
    // input<Kind>=<input name>: a generator setting follows that input
    // linearly (min..max of the input onto min..max of the setting).
    QAN::ProceduralInputData* inputs[] = {&d.m_frequencyInput, &d.m_emitCountInput, &d.m_velocityInput,
                                          &d.m_defaultAlphaInput};
    const char* inputNames[] = {"frequencyInput", "emitCountInput", "velocityInput", "alphaInput"};
    for (size_t i = 0; i < std::size(inputs); ++i)
        if (key == inputNames[i])
        {
            // "<name>:<inMin>:<inMax>:<outMin>:<outMax>"
            std::vector<std::string> parts;
            std::istringstream in(value);
            for (std::string part; std::getline(in, part, ':');)
                parts.push_back(part);
            // For "speed:0:10:1:5" the five parts are the input's name, its range 0 to 10 and the
            // setting's range 1 to 5, so an input of 5 stands for a setting of 3. A missing part
            // or an empty name is refused.
            if (parts.size() != 5 || parts[0].empty())
                return false;
            // The four numbers are parsed before any field is assigned, so a bad one leaves the
            // input data unchanged.
            f32 v[4];
            for (int k = 0; k < 4; ++k)
                if (!one(parts[size_t(k) + 1], v[k]))
                    return false;
            inputs[i]->m_input = QAN::StringID(parts[0].c_str());
            inputs[i]->m_minInput = v[0];
            inputs[i]->m_maxInput = v[1];
            inputs[i]->m_minVal = v[2];
            inputs[i]->m_maxVal = v[3];
            return true;
        }
    return generatorOption(key, value, d.m_gen, d.m_material);
}

// Declares an input of the bank with its value type. The line is checked in full before the entry
// is added, so a malformed one adds nothing.
bool inputStatement(const std::vector<std::string>& words, QAN::FxBankComponent_Template& bank, std::string& error)
{
    if (words.size() != 3 || (words[2] != "f32" && words[2] != "u32"))
        return error = "expected 'input <name> f32|u32'", false;
    QAN::InputDesc& desc = bank.m_inputList.emplace_back();
    desc.m_id = QAN::StringID(words[1].c_str());
    desc.m_type = words[2] == "f32" ? QAN::InputType_F32 : QAN::InputType_U32;
    return true;
}

} // namespace

// Adds an effect to the list and reads its options. Callers other than the bank can use it with
// their own list, and the error text then quotes the keyword they used.
bool ParticleCook::descriptorStatement(const std::vector<std::string>& words,
                                       QAN::vector<QAN::FxDescriptor_Template*>& list, std::string& error)
{
    // A '=' in the second word means the name was left out and an option stands in its place.
    if (words.size() < 2 || words[1].find('=') != std::string::npos)
        return error = "expected '" + (words.empty() ? std::string("fxdesc") : words[0]) + " <name> [options]'", false;
    auto* d = new (QAN::MemoryId::mId_Serialization) QAN::FxDescriptor_Template();
    // The effect is in the list before its options are read, so after an error the list still
    // holds it, partly filled.
    list.push_back(d);
    d->m_name = QAN::StringID(words[1].c_str());
    for (size_t w = 2; w < words.size(); ++w)
    {
        const size_t eq = words[w].find('=');
        if (eq == std::string::npos || !descriptorOption(words[w].substr(0, eq), words[w].substr(eq + 1), *d))
            return error = "bad effect option '" + words[w] + "'", false;
    }
    // Compared after the loop so that the two delays may come in either order. If just one was
    // given, it is compared with the template's default for the other.
    if (d->m_maxDelay < d->m_minDelay)
        return error = "maxDelay is below minDelay", false;
    return true;
}

// Lets the caller name the effect directly instead of taking the last one of a bank. A line that
// is neither 'phase' nor 'curve' returns true with handled false, meaning it was not consumed and
// is no error.
bool ParticleCook::descriptorBodyStatement(const std::vector<std::string>& words, QAN::FxDescriptor_Template& d,
                                           bool& handled, std::string& error)
{
    handled = !words.empty() && (words[0] == "phase" || words[0] == "curve");
    if (!handled)
        return true;
    return words[0] == "phase" ? phaseStatement(words, d.m_gen.m_params, error)
                               : curveStatement(words, d.m_gen.m_params, error);
}

void ParticleCook::registerTemplates(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<QAN::ParticleGeneratorComponent_Template>();
    factory.RegisterObject<QAN::FxBankComponent_Template>();
}

bool ParticleCook::templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                                  bool& handled)
{
    if (auto* bank = dynamic_cast<QAN::FxBankComponent_Template*>(&t))
    {
        handled = true;
        // Zero passes whole, so the second test demands at least one instance.
        if (key == "maxInstances")
            return whole(value, bank->m_maxActiveInstance, QAN::FxBankComponent_Template::MAX_ACTIVE_INSTANCES) &&
                   bank->m_maxActiveInstance > 0;
        if (key == "visibilityTest")
        {
            bbool b = 0;
            return flag(value, b) && (bank->m_FxVisibilityTest = int(b), true);
        }
        // handled is already true, so an unknown key on a bank is reported as a bad option and not
        // offered elsewhere.
        return false;
    }
    auto* particles = dynamic_cast<QAN::ParticleGeneratorComponent_Template*>(&t);
    handled = particles != nullptr;
    if (!particles)
        return false;
    if (key == "beginStart")
    {
        bbool b = 0;
        return flag(value, b) && (particles->m_beginStart = b, true);
    }
    return generatorOption(key, value, particles->m_particleGenerator, particles->m_material);
}

// Returns true with handled false for a line that isn't meant for particles. A false result comes
// with handled true and a message in error.
bool ParticleCook::statement(const std::vector<std::string>& words, QAN::ActorComponent_Template* last, bool& handled,
                             std::string& error)
{
    handled = false;
    if (words.empty())
        return true;
    QAN::ParticleGeneratorParameters* p = nullptr;
    // last may be null: dynamic_cast then gives null in both tests, p stays null and the line is
    // left unhandled.
    if (auto* bank = dynamic_cast<QAN::FxBankComponent_Template*>(last))
    {
        // The comma operator sets handled before the statement runs, so it is true even when the
        // statement fails.
        if (words[0] == "fxdesc")
            return handled = true, descriptorStatement(words, bank->m_FxList, error);
        if (words[0] == "input")
            return handled = true, inputStatement(words, *bank, error);
        // Without an effect in the bank p stays null, so a 'phase' or 'curve' line ahead of the
        // first 'fxdesc' is left unhandled.
        if (!bank->m_FxList.empty())
            p = &bank->m_FxList.back()->m_gen.m_params;
    }
    else if (auto* particles = dynamic_cast<QAN::ParticleGeneratorComponent_Template*>(last))
        p = &particles->m_particleGenerator.m_params;
    handled = p && (words[0] == "phase" || words[0] == "curve");
    if (!handled)
        return true;
    return words[0] == "phase" ? phaseStatement(words, *p, error) : curveStatement(words, *p, error);
}

namespace
{
// Names the first thing a finished generator lacks, or gives null. Both checks need the complete
// source, since phases arrive on lines after the generator's own. The texts are literals, so
// callers needn't free them.
const char* generatorFault(const QAN::QAN_ParticleGenerator_Template& g, const QAN::GFXMaterialSerializable& m)
{
    if (g.m_params.m_phaseList.empty())
        return "a particle generator needs at least one phase";
    if (m.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].isEmpty())
        return "a particle generator needs texture=";
    return nullptr;
}
} // namespace

// Stops at the first effect with a fault. An empty list gives null, so a bank without effects
// passes.
const char* ParticleCook::descriptorFault(const QAN::vector<QAN::FxDescriptor_Template*>& list)
{
    for (const QAN::FxDescriptor_Template* d : list)
        if (const char* fault = generatorFault(d->m_gen, d->m_material))
            return fault;
    return nullptr;
}

// Meant to be called after the template's last line. Null means that nothing is missing or that
// the template is not a particle one.
const char* ParticleCook::findFault(const QAN::ActorComponent_Template& t)
{
    if (const auto* bank = dynamic_cast<const QAN::FxBankComponent_Template*>(&t))
    {
        return descriptorFault(bank->m_FxList);
    }
    const auto* particles = dynamic_cast<const QAN::ParticleGeneratorComponent_Template*>(&t);
    return particles ? generatorFault(particles->m_particleGenerator, particles->m_material) : nullptr;
}

} // namespace QANTools
