/*
 * Converts timelines between a line-based text source, QK_Timeline_Template objects and the
 * engine's cooked bytes. Text goes through parseTimeline, where Parser builds the objects
 * statement by statement, and then through writeTimeline; cooked bytes come back through
 * readTimeline and can be printed by describeTimeline. Parsing and printing share the same Field
 * tables, so a key, its type and its place are stated once for both directions. Reading and
 * writing swap the engine's component template factory for their duration. A parsed timeline is
 * released with destroyTimeline, one read from bytes with destroyTimelineFile.
 */
#include "TimelineCook.h"

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace QANTools
{

using namespace QAN;

namespace
{

// Selects the type that a Field's untyped pointer is cast to. ParamType goes through the same s32
// code as S32 and marks the type member of flag and enum parameters.
enum class Kind
{
    U32,
    S32,
    F32,
    Bool,
    Text,
    FilePath,
    ParamType,
};

// One key of a statement bound to a member of a live object. The cast from void is unchecked, so
// kind must match the member's real type and width. The pointer is borrowed: a table must not be
// used after its object is destroyed or moved, for example by growth of the vector that holds it.
struct Field
{
    const char* name;
    Kind kind;
    void* value;
};
using Fields = std::vector<Field>;

// Carriage return counts as blank because getline leaves it on lines that end in CR LF. For "
// \tsong \r" a is 2 and b is 5, so four characters, "song", are kept.
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Words of a statement: bare, or key="quoted text".
bool splitWords(const std::string& text, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')
        {
            ++i;
            continue;
        }
        std::string word;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        {
            // A quote may open anywhere in a word; its content is joined on without the quotes,
            // blanks included. So value="Left Hand":3 becomes the single word value=Left Hand:3.
            if (text[i] == '"')
            {
                const size_t close = text.find('"', i + 1);
                if (close == std::string::npos)
                    return false;
                word += text.substr(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            word += text[i++];
        }
        // An empty quoted text is still pushed as an empty word, which lets song "" pass the
        // two-word check in Parser::statement.
        words.push_back(word);
    }
    return true;
}

// Accepts a whole number within lo and hi, both included, and leaves value alone on failure. Base
// 0 takes decimal, 0x hexadecimal and leading-zero octal: "0x10" gives 16 and "010" gives 8, while
// "12a" fails because parsing stops at the a.
bool toS64(const std::string& text, s64 lo, s64 hi, s64& value)
{
    // strtoll on an empty text stops at the terminator with 0, which the check below would take
    // for a valid number.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0 || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// Nine significant digits are enough for strtof to get the same f32 back, so a dumped value
// survives being parsed again. 0.1f is written as 0.100000001.
std::string f32Text(f32 v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// Parses text by the field's kind and stores it through the pointer. On false the member keeps its
// former value, as each store comes after its checks.
bool setField(const Field& f, const std::string& text)
{
    s64 v = 0;
    switch (f.kind)
    {
    case Kind::U32:
        // The s64 result holds the full u32 range, so 0xFFFFFFFF is accepted and -1 is refused
        // instead of wrapping.
        if (!toS64(text, 0, 0xFFFFFFFFll, v))
            return false;
        *static_cast<u32*>(f.value) = u32(v);
        return true;
    case Kind::S32:
    case Kind::ParamType:
        // The signed range refuses 0xFFFFFFFF, which is 4294967295 here; the same bits have to be
        // written as -1.
        if (!toS64(text, INT32_MIN, INT32_MAX, v))
            return false;
        *static_cast<s32*>(f.value) = s32(v);
        return true;
    case Kind::F32:
    {
        // As in toS64, an empty text would otherwise parse as 0 with nothing left over.
        if (text.empty())
            return false;
        char* end = nullptr;
        const f32 x = std::strtof(text.c_str(), &end);
        if (*end != 0)
            return false;
        *static_cast<f32*>(f.value) = x;
        return true;
    }
    case Kind::Bool:
        // Only the two spellings that fieldText writes are taken; "true" or "2" is an error.
        if (text != "0" && text != "1")
            return false;
        *static_cast<bool*>(f.value) = text == "1";
        return true;
    case Kind::Text:
        *static_cast<String8*>(f.value) = String8(text.c_str());
        return true;
    case Kind::FilePath:
        *static_cast<Path*>(f.value) = Path(text.c_str());
        return true;
    }
    return false;
}

// The inverse of setField: each kind is written in a form that setField reads back. A new kind
// needs a case in both.
std::string fieldText(const Field& f)
{
    switch (f.kind)
    {
    case Kind::U32:
        return std::to_string(*static_cast<const u32*>(f.value));
    case Kind::S32:
    case Kind::ParamType:
        return std::to_string(*static_cast<const s32*>(f.value));
    case Kind::F32:
        return f32Text(*static_cast<const f32*>(f.value));
    case Kind::Bool:
        return *static_cast<const bool*>(f.value) ? "1" : "0";
    // The quotes keep a text with blanks together as one word when splitWords reads it.
    case Kind::Text:
        return "\"" + std::string(static_cast<const String8*>(f.value)->cStr()) + "\"";
    case Kind::FilePath:
        return "\"" + std::string(static_cast<const Path*>(f.value)->toString8().cStr()) + "\"";
    }
    return "";
}

// Each field brings its own leading space, so the result can directly follow the statement word,
// as in "layer" plus " id=1" and so on.
std::string fieldsText(const Fields& fields)
{
    std::string s;
    for (const Field& f : fields)
        s += std::string(" ") + f.name + "=" + fieldText(f);
    return s;
}

// ---- the field tables, in the order the dump writes them

Fields generalFields(TimelineGeneralData& g)
{
    // The tables take non-const references because the parser writes through the same pointers
    // that the dump reads. Changing a key here changes the accepted source as well as the dump.
    return {{"qkVersion", Kind::U32, &g.m_qkVersion},
            {"aepPath", Kind::Text, &g.m_aepPath},
            {"aeComp", Kind::Text, &g.m_aeComp},
            {"firstSignatureBeat", Kind::S32, &g.m_firstSignatureBeat}};
}

Fields analyserFields(KaraokeScoring::LiveSignalAnalyzerParameters& p)
{
    return {{"windowSize", Kind::S32, &p.m_windowSize},
            {"windowHop", Kind::S32, &p.m_windowHop},
            {"rmsThreshold", Kind::F32, &p.m_RMSThreshold},
            {"rmsIncrease", Kind::F32, &p.m_RMSTendencyToIncrease},
            {"rmsDecrease", Kind::F32, &p.m_RMSTendencyToDecrease},
            {"yinThreshold", Kind::F32, &p.m_YINpitchThreshold},
            {"pitchLow", Kind::F32, &p.m_pitchLowerBound},
            {"pitchHigh", Kind::F32, &p.m_pitchUpperBound},
            {"historySpan", Kind::S32, &p.m_historySpan},
            {"meanWindow", Kind::S32, &p.m_slidingMeanWindowSize},
            {"meanVariation", Kind::F32, &p.m_slidingMeanVariationThreshold},
            {"noPitchScoring", Kind::S32, &p.m_noPitchScoring}};
}

// The members of the nested tolerance are flattened into the same statement and told apart by the
// tol prefix on their keys.
Fields noteFields(KaraokeScoring::SignalAnnotation& n)
{
    return {{"start", Kind::F32, &n.m_startTime},
            {"end", Kind::F32, &n.m_endTime},
            {"pitch", Kind::F32, &n.m_pitch},
            {"rms", Kind::F32, &n.m_rms},
            {"tolStart", Kind::F32, &n.m_tolerance.m_startTime},
            {"tolEnd", Kind::F32, &n.m_tolerance.m_endTime},
            {"tolPitchLow", Kind::F32, &n.m_tolerance.m_pitchLow},
            {"tolPitchHigh", Kind::F32, &n.m_tolerance.m_pitchHigh},
            {"tolSemitones", Kind::F32, &n.m_tolerance.m_semitoneTolerance}};
}

Fields layerFields(TimelineLayer& l)
{
    return {{"id", Kind::S32, &l.m_layerID},
            {"name", Kind::Text, &l.m_layerName},
            {"type", Kind::U32, &l.m_layerType},
            {"position", Kind::S32, &l.m_layerPosition},
            {"color", Kind::S32, &l.m_layerColor}};
}

Fields pictoFields(PictoClip& c)
{
    return {{"start", Kind::F32, &c.m_startPosition},
            {"name", Kind::Text, &c.m_pictoName},
            {"layer", Kind::S32, &c.m_layerID},
            {"texture", Kind::FilePath, &c.m_texturePath}};
}

// Serves both the move and the kinectmove statement, which differ only in the list that receives
// the clip. gold is a plain s32 here, so the parser does not limit it to 0 and 1.
Fields moveFields(MoveClip& c)
{
    return {{"name", Kind::Text, &c.m_moveName},         {"layer", Kind::S32, &c.m_layerID},
            {"classifier", Kind::FilePath, &c.m_classifierPath}, {"start", Kind::F32, &c.m_startPosition},
            {"end", Kind::F32, &c.m_endPosition},        {"gold", Kind::S32, &c.m_goldMove},
            {"energy", Kind::F32, &c.m_energy},          {"aq", Kind::U32, &c.m_achievementAndQuest},
            {"sweat", Kind::S32, &c.m_sweatIntensity}};
}

Fields lyricFields(LyricClip& c)
{
    return {{"text", Kind::Text, &c.m_lyricsLine},
            {"layer", Kind::S32, &c.m_layerID},
            {"ending", Kind::S32, &c.m_islineEnding},
            {"start", Kind::F32, &c.m_startPosition},
            {"end", Kind::F32, &c.m_endPosition}};
}

// The id is a text, unlike a layer's numeric id. The block's parameters are not in the table; they
// come from the param lines that follow the block.
Fields blockFields(TimelineBlock& b)
{
    return {{"id", Kind::Text, &b.m_idTml},    {"start", Kind::F32, &b.m_startPosition},
            {"end", Kind::F32, &b.m_endPosition}, {"layer", Kind::S32, &b.m_layerID},
            {"model", Kind::Text, &b.m_modelName}, {"color", Kind::U32, &b.m_color}};
}

// Takes the base class so that modelmove and kinectmodelmove can share one table; the object's
// real class decides how many fields it has.
Fields modelMoveFields(TimelineModelMove& m)
{
    Fields f = {{"name", Kind::Text, &m.m_name},
                {"length", Kind::U32, &m.m_lengthInSubdivisions},
                {"subdivisions", Kind::U32, &m.m_nbSubdivisionsInBeat},
                {"color", Kind::U32, &m.m_color},
                {"slack", Kind::F32, &m.m_slack},
                {"slackPS3", Kind::F32, &m.m_slackPS3},
                {"slackWiiU", Kind::F32, &m.m_slackWiiU},
                {"capacity", Kind::F32, &m.m_capacity},
                {"stability", Kind::F32, &m.m_stability},
                {"golden", Kind::Bool, &m.m_goldenMove},
                {"aq", Kind::U32, &m.m_achievementAndQuest},
                {"sweat", Kind::S32, &m.m_sweatIntensity},
                {"energyEval", Kind::Bool, &m.m_energyEvaluation}};
    // The extra keys exist only on the Kinect class. On a plain modelmove, scoreOffset and the
    // others are therefore reported as unknown fields.
    if (auto* k = DynamicCast<TimelineKinectModelMove>(&m))
    {
        Fields more = {{"scoreOffset", Kind::F32, &k->m_scoreOffset},
                       {"scoreScale", Kind::F32, &k->m_scoreScale},
                       {"scoreSmoothing", Kind::F32, &k->m_scoreSmoothing},
                       {"scoringMode", Kind::S32, &k->m_scoringMode},
                       {"scoreOffsetDurango", Kind::F32, &k->m_scoreOffsetDurango},
                       {"scoreScaleDurango", Kind::F32, &k->m_scoreScaleDurango},
                       {"scoreSmoothingDurango", Kind::F32, &k->m_scoreSmoothingDurango},
                       {"scoringModeDurango", Kind::S32, &k->m_scoringModeDurango},
                       {"disableEnergy", Kind::S32, &k->m_scoreDisableEnergy},
                       {"disableEnergyDurango", Kind::S32, &k->m_scoreDisableEnergyDurango}};
        f.insert(f.end(), more.begin(), more.end());
    }
    return f;
}

Fields modelBlockFields(TimelineModelBlock& m)
{
    return {{"name", Kind::Text, &m.m_name},
            {"length", Kind::U32, &m.m_defaultLengthInUnits},
            {"subdivisions", Kind::U32, &m.m_nbSubdivisionsInBeat},
            {"sizeInModel", Kind::Bool, &m.m_sizeInModel}};
}

// The default value is not a field here: it is a parameter object of its own and is given by the
// param line after the paramtype.
Fields parameterTypeFields(TimelineParameterType& t)
{
    return {{"name", Kind::Text, &t.m_name}, {"display", Kind::Bool, &t.m_bDisplayInTimeline}};
}

// A parameter's class word in the source, and its value fields.
const char* parameterKind(const BlockParameter& p)
{
    // Compares the object's own class, and the words must match those newParameter accepts. A
    // class without a test here falls through to "enum", so a new parameter class has to be added
    // here, in newParameter and in parameterFields.
    const u32 crc = p.GetObjectClassCRC();
    if (crc == BlockParameterInt32::GetClassCRCStatic())
        return "int";
    if (crc == BlockParameterUInt::GetClassCRCStatic())
        return "uint";
    if (crc == BlockParameterFloat::GetClassCRCStatic())
        return "float";
    if (crc == BlockParameterString::GetClassCRCStatic())
        return "string";
    if (crc == BlockParameterBool::GetClassCRCStatic())
        return "bool";
    if (crc == BlockParameterBeatFlag::GetClassCRCStatic())
        return "beatflag";
    if (crc == BlockParameterFlag::GetClassCRCStatic())
        return "flag";
    return "enum";
}

// Creates a parameter with its constructor's values, or gives null for an unknown word. The caller
// owns the object until it is stored in a block or a paramtype.
BlockParameter* newParameter(const std::string& kind)
{
    if (kind == "int")
        return new (MemoryId::mId_Serialization) BlockParameterInt32();
    if (kind == "uint")
        return new (MemoryId::mId_Serialization) BlockParameterUInt();
    if (kind == "float")
        return new (MemoryId::mId_Serialization) BlockParameterFloat();
    if (kind == "string")
        return new (MemoryId::mId_Serialization) BlockParameterString();
    if (kind == "bool")
        return new (MemoryId::mId_Serialization) BlockParameterBool();
    if (kind == "beatflag")
        return new (MemoryId::mId_Serialization) BlockParameterBeatFlag();
    if (kind == "flag")
        return new (MemoryId::mId_Serialization) BlockParameterFlag();
    if (kind == "enum")
        return new (MemoryId::mId_Serialization) BlockParameterEnum();
    return nullptr;
}

// The field set depends on the class: one value for most, three levels for a beat flag, and a
// value with a type for flag and enum. An unmatched class gets an empty table, so every key given
// for it is refused.
Fields parameterFields(BlockParameter& p)
{
    if (auto* q = DynamicCast<BlockParameterInt32>(&p))
        return {{"value", Kind::S32, &q->m_value}};
    if (auto* q = DynamicCast<BlockParameterUInt>(&p))
        return {{"value", Kind::U32, &q->m_value}};
    if (auto* q = DynamicCast<BlockParameterFloat>(&p))
        return {{"value", Kind::F32, &q->m_value}};
    if (auto* q = DynamicCast<BlockParameterString>(&p))
        return {{"value", Kind::Text, &q->m_value}};
    if (auto* q = DynamicCast<BlockParameterBool>(&p))
        return {{"value", Kind::Bool, &q->m_value}};
    if (auto* q = DynamicCast<BlockParameterBeatFlag>(&p))
        return {{"low", Kind::S32, &q->m_beatFlagLow},
                {"medium", Kind::S32, &q->m_beatFlagMedium},
                {"high", Kind::S32, &q->m_beatFlagHigh}};
    if (auto* q = DynamicCast<BlockParameterFlag>(&p))
        return {{"value", Kind::U32, &q->m_value}, {"type", Kind::ParamType, &q->m_flagType}};
    if (auto* q = DynamicCast<BlockParameterEnum>(&p))
        return {{"value", Kind::U32, &q->m_value}, {"type", Kind::ParamType, &q->m_enumType}};
    return {};
}

// A null entry is written as "param none", which the parser turns back into a null entry, so later
// parameters keep their positions. An int parameter of 5 gives "param int value=5". The const_cast
// only serves the shared table; nothing is written through it.
std::string parameterText(const BlockParameter* p)
{
    if (!p)
        return "param none";
    return std::string("param ") + parameterKind(*p) + fieldsText(parameterFields(const_cast<BlockParameter&>(*p)));
}

// Parsing state carried from line to line. The three pointers say where a nested line belongs;
// they are borrowed from the timeline under construction and null when no such parent is open.
// parseTimeline fills the first two members by position, so their order matters.
struct Parser
{
    QK_Timeline_Template* timeline;
    std::string& error;
    // Raised before each line is examined, blank and comment lines included, so that messages give
    // the line's place in the source.
    u32 number = 0;
    TimelineBlock* block = nullptr;
    TimelineModelBlock* modelBlock = nullptr;
    TimelineParameterType* parameterType = nullptr;

    bool fail(const std::string& what)
    {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    }

    // Applies key=value words from `first` on to the fields.
    bool apply(const std::vector<std::string>& words, size_t first, const Fields& fields)
    {
        // Keys may come in any order. One that is left out keeps the object's present value, and
        // one given twice ends with the later value. Words before a bad one have already been
        // stored, which does no harm since parseTimeline discards the whole timeline on failure.
        for (size_t i = first; i < words.size(); ++i)
        {
            // The split is at the first equals sign, so the value may contain more of them:
            // name=a=b stores a=b under name.
            const size_t eq = words[i].find('=');
            if (eq == std::string::npos)
                return fail("'" + words[i] + "' is not key=value");
            const std::string key = words[i].substr(0, eq);
            const Field* field = nullptr;
            for (const Field& f : fields)
                if (key == f.name)
                    field = &f;
            if (!field)
                return fail("no field '" + key + "' here");
            if (!setField(*field, words[i].substr(eq + 1)))
                return fail("bad value for '" + key + "'");
        }
        return true;
    }

    // Appends the new item before its fields are read, so it already belongs to the timeline's
    // list if apply then fails.
    template <typename T>
    T* add(vector<T*>& list)
    {
        T* item = new (MemoryId::mId_Serialization) T();
        list.push_back(item);
        return item;
    }

    // Creates the parameter, attaches it to the open paramtype or block, and only then applies its
    // fields. With that order a bad field needs no cleanup here, because the object already has an
    // owner.
    bool parameter(const std::vector<std::string>& words)
    {
        if (words.size() < 2)
            return fail("param takes a kind");
        BlockParameter* p = nullptr;
        if (words[1] != "none")
        {
            p = newParameter(words[1]);
            if (!p)
                return fail("unknown parameter kind '" + words[1] + "'");
        }
        if (parameterType)
        {
            // A paramtype holds a single default, so the present one is destroyed before its
            // pointer is overwritten. A second param line under the same paramtype replaces the
            // first.
            destroyBlockParameter(parameterType->m_ParameterTypeAndDefaultValue, false);
            parameterType->m_ParameterTypeAndDefaultValue = p;
        }
        else if (block)
        {
            // Blocks collect any number of parameters in source order. For "param none" p is null
            // and is pushed all the same to hold its position.
            block->m_parameterArray.push_back(p);
        }
        else
        {
            // Nothing has taken ownership of p on this path, so it must be destroyed here.
            destroyBlockParameter(p, false);
            return fail("param outside a block or paramtype");
        }
        // A null parameter has no table to apply, so "param none" must be exactly two words.
        return p ? apply(words, 2, parameterFields(*p)) : (words.size() == 2 || fail("param none takes no fields"));
    }

    // Handles the three kinds of line nested in a modelblock. The block stays open afterwards, so
    // these lines may be mixed in any order.
    bool typeEntry(const std::vector<std::string>& words)
    {
        if (!modelBlock)
            return fail(words[0] + " outside a modelblock");
        if (words[0] == "paramtype")
        {
            // Stays the current target so that the param line after it sets its default value.
            parameterType = new (MemoryId::mId_Serialization) TimelineParameterType();
            modelBlock->m_ParameterTypeArray.push_back(parameterType);
            return apply(words, 1, parameterTypeFields(*parameterType));
        }
        // Closes the previous paramtype. A param line after a flagtype or enumtype is then an
        // error instead of changing the default of an earlier paramtype.
        parameterType = nullptr;
        if (words[0] == "flagtype")
        {
            TimelineFlagType& t = modelBlock->m_flagTypeArray.emplace_back();
            for (size_t i = 1; i < words.size(); ++i)
            {
                // rfind with position 0 tests for a prefix. Each flag= word adds one name, so the
                // order of the words is the order of the flags.
                if (words[i].rfind("name=", 0) == 0)
                    t.m_flagTypeName = String8(words[i].substr(5).c_str());
                else if (words[i].rfind("flag=", 0) == 0)
                    t.m_flagNameArray.push_back(String8(words[i].substr(5).c_str()));
                else
                    return fail("flagtype takes name= and flag=");
            }
            return true;
        }
        TimelineEnumType& t = modelBlock->m_enumTypeArray.emplace_back();
        for (size_t i = 1; i < words.size(); ++i)
        {
            // The last colon separates name and number, so a name may contain colons itself. For
            // value=a:b:3 the colon is at 9; the name is the three characters from 6, "a:b", and
            // the number is 3.
            const size_t colon = words[i].rfind(':');
            s64 v = 0;
            if (words[i].rfind("name=", 0) == 0)
            {
                t.m_enumTypeName = String8(words[i].substr(5).c_str());
            }
            else if (words[i].rfind("value=", 0) == 0 && colon != std::string::npos && colon > 6 &&
                     toS64(words[i].substr(colon + 1), 0, 0xFFFFFFFFll, v))
            {
                // The two arrays are parallel, name i going with value i, so they must grow
                // together. The checks above have passed by now, so neither is pushed alone.
                t.m_enumNameArray.push_back(String8(words[i].substr(6, colon - 6).c_str()));
                t.m_enumValueArray.push_back(u32(v));
            }
            else
            {
                return fail("enumtype takes name= and value=<name>:<u32>");
            }
        }
        return true;
    }

    // words has at least one entry because parseTimeline skips blank lines. False means the
    // message is set and parsing must stop.
    bool statement(const std::vector<std::string>& words)
    {
        const std::string& k = words[0];
        if (k == "param")
            return parameter(words);
        if (k == "paramtype" || k == "flagtype" || k == "enumtype")
            return typeEntry(words);
        // Any statement other than the nested ones above closes the open block or modelblock.
        // Without this a later param line would be added to a block that ended long before.
        block = nullptr;
        modelBlock = nullptr;
        parameterType = nullptr;
        if (k == "song")
        {
            // A title with blanks has to be quoted, or its parts arrive as separate words and are
            // refused here.
            if (words.size() != 2)
                return fail("song takes one text");
            timeline->m_song = String8(words[1].c_str());
            return true;
        }
        if (k == "general")
            return apply(words, 1, generalFields(timeline->m_songGeneralData));
        if (k == "analyser")
            return apply(words, 1, analyserFields(timeline->m_karaokeScoringData.m_params));
        // Notes are stored by value, so the table points into the vector itself. It is used up
        // before the next note can make the vector grow and move.
        if (k == "note")
            return apply(words, 1, noteFields(timeline->m_karaokeScoringData.m_vect.emplace_back()));
        if (k == "layer")
            return apply(words, 1, layerFields(*add(timeline->m_layers)));
        if (k == "picto")
            return apply(words, 1, pictoFields(*add(timeline->m_pictos)));
        if (k == "move")
            return apply(words, 1, moveFields(*add(timeline->m_moves)));
        if (k == "kinectmove")
            return apply(words, 1, moveFields(*add(timeline->m_kinectMoves)));
        if (k == "lyric")
            return apply(words, 1, lyricFields(*add(timeline->m_lyrics)));
        if (k == "block")
        {
            // Remembered so that the param lines that follow are appended to this block.
            block = add(timeline->m_blocks);
            return apply(words, 1, blockFields(*block));
        }
        if (k == "modelmove")
            return apply(words, 1, modelMoveFields(*add(timeline->m_modelMoves)));
        if (k == "kinectmodelmove")
            return apply(words, 1, modelMoveFields(*add(timeline->m_kinectModelMoves)));
        // The only field is the name, so the table is written in place.
        if (k == "modelpicto")
            return apply(words, 1, {{"name", Kind::Text, &add(timeline->m_ModelPicto)->m_pictoName}});
        if (k == "modelblock")
        {
            modelBlock = add(timeline->m_BlockModelMoves);
            return apply(words, 1, modelBlockFields(*modelBlock));
        }
        return fail("unknown statement '" + k + "'");
    }
};

} // namespace

// The factory in use is saved before the body installs this object's own, which is what lets
// nested scopes put back the right one as they unwind.
ScopedTimelineFactory::ScopedTimelineFactory() : m_previous(ActorComponent_Template::getTemplatesFactory())
{
    m_factory.RegisterObject<QK_Timeline_Template>();
    // The engine now holds a pointer into this object, so it has to stay at the same address until
    // the destructor runs.
    ActorComponent_Template::setTemplatesFactory(&m_factory);
}

// Restoring in the destructor covers the early returns in readTimeline and writeTimeline too.
ScopedTimelineFactory::~ScopedTimelineFactory()
{
    ActorComponent_Template::setTemplatesFactory(m_previous);
}

// Gives a timeline the caller must pass to destroyTimeline, or null with the reason and line
// number in error. Parsing stops at the first bad line. An empty source is valid and gives a
// timeline with its constructor's values.
QK_Timeline_Template* parseTimeline(const std::string& source, std::string& error)
{
    QK_Timeline_Template* timeline = new (MemoryId::mId_Serialization) QK_Timeline_Template();
    Parser parser{timeline, error};
    std::istringstream in(source);
    std::string text;
    while (std::getline(in, text))
    {
        ++parser.number;
        // Comments are cut before trimming, so a line holding only a comment becomes empty and is
        // skipped.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        text = trim(text);
        if (text.empty())
            continue;
        std::vector<std::string> words;
        if (!splitWords(text, words))
        {
            parser.fail("unclosed quote");
            // The half-built timeline is still owned here and would leak on return.
            destroyTimeline(timeline);
            return nullptr;
        }
        if (!parser.statement(words))
        {
            destroyTimeline(timeline);
            return nullptr;
        }
    }
    return timeline;
}

// For timelines made by parseTimeline; null is ignored. The contents are cleared first, while the
// object that holds the lists still exists. A timeline inside a TimelineFile is released along
// with its actor template instead.
void destroyTimeline(QK_Timeline_Template* timeline)
{
    if (!timeline)
        return;
    timeline->clearTimelineContent();
    deleteCategory(timeline);
}

// The engine writes whole actor templates, so the timeline is wrapped as the single component of a
// temporary one. On failure out keeps its former content.
bool writeTimeline(QK_Timeline_Template& timeline, TimelineForm form, std::vector<u8>& out, std::string& error)
{
    ScopedTimelineFactory factory;
    Actor_Template holder;
    holder.m_components.push_back(&timeline);
    vector<u8> bytes;
    // The result is kept and tested after the holder is emptied, so the borrowed pointer is
    // removed on both outcomes.
    const bool ok = TemplateDatabase::writeTemplate(holder, form == TimelineForm::CookedLoadInPlace, bytes);
    // The holder only borrowed the timeline.
    holder.m_components.clear();
    if (!ok)
    {
        error = "the writer refused the timeline";
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Reads an actor template and looks for the timeline among its components. An empty TimelineFile
// means failure; otherwise the caller releases the result with destroyTimelineFile. The form must
// be the one the bytes were written with, since it selects the reader.
TimelineFile readTimeline(const u8* data, u32 size, TimelineForm form)
{
    ScopedTimelineFactory factory;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
    TemplateObj* t = form == TimelineForm::CookedLoadInPlace ? TemplateDatabase::readTemplateLoadInPlace(data, size, info)
                                                             : TemplateDatabase::readTemplateBinary(data, size, info);
    TimelineFile file;
    if (!t)
        return file;
    file.actorTemplate = static_cast<Actor_Template*>(t);
    for (ActorComponent_Template* component : file.actorTemplate->getComponents())
    {
        // Null components are skipped, and the first timeline found is taken.
        if (component && component->IsClassCRC(QK_Timeline_Template::GetClassCRCStatic()))
        {
            file.timeline = static_cast<QK_Timeline_Template*>(component);
            break;
        }
    }
    if (!file.timeline)
    {
        // The actor template was read and must be released even though it has no timeline.
        // destroyTimelineFile also resets file, so the value returned is empty.
        destroyTimelineFile(file);
        return file;
    }
    // What the actor template's own load step does for its components.
    file.timeline->setActorTemplate(file.actorTemplate);
    file.timeline->onTemplateLoaded(0);
    return file;
}

void destroyTimelineFile(TimelineFile& file)
{
    // The timeline is one of the actor template's components, so its delete step has to run before
    // the template is destroyed.
    if (file.timeline)
        file.timeline->onTemplateDelete(0);
    TemplateDatabase::destroyTemplate(file.actorTemplate);
    // Clears both pointers so that the caller's file does not keep addresses of destroyed objects.
    file = TimelineFile();
}

// Writes the timeline as statements in the parser's syntax, one per line, with nested lines
// indented; the parser trims the indentation away. The const_cast is needed only because the
// tables hold writable pointers.
std::string describeTimeline(const QK_Timeline_Template& source)
{
    QK_Timeline_Template& t = const_cast<QK_Timeline_Template&>(source);
    std::ostringstream o;
    o << "song \"" << t.m_song.cStr() << "\"\n";
    o << "general" << fieldsText(generalFields(t.m_songGeneralData)) << "\n";
    o << "analyser" << fieldsText(analyserFields(t.m_karaokeScoringData.m_params)) << "\n";
    for (KaraokeScoring::SignalAnnotation& n : t.m_karaokeScoringData.m_vect)
        o << "note" << fieldsText(noteFields(n)) << "\n";
    for (TimelineLayer* l : t.m_layers)
        o << "layer" << fieldsText(layerFields(*l)) << "\n";
    for (PictoClip* c : t.m_pictos)
        o << "picto" << fieldsText(pictoFields(*c)) << "\n";
    for (MoveClip* c : t.m_moves)
        o << "move" << fieldsText(moveFields(*c)) << "\n";
    for (MoveClip* c : t.m_kinectMoves)
        o << "kinectmove" << fieldsText(moveFields(*c)) << "\n";
    for (LyricClip* c : t.m_lyrics)
        o << "lyric" << fieldsText(lyricFields(*c)) << "\n";
    for (TimelineBlock* b : t.m_blocks)
    {
        o << "block" << fieldsText(blockFields(*b)) << "\n";
        // Parameters must come straight after their block, since the parser closes the block at
        // the next outer statement.
        for (BlockParameter* p : b->m_parameterArray)
            o << "  " << parameterText(p) << "\n";
    }
    for (TimelineModelMove* m : t.m_modelMoves)
        o << "modelmove" << fieldsText(modelMoveFields(*m)) << "\n";
    for (TimelineKinectModelMove* m : t.m_kinectModelMoves)
        o << "kinectmodelmove" << fieldsText(modelMoveFields(*m)) << "\n";
    for (TimelineModelBlock* m : t.m_BlockModelMoves)
    {
        o << "modelblock" << fieldsText(modelBlockFields(*m)) << "\n";
        for (const TimelineFlagType& f : m->m_flagTypeArray)
        {
            o << "  flagtype name=\"" << f.m_flagTypeName.cStr() << "\"";
            for (const String8& name : f.m_flagNameArray)
                o << " flag=\"" << name.cStr() << "\"";
            o << "\n";
        }
        for (const TimelineEnumType& e : m->m_enumTypeArray)
        {
            o << "  enumtype name=\"" << e.m_enumTypeName.cStr() << "\"";
            // Stops at the shorter of the two parallel arrays, so unequal lengths do not read past
            // an end. An entry comes out as value="name":3, which splitWords joins into
            // value=name:3.
            for (u32 i = 0; i < e.m_enumNameArray.size() && i < e.m_enumValueArray.size(); ++i)
                o << " value=\"" << e.m_enumNameArray[i].cStr() << "\":" << e.m_enumValueArray[i];
            o << "\n";
        }
        // The param line has to follow its paramtype at once, as that is the one the parser fills.
        // A null default is printed as "param none".
        for (TimelineParameterType* p : m->m_ParameterTypeArray)
            o << "  paramtype" << fieldsText(parameterTypeFields(*p)) << "\n    "
              << parameterText(p->m_ParameterTypeAndDefaultValue) << "\n";
    }
    for (TimelineModelPicto* m : t.m_ModelPicto)
        o << "modelpicto name=\"" << m->m_pictoName.cStr() << "\"\n";
    return o.str();
}

// Chains parsing and writing. The timeline is destroyed whether or not writing succeeded, and
// error holds the message of the step that failed.
bool cookTimeline(const std::string& source, TimelineForm form, std::vector<u8>& out, std::string& error)
{
    QK_Timeline_Template* timeline = parseTimeline(source, error);
    if (!timeline)
        return false;
    const bool ok = writeTimeline(*timeline, form, out, error);
    destroyTimeline(timeline);
    return ok;
}

} // namespace QANTools
