// The text manager's two tables (inline actor icons and font-effect presets)
// read through the alias table and the template database from a data root,
// looked up by name, released at shutdown; and both tables' cooked forms,
// written by the data cooker, refused cleanly when damaged.

#include "DataCook.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "engine/actors/managers/UITextManager.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Each path serves both as the target of an alias and as the name under which the cooked table is
// stored, so the two have to agree.
const char* const kUiTextIconsPath = "config/uitextconfig.tpl";
const char* const kUiTextPresetsPath = "config/fonteffectpreset.tpl";

void uiTextWriteFile(const std::filesystem::path& path, const u8* data, size_t size)
{
    // The cooked name can contain folders that do not exist yet in the fresh test root, and
    // opening the stream would not create them.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::vector<u8> uiTextCook(const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    // A cooking error is recorded with its message but does not stop the caller, which gets
    // whatever bytes there are.
    EXPECT_TRUE(QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, bytes, error)) << error;
    return bytes;
}

// An icon table with an icon named by the invalid id, "star" twice, and a
// preset list with "bounce" twice.
std::vector<u8> uiTextIconTable()
{
    // Filled in code because the text cooker refuses an icon without a name. Each reference is
    // finished with before the next emplace_back, which may move the elements.
    UITextManager_Template t;
    UITextManager_Template::ActorIcon& invalid = t.m_actorIcons.emplace_back();
    invalid.m_iconPath = Path("actors/invalid.tpl");
    UITextManager_Template::ActorIcon& first = t.m_actorIcons.emplace_back();
    first.m_iconName = StringID("star");
    first.m_iconPath = Path("actors/star.tpl");
    first.m_fontSize = 28.0f;
    UITextManager_Template::ActorIcon& second = t.m_actorIcons.emplace_back();
    second.m_iconName = StringID("STAR"); // the same id: names ignore case
    second.m_iconPath = Path("actors/other.tpl");
    vector<u8> bytes;
    EXPECT_TRUE(TemplateDatabase::writeTemplate(t, false, bytes));
    // The engine's vector is a different type from std::vector, so the bytes are copied over.
    return std::vector<u8>(bytes.begin(), bytes.end());
}

// The two "bounce" entries differ in type, so a lookup shows which one it found. The list has
// three entries, as the icon table does, and the damage test searches for that count.
const char* const kUiTextPresets = "class FontEffectList_Template\n"
                             "effect bounce type=shiftY min=-3 max=3\n"
                             "effect bounce type=rotate\n"
                             "effect edge type=fade static=1\n";

// Holds the services the text manager works with; no test hands them over directly. They are
// destroyed in reverse order of declaration, after any UITextManager local to a test body, so a
// manager can still release its tables when it goes.
class UITextManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process: ctest runs this suite's tests side by side.
        m_root = std::filesystem::path(testing::TempDir()) / ("ui_text_manager_" + std::to_string(getpid()));
        // Clears anything an earlier run with the same process id left behind.
        std::filesystem::remove_all(m_root);
        m_server.setDataRoot(String8((m_root.string() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        // The tests store their tables in binary form, so the database is switched to that form
        // before anything loads.
        m_templates.enableModeBinary();
    }

    void TearDown() override { std::filesystem::remove_all(m_root); }

    void put(const char* path, const std::vector<u8>& bytes)
    {
        // Copied into a std::string because the converted name is a temporary that ends with this
        // statement.
        const std::string cooked = m_server.getCookedName(Path(path), 1).toString8().cStr();
        uiTextWriteFile(m_root / cooked, bytes.data(), bytes.size());
    }

    // The alias table with the given aliases, loaded.
    void aliases(bool icons, bool presets)
    {
        // Each call writes a complete new table, so aliases from an earlier call do not stay in
        // the file.
        aliasContainer table;
        if (icons)
            table.addAlias(String8("uitextconfig"), Path(kUiTextIconsPath));
        if (presets)
            table.addAlias(String8("fonteffectpreset"), Path(kUiTextPresetsPath));
        ArchiveMemory archive;
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(table.serialize(archive));
        uiTextWriteFile(m_root / AliasManager::DEFAULT_TABLE, archive.getData(), archive.getSize());
        ASSERT_TRUE(m_aliases.loadDefault());
    }

    std::filesystem::path m_root;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    AliasManager m_aliases;
};

// Each row gets a new alias table and a new manager. The two lookups are judged separately, since
// either table can be absent without affecting the other.
TEST_F(UITextManagerTest, LooksUpByNameFirstMatchWinsAndAnswersNullWithoutATable)
{
    // Both files are on disk for every row, so a null answer comes from the absent alias or the
    // skipped init and not from a missing file.
    put(kUiTextIconsPath, uiTextIconTable());
    put(kUiTextPresetsPath, uiTextCook(kUiTextPresets));
    struct Case
    {
        const char* what;
        bool iconAlias;
        bool presetAlias;
        bool init;
    };
    const Case cases[] = {
            {"both aliases, after init", true, true, true},
            {"before init", true, true, false},
            {"no icon alias", false, true, true},
            {"no preset alias", true, false, true},
    };
    for (const Case& c : cases)
    {
        aliases(c.iconAlias, c.presetAlias);
        UITextManager manager;
        if (c.init)
            manager.init();
        const bool icons = c.iconAlias && c.init;
        const bool presets = c.presetAlias && c.init;
        // The spelling "Star" matches neither entry literally. Names ignore case, so both entries
        // qualify and the order in the table decides.
        const UITextManager_Template::ActorIcon* star = manager.getActorIcon(StringID("Star"));
        // Stops the test on a mismatch, before the checks below rely on the pointer.
        ASSERT_EQ(star != nullptr, icons) << c.what;
        if (star)
        {
            EXPECT_EQ(star->m_iconPath, Path("actors/star.tpl")) << "the first of two equal names";
            EXPECT_FLOAT_EQ(star->m_fontSize, 28.0f);
        }
        EXPECT_EQ(manager.getActorIcon(StringID()), nullptr) << c.what << ": even though an icon has that name";
        EXPECT_EQ(manager.getActorIcon(StringID("moon")), nullptr) << c.what;
        const FontEffect_Template* bounce = manager.getFontEffect(StringID("bounce"));
        ASSERT_EQ(bounce != nullptr, presets) << c.what;
        if (bounce)
        {
            // The second "bounce" is of type rotate, so shiftY can only come from the first.
            EXPECT_EQ(bounce->m_type, FontEffect_Template::shiftY) << "the first of two equal names";
        }
        EXPECT_EQ(manager.getFontEffect(StringID("moon")), nullptr) << c.what;
        // getTemplate follows the icon table alone: it is null in the row without an icon alias,
        // even though the presets are loaded.
        EXPECT_EQ(manager.getTemplate() != nullptr, icons) << c.what;
    }
}

TEST_F(UITextManagerTest, ListensToItsEventClassAndReleasesBothTablesWhenDestroyed)
{
    put(kUiTextIconsPath, uiTextIconTable());
    put(kUiTextPresetsPath, uiTextCook(kUiTextPresets));
    aliases(true, true);
    EventManager events;
    // Keeps the address for the check after the manager is gone. It serves only as a key for the
    // lookup there.
    const IEventListener* listener = nullptr;
    {
        // The inner scope ends the manager's life while the event manager and the template
        // database still exist to be asked about it.
        UITextManager manager;
        listener = &manager;
        manager.registerEvents(nullptr); // no event manager: nothing to listen to
        manager.registerEvents(&events);
        EXPECT_TRUE(events.isEventRegistered(UITextManager::ListenedEventCRC, &manager));
        EXPECT_EQ(manager.getListenerName(), String8("UITextManager"));
        manager.init();
        // A second init that took another reference would raise the counts below to 2.
        manager.init(); // no reload, no second user
        ASSERT_NE(m_templates.findTemplate(Path(kUiTextIconsPath)), nullptr);
        EXPECT_EQ(m_templates.findTemplate(Path(kUiTextIconsPath))->getRefCount(), 1u);
        EXPECT_EQ(m_templates.findTemplate(Path(kUiTextPresetsPath))->getRefCount(), 1u);
    }
    EXPECT_FALSE(events.isEventRegistered(UITextManager::ListenedEventCRC, listener)) << "the registration goes with it";
    // The released templates are still in the database, now counted as unused.
    EXPECT_EQ(m_templates.getUnusedCount(), 2u) << "both tables were released";
}

// Covers two kinds of failure behind valid aliases: an icon file that is cut short and a preset
// file that does not exist.
TEST_F(UITextManagerTest, ATableThatDoesNotLoadLeavesItsLookupsNull)
{
    LogSilencer quiet;
    std::vector<u8> bytes = uiTextIconTable();
    // Losing the last three bytes leaves the file present and its start intact, so the failure
    // comes from reading the content.
    bytes.resize(bytes.size() - 3);
    put(kUiTextIconsPath, bytes);
    aliases(true, true); // no preset file at all
    UITextManager manager;
    manager.init();
    EXPECT_EQ(manager.getActorIcon(StringID("star")), nullptr);
    EXPECT_EQ(manager.getFontEffect(StringID("bounce")), nullptr);
}

TEST(UITextManagerData, TheCookerWritesBothTablesAndEveryPresetFieldRoundTrips)
{
    const std::vector<u8> icons = uiTextCook("class UITextManager_Template\n"
                                       "icon star path=actors/star.tpl size=28\n"
                                       "icon heart path=actors/heart.tpl\n");
    // The object returned by the reader belongs to the caller, who gives it back through
    // destroyTemplate.
    TemplateObj* read = TemplateDatabase::readTemplateBinary(icons.data(), u32(icons.size()),
                                                             TemplateDatabase::classInfoOf<UITextManager_Template>());
    ASSERT_NE(read, nullptr);
    const auto* table = static_cast<UITextManager_Template*>(read);
    ASSERT_EQ(table->m_actorIcons.size(), 2u);
    EXPECT_EQ(table->getActorIcon(StringID("heart"))->m_iconPath, Path("actors/heart.tpl"));
    EXPECT_FLOAT_EQ(table->getActorIcon(StringID("star"))->m_fontSize, 28.0f);
    // The heart line has no size, and the field then reads as 0.
    EXPECT_FLOAT_EQ(table->getActorIcon(StringID("heart"))->m_fontSize, 0.0f);
    TemplateDatabase::destroyTemplate(read);

    // Twenty distinct values, one per field.
    const std::vector<u8> presets =
            uiTextCook("class FontEffectList_Template\neffect all type=zoomAlpha fadeInStart=1 fadeInEnd=2 fadeOutStart=3 "
                 "fadeOutEnd=4 speedMin=5 speedMax=6 static=1 staticSeed=7 min=8 max=9 limit=10 value=11 alphaLeft=12 "
                 "alphaMidLeft=13 lengthLeft=14 alphaRight=15 alphaMidRight=16 lengthRight=17\n");
    read = TemplateDatabase::readTemplateBinary(presets.data(), u32(presets.size()),
                                                TemplateDatabase::classInfoOf<FontEffectList_Template>());
    ASSERT_NE(read, nullptr);
    const FontEffect_Template* e = static_cast<FontEffectList_Template*>(read)->get(StringID("all"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_type, FontEffect_Template::zoomAlpha);
    EXPECT_EQ(e->m_static, 1);
    // Listed in the order of the numbers in the source text, so entry i must hold i + 1:
    // staticSeed=7 sits at index 6 and lengthRight=17 at index 16. Two fields swapped in writing
    // or reading would show as two wrong entries. The static flag is checked separately because it
    // is not a float.
    const f32 floats[] = {e->m_timeFadeInStart, e->m_timeFadeInEnd, e->m_timeFadeOutStart, e->m_timeFadeOutEnd,
                          e->m_speedMin,        e->m_speedMax,      e->m_staticSeed,       e->m_min,
                          e->m_max,             e->m_limit,         e->m_value,            e->m_alphaLeft,
                          e->m_alphaMidLeft,    e->m_lengthLeft,    e->m_alphaRight,       e->m_alphaMidRight,
                          e->m_lengthRight};
    for (u32 i = 0; i < 17; ++i)
        EXPECT_FLOAT_EQ(floats[i], f32(i + 1)) << "float field " << i;
    TemplateDatabase::destroyTemplate(read);

    std::vector<u8> bytes;
    std::string error;
    // Each source breaks a single rule and must make the cooker return false.
    const char* const bad[] = {
            "class UITextManager_Template\nicon\n",                       // no name
            "class UITextManager_Template\nicon star\n",                  // no path
            "class UITextManager_Template\nicon star path=a.tpl size=x\n", // not a number
            "class UITextManager_Template\nsprite star path=a.tpl\n",     // not an icon
            "class FontEffectList_Template\neffect x colour=1\n",         // no such field
    };
    for (const char* source : bad)
        EXPECT_FALSE(QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, bytes, error)) << source;
}

TEST(UITextManagerData, DamagedTablesAreRefusedCleanly)
{
    LogSilencer quiet;
    const std::vector<u8> icons = uiTextIconTable();
    const std::vector<u8> presets = uiTextCook(kUiTextPresets);
    // The element count is the first word after the class id (and, for the
    // binary form, the version word): find it by its value.
    const auto withCount = [](std::vector<u8> bytes, u32 count, u32 value) {
        size_t at = 0;
        // Looks for the count as four bytes, most significant first: a count of 3 is 0, 0, 0, 3.
        // The first match is taken. Adding 4 to the position, instead of subtracting it from the
        // size, avoids wrapping below zero on short data.
        while (at + 4 <= bytes.size() &&
               !(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == count))
            ++at;
        EXPECT_LE(at + 4, bytes.size());
        // The size is tested again because the EXPECT above does not stop the lambda; without a
        // match nothing is written. The shifts of 24, 16, 8 and 0 keep the byte order of the
        // search, so 4 is written as 0, 0, 0, 4.
        for (int i = 0; i < 4 && at + 4 <= bytes.size(); ++i)
            bytes[at + size_t(i)] = u8(value >> (24 - 8 * i));
        return bytes;
    };
    const auto readsIcons = [](const std::vector<u8>& b) {
        TemplateObj* t = TemplateDatabase::readTemplateBinary(b.data(), u32(b.size()),
                                                              TemplateDatabase::classInfoOf<UITextManager_Template>());
        // Any object that was read is released here, so the many calls below leave nothing behind.
        TemplateDatabase::destroyTemplate(t);
        return t != nullptr;
    };
    const auto readsPresets = [](const std::vector<u8>& b) {
        TemplateObj* t = TemplateDatabase::readTemplateBinary(b.data(), u32(b.size()),
                                                              TemplateDatabase::classInfoOf<FontEffectList_Template>());
        TemplateDatabase::destroyTemplate(t);
        return t != nullptr;
    };
    // The undamaged tables have to read first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE(readsIcons(icons));
    ASSERT_TRUE(readsPresets(presets));
    // Tries each length from zero to one byte short of the whole, so a cut falls inside every
    // field as well as between fields.
    for (size_t n = 0; n < icons.size(); ++n)
        EXPECT_FALSE(readsIcons(std::vector<u8>(icons.begin(), icons.begin() + long(n)))) << "icons cut at " << n;
    for (size_t n = 0; n < presets.size(); ++n)
        EXPECT_FALSE(readsPresets(std::vector<u8>(presets.begin(), presets.begin() + long(n)))) << "presets cut at " << n;
    // The first value is the largest u32. The second, times four, is 2^32, which a 32-bit byte
    // size would wrap to 0. The third is only one more than the three entries present, so the
    // count looks plausible and the data runs out at the fourth.
    for (u32 hostile : {0xFFFFFFFFu, 0x40000000u, 4u})
    {
        EXPECT_FALSE(readsIcons(withCount(icons, 3, hostile))) << "icon count " << hostile;
        EXPECT_FALSE(readsPresets(withCount(presets, 3, hostile))) << "preset count " << hostile;
    }
}

} // namespace
