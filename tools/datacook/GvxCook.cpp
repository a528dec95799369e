/*
 * Turns text options and statements into two kinds of cooked component template, one holding world
 * map data and one holding player picto data. registerTemplates makes both known to the object
 * factory; templateOption then sets single key=value fields, and templateStatement handles whole
 * lines such as themes, points and ranking slots. Both find their target by dynamic_cast and
 * report through handled whether the input concerned them. World map lines depend on order: each
 * one but 'theme' edits the last theme added, and 'row' also needs a 'grid' given since that
 * theme. Serialization hands the parent's fields and then the filled data class to the serializer.
 */
#include "GvxCook.h"

#include "DataCook.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoData.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapData.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/ActorComponent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QANTools
{
namespace GvxCook
{

// Named (not anonymous): the factory reaches its creation routine. The
// game's template reads the same fields through the same data class.
namespace Cooked
{

class CookedWorldMapTemplate : public QAN::ActorComponent_Template, public QAN::QK_GVX_WorldMapData
{
    // The class CRC is hashed from the game's template name, not from this class's name, so the
    // C++ class can be renamed freely but the string can't.
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedWorldMapTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_GVX_WorldMapComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = s_cookedTemplateSize;

    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // The parent's fields go before the map data; swapping these two calls would change the
        // order in which fields reach the serializer.
        QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
        serializeWorldMap(serializer, flags);
    }
    // The tool only fills and serializes templates, so there is no live component to create.
    // Callers must expect null.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_GVX_WorldMapComponent"); }

    // Where the next 'row' starts and how far apart its points are.
    f32 m_gridX = 0.0f;
    // Moves down by m_gridDy after each accepted row, so it holds the y of the next row, not that
    // of the 'grid' line.
    f32 m_gridY = 0.0f;
    f32 m_gridDx = 1.0f;
    f32 m_gridDy = 1.0f;
    // Set by 'grid' and cleared by every 'theme', so rows can't continue the grid of the previous
    // theme. The cursor fields belong to this class and not to the data base class, so
    // serializeWorldMap doesn't write them.
    bool m_hasGrid = false;
};

QAN_IMPLEMENT_CREATION(CookedWorldMapTemplate, mId_Serialization)

class CookedPlayerPictoTemplate : public QAN::ActorComponent_Template, public QAN::QK_GVX_PlayerPictoData
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPlayerPictoTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_GVX_PlayerPictoComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // Same order as in the world map template: parent first, then the picto data.
        QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
        serializePictoData(serializer, flags);
    }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_GVX_PlayerPictoComponent"); }
};

QAN_IMPLEMENT_CREATION(CookedPlayerPictoTemplate, mId_Serialization)

} // namespace Cooked

using Cooked::CookedPlayerPictoTemplate;
using Cooked::CookedWorldMapTemplate;

// Has to run before the factory is asked for either template class.
void registerTemplates(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<CookedWorldMapTemplate>();
    factory.RegisterObject<CookedPlayerPictoTemplate>();
}

namespace
{

// A finite number: the map's arithmetic has no use for infinities.
bool gvxFloat(const std::string& text, f32& out)
{
    return QANTools::cookFloat(text, out) && std::isfinite(out);
}

// Reads a whole decimal number within low..high, both included, and leaves out untouched on
// failure. A value too large for strtoull comes back as its maximum, which is above any u32 limit
// and so is refused too.
bool gvxU32(const std::string& text, u32 low, u32 high, u32& out)
{
    // strtoull accepts a minus sign and wraps the result: "-18446744073709551615" would read as 1
    // and pass a range check.
    if (text.empty() || text[0] == '-')
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // Parsing must have reached the end of the text, so "12x" fails, and so does "abc", where no
    // digit was read.
    if (*end != 0 || value < low || value > high)
        return false;
    out = u32(value);
    return true;
}

// "<a>,<b>[,<c>]": two or three numbers.
bool gvxFloats(const std::string& text, f32* out, size_t minCount, size_t maxCount)
{
    size_t count = 0, at = 0;
    while (true)
    {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The count is tested before out[count] is written, which keeps a long list inside the
        // caller's array: with maxCount 2, "1,2,3" fails at its third part. Earlier parts are
        // already stored by then, so out is only meaningful when the result is true.
        if (count == maxCount || !gvxFloat(part, out[count]))
            return false;
        ++count;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return count >= minCount;
}

bool gvxVec3(const std::string& text, QAN::Vec3d& out)
{
    // Parsed into a local array first, so a bad text leaves the caller's vector as it was.
    f32 v[3] = {};
    if (!gvxFloats(text, v, 3, 3))
        return false;
    out = QAN::Vec3d(v[0], v[1], v[2]);
    return true;
}

// "RRGGBBAA" in hexadecimal.
bool gvxColor(const std::string& text, QAN::Color& out)
{
    // Exactly eight characters are required, so alpha can't be left out and the value fits 32
    // bits.
    if (text.size() != 8)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end != 0)
        return false;
    out = QAN::Color(u32(value));
    return true;
}

// Returns the theme's own list for a palette name, for the caller to append to, or null for an
// unknown name.
QAN::vector<QAN::Color>* gvxPalette(QAN::QK_GVX_WorldMapTheme& theme, const std::string& name)
{
    if (name == "active")
        return &theme.m_activeColors;
    if (name == "inactive")
        return &theme.m_inactiveColors;
    if (name == "low")
        return &theme.m_lowInactiveColors;
    if (name == "medium")
        return &theme.m_medInactiveColors;
    if (name == "happy")
        return &theme.m_happyHourColors;
    if (name == "wave")
        return &theme.m_waveColors;
    if (name == "white")
        return &theme.m_waveWhiteColors;
    return nullptr;
}

// Starts a new theme, which later lines then fill. All options may be left out; the theme then
// keeps its default values.
bool gvxTheme(const std::vector<std::string>& words, CookedWorldMapTemplate& map, std::string& error)
{
    // The theme is added before its options are read, so a line that fails still leaves it in the
    // list. The caller has to treat the error as final.
    QAN::QK_GVX_WorldMapTheme& theme = map.m_WorldMapThemeList.emplace_back();
    map.m_hasGrid = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        std::string key, value;
        const bool ok = QANTools::cookOption(words[i], key, value) &&
                        (key == "radius"  ? gvxFloat(value, theme.m_mapRadius) && theme.m_mapRadius > 0.0f
                         : key == "exp"   ? gvxFloat(value, theme.m_spherizeExpCoef)
                         : key == "axis"  ? gvxVec3(value, theme.m_spherizeAxisCoef)
                                          : false);
        // The comma operator stores the message and then yields false, so one statement both
        // reports and fails. The other parsers here use the same form.
        if (!ok)
            return error = "expected 'theme [radius=<r > 0>] [exp=<e>] [axis=<x>,<y>,<z>]'", false;
    }
    return true;
}

// Builds the date locally and adds it to the theme only once every option is valid and a day was
// given. A month or year left out keeps the date type's default.
bool gvxDate(const std::vector<std::string>& words, QAN::QK_GVX_WorldMapTheme& theme, std::string& error)
{
    QAN::QK_GVX_WorldMapThemeDate date;
    bool hasDay = false;
    for (size_t i = 1; i < words.size(); ++i)
    {
        std::string key, value;
        // The assignment to hasDay is also the result of the test: a valid day records that it was
        // seen, and an invalid one fails the line.
        const bool ok = QANTools::cookOption(words[i], key, value) &&
                        (key == "day"     ? (hasDay = gvxU32(value, 1, 31, date.m_day))
                         : key == "month" ? gvxU32(value, 1, 12, date.m_month)
                         : key == "year"  ? gvxU32(value, 1, 0xFFFFFFFEu, date.m_year)
                                          : false);
        if (!ok)
            return error = "expected 'date day=<1..31> [month=<1..12>] [year=<year>]'", false;
    }
    if (!hasDay)
        return error = "a theme's date needs its day", false;
    theme.m_valideDates.push_back(date);
    return true;
}

// Shared by 'point' and 'row'. The activity is checked before the point is added, so a bad one
// adds nothing.
bool gvxPoint(const QAN::Vec3d& position, const std::string& activity, QAN::QK_GVX_WorldMapTheme& theme)
{
    u32 value = 0;
    if (!gvxU32(activity, 0, 3, value))
        return false;
    QAN::QK_GVX_WorldMapPoint& point = theme.m_WorldMapList.emplace_back();
    point.m_position = position;
    point.m_activity = QAN::QK_GVX_WorldMapActivity(value);
    return true;
}

} // namespace

namespace
{

bool pictoOption(const std::string& key, const std::string& value, QAN::QK_GVX_PlayerPictoData& pictos)
{
    u32 number = 0;
    // The ", true" matters: without it, "fake=0" would yield the assigned 0 and look like a
    // failure. The && keeps the field unchanged when the number is out of range.
    if (key == "fake")
        return gvxU32(value, 0, 1, number) && ((pictos.m_fillWithFakeAvatars = s32(number)), true);
    if (key == "preview")
        return gvxU32(value, 0, 4, number) &&
               ((pictos.m_editorPlayerPictoMode = QAN::QK_GVX_WorldMapType(number)), true);
    struct Field
    {
        const char* key;
        f32 QAN::QK_GVX_PlayerPictoData::*field;
    };
    // Plain float options map a key to a member pointer, so adding one takes just a new row here.
    // They must be finite but have no other range check.
    static constexpr Field fields[] = {
        {"youhouMin", &QAN::QK_GVX_PlayerPictoData::m_minTimeToYouhou},
        {"youhouMax", &QAN::QK_GVX_PlayerPictoData::m_maxTimeToYouhou},
        {"scaleClassic", &QAN::QK_GVX_PlayerPictoData::m_pictoScaleDefaultClassic},
        {"scaleWorld", &QAN::QK_GVX_PlayerPictoData::m_pictoScaleDefaultWorld},
        {"scaleLocalWorld", &QAN::QK_GVX_PlayerPictoData::m_pictoScaleFactorLocalWorld},
        {"scaleTop3", &QAN::QK_GVX_PlayerPictoData::m_pictoScaleFactorTop3},
        {"centerRange", &QAN::QK_GVX_PlayerPictoData::m_worldMapCenterRange},
    };
    for (const Field& f : fields)
        if (key == f.key)
            return gvxFloat(value, pictos.*(f.field));
    return false;
}

// "slot world|session <x>,<y>[,<z>] [<rank type 0..2>]"
bool pictoSlot(const std::vector<std::string>& words, QAN::QK_GVX_PlayerPictoData& pictos, std::string& error)
{
    f32 v[3] = {};
    u32 type = 0;
    // The size test comes first because words[1] and words[2] are read from here on.
    const bool world = words.size() >= 3 && words[1] == "world";
    const bool session = words.size() >= 3 && words[1] == "session";
    if ((!world && !session) || words.size() > 4 || !gvxFloats(words[2], v, 2, 3) ||
        (words.size() == 4 && !gvxU32(words[3], 0, 2, type)))
        return error = "expected 'slot world|session <x>,<y>[,<z>] [<rank type 0..2>]'", false;
    QAN::vector<QAN::QK_GVX_RecapPoint>& list = world ? pictos.m_recapWorldPointList : pictos.m_recapSessionPointList;
    if (list.size() >= QAN::QK_GVX_PlayerPictoData::s_maxRecapPoints)
        return error = "too many ranking slots", false;
    QAN::QK_GVX_RecapPoint& point = list.emplace_back();
    // A z or rank type left out stays 0: "slot world 1,2" gives the position (1, 2, 0) with rank
    // type 0.
    point.m_position = QAN::Vec3d(v[0], v[1], v[2]);
    point.m_rankType = type;
    return true;
}

} // namespace

// Sets one key=value field on either template. With handled false the component is of neither
// class; with handled true a false result means an unknown key or a bad value.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled)
{
    if (auto* pictos = dynamic_cast<CookedPlayerPictoTemplate*>(&component))
    {
        handled = true;
        return pictoOption(key, value, *pictos);
    }
    auto* map = dynamic_cast<CookedWorldMapTemplate*>(&component);
    handled = map != nullptr;
    if (!map)
        return false;
    if (key == "center")
        return gvxVec3(value, map->m_mapCenter);
    if (key == "waves")
        return gvxU32(value, 0, 1000, map->m_waveCount);
    struct Field
    {
        const char* key;
        f32 QAN::QK_GVX_WorldMapData::*field;
    };
    static constexpr Field fields[] = {
        {"appear", &QAN::QK_GVX_WorldMapData::m_pointAppearProba},
        {"activeBlink", &QAN::QK_GVX_WorldMapData::m_activeBlinkTime},
        {"inactiveBlink", &QAN::QK_GVX_WorldMapData::m_inactiveBlinkTime},
        {"extra", &QAN::QK_GVX_WorldMapData::m_mapExtra},
        {"circleScale", &QAN::QK_GVX_WorldMapData::m_circleScale},
        {"scrollSpeed", &QAN::QK_GVX_WorldMapData::m_autoScrollSpeed},
        {"waveRange", &QAN::QK_GVX_WorldMapData::m_waveRange},
        {"waveSlope", &QAN::QK_GVX_WorldMapData::m_waveSlopeCoef},
        {"waveSpeed", &QAN::QK_GVX_WorldMapData::m_waveSpeed},
        {"waveGrowth", &QAN::QK_GVX_WorldMapData::m_waveGrowthProba},
    };
    for (const Field& f : fields)
        if (key == f.key)
            return gvxFloat(value, map->*(f.field));
    return false;
}

// Handles one whole line for either template. A line that isn't for this component returns true
// with handled false, so callers must look at handled before taking true as done. A null component
// ends up there too, since dynamic_cast of null gives null.
bool templateStatement(const std::vector<std::string>& words, QAN::ActorComponent_Template* component, bool& handled,
                       std::string& error)
{
    auto* pictos = dynamic_cast<CookedPlayerPictoTemplate*>(component);
    if (pictos && !words.empty() && words[0] == "slot")
    {
        handled = true;
        return pictoSlot(words, *pictos, error);
    }
    auto* map = dynamic_cast<CookedWorldMapTemplate*>(component);
    const std::string key = words.empty() ? std::string() : words[0];
    handled = map && (key == "theme" || key == "date" || key == "colors" || key == "point" || key == "grid" ||
                      key == "row");
    if (!handled)
        return true;
    if (key == "theme")
        return gvxTheme(words, *map, error);
    // Also protects the size() - 1 below, which has no valid index to give on an empty list.
    if (map->m_WorldMapThemeList.size() == 0)
        return error = "'" + key + "' before any 'theme'", false;
    QAN::QK_GVX_WorldMapTheme& theme = map->m_WorldMapThemeList[map->m_WorldMapThemeList.size() - 1];
    if (key == "date")
        return gvxDate(words, theme, error);
    if (key == "colors")
    {
        // At least one colour must follow the palette name. Colours are appended, so a second line
        // for the same palette extends it.
        QAN::vector<QAN::Color>* palette = words.size() >= 3 ? gvxPalette(theme, words[1]) : nullptr;
        if (!palette)
            return error = "expected 'colors active|inactive|low|medium|happy|wave|white <RRGGBBAA> ...'", false;
        for (size_t i = 2; i < words.size(); ++i)
        {
            QAN::Color color;
            if (!gvxColor(words[i], color))
                return error = "expected a colour as RRGGBBAA, not '" + words[i] + "'", false;
            palette->push_back(color);
        }
        return true;
    }
    if (key == "point")
    {
        f32 v[3] = {};
        if (words.size() != 3 || !gvxFloats(words[1], v, 2, 3) || !gvxPoint(QAN::Vec3d(v[0], v[1], v[2]), words[2], theme))
            return error = "expected 'point <x>,<y>[,<z>] <activity 0..3>'", false;
        return true;
    }
    if (key == "grid")
    {
        f32 at[2] = {}, step[2] = {};
        if (words.size() != 3 || !gvxFloats(words[1], at, 2, 2) || !gvxFloats(words[2], step, 2, 2))
            return error = "expected 'grid <x>,<y> <dx>,<dy>'", false;
        map->m_gridX = at[0];
        map->m_gridY = at[1];
        map->m_gridDx = step[0];
        map->m_gridDy = step[1];
        map->m_hasGrid = true;
        return true;
    }
    // Only 'row' is left at this point, as the other accepted keys have all returned.
    if (!map->m_hasGrid || words.size() != 2)
        return error = "expected 'row <cells>' after a 'grid' line of this theme", false;
    const std::string& cells = words[1];
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (cells[i] == '.')
            continue;
        // Skipped cells still take up a column. After "grid 10,5 2,1", the line "row 0.2" adds
        // activity 0 at (10, 5) and activity 2 at (14, 5), and the next row lies at y 4.
        const QAN::Vec3d position(map->m_gridX + f32(i) * map->m_gridDx, map->m_gridY, 0.0f);
        if (!gvxPoint(position, std::string(1, cells[i]), theme))
            return error = std::string("a row cell is '.' or an activity 0..3, not '") + cells[i] + "'", false;
    }
    // Rows are written from top to bottom, so a positive dy lowers y. This is reached only when
    // the whole row was valid.
    map->m_gridY -= map->m_gridDy;
    return true;
}

} // namespace GvxCook
} // namespace QANTools
