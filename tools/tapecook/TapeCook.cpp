/*
 * Turns text descriptions of tapes into engine tapes and back. Text goes through lines(), which
 * yields numbered statements; parseTape builds a Tape from them, handing the statements below a
 * clip to a ClipParser, and writeTape serializes the result in the chosen form. readTape and
 * describeTape run the other way, and the dump uses the parser's keywords and curve names, so both
 * sides have to change together. The clip factory is state shared through Tape, and
 * ScopedTapeClipFactory swaps it for the length of a call. Racks take a shorter path, from
 * statements straight to the binary serializer.
 */
#include "TapeCook.h"
#include "tools/common/ToolNumbers.h"

#include "core/Blob.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace QANTools
{

using namespace QAN;

namespace
{

// Statements that take numbers read words, while text values read rest, which keeps the spacing
// inside the text. The number is the 1-based source line and is what error messages quote.
struct Line
{
    u32 number = 0;
    std::string key;
    std::vector<std::string> words; // after the key
    std::string rest;               // the text after the key, trimmed
};

// Carriage return counts as blank, so a source with CRLF line ends parses like one with LF. For "
// a b \r" the first kept character is at 2 and the last at 4, giving "a b".
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    // An all-blank string has to leave here, since substr with npos as its start would throw.
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Cuts the source into statements and drops the lines that hold none. "  key curve 0 1 # x"
// becomes key "key", rest "curve 0 1" and words {curve, 0, 1}.
std::vector<Line> lines(const std::string& source)
{
    std::vector<Line> result;
    std::istringstream in(source);
    std::string text;
    u32 number = 0;
    while (std::getline(in, text))
    {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++number;
        const size_t hash = text.find('#');
        // The cut comes before the split into words, so a '#' ends the statement even in the
        // middle of a text value.
        if (hash != std::string::npos)
            text.resize(hash);
        text = trim(text);
        if (text.empty())
            continue;
        Line l;
        l.number = number;
        const size_t space = text.find_first_of(" \t");
        l.key = text.substr(0, space);
        // A keyword standing alone has no blank after it; substr would throw on npos, so rest is
        // set to the empty string instead.
        l.rest = space == std::string::npos ? "" : trim(text.substr(space));
        std::istringstream words(l.rest);
        for (std::string w; words >> w;)
            l.words.push_back(w);
        result.push_back(l);
    }
    return result;
}

// The limits passed to toS64 are those of s32, which is what makes the narrowing cast below
// lossless. On failure value keeps what it had.
bool toS32(const std::string& text, s32& value)
{
    s64 v = 0;
    if (!toS64(text, INT32_MIN, INT32_MAX, v))
        return false;
    value = s32(v);
    return true;
}

// The whole word has to be a number: for "1.5x" strtof stops at the 'x', so *end is not 0 and the
// word is refused. The value is written even then, so callers must go by the result.
bool toF32(const std::string& text, f32& value)
{
    // With an empty string strtof converts nothing and leaves end on the terminator, which the
    // test below would take for success.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return *end == 0;
}

std::string f32Text(f32 v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string pathText(const ObjectPath& p)
{
    String8 s;
    p.toString(s);
    // The characters are copied into the returned string before the local String8 goes away.
    return s.cStr();
}

// The curves of a clip by their member names without "m_", in field order.
std::vector<std::pair<const char*, BezierCurveFloat*>> curvesOf(IClip* clip)
{
    // The first class that matches decides the list. The pointers lead into the clip itself, so
    // key() can append through them, and they hold only as long as the clip does. key() and
    // describeTape both take their names from here, so a curve added to this list can be both read
    // and dumped.
    if (auto* c = DynamicCast<AlphaClip>(clip))
        return {{"curve", &c->m_curve}};
    if (auto* c = DynamicCast<ColorClip>(clip))
        return {{"curve_r", &c->m_curve_r}, {"curve_g", &c->m_curve_g}, {"curve_b", &c->m_curve_b}};
    if (auto* c = DynamicCast<SizeClip>(clip))
        return {{"curve_x", &c->m_curve_x}, {"curve_y", &c->m_curve_y}};
    if (auto* c = DynamicCast<ProportionClip>(clip))
        return {{"curve_x", &c->m_curve_x}, {"curve_y", &c->m_curve_y}};
    if (auto* c = DynamicCast<RotationClip>(clip))
        return {{"curve_x", &c->m_curve_x}, {"curve_y", &c->m_curve_y}, {"curve_z", &c->m_curve_z}};
    if (auto* c = DynamicCast<TranslationClip>(clip))
        return {{"curve_x", &c->m_curve_x}, {"curve_y", &c->m_curve_y}, {"curve_z", &c->m_curve_z}};
    if (auto* c = DynamicCast<PivotClip>(clip))
        return {{"pivot_curve_x", &c->m_pivot_curve_x}, {"pivot_curve_y", &c->m_pivot_curve_y}};
    if (auto* c = DynamicCast<MaterialGraphicDiffuseAlphaClip>(clip))
        return {{"curve_a", &c->m_curve_a}};
    if (auto* c = DynamicCast<MaterialGraphicDiffuseColorClip>(clip))
        return {{"curve_r", &c->m_curve_r}, {"curve_g", &c->m_curve_g}, {"curve_b", &c->m_curve_b}};
    if (auto* c = DynamicCast<MaterialGraphicUVAnimRotationClip>(clip))
        return {{"curve_angle", &c->m_curve_angle}, {"curve_PivotX", &c->m_curve_PivotX}, {"curve_PivotY", &c->m_curve_PivotY}};
    if (auto* c = DynamicCast<MaterialGraphicUVRotationClip>(clip))
        return {{"curve_angle", &c->m_curve_angle}, {"curve_PivotX", &c->m_curve_PivotX}, {"curve_PivotY", &c->m_curve_PivotY}};
    if (auto* c = DynamicCast<MaterialGraphicUVScaleClip>(clip))
        return {{"curve_scaleU", &c->m_curve_scaleU},
                {"curve_scaleV", &c->m_curve_scaleV},
                {"curve_PivotX", &c->m_curve_PivotX},
                {"curve_PivotY", &c->m_curve_PivotY}};
    if (auto* c = DynamicCast<MaterialGraphicUVScrollClip>(clip))
        return {{"curve_scrollU", &c->m_curve_scrollU}, {"curve_scrollV", &c->m_curve_scrollV}};
    if (auto* c = DynamicCast<MaterialGraphicUVTranslationClip>(clip))
        return {{"curve_U", &c->m_curve_U}, {"curve_V", &c->m_curve_V}};
    // A clip class without curves ends here; key() then reports that there is no such curve, and
    // the dump prints no key lines.
    return {};
}

// Compares the checksum with that of each listed class through a fold over ||. A match stores the
// name and yields true, which stops the fold, so the first match wins.
template <typename... Classes>
const char* nameAmong(u32 crc)
{
    const char* name = "?";
    ((crc == Classes::GetClassCRCStatic() ? (name = Classes::GetClassNameStatic(), true) : false) || ...);
    return name;
}

// Matches the exact class checksum and not a base class, so a clip is named by its own class. A
// class absent from this list is dumped as "?", so a new clip class needs an entry here as well as
// in the factory.
const char* className(const IClip* clip)
{
    return nameAmong<AlphaClip, AnimationClip, ColorClip, FXClip, GameplayEventClip, MaterialGraphicDiffuseAlphaClip,
                     MaterialGraphicDiffuseColorClip, MaterialGraphicEnableLayerClip, MaterialGraphicUVAnimRotationClip,
                     MaterialGraphicUVRotationClip, MaterialGraphicUVScaleClip, MaterialGraphicUVScrollClip,
                     MaterialGraphicUVTranslationClip, PivotClip, RotationClip, ScaleClip, ProportionClip, SizeClip,
                     SoundSetClip, SpawnActorClip, TapeLauncherClip, TapeReferenceClip, TextClip, TranslationClip>(
        clip->GetObjectClassCRC());
}

// Applies one statement to the current clip. It is built afresh for each statement and owns
// nothing: the clip belongs to the tape, and error is the string of parseTape's caller.
struct ClipParser
{
    IClip* clip;
    const Line& line;
    std::string& error;

    // The result is false in every case, so it can close an || chain or be returned directly.
    bool fail(const std::string& what)
    {
        error = "line " + std::to_string(line.number) + ": " + what;
        return false;
    }
    // Guards the use of words[0] in the setters: && stops there when the statement has no value or
    // more than one.
    bool one() { return line.words.size() == 1 || fail(line.key + " takes one value"); }
    bool setU32(u32& field) { return (one() && toU32(line.words[0], field)) || fail("bad u32 for " + line.key); }
    bool setS32(s32& field) { return (one() && toS32(line.words[0], field)) || fail("bad s32 for " + line.key); }
    bool setF32(f32& field) { return (one() && toF32(line.words[0], field)) || fail("bad f32 for " + line.key); }
    template <typename E>
    bool setEnum(E& field)
    {
        // The number goes through a local first, so the field keeps its old value when the text is
        // bad.
        s32 v = 0;
        if (!setS32(v))
            return false;
        field = E(v);
        return true;
    }
    // A name can be given as text or as the number of its StringID. The numeric form is what
    // describeTape writes, as it prints getId().
    bool setName(StringID& field, bool numeric)
    {
        if (!numeric)
        {
            field = StringID(line.rest.c_str());
            return true;
        }
        // Declared as u32 so that StringID is built from the id and not from text.
        u32 id = 0;
        if (!setU32(id))
            return false;
        field = StringID(id);
        return true;
    }
    // Adds one key to a named curve. Keys are appended in source order and are not sorted by their
    // first coordinate here.
    bool key()
    {
        // Three words are curve, t and v; seven add both handles. The check also ensures that
        // words[0] exists for the lookup below.
        if (line.words.size() != 3 && line.words.size() != 7)
            return fail("key takes <curve> <t> <v> [<inT> <inV> <outT> <outV>]");
        BezierCurveFloat* curve = nullptr;
        for (auto& named : curvesOf(clip))
            if (line.words[0] == named.first)
                curve = named.second;
        if (!curve)
            return fail("no curve '" + line.words[0] + "' in this clip");
        // Word i goes to v[i - 1], since word 0 is the curve's name. "key curve 0 1 -0.5 1 0.5 1"
        // fills v with 0, 1, -0.5, 1, 0.5, 1.
        f32 v[6] = {};
        for (size_t i = 1; i < line.words.size(); ++i)
            if (!toF32(line.words[i], v[i - 1]))
                return fail("bad number in key");
        KeyFloat k;
        k.m_value = Vec2d(v[0], v[1]);
        // In the short form both handles take the key's own point, so "key curve 0 1" gives (0, 1)
        // three times.
        k.m_normalIn = line.words.size() == 7 ? Vec2d(v[2], v[3]) : k.m_value;
        k.m_normalOut = line.words.size() == 7 ? Vec2d(v[4], v[5]) : k.m_value;
        curve->m_keys.push_back(k);
        return true;
    }

    // Finds the field that belongs to the keyword. The fields of Clip come first, then the ones
    // that depend on the class, each behind a DynamicCast, so a keyword is accepted only where the
    // clip has that field. That is also how "loop" can mean an s32 in an AnimationClip and an enum
    // in a TapeReferenceClip.
    bool apply()
    {
        const std::string& k = line.key;
        // The cast is unchecked and relies on each clip the factory makes being derived from Clip.
        Clip* base = static_cast<Clip*>(clip);
        if (k == "id")
            return setU32(base->m_id);
        if (k == "track")
            return setU32(base->m_trackId);
        if (k == "active")
            return setS32(base->m_isActive);
        if (k == "start")
            return setS32(base->m_startTime);
        if (k == "duration")
            return setS32(base->m_duration);
        if (k == "key")
            return key();
        // The comma operator turns the append into a true result; the same form is used for the
        // text and path fields below, which accept an empty value. Each "actor" statement adds
        // another path.
        if (auto* c = DynamicCast<ClipWithActor>(clip); c && k == "actor")
            return c->m_actorObjectPaths.push_back(ObjectPath(String8(line.rest.c_str()))), true;
        // The conditional yields the chosen member itself and not a copy, so setU32 writes
        // straight into the clip.
        if (auto* c = DynamicCast<MaterialGraphicClip>(clip); c && (k == "layer" || k == "uvModifier"))
            return setU32(k == "layer" ? c->m_layerIdx : c->m_uvModifierIdx);
        if (auto* c = DynamicCast<MaterialGraphicEnableLayerClip>(clip); c && k == "enabled")
            return setS32(c->m_layerEnabled);
        if (auto* c = DynamicCast<PivotClip>(clip); c && k == "anchor")
            return setS32(c->m_selectedAnchor);
        if (auto* c = DynamicCast<AnimationClip>(clip))
        {
            if (k == "anim" || k == "animId")
                return setName(c->m_animName, k == "animId");
            if (k == "loop")
                return setS32(c->m_loop);
            if (k == "playRate")
                return setF32(c->m_playRate);
            if (k == "startFrame")
                return setS32(c->m_startFrame);
        }
        if (auto* c = DynamicCast<FXBaseClip>(clip); c && (k == "fx" || k == "fxId"))
            return setName(c->m_fxName, k == "fxId");
        if (auto* c = DynamicCast<FXClip>(clip); c && k == "killParticles")
            return setS32(c->m_killParticlesOnEnd);
        if (auto* c = DynamicCast<GameplayEventClip>(clip))
        {
            if (k == "event")
                return setEnum(c->m_eventType);
            if (k == "param")
                return c->m_customParam = String8(line.rest.c_str()), true;
        }
        if (auto* c = DynamicCast<SoundSetClip>(clip))
        {
            if (k == "soundSet")
                return c->m_soundSetPath = Path(line.rest.c_str()), true;
            if (k == "channel")
                return setS32(c->m_wantedSoundChannel);
            if (k == "stopsOnEnd")
                return setS32(c->m_stopsOnEnd);
        }
        if (auto* c = DynamicCast<SpawnActorClip>(clip))
        {
            if (k == "actorFile")
                return c->m_actorFilePath = Path(line.rest.c_str()), true;
            if (k == "parent")
                return c->m_parentPath.fromString(String8(line.rest.c_str())), true;
            if (k == "friendlyName")
                return c->m_friendlyName = String8(line.rest.c_str()), true;
            if (k == "position")
            {
                // Parsed into locals, so the clip's position changes only when all three numbers
                // are good.
                f32 x = 0, y = 0, z = 0;
                if (line.words.size() != 3 || !toF32(line.words[0], x) || !toF32(line.words[1], y) ||
                    !toF32(line.words[2], z))
                    return fail("position takes <x> <y> <z>");
                c->m_spawnPosition.set(x, y, z);
                return true;
            }
        }
        if (auto* c = DynamicCast<TextClip>(clip); c && k == "locId")
            return setU32(c->m_localizationKey);
        if (auto* c = DynamicCast<TapeReferenceClip>(clip))
        {
            if (k == "tapePath")
                return c->m_tapePath = Path(line.rest.c_str()), true;
            if (k == "loop")
                return setEnum(c->m_loop);
            if (k == "dict")
            {
                // The first " = " with its blanks is the separator, so paths may contain '=' but a
                // key path cannot contain " = ". For "a/b = c/d" eq is 3 and the value starts at
                // 6. As rest is trimmed, a statement with nothing after the sign has no " = " and
                // is refused.
                const size_t eq = line.rest.find(" = ");
                if (eq == std::string::npos)
                    return fail("dict takes <key path> = <value path>");
                c->m_resolverDictionary[ObjectPath(String8(trim(line.rest.substr(0, eq)).c_str()))] =
                    ObjectPath(String8(trim(line.rest.substr(eq + 3)).c_str()));
                return true;
            }
        }
        if (auto* c = DynamicCast<TapeLauncherClip>(clip))
        {
            if (k == "action")
                return setEnum(c->m_action);
            if (k == "label")
                return c->m_tapeLabel = String8(line.rest.c_str()), true;
        }
        // Reached both for unknown keywords and for known ones that belong to another clip class.
        return fail("'" + k + "' is not a field of this clip");
    }
};

// Writes the class id and then the tape's members through either cooked serializer. out is
// replaced only on success.
template <typename Writer>
bool writeCooked(Tape& tape, std::vector<u8>& out)
{
    // Declared outside the inner block, so the writer that points to it is destroyed first and the
    // bytes are read after that.
    ArchiveMemory archive;
    {
        Writer writer;
        writer.Init(&archive, 0);
        StringID classId(tape.GetObjectClassCRC());
        writer.Serialize(nullptr, classId);
        tape.Serialize(&writer, CSerializerObject::Flags_Template);
        // Only a writer type that has close() gets the call; for the others this branch is not
        // compiled. It comes before hasError so that an error raised while closing is seen too.
        if constexpr (requires { writer.close(); })
            writer.close();
        if (writer.hasError())
            return false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

} // namespace

// The previous factory is saved before the new one is published, so scopes can be nested as long
// as they end in reverse order.
ScopedTapeClipFactory::ScopedTapeClipFactory() : m_previous(Tape::getClipFactory())
{
    // The classes are registered before the factory is published, so Tape is never given an empty
    // one.
    registerTapeClips(m_factory);
    Tape::setClipFactory(&m_factory);
}

ScopedTapeClipFactory::~ScopedTapeClipFactory()
{
    // This body runs before m_factory is destroyed, so Tape does not keep a pointer to a dead
    // factory.
    Tape::setClipFactory(m_previous);
}

// Goes through the statements with one piece of state, the current clip. While it is null,
// statements describe the tape; from the first "clip" on they go to that clip, so name, clock and
// the tape's tracks have to come before it. The same word "track" declares a track above the clips
// and sets a track id inside one. The first bad statement destroys the tape and returns null.
Tape* parseTape(const std::string& source, std::string& error)
{
    ScopedTapeClipFactory factory;
    Tape* tape = new (MemoryId::mId_GameplayTemplate) Tape();
    IClip* clip = nullptr;
    for (const Line& l : lines(source))
    {
        bool ok = true;
        if (l.key == "clip")
        {
            // The factory looks classes up by the id of their name. A missing name, extra words
            // and an unregistered class all give null and the same message.
            clip = l.words.size() == 1 ? Tape::getClipFactory()->CreateObject<IClip>(StringID(l.words[0].c_str()).getId())
                                       : nullptr;
            ok = clip != nullptr;
            // The clip joins the tape before its fields are read, so an error further down leaves
            // it in the tape that is passed to destroyTape.
            if (ok)
                tape->m_clips.push_back(clip);
            else
                error = "line " + std::to_string(l.number) + ": unknown clip class '" + l.rest + "'";
        }
        else if (clip)
        {
            ok = ClipParser{clip, l, error}.apply();
        }
        else if (l.key == "name")
        {
            tape->m_name = String8(l.rest.c_str());
        }
        else if (l.key == "clock")
        {
            s32 clock = 0;
            ok = l.words.size() == 1 && toS32(l.words[0], clock);
            // The cast runs even when parsing failed; the value then goes away with the tape at
            // the end of the loop body.
            tape->m_clock = TapeClock(clock);
            if (!ok)
                error = "line " + std::to_string(l.number) + ": clock takes one s32";
        }
        else if (l.key == "track")
        {
            // With "none" toU32 is not called, so the parent keeps the value TapeTrack's
            // construction gave it. The && order keeps the words from being read when there are
            // fewer than three.
            TapeTrack t;
            ok = l.words.size() >= 3 && toU32(l.words[0], t.m_id) && toS32(l.words[1], t.m_isGroup) &&
                 (l.words[2] == "none" || toU32(l.words[2], t.m_parentGroup));
            if (ok)
            {
                // The name is what follows the third word.
                std::istringstream rest(l.rest);
                // Three words are read and dropped, and getline takes what is left, so names may
                // contain blanks: "1 0 none Left arm" gives "Left arm". With nothing left the name
                // is empty.
                std::string skip;
                rest >> skip >> skip >> skip;
                std::string name;
                std::getline(rest, name);
                t.m_name = String8(trim(name).c_str());
                tape->m_tracks.push_back(t);
            }
            else
            {
                error = "line " + std::to_string(l.number) + ": track takes <id> <isGroup> <parent|none> <name>";
            }
        }
        else
        {
            ok = false;
            error = "line " + std::to_string(l.number) + ": unknown statement '" + l.key + "'";
        }
        if (!ok)
        {
            destroyTape(tape);
            return nullptr;
        }
    }
    return tape;
}

// Serializes the tape in the asked form. out is assigned only when the writer reports no error, so
// after a failure it holds what it held before.
bool writeTape(Tape& tape, TapeForm form, std::vector<u8>& out, std::string& error)
{
    ScopedTapeClipFactory factory;
    bool ok = false;
    if (form == TapeForm::Blob)
    {
        Blob blob;
        tape.serializeToBlob(&blob);
        // The blob's own failure flag is the only sign of trouble here, so it is tested before any
        // bytes are copied.
        ok = !blob.hasFailed();
        if (ok)
            out.assign(reinterpret_cast<const u8*>(blob.getData()),
                       reinterpret_cast<const u8*>(blob.getData()) + blob.getSize());
    }
    else
    {
        ok = form == TapeForm::CookedLoadInPlace ? writeCooked<CSerializerLoadInPlace>(tape, out)
                                                 : writeCooked<CSerializerObjectBinary>(tape, out);
    }
    if (!ok)
        error = "the writer refused the tape";
    return ok;
}

// The form has to be the one the bytes were written in, as nothing here detects it. The caller
// owns the tape and releases it with destroyTape.
Tape* readTape(const u8* data, u32 size, TapeForm form)
{
    ScopedTapeClipFactory factory;
    if (form == TapeForm::Blob)
    {
        Tape* tape = new (MemoryId::mId_GameplayTemplate) Tape();
        Blob blob(data, size, true);
        if (!tape->fillFromBlob(&blob))
        {
            deleteCategory(tape);
            return nullptr;
        }
        return tape;
    }
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Tape>();
    TemplateObj* t = form == TapeForm::CookedLoadInPlace ? TemplateDatabase::readTemplateLoadInPlace(data, size, info)
                                                          : TemplateDatabase::readTemplateBinary(data, size, info);
    // The reader was given the class info of Tape, which is what the downcast relies on. A null
    // result stays null through the cast.
    return static_cast<Tape*>(t);
}

void destroyTape(Tape* tape)
{
    TemplateDatabase::destroyTemplate(tape);
}

// Writes the tape in the order parseTape needs, with name, clock and tracks ahead of the first
// clip. The indentation is only for the eye, since lines() trims it away.
std::string describeTape(const Tape& tape)
{
    std::ostringstream o;
    o << "name " << tape.m_name.cStr() << "\n";
    o << "clock " << s32(tape.m_clock) << "\n";
    for (const TapeTrack& t : tape.m_tracks)
    {
        o << "track " << t.m_id << " " << t.m_isGroup << " ";
        // The marker value is written as the word the parser knows, not as its number.
        if (t.m_parentGroup == TapeTrack::NoGroup)
            o << "none";
        else
            o << t.m_parentGroup;
        o << " " << t.m_name.cStr() << "\n";
    }
    ScopedTapeClipFactory factory;
    for (IClip* clip : tape.m_clips)
    {
        const Clip* c = static_cast<const Clip*>(clip);
        // The class name has to come first, as it is what makes the parser create the clip that
        // the following lines fill.
        o << "clip " << className(clip) << "\n";
        o << "  id " << c->m_id << "\n  track " << c->m_trackId << "\n  active " << c->m_isActive << "\n  start "
          << c->m_startTime << "\n  duration " << c->m_duration << "\n";
        // From here on the tests are separate and not an else chain, because a clip can match
        // several classes and needs the lines of each one.
        if (auto* a = DynamicCast<ClipWithActor>(clip))
            for (const ObjectPath& p : a->m_actorObjectPaths)
                o << "  actor " << pathText(p) << "\n";
        if (auto* m = DynamicCast<MaterialGraphicClip>(clip))
            o << "  layer " << m->m_layerIdx << "\n  uvModifier " << m->m_uvModifierIdx << "\n";
        // Keys are written in the long form with both handles, so the reader's default for missing
        // handles does not come into play.
        for (auto& named : curvesOf(clip))
            for (const KeyFloat& k : named.second->m_keys)
                o << "  key " << named.first << " " << f32Text(k.m_value.m_x) << " " << f32Text(k.m_value.m_y) << " "
                  << f32Text(k.m_normalIn.m_x) << " " << f32Text(k.m_normalIn.m_y) << " "
                  << f32Text(k.m_normalOut.m_x) << " " << f32Text(k.m_normalOut.m_y) << "\n";
        if (auto* e = DynamicCast<MaterialGraphicEnableLayerClip>(clip))
            o << "  enabled " << e->m_layerEnabled << "\n";
        if (auto* p = DynamicCast<PivotClip>(clip))
            o << "  anchor " << p->m_selectedAnchor << "\n";
        // The name is given as its id, which the parser takes back through the numeric branch of
        // setName.
        if (auto* a = DynamicCast<AnimationClip>(clip))
            o << "  animId " << a->m_animName.getId() << "\n  loop " << a->m_loop << "\n  playRate "
              << f32Text(a->m_playRate) << "\n  startFrame " << a->m_startFrame << "\n";
        if (auto* f = DynamicCast<FXBaseClip>(clip))
            o << "  fxId " << f->m_fxName.getId() << "\n";
        if (auto* f = DynamicCast<FXClip>(clip))
            o << "  killParticles " << f->m_killParticlesOnEnd << "\n";
        if (auto* g = DynamicCast<GameplayEventClip>(clip))
            o << "  event " << s32(g->m_eventType) << "\n  param " << g->m_customParam.cStr() << "\n";
        if (auto* s = DynamicCast<SoundSetClip>(clip))
            o << "  soundSet " << s->m_soundSetPath.toString8().cStr() << "\n  channel " << s->m_wantedSoundChannel
              << "\n  stopsOnEnd " << s->m_stopsOnEnd << "\n";
        if (auto* s = DynamicCast<SpawnActorClip>(clip))
            o << "  actorFile " << s->m_actorFilePath.toString8().cStr() << "\n  parent " << pathText(s->m_parentPath)
              << "\n  friendlyName " << s->m_friendlyName.cStr() << "\n  position "
              << f32Text(s->m_spawnPosition.getX()) << " " << f32Text(s->m_spawnPosition.getY()) << " "
              << f32Text(s->m_spawnPosition.getZ()) << "\n";
        if (auto* t = DynamicCast<TextClip>(clip))
            o << "  locId " << t->m_localizationKey << "\n";
        if (auto* r = DynamicCast<TapeReferenceClip>(clip))
        {
            o << "  tapePath " << r->m_tapePath.toString8().cStr() << "\n  loop " << s32(r->m_loop) << "\n";
            for (const auto& pair : r->m_resolverDictionary)
                o << "  dict " << pathText(pair.first) << " = " << pathText(pair.second) << "\n";
        }
        if (auto* l = DynamicCast<TapeLauncherClip>(clip))
            o << "  action " << s32(l->m_action) << "\n  label " << l->m_tapeLabel.cStr() << "\n";
    }
    return o.str();
}

// The tape lives only within this call: it is destroyed whether or not writing succeeded, and the
// result is kept in ok until then.
bool cookTape(const std::string& source, TapeForm form, std::vector<u8>& out, std::string& error)
{
    Tape* tape = parseTape(source, error);
    if (!tape)
        return false;
    const bool ok = writeTape(*tape, form, out, error);
    destroyTape(tape);
    return ok;
}

// Builds the rack on the stack from the statements and serializes it. A source without statements
// gives a rack without groups, which is still written.
bool cookRack(const std::string& source, std::vector<u8>& out, std::string& error)
{
    QAN::TapeCase_Template rack;
    for (const Line& l : lines(source))
    {
        const std::string where = "line " + std::to_string(l.number) + ": ";
        // "group" with anything after it falls through to the error, as does "tape" without
        // exactly two words, so labels and paths here cannot contain blanks.
        if (l.key == "group" && l.words.empty())
        {
            rack.m_tapeRack.emplace_back();
        }
        else if (l.key == "tape" && l.words.size() == 2)
        {
            // An entry needs a group to go into, so a "tape" before any "group" opens one.
            if (rack.m_tapeRack.empty())
                rack.m_tapeRack.emplace_back();
            QAN::TapeEntry& entry = rack.m_tapeRack.back().m_entries.emplace_back();
            entry.m_label = l.words[0].c_str();
            entry.m_path = QAN::Path(l.words[1].c_str());
        }
        else
        {
            error = where + "expected 'group' or 'tape <label> <path>'";
            return false;
        }
    }
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    // Unlike writeCooked, this writes no class id in front, and readRack accordingly reads none.
    rack.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
    if (writer.hasError())
    {
        error = "the rack could not be written";
        return false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

// Mirrors cookRack, with the same serializer, arguments and flags, so a change to one has to be
// made in the other. The rack is filled directly, so its contents count only when the result is
// true.
bool readRack(const u8* data, u32 size, QAN::TapeCase_Template& rack)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    // Tested right after Init as well, so a reader that is already in error is not run over the
    // rack.
    if (reader.hasError())
        return false;
    rack.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

} // namespace QANTools
