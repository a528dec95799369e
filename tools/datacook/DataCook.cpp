#include "DataCook.h"
#include "FriezeCook.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"

#include "CookedAvatarDesc.h"
#include "CookedBlockFlow.h"
#include "CookedUIPage.h"
#include "CookedSongDatabase.h"
#include "CookedSongDesc.h"
#include "TextBoxCook.h"
#include "ParticleCook.h"
#include "WidgetCook.h"
#include "DrawableCook.h"
#include "ViewStateCook.h"
#include "MenuSceneCook.h"
#include "GvxCook.h"
#include "FontCook.h"

#include "engine/actors/managers/ContextIconsManager_Template.h"
#include "engine/actors/managers/UITextManager_Template.h"
#include "engine/display/FontEffectList_Template.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/actors/managers/FeedbackFXManager_Template.h"
#include "engine/trc/TRCLocalisation_Template.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "gameplay/Components/Dialog/BalloonComponent_Template.h"
#include "gameplay/Components/Dialog/DialogActorComponent_Template.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "engine/sound/music/MusicPart_Template.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/SoundModifiers.h"
#include "engine/zinput/ZInputConfig_Template.h"
#include "engine/zinput/ZInputManager_Template.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/tapes/components/MasterTape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "gameplay/Components/Common/MoveChildrenComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Components/Misc/BezierCurveComponent.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"
#include "BezierCook.h"
#include "gameplay/Components/UI/MultiTextBoxComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent_Template.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UIControllerComponent_Template.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIItemDropdown.h"
#include "gameplay/Components/UI/UIItemTextField.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuControllers.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UIScrollbar.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/TextCounterComponent.h"
#include "gameplay/Components/UI/UITextBox_Template.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "gameplay/PlayerIDInfo.h"
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include "core/serializer/CSerializerLoadInPlace.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "BlendTreeCook.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "tools/common/ToolFiles.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <cstdio>
#include <sstream>

namespace QANTools
{

namespace
{

struct Statement
{
    u32 line = 0;
    std::vector<std::string> words;
};

std::vector<Statement> statements(const std::string& source)
{
    std::vector<Statement> result;
    std::istringstream in(source);
    std::string text;
    u32 line = 0;
    while (std::getline(in, text))
    {
        ++line;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        Statement s;
        s.line = line;
        for (std::string w; words >> w;)
            s.words.push_back(w);
        if (!s.words.empty())
            result.push_back(s);
    }
    return result;
}

bool parseNumber(const std::string& text, u32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != 0 || v > 0xFFFFFFFFull || text[0] == '-')
        return false;
    value = u32(v);
    return true;
}

std::string at(const Statement& s, const std::string& what)
{
    return "line " + std::to_string(s.line) + ": " + what;
}

bool parseLayer(const std::string& text, QAN::WorldUpdateLayer& layer)
{
    static const char* const names[] = {"Gameplay", "CutScene", "Menu", "TRC", "BINK"};
    for (u32 i = 0; i < 5; ++i)
        if (text == names[i])
        {
            layer = QAN::WorldUpdateLayer(i);
            return true;
        }
    u32 value = 0;
    if (!parseNumber(text, value) || value > 4)
        return false;
    layer = QAN::WorldUpdateLayer(value);
    return true;
}

// One statement every placed-object template knows; `handled` stays false for
// any other statement.
bool pickableStatement(const Statement& s, QAN::TemplatePickable& t, bool& handled, std::string& error)
{
    const std::string& key = s.words[0];
    handled = key == "tag" || key == "wip" || key == "lowUpdate" || key == "updateLayer";
    if (!handled)
        return true;
    if (key == "tag")
    {
        if (s.words.size() != 2)
            return error = at(s, "tag takes one word"), false;
        t.m_tags.push_back(QAN::String8(s.words[1].c_str()));
        return true;
    }
    if (s.words.size() != 2)
        return error = at(s, key + " takes one value"), false;
    u32 value = 0;
    if (key == "updateLayer")
    {
        if (!parseLayer(s.words[1], t.m_updateLayer))
            return error = at(s, "unknown update layer '" + s.words[1] + "'"), false;
        return true;
    }
    if (!parseNumber(s.words[1], value) || value > 1)
        return error = at(s, key + " is 0 or 1"), false;
    (key == "wip" ? t.m_wip : t.m_lowUpdate) = s32(value);
    return true;
}

bool parsePickable(const std::vector<Statement>& list, QAN::TemplatePickable& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        bool handled = false;
        if (!pickableStatement(list[i], t, handled, error))
            return false;
        if (!handled)
            return error = at(list[i], "unknown statement '" + list[i].words[0] + "'"), false;
    }
    return true;
}

bool parseFloat(const std::string& text, f32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return *end == 0;
}

bool parseInputConfig(const std::vector<Statement>& list, QAN::ZInputConfig_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        if (s.words[0] != "file" || s.words.size() != 2)
            return error = at(s, "expected 'file <path>'"), false;
        if (s.words[1].size() > QAN::Path::MaxTextLength)
            return error = at(s, "path longer than 255 characters"), false;
        t.m_inputConfigFiles.push_back(QAN::Path(s.words[1].c_str()));
    }
    return true;
}

bool parseCategory(const std::string& text, u32& category)
{
    static const char* const names[] = {"GamePlay", "Cheat", "Menu", "Cutscene"};
    for (u32 i = 0; i < 4; ++i)
        if (text == names[i])
            return category = i, true;
    return parseNumber(text, category);
}

// "key=value" options after the positional words of a statement.
bool actionMapOption(const Statement& s, const std::string& word, std::string& key, std::string& value, std::string& error)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return error = at(s, "expected key=value, got '" + word + "'"), false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

bool parseActionMap(const std::vector<Statement>& list, QAN::ZInputManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        if (key == "name" || key == "config")
        {
            if (s.words.size() != 2)
                return error = at(s, key + " takes one name"), false;
            (key == "name" ? t.m_name : t.m_config) = QAN::StringID(s.words[1].c_str());
        }
        else if (key == "category")
        {
            if (s.words.size() != 2 || !parseCategory(s.words[1], t.m_category))
                return error = at(s, "category is GamePlay, Cheat, Menu, Cutscene or a number"), false;
        }
        else if (key == "action")
        {
            if (s.words.size() < 2)
                return error = at(s, "expected 'action <name> [inverted=0|1] [scale=<f>]'"), false;
            QAN::ZAction action;
            // An action known only by its id (its name is not ours to
            // know) is written as that id in hexadecimal.
            u32 rawId = 0;
            const std::string& name = s.words[1];
            if (name.size() > 2 && name.compare(0, 2, "0x") == 0 && parseNumber(name, rawId))
                action.m_action = QAN::StringID(rawId);
            else
                action.m_action = QAN::StringID(name.c_str());
            for (size_t w = 2; w < s.words.size(); ++w)
            {
                std::string k, v;
                if (!actionMapOption(s, s.words[w], k, v, error))
                    return false;
                u32 inverted = 0;
                if (k == "inverted" && parseNumber(v, inverted) && inverted <= 1)
                    action.m_inverted = s32(inverted);
                else if (!(k == "scale" && parseFloat(v, action.m_scale)))
                    return error = at(s, "bad option '" + s.words[w] + "'"), false;
            }
            t.m_actionMap.push_back(action);
        }
        else if (key == "input")
        {
            if (t.m_actionMap.empty())
                return error = at(s, "input before any action"), false;
            if (s.words.size() < 3)
                return error = at(s, "expected 'input <control> <query> [range=<lo>,<hi>] [threshold=<f>] [delay=<f>]'"), false;
            QAN::ZInput input;
            input.m_control = QAN::StringID(s.words[1].c_str());
            input.m_query = QAN::StringID(s.words[2].c_str());
            for (size_t w = 3; w < s.words.size(); ++w)
            {
                std::string k, v;
                if (!actionMapOption(s, s.words[w], k, v, error))
                    return false;
                bool ok = false;
                if (k == "range")
                {
                    const size_t comma = v.find(',');
                    ok = comma != std::string::npos && parseFloat(v.substr(0, comma), input.m_axisRange.m_x) &&
                         parseFloat(v.substr(comma + 1), input.m_axisRange.m_y);
                }
                else if (k == "threshold")
                    ok = parseFloat(v, input.m_threshold);
                else if (k == "delay")
                    ok = parseFloat(v, input.m_delay);
                if (!ok)
                    return error = at(s, "bad option '" + s.words[w] + "'"), false;
            }
            t.m_actionMap.back().m_inputs.push_back(input);
        }
        else
        {
            return error = at(s, "unknown statement '" + key + "'"), false;
        }
    }
    return true;
}

bool parseFilterType(const std::string& text, QAN::FilterType& type)
{
    static const char* const names[] = {"LowPass", "HighPass", "None", "BandPass"};
    for (u32 i = 0; i < 4; ++i)
        if (text == names[i])
            return type = QAN::FilterType(i), true;
    u32 value = 0;
    if (!parseNumber(text, value))
        return false;
    type = QAN::FilterType(value);
    return true;
}

// One "key=value" option of a bus or mix statement; false for an unknown key
// or a bad value.
bool busOption(const std::string& key, const std::string& value, QAN::BusDef& bus)
{
    if (key == "out")
        return bus.m_outputs.push_back(QAN::StringID(value.c_str())), true;
    if (key == "volume")
        return parseFloat(value, bus.m_volume);
    if (key == "frequency")
        return parseFloat(value, bus.m_filterFrequency);
    if (key == "filter")
        return parseFilterType(value, bus.m_filterType);
    if (key == "devices")
        return parseNumber(value, bus.m_outDevices);
    return false;
}

bool mixOption(const std::string& key, const std::string& value, QAN::BusMix& mix)
{
    if (key == "priority")
        return parseNumber(value, mix.m_priority);
    if (key == "duration")
        return parseFloat(value, mix.m_duration);
    if (key == "fadeIn")
        return parseFloat(value, mix.m_fadeIn);
    if (key == "fadeOut")
        return parseFloat(value, mix.m_fadeOut);
    return false;
}

// A modifier kind with its defaults, then its limits or factor when given.
QAN::SoundModifier* makeModifier(const Statement& s, std::string& error)
{
    QAN::ObjectFactory& factory = QAN::SoundModifier::getFactory();
    QAN::SoundModifier* modifier = factory.CreateObject<QAN::SoundModifier>(QAN::classCRC(s.words[1].c_str()));
    if (!modifier)
        return error = at(s, "unknown modifier kind '" + s.words[1] + "'"), nullptr;
    for (size_t w = 2; w < s.words.size(); ++w)
    {
        std::string k, v;
        f32 value = 0.f;
        bool ok = actionMapOption(s, s.words[w], k, v, error) && parseFloat(v, value);
        if (ok)
        {
            if (auto* z = dynamic_cast<QAN::ZRollOff*>(modifier))
                ok = (k == "min" && (z->m_distanceMin = value, true)) || (k == "max" && (z->m_distanceMax = value, true));
            else if (auto* r = dynamic_cast<QAN::ScreenRollOff*>(modifier))
                ok = (k == "min" && (r->m_distanceMin = value, true)) || (k == "max" && (r->m_distanceMax = value, true));
            else if (auto* p = dynamic_cast<QAN::SpatializedPanning*>(modifier))
                ok = (k == "min" && (p->m_widthMin = value, true)) || (k == "max" && (p->m_widthMax = value, true));
            else if (auto* d = dynamic_cast<QAN::Doppler*>(modifier))
                ok = k == "factor" && (d->m_factor = value, true);
            else if (auto* f = dynamic_cast<QAN::SoundPassFilterControl*>(modifier))
                ok = k == "frequency" && (f->m_frequency = value, true);
            else
                ok = false;
        }
        if (!ok)
        {
            QAN::deleteCategory(modifier);
            return error = at(s, "bad option '" + s.words[w] + "'"), nullptr;
        }
    }
    return modifier;
}

bool parseSoundConfig(const std::vector<Statement>& list, QAN::SoundConfig_Template& t, std::string& error)
{
    // Where "mixbus" statements go: the last mix, or the headphone mix.
    QAN::BusMix* currentMix = nullptr;
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        size_t firstOption = 2;
        if (key == "pauseFade")
        {
            if (s.words.size() != 3 || !parseFloat(s.words[1], t.m_pauseFadeIn) || !parseFloat(s.words[2], t.m_pauseFadeOut))
                return error = at(s, "expected 'pauseFade <in> <out>'"), false;
            continue;
        }
        if (key == "limiter" || key == "track" || key == "pcm")
        {
            const size_t want = key == "track" ? 3 : 4;
            if (s.words.size() != want)
                return error = at(s, key == "limiter" ? "expected 'limiter <name> <max> <mode>'"
                                     : key == "track" ? "expected 'track <name> <bus>'"
                                                      : "expected 'pcm <name> <channels> <bus>'"),
                       false;
            if (key == "track")
            {
                QAN::MusicTrackDef def;
                def.m_trackName = QAN::StringID(s.words[1].c_str());
                def.m_busName = QAN::StringID(s.words[2].c_str());
                t.m_musicTrackDefs.push_back(def);
            }
            else if (key == "limiter")
            {
                QAN::LimiterDef def;
                def.m_name = QAN::StringID(s.words[1].c_str());
                u32 mode = 0;
                if (!parseNumber(s.words[2], def.m_maxInstances) || !parseNumber(s.words[3], mode))
                    return error = at(s, "limiter counts are numbers"), false;
                def.m_mode = static_cast<QAN::LimiterMode>(mode);
                t.m_limiterDefs.push_back(def);
            }
            else
            {
                QAN::PCMSourceDef def;
                def.m_name = QAN::StringID(s.words[1].c_str());
                def.m_busName = QAN::StringID(s.words[3].c_str());
                if (!parseNumber(s.words[2], def.m_nbChannels))
                    return error = at(s, "the channel count is a number"), false;
                t.m_pcmSourceDefs.push_back(def);
            }
            continue;
        }
        if (key == "modifier")
        {
            if (s.words.size() < 2 || t.m_busDefs.empty())
                return error = at(s, "expected 'modifier <Kind> [min=|max=|factor=|frequency=<f>]' after a bus"), false;
            QAN::SoundModifier* modifier = makeModifier(s, error);
            if (!modifier)
                return false;
            t.m_busDefs.back().m_modifiers.push_back(modifier);
            continue;
        }
        QAN::BusDef* bus = nullptr;
        QAN::BusMix* mix = nullptr;
        if (key == "bus" || key == "mixbus")
        {
            if (s.words.size() < 2 || (key == "mixbus" && !currentMix))
                return error = at(s, "expected '" + key + " <name> [options]'" + (key == "mixbus" ? " after a mix" : "")), false;
            QAN::BusDef def;
            def.m_name = QAN::StringID(s.words[1].c_str());
            QAN::vector<QAN::BusDef>& into = key == "bus" ? t.m_busDefs : currentMix->m_busDefs;
            into.push_back(def);
            bus = &into.back();
        }
        else if (key == "mix")
        {
            if (s.words.size() < 2)
                return error = at(s, "expected 'mix <name> [options]'"), false;
            QAN::EventBusMix event;
            event.m_name = QAN::StringID(s.words[1].c_str());
            t.m_busMixList.push_back(event);
            mix = currentMix = &t.m_busMixList.back().m_busMix;
        }
        else if (key == "headphonemix")
        {
            mix = currentMix = &t.m_headphoneMix;
            firstOption = 1;
        }
        else
        {
            return error = at(s, "unknown statement '" + key + "'"), false;
        }
        for (size_t w = firstOption; w < s.words.size(); ++w)
        {
            std::string k, v;
            if (!actionMapOption(s, s.words[w], k, v, error))
                return false;
            if (!(bus ? busOption(k, v, *bus) : mixOption(k, v, *mix)))
                return error = at(s, "bad option '" + s.words[w] + "'"), false;
        }
    }
    return true;
}

// The modifiers a cooked source made: the records only share them.
void freeCookedModifiers(QAN::SoundConfig_Template& t)
{
    for (QAN::BusDef& bus : t.m_busDefs)
    {
        for (QAN::SoundModifier* modifier : bus.m_modifiers)
            QAN::deleteCategory(modifier);
        bus.m_modifiers.clear();
    }
}

bool parseFlag(const std::string& text, bbool& flag)
{
    u32 value = 0;
    if (!parseNumber(text, value) || value > 1)
        return false;
    flag = bbool(value);
    return true;
}

bool parseInt(const std::string& text, s32& value);
bool parsePathWord(const std::string& word, QAN::Path& path);

// A name from a list of names (its index) or a number below the list's size.
bool parseEnumWord(const std::string& text, std::initializer_list<const char*> names, s32& value)
{
    s32 index = 0;
    for (const char* name : names)
    {
        if (text == name)
            return value = index, true;
        ++index;
    }
    return parseInt(text, value) && value >= 0 && value < index;
}

// The avatar descriptor's options: an edition and an avatar number of -1
// make no avatar, so both must be given (checked once the actor is read).
// The characters of a map name, which paths are built from.
const char* const s_mapNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

bool avatarOption(const std::string& key, const std::string& value, CookedAvatarDesc& avatar)
{
    if (key == "version")
        return parseInt(value, avatar.m_QKVersion) && avatar.m_QKVersion >= 0;
    if (key == "id")
        return parseInt(value, avatar.m_avatarID) && avatar.m_avatarID >= 0;
    if (key == "song")
        return value.size() <= QAN::Path::MaxTextLength && (avatar.m_relativeSongName = QAN::String8(value.c_str()), true);
    if (key == "actor")
        return parsePathWord(value, avatar.m_actorPath);
    if (key == "status")
        return parseEnumWord(value, {"StatusNone", "StatusLocked", "StatusHidden", "StatusUnlocked"}, avatar.m_status);
    if (key == "unlock")
        return parseEnumWord(value,
                             {"AvatarUnlockType_None", "AvatarUnlockType_Mojo", "AvatarUnlockType_Date",
                              "AvatarUnlockType_Mission", "AvatarUnlockType_GVX", "AvatarUnlockType_PlayerJourney",
                              "AvatarUnlockType_Vorta"},
                             avatar.m_unlockType);
    if (key == "mojoPrice")
        return parseNumber(value, avatar.m_mojoPrice);
    if (key == "gvxLevel")
        return parseNumber(value, avatar.m_gvxLevel);
    if (key == "progression")
        return parseInt(value, avatar.m_countInProgression) && (avatar.m_countInProgression == 0 || avatar.m_countInProgression == 1);
    return false;
}

// The song descriptor's options: the map name (letters, digits and '_', as
// the game takes them) and the edition are required (checked once the actor
// is read).
bool songOption(const std::string& key, const std::string& value, CookedSongDesc& song)
{
    if (key == "map")
    {
        if (value.empty() || value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            return false;
        return song.m_mapName = QAN::String8(value.c_str()), true;
    }
    if (key == "version")
        return parseInt(value, song.m_QKVersion) && song.m_QKVersion >= 0;
    if (key == "coaches")
        return parseInt(value, song.m_nbCoach) && song.m_nbCoach >= 1 && song.m_nbCoach <= 6;
    if (key == "difficulty")
        return parseInt(value, song.m_difficulty);
    if (key == "energy")
        return parseInt(value, song.m_energy);
    if (key == "fade")
        return parseFloat(value, song.m_audioPreviewFadeTime);
    return false;
}

// "songColor <key> <a>,<r>,<g>,<b>": four floats, alpha first as Color takes them.
bool parseColorWord(const std::string& text, QAN::Color& color)
{
    std::vector<f32> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
    {
        f32 value = 0.f;
        if (!parseFloat(part, value))
            return false;
        parts.push_back(value);
    }
    if (parts.size() != 4)
        return false;
    color = QAN::Color(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

// The statements that follow a song descriptor component; false for a
// statement that is not one of them (handled set) or a bad one.
bool songStatement(const Statement& s, CookedSongDesc& song, std::string& error)
{
    const std::string& key = s.words[0];
    const size_t n = s.words.size();
    if (key == "songArtist" || key == "songTitle")
    {
        if (n < 2)
            return error = at(s, "expected '" + key + " <text>'"), false;
        std::string text = s.words[1];
        for (size_t w = 2; w < n; ++w)
            text += " " + s.words[w];
        (key == "songArtist" ? song.m_artist : song.m_title) = QAN::String8(text.c_str());
        return true;
    }
    if (key == "songMode")
    {
        static const std::initializer_list<const char*> s_modes = {"Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage"};
        CookedSongDesc::Mode mode;
        if (n < 2 || !parseEnumWord(s.words[1], s_modes, mode.m_mode))
            return error = at(s, "expected 'songMode <Classic|Mashup|PartyMaster|Sweat|Battle|OnStage> [options]'"), false;
        for (size_t w = 2; w < n; ++w)
        {
            std::string k, v;
            if (!actionMapOption(s, s.words[w], k, v, error))
                return false;
            bool ok = false;
            if (k == "status")
                ok = parseEnumWord(v, {"Unavailable", "Hidden", "Locked", "Available"}, mode.m_status);
            else if (k == "subFlags")
                ok = parseNumber(v, mode.m_subFlags);
            else if (k == "mojo")
                ok = parseNumber(v, mode.m_mojoValue);
            else if (k == "progression")
                ok = parseInt(v, mode.m_countInProgression) && (mode.m_countInProgression == 0 || mode.m_countInProgression == 1);
            else if (k == "config")
                ok = parsePathWord(v, mode.m_configTemplate);
            if (!ok)
                return error = at(s, "bad option '" + s.words[w] + "' for songMode"), false;
        }
        song.m_gameModes.push_back(mode);
        return true;
    }
    if (key == "songAlbum" && n == 2 && s.words[1].find_first_not_of(s_mapNameCharacters) == std::string::npos)
        return song.m_relatedAlbums.push_back(QAN::String8(s.words[1].c_str())), true;
    if (key == "songPreview" && n == 4)
    {
        CookedSongDesc::Preview preview;
        preview.m_name = QAN::StringID(s.words[1].c_str());
        if (parseInt(s.words[2], preview.m_start) && parseInt(s.words[3], preview.m_end))
            return song.m_audioPreviews.push_back(preview), true;
    }
    if ((key == "songColor" || key == "songModeColor") && n == 3)
    {
        QAN::Color color;
        auto& colors = key == "songColor" || song.m_gameModes.empty() ? song.m_colors : song.m_gameModes.back().m_colors;
        if ((key == "songColor" || !song.m_gameModes.empty()) && parseColorWord(s.words[2], color))
            return colors[QAN::StringID(s.words[1].c_str())] = color, true;
    }
    if (key == "songAvatar" && n == 2)
    {
        QAN::Path path;
        if (parsePathWord(s.words[1], path))
            return song.m_avatars.push_back(path), true;
    }
    return error = at(s, "bad '" + key + "' statement"), false;
}

// One "key=value" option of a block or alternative block of a flow.
bool blockOption(const std::string& key, const std::string& value, CookedBlockFlow::Block& block)
{
    if (key == "song")
        return block.m_songName = QAN::String8(value.c_str()), true;
    if (key == "version")
        return parseNumber(value, block.m_qkVersion);
    if (key == "first")
        return parseInt(value, block.m_frstBeat);
    if (key == "last")
        return parseInt(value, block.m_lastBeat);
    if (key == "switch")
        return parseInt(value, block.m_songSwitch) && (block.m_songSwitch == 0 || block.m_songSwitch == 1);
    if (key == "scale")
        return parseFloat(value, block.m_coachScale);
    if (key == "offset")
    {
        const size_t comma = value.find(',');
        f32 x = 0.0f, y = 0.0f;
        if (comma == std::string::npos || !parseFloat(value.substr(0, comma), x) || !parseFloat(value.substr(comma + 1), y))
            return false;
        block.m_coachOffset = QAN::Vec2d(x, y);
        return true;
    }
    if (key == "step")
        return block.m_danceStepName = QAN::String8(value.c_str()), true;
    return false;
}

// "control <name> [options]": one named effect of an FX controller:
//   sounds=a,b particles=p,q music=<event> busMix=<event> bone=<name>
//   stopOnEnd= playOnce= emitFromBase= useActorSpeed= useActorOrientation=
//   useActorAlpha= (0|1) boneOrientation=0..2 channel=0..9 owner=<tag>
bool fxControlStatement(const std::vector<std::string>& words, QAN::FXControllerComponent_Template& fx,
                        std::string& error)
{
    if (words.size() < 2 || words[1].find('=') != std::string::npos)
        return error = "expected 'control <name> [options]'", false;
    QAN::FXControl control;
    control.m_name = QAN::StringID(words[1].c_str());
    auto names = [](const std::string& value, QAN::vector<QAN::StringID>& out) {
        std::stringstream in(value);
        for (std::string name; std::getline(in, name, ',');)
            if (!name.empty())
                out.push_back(QAN::StringID(name.c_str()));
        return !out.empty();
    };
    for (size_t w = 2; w < words.size(); ++w)
    {
        const size_t eq = words[w].find('=');
        const std::string key = eq == std::string::npos ? words[w] : words[w].substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : words[w].substr(eq + 1);
        bool ok = false;
        int number = -1;
        if (key == "sounds")
            ok = names(value, control.m_sounds);
        else if (key == "particles")
            ok = names(value, control.m_particles);
        else if (key == "music" || key == "busMix" || key == "bone" || key == "owner")
        {
            QAN::StringID& id = key == "music" ? control.m_music
                                : key == "busMix" ? control.m_busMix
                                : key == "bone" ? control.m_fxBoneName
                                                : control.m_owner;
            ok = !value.empty() && (id = QAN::StringID(value.c_str()), true);
        }
        else if (key == "boneOrientation")
            ok = parseInt(value, number) && number >= 0 && number <= 2 &&
                 (control.m_fxUseBoneOrientation = QAN::BOOL_COND(number), true);
        else if (key == "channel")
            ok = parseInt(value, number) && number >= 0 && number < int(QAN::SoundChannel_COUNT) &&
                 (control.m_wantedSoundChannel = QAN::SoundChannel(number), true);
        else
        {
            bbool* flags[] = {&control.m_fxStopOnEndAnim, &control.m_fxPlayOnce, &control.m_fxEmitFromBase,
                              &control.m_fxUseActorSpeed, &control.m_fxUseActorOrientation,
                              &control.m_fxUseActorAlpha};
            const char* flagNames[] = {"stopOnEnd", "playOnce", "emitFromBase", "useActorSpeed",
                                       "useActorOrientation", "useActorAlpha"};
            for (size_t i = 0; i < std::size(flags); ++i)
                if (key == flagNames[i])
                    ok = parseFlag(value, *flags[i]);
        }
        if (!ok)
            return error = "bad control option '" + words[w] + "'", false;
    }
    fx.m_fxControlList.push_back(control);
    return true;
}

// One "key=value" option of a component statement; false for a key the
// component does not have or a bad value.
// "x,y" as a 2D vector.
bool parseVec2(const std::string& text, QAN::Vec2d& out)
{
    const size_t comma = text.find(',');
    f32 x = 0.0f, y = 0.0f;
    if (comma == std::string::npos || !parseFloat(text.substr(0, comma), x) || !parseFloat(text.substr(comma + 1), y))
        return false;
    out = QAN::Vec2d(x, y);
    return true;
}

// A speaker's instance data: "enable", "offset=x,y", "is3D", "width" and
// "correction=x,y".
bool dialogOption(const std::string& key, const std::string& value, QAN::DialogActorComponent& dialog)
{
    if (key == "enable" || key == "is3D")
        return parseFlag(value, key == "enable" ? dialog.m_enableDialog : dialog.m_is3D);
    if (key == "offset" || key == "correction")
        return parseVec2(value, key == "offset" ? dialog.m_offset : dialog.m_offSetCorrectionPx);
    return key == "width" && parseFloat(value, dialog.m_widthTextAreaMax);
}

// "action bone=<name> [loc=<id>] [color=a,r,g,b] [halign=-1..2] [valign=-1..2]
// [anchor=-1..8]": one label of a controller picture, on its bone.
bool controllerAction(const std::vector<std::string>& words, QAN::UIControllerComponent_Template& controller,
                      std::string& error)
{
    QAN::UIControllerComponent_Template::ControllerTextObject action;
    for (size_t w = 1; w < words.size(); ++w)
    {
        const size_t eq = words[w].find('=');
        const std::string key = eq == std::string::npos ? words[w] : words[w].substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : words[w].substr(eq + 1);
        s32 n = 0;
        bool ok = false;
        if (key == "bone")
            ok = !value.empty() && (action.m_boneName = QAN::StringID(value.c_str()), true);
        else if (key == "loc")
            ok = parseInt(value, n) && n >= 0 && (action.m_locId = QAN::LocalisationId(u32(n)), true);
        else if (key == "color")
            ok = parseColorWord(value, action.m_color);
        else if (key == "halign" || key == "valign")
            ok = parseInt(value, n) && n >= -1 && n <= 2 &&
                 ((key == "halign" ? action.m_hAlign : action.m_vAlign) = QAN::FONT_ALIGNMENT(n), true);
        else if (key == "anchor")
            ok = parseInt(value, n) && n >= -1 && n <= 8 && (action.m_anchor = QAN::TEXT_AREA_ANCHOR(n), true);
        if (!ok)
            return error = "bad option '" + words[w] + "' for action", false;
    }
    if (!action.m_boneName.isValid())
        return error = "an action needs bone=<name>", false;
    controller.m_ButtonActions.push_back(action);
    return true;
}

bool componentOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component)
{
    // A controller picture's label actor.
    if (auto* controller = dynamic_cast<QAN::UIControllerComponent_Template*>(&component); controller && key == "textbox")
        return !value.empty() && value.size() <= QAN::Path::MaxTextLength &&
               (controller->m_textboxPath = QAN::Path(value.c_str()), true);
    if (auto* dialog = dynamic_cast<QAN::DialogActorComponent_Template*>(&component))
    {
        // "balloon=" and "balloon3D=" name the balloons' templates,
        // "snapBone=" the speaker's bone they point at.
        if (value.empty())
            return false;
        if (key == "balloon" || key == "balloon3D")
            return value.size() <= QAN::Path::MaxTextLength &&
                   ((key == "balloon" ? dialog->m_balloonPath : dialog->m_balloon3DPath) = QAN::Path(value.c_str()), true);
        return key == "snapBone" && (dialog->m_actorSnapBone = QAN::StringID(value.c_str()), true);
    }
    if (auto* balloon = dynamic_cast<QAN::BalloonComponent_Template*>(&component))
        return key == "keepTextDisplay" && parseFlag(value, balloon->m_keepTextDisplay);
    if (auto* avatar = dynamic_cast<CookedAvatarDesc*>(&component))
        return avatarOption(key, value, *avatar);
    if (auto* song = dynamic_cast<CookedSongDesc*>(&component))
        return songOption(key, value, *song);
    if (auto* flow = dynamic_cast<CookedBlockFlow*>(&component))
    {
        if (key == "mashUp" || key == "partyMaster")
            return parseInt(value, key == "mashUp" ? flow->m_isMashUp : flow->m_isPartyMaster) &&
                   (value == "0" || value == "1");
        return false;
    }
    if (auto* fx = dynamic_cast<QAN::FXControllerComponent_Template*>(&component))
    {
        // "tags=Specific,...,Generic": the actor's feedback tags, generic last;
        // "default=" and "trigger=" name effects; "dieStopAll=1" stops every
        // effect on death, not only the looping ones.
        if (key == "default" || key == "trigger")
            return !value.empty() && ((key == "default" ? fx->m_defaultFx : fx->m_triggerFx) =
                                              QAN::StringID(value.c_str()),
                                      true);
        if (key == "dieStopAll")
            return parseFlag(value, fx->m_onDieStopNotLoopedFX);
        if (key != "tags" || value.empty())
            return false;
        fx->m_feedbackTags.clear();
        std::stringstream in(value);
        for (std::string tag; std::getline(in, tag, ',');)
            if (!tag.empty())
                fx->m_feedbackTags.push_back(QAN::StringID(tag.c_str()));
        return true;
    }
    if (auto* link = dynamic_cast<QAN::LinkComponent_Template*>(&component))
        return key == "transferEvents" && parseFlag(value, link->m_transferEventsToChildren);
    if (auto* move = dynamic_cast<QAN::MoveChildrenComponent_Template*>(&component))
        return key == "active" && parseFlag(value, move->m_isActive);
    if (auto* master = dynamic_cast<QAN::MasterTape_Template*>(&component))
        return key == "tape" && !value.empty() && (master->m_tapePath = QAN::Path(value.c_str()), true);
    if (auto* tree = dynamic_cast<QAN::BezierTreeComponent_Template*>(&component))
        return bezierTreeOption(key, value, *tree);
    if (auto* surface = dynamic_cast<QAN::VexoTextureGraphicComponent_Template*>(&component))
    {
        if (key == "channel")
            return !value.empty() && (surface->m_channelID = QAN::String8(value.c_str()), true);
        bbool flag = 0;
        if (key == "autoActivate" || key == "useConductor")
            return parseFlag(value, flag) &&
                   ((key == "autoActivate" ? surface->m_autoActivate : surface->m_useConductor) = flag ? 1 : 0, true);
        // The material's own keys (texture, color, ...) below.
    }
    if (auto* video = dynamic_cast<QAN::VexoComponent_Template*>(&component))
    {
        if (key == "video")
            return !value.empty() && value.size() <= QAN::Path::MaxTextLength && (video->m_video = QAN::Path(value.c_str()), true);
        if (key == "channel")
            return !value.empty() && (video->m_channelID = QAN::String8(value.c_str()), true);
        if (key == "url")
            return !value.empty() && (video->m_videoURL = QAN::String8(value.c_str()), true);
        bbool flag = 0;
        if (!parseFlag(value, flag))
            return false;
        int* field = key == "autoPlay"    ? &video->m_autoPlay
                     : key == "memory"    ? &video->m_playFromMemory
                     : key == "toTexture" ? &video->m_playToTexture
                     : key == "loop"      ? &video->m_loop
                     : key == "alpha"     ? &video->m_alpha
                     : key == "sound"     ? &video->m_sound
                                          : nullptr;
        return field && (*field = flag ? 1 : 0, true);
    }
    if (auto* virtualLink = dynamic_cast<QAN::VirtualLinkComponent_Template*>(&component))
    {
        if (key == "channel")
            return !value.empty() && (virtualLink->m_channelID = QAN::StringID(value.c_str()), true);
        if (key == "emitter")
            return parseFlag(value, virtualLink->m_emitter);
        if (key == "receiver")
            return parseFlag(value, virtualLink->m_receiver);
    }
    bool handled = false;
    const bool uiOk = TextBoxCook::templateOption(key, value, component, handled);
    if (handled)
        return uiOk;
    const bool particleOk = ParticleCook::templateOption(key, value, component, handled);
    if (handled)
        return particleOk;
    const bool widgetOk = WidgetCook::templateOption(key, value, component, handled);
    if (handled)
        return widgetOk;
    const bool drawableOk = DrawableCook::templateOption(key, value, component, handled);
    if (handled)
        return drawableOk;
    const bool menuSceneOk = MenuSceneCook::templateOption(key, value, component, handled);
    if (handled)
        return menuSceneOk;
    const bool gvxOk = GvxCook::templateOption(key, value, component, handled);
    if (handled)
        return gvxOk;
    return ViewStateCook::templateOption(key, value, component, handled);
}

bool parseSignedBeat(const std::string& text, s32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < -0x7FFFFFFFll || parsed > 0x7FFFFFFFll)
        return false;
    value = s32(parsed);
    return true;
}

// "<keyword> <name> <path> <bars> <beatsPerBar> [prefetch]": one music part.
bool musicPartStatement(const Statement& s, QAN::MusicPart_Template& part)
{
    const size_t n = s.words.size();
    if ((n != 5 && n != 6) || s.words[2].size() > QAN::Path::MaxTextLength ||
        !parseNumber(s.words[3], part.m_nbMeasures) || !parseNumber(s.words[4], part.m_beatsPerBar) ||
        (n == 6 && s.words[5] != "prefetch"))
        return false;
    part.m_name = QAN::StringID(s.words[1].c_str());
    part.m_path = QAN::Path(s.words[2].c_str());
    part.m_prefetch = n == 6;
    return true;
}

bool musicTrackStatement(const Statement& s, QAN::MusicTrackData& track, std::string& error)
{
    QAN::MusicTrackStructure& map = track.m_structure;
    const std::string& key = s.words[0];
    const size_t n = s.words.size();
    if (key == "markers")
    {
        for (size_t i = 1; i < n; ++i)
        {
            u32 marker = 0;
            if (!parseNumber(s.words[i], marker))
                return error = at(s, "bad marker '" + s.words[i] + "'"), false;
            map.m_markers.push_back(marker);
        }
        return true;
    }
    if (key == "markersEvery")
    {
        u32 spacing = 0, count = 0;
        if (n != 3 || !parseNumber(s.words[1], spacing) || !parseNumber(s.words[2], count) || count > 100000 ||
            u64(spacing) * count > 0xFFFFFFFFull)
            return error = at(s, "expected 'markersEvery <samples> <count>'"), false;
        for (u32 i = 0; i < count; ++i)
            map.m_markers.push_back(i * spacing);
        return true;
    }
    if (key == "signature")
    {
        QAN::MusicSignature signature;
        if (n != 3 || !parseNumber(s.words[1], signature.m_marker) || !parseNumber(s.words[2], signature.m_beats))
            return error = at(s, "expected 'signature <beat> <beatsPerBar>'"), false;
        map.m_signatures.push_back(signature);
        return true;
    }
    if (key == "section")
    {
        QAN::MusicSection section;
        u32 type = 0;
        if (n < 3 || !parseNumber(s.words[1], section.m_marker) || !parseNumber(s.words[2], type) ||
            type > QAN::MusicSectionType_Outro)
            return error = at(s, "expected 'section <beat> <type 0-5> [comment]'"), false;
        section.m_type = QAN::MusicSectionType(type);
        std::string comment;
        for (size_t i = 3; i < n; ++i)
            comment += (i > 3 ? " " : "") + s.words[i];
        section.m_comment = QAN::String8(comment.c_str());
        map.m_sections.push_back(section);
        return true;
    }
    bool ok = n == 2;
    if (key == "startBeat")
        ok = ok && parseSignedBeat(s.words[1], map.m_startBeat);
    else if (key == "endBeat")
        ok = ok && parseSignedBeat(s.words[1], map.m_endBeat);
    else if (key == "videoStartTime")
        ok = ok && parseFloat(s.words[1], map.m_videoStartTime);
    else if (key == "volume")
        ok = ok && parseFloat(s.words[1], track.m_decibelVolume);
    else if (key == "path")
        ok = ok && s.words[1].size() <= QAN::Path::MaxTextLength && (track.m_path = QAN::Path(s.words[1].c_str()), true);
    else
        return error = at(s, "unknown statement '" + key + "'"), false;
    if (!ok)
        return error = at(s, "bad '" + key + "' statement"), false;
    return true;
}

std::string& sourceDirectory()
{
    static std::string s_directory;
    return s_directory;
}

// A path named by a source, taken beside that source unless absolute.
std::string sourceRelativePath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || sourceDirectory().empty())
        return name;
    return sourceDirectory() + "/" + name;
}

// One statement of a sub-animation set ("anim", "skeleton", "bank", "track",
// "pack", "swap"), as "datacook subanimset" reads them; defined with that cooker.
bool subAnimSetStatement(const Statement& s, QAN::SubAnimSet_Template& tpl, std::string& error);

// Component and event classes come from the published factories, so the
// cooker accepts exactly the classes the reader will.
bool soundDescriptorStatement(const Statement& s, QAN::SoundDescriptor_Template& t, std::string& error);

bool parseActor(const std::vector<Statement>& list, QAN::Actor_Template& t, std::string& error)
{
    const QAN::ObjectFactory* components = QAN::ActorComponent_Template::getTemplatesFactory();
    const QAN::ObjectFactory* events = QAN::EventBroadcaster::getPublishedEventsFactory();
    // The text box template whose style list the 'style' statements fill.
    const QAN::ActorComponent_Template* lastStyled = nullptr;
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        bool handled = false;
        if (!pickableStatement(s, t, handled, error))
            return false;
        if (handled)
            continue;
        if (key == "procedural" || key == "startPaused" || key == "forceEnvironment")
        {
            bbool& flag = key == "procedural" ? t.m_isProcedural : key == "startPaused" ? t.m_startPaused : t.m_forceEnvironment;
            if (s.words.size() != 2 || !parseFlag(s.words[1], flag))
                return error = at(s, key + " is 0 or 1"), false;
        }
        else if (key == "component")
        {
            if (s.words.size() < 2)
                return error = at(s, "expected 'component <Class> [key=value ...]'"), false;
            QAN::ActorComponent_Template* component =
                components ? components->CreateObject<QAN::ActorComponent_Template>(QAN::classCRC(s.words[1].c_str())) : nullptr;
            if (!component)
                return error = at(s, "unknown component class '" + s.words[1] + "'"), false;
            // The actor template owns it from here, even when an option fails.
            t.m_components.push_back(component);
            for (size_t w = 2; w < s.words.size(); ++w)
            {
                std::string k, v;
                if (!actionMapOption(s, s.words[w], k, v, error))
                    return false;
                if (!componentOption(k, v, *component))
                    return error = at(s, "bad option '" + s.words[w] + "' for " + s.words[1]), false;
            }
        }
        else if (key.rfind("song", 0) == 0 && key.size() > 4)
        {
            auto* song = t.m_components.empty() ? nullptr : dynamic_cast<CookedSongDesc*>(t.m_components.back());
            if (!song)
                return error = at(s, "'" + key + "' follows a QK_SongDescTemplate component"), false;
            if (!songStatement(s, *song, error))
                return false;
        }
        else if (key == "block" || key == "alt")
        {
            auto* flow = t.m_components.empty() ? nullptr : dynamic_cast<CookedBlockFlow*>(t.m_components.back());
            if (!flow || (key == "alt" && flow->m_blockVector.empty()))
                return error = at(s, "expected 'block' after a QK_BlockFlowTemplate component, 'alt' after a 'block'"), false;
            CookedBlockFlow::Block& block =
                    key == "block" ? flow->m_blockVector.emplace_back().m_baseBlock : flow->m_blockVector.back().m_altBlocks.emplace_back();
            for (size_t w = 1; w < s.words.size(); ++w)
            {
                std::string k, v;
                if (!actionMapOption(s, s.words[w], k, v, error) || !blockOption(k, v, block))
                    return error = at(s, "bad option '" + s.words[w] + "' for " + key), false;
            }
            // The game builds paths from the name: refuse what it would refuse.
            if (block.m_songName.isEmpty() ||
                std::string(block.m_songName.cStr()).find_first_not_of(s_mapNameCharacters) != std::string::npos)
                return error = at(s, "a block's song= holds only letters, digits and '_'"), false;
        }
        else if (key == "pathFormat")
        {
            auto* catalogue = t.m_components.empty() ? nullptr : dynamic_cast<CookedSongDatabase*>(t.m_components.back());
            if (!catalogue || s.words.size() != 3)
                return error = at(s, "expected 'pathFormat <key> <pattern>' after a QK_SongDatabaseTemplate component"), false;
            catalogue->m_pathCreationFormats[QAN::StringID(s.words[1].c_str())] = QAN::String8(s.words[2].c_str());
        }
        else if (key == "event")
        {
            auto* virtualLink = t.m_components.empty() ? nullptr : dynamic_cast<QAN::VirtualLinkComponent_Template*>(t.m_components.back());
            if (s.words.size() != 2 || !virtualLink)
                return error = at(s, "expected 'event <Class>' after a VirtualLinkComponent_Template component"), false;
            QAN::Event* event = events ? events->CreateObject<QAN::Event>(QAN::classCRC(s.words[1].c_str())) : nullptr;
            if (!event)
                return error = at(s, "unknown event class '" + s.words[1] + "'"), false;
            virtualLink->m_broadcastEventList.push_back(event);
        }
        else if (key == "track")
        {
            // "track <music track statement>" after a MusicTrackComponent_Template:
            // the component's beat map, file and volume, as "datacook musictrack" reads them.
            auto* music = t.m_components.empty() ? nullptr : dynamic_cast<QAN::MusicTrackComponent_Template*>(t.m_components.back());
            if (!music || s.words.size() < 2)
                return error = at(s, "expected 'track <statement>' after a MusicTrackComponent_Template component"), false;
            Statement inner = s;
            inner.words.erase(inner.words.begin());
            if (!musicTrackStatement(inner, music->m_trackData, error))
                return false;
        }
        else if (key == "animset")
        {
            // "animset <sub-animation set statement>" after a bone animation component.
            auto* anim = t.m_components.empty() ? nullptr : dynamic_cast<QAN::AnimLightComponent_Template*>(t.m_components.back());
            if (!anim || s.words.size() < 2)
                return error = at(s, "expected 'animset <statement>' after an AnimLightComponent_Template component"), false;
            Statement inner = s;
            inner.words.erase(inner.words.begin());
            if (!subAnimSetStatement(inner, anim->m_subAnimSet, error))
                return false;
        }
        else if (key == "animinput" || key == "animtree")
        {
            // "animinput <name> [f32|u32]" and "animtree <source>" (an
            // animation tree's source beside the template's) after an
            // animated component.
            auto* animated = t.m_components.empty() ? nullptr : dynamic_cast<QAN::AnimatedComponent_Template*>(t.m_components.back());
            if (!animated)
                return error = at(s, "expected '" + key + "' after an AnimatedComponent_Template component"), false;
            if (key == "animinput")
            {
                QAN::InputDesc desc;
                if (s.words.size() < 2 || s.words.size() > 3 || (s.words.size() == 3 && s.words[2] != "f32" && s.words[2] != "u32"))
                    return error = at(s, "expected 'animinput <name> [f32|u32]'"), false;
                desc.m_id = QAN::StringID(s.words[1].c_str());
                desc.m_type = s.words.size() == 3 && s.words[2] == "u32" ? QAN::InputType_U32 : QAN::InputType_F32;
                animated->m_inputList.push_back(desc);
            }
            else
            {
                std::string treeSource;
                const std::string path = sourceRelativePath(s.words.size() == 2 ? s.words[1] : std::string());
                if (s.words.size() != 2 || !readWholeFile(path.c_str(), treeSource))
                    return error = at(s, "expected 'animtree <source>' naming a readable file"), false;
                std::string treeError;
                if (!animated->m_animTree.m_nodesList.empty() || !parseAnimTree(treeSource, animated->m_animTree, treeError))
                    return error = at(s, "the tree " + s.words[1] + " is refused: " + treeError), false;
            }
        }
        else if (key == "musicpart" || key == "musicinput" || key == "musictree")
        {
            // After a music component: "musicpart <name> <path> <bars>
            // <beatsPerBar> [prefetch]" (a part of its set), "musicinput
            // <name> [f32|u32]" and "musictree <source>" (a music tree's
            // source beside the template's).
            auto* music = t.m_components.empty() ? nullptr : dynamic_cast<QAN::MusicComponent_Template*>(t.m_components.back());
            if (!music)
                return error = at(s, "expected '" + key + "' after a MusicComponent_Template component"), false;
            if (key == "musicpart")
            {
                QAN::MusicPart_Template part;
                if (!musicPartStatement(s, part))
                    return error = at(s, "expected 'musicpart <name> <path> <bars> <beatsPerBar> [prefetch]'"), false;
                music->m_musicPartSet.m_musicPartList.push_back(part);
            }
            else if (key == "musicinput")
            {
                QAN::InputDesc desc;
                if (s.words.size() < 2 || s.words.size() > 3 || (s.words.size() == 3 && s.words[2] != "f32" && s.words[2] != "u32"))
                    return error = at(s, "expected 'musicinput <name> [f32|u32]'"), false;
                desc.m_id = QAN::StringID(s.words[1].c_str());
                desc.m_type = s.words.size() == 3 && s.words[2] == "f32" ? QAN::InputType_F32 : QAN::InputType_U32;
                music->m_inputList.push_back(desc);
            }
            else
            {
                std::string treeSource;
                const std::string path = sourceRelativePath(s.words.size() == 2 ? s.words[1] : std::string());
                if (s.words.size() != 2 || !readWholeFile(path.c_str(), treeSource))
                    return error = at(s, "expected 'musictree <source>' naming a readable file"), false;
                std::string treeError;
                if (!music->m_musicTree.m_nodesList.empty() || !parseMusicTree(treeSource, music->m_musicTree, treeError))
                    return error = at(s, "the tree " + s.words[1] + " is refused: " + treeError), false;
            }
        }
        else if (key == "mesh3dclip" || key == "mesh3dinput" || key == "mesh3dtree")
        {
            // After a 3D mesh component: "mesh3dclip <name> <file> [loop]
            // [reversed]" (a clip of its set), "mesh3dinput <name> [f32|u32]"
            // and "mesh3dtree <source>" (a 3D tree's source beside the
            // template's).
            auto* mesh = t.m_components.empty() ? nullptr : dynamic_cast<QAN::Mesh3DComponent_Template*>(t.m_components.back());
            if (!mesh)
                return error = at(s, "expected '" + key + "' after a Mesh3DComponent_Template component"), false;
            if (key == "mesh3dclip")
            {
                if (s.words.size() < 3)
                    return error = at(s, "expected 'mesh3dclip <name> <file> [loop] [reversed]'"), false;
                QAN::Animation3DInfo_Template info;
                info.m_friendlyName = QAN::StringID(s.words[1].c_str());
                info.m_path = QAN::Path(s.words[2].c_str());
                for (size_t w = 3; w < s.words.size(); ++w)
                {
                    if (s.words[w] == "loop")
                        info.m_loop = 1;
                    else if (s.words[w] == "reversed")
                        info.m_reversed = 1;
                    else
                        return error = at(s, "expected 'mesh3dclip <name> <file> [loop] [reversed]'"), false;
                }
                mesh->m_animation3DSet.m_Animation3DList.push_back(info);
            }
            else if (key == "mesh3dinput")
            {
                QAN::InputDesc desc;
                if (s.words.size() < 2 || s.words.size() > 3 || (s.words.size() == 3 && s.words[2] != "f32" && s.words[2] != "u32"))
                    return error = at(s, "expected 'mesh3dinput <name> [f32|u32]'"), false;
                desc.m_id = QAN::StringID(s.words[1].c_str());
                desc.m_type = s.words.size() == 3 && s.words[2] == "u32" ? QAN::InputType_U32 : QAN::InputType_F32;
                mesh->m_inputList.push_back(desc);
            }
            else
            {
                std::string treeSource;
                const std::string path = sourceRelativePath(s.words.size() == 2 ? s.words[1] : std::string());
                if (s.words.size() != 2 || !readWholeFile(path.c_str(), treeSource))
                    return error = at(s, "expected 'mesh3dtree <source>' naming a readable file"), false;
                std::string treeError;
                if (!mesh->m_animation3DTree.m_nodesList.empty() ||
                    !parseAnimation3DTree(treeSource, mesh->m_animation3DTree, treeError))
                    return error = at(s, "the tree " + s.words[1] + " is refused: " + treeError), false;
            }
        }
        else if (key == "action")
        {
            auto* controller = t.m_components.empty() ? nullptr
                                                      : dynamic_cast<QAN::UIControllerComponent_Template*>(t.m_components.back());
            if (!controller)
                return error = at(s, "expected 'action [options]' after a UIControllerComponent_Template component"), false;
            std::string actionError;
            if (!controllerAction(s.words, *controller, actionError))
                return error = at(s, actionError), false;
        }
        else if (key == "trigger")
        {
            bool handled = false;
            std::string widgetError;
            if (!WidgetCook::templateStatement(s.words, t.m_components.empty() ? nullptr : t.m_components.back(),
                                               handled, widgetError))
                return error = at(s, widgetError), false;
            if (!handled)
                return error = at(s, "expected 'trigger <id> <anim>' after a QK_UIWidgetElement_Template component"),
                       false;
        }
        else if (key == "style")
        {
            QAN::ActorComponent_Template* styled = t.m_components.empty() ? nullptr : t.m_components.back();
            if (!TextBoxCook::hasStyles(styled))
                return error = at(s, "expected 'style [options]' after a TextBoxComponent_Template or "
                                     "MultiTextBoxComponent_Template component"), false;
            const std::vector<std::string> options(s.words.begin() + 1, s.words.end());
            const bool first = styled != lastStyled;
            lastStyled = styled;
            std::string styleError;
            if (!TextBoxCook::styleStatement(options, *styled, first, styleError))
                return error = at(s, styleError), false;
        }
        else if (key == "group" || key == "tape")
        {
            auto* rack = t.m_components.empty() ? nullptr : dynamic_cast<QAN::TapeCase_Template*>(t.m_components.back());
            if (!rack || (key == "group" && s.words.size() != 1) || (key == "tape" && s.words.size() != 3))
                return error = at(s, "expected 'group' or 'tape <label> <path>' after a TapeCase_Template component"), false;
            // The first entry opens a group of its own when none was started.
            if (key == "group" || rack->m_tapeRack.empty())
                rack->m_tapeRack.emplace_back();
            if (key == "tape")
            {
                QAN::TapeEntry& entry = rack->m_tapeRack.back().m_entries.emplace_back();
                entry.m_label = s.words[1].c_str();
                entry.m_path = QAN::Path(s.words[2].c_str());
            }
        }
        else if (key == "musicevent" && !t.m_components.empty() &&
                 (dynamic_cast<QAN::SoundComponent_Template*>(t.m_components.back()) ||
                  MenuSceneCook::isAutoStartMusic(*t.m_components.back())))
        {
            // "musicevent <name> metronome=<0..2> node=<node> [volume=<dB>]
            // [delay=<s>] [stopAndPlay=0|1]": a music request the sound
            // component sends for an effect that names it, or the one an
            // auto-start music component sends once it has waited.
            auto* play = new (QAN::MemoryId::mId_Serialization) QAN::EventPlayMusic();
            if (auto* sounds = dynamic_cast<QAN::SoundComponent_Template*>(t.m_components.back()))
                sounds->m_musicList.push_back(play);
            else
                MenuSceneCook::setAutoStartEvent(*t.m_components.back(), play);
            bool ok = s.words.size() >= 3;
            if (ok)
                play->m_name = QAN::StringID(s.words[1].c_str());
            for (size_t w = 2; ok && w < s.words.size(); ++w)
            {
                const std::string& word = s.words[w];
                const size_t eq = word.find('=');
                const std::string k = word.substr(0, eq), v = eq == std::string::npos ? std::string() : word.substr(eq + 1);
                s32 flag = 0;
                if (eq == std::string::npos || v.empty())
                    ok = false;
                else if (k == "metronome")
                    ok = parseNumber(v, play->m_metronomeType) && play->m_metronomeType < 3;
                else if (k == "node")
                    play->m_nodeName = QAN::StringID(v.c_str());
                else if (k == "volume" || k == "delay")
                    ok = parseFloat(v, k == "volume" ? play->m_volume : play->m_delay);
                else if (k == "stopAndPlay")
                    ok = parseInt(v, flag) && (flag == 0 || flag == 1) && (play->m_stopAndPlay = flag, true);
                else
                    ok = false;
            }
            if (!ok || play->m_metronomeType >= 3 || !play->m_nodeName.isValid())
                return error = at(s, "expected 'musicevent <name> metronome=<0..2> node=<node> [volume=] [delay=] "
                                     "[stopAndPlay=0|1]'"),
                       false;
        }
        else if ((key == "sound" || key == "sd") && !t.m_components.empty() &&
                 dynamic_cast<QAN::SoundComponent_Template*>(t.m_components.back()))
        {
            // The sound component's own sounds: "sound <name>" opens one,
            // "sd <statement>" lines fill it (as the feedback table's do).
            auto* sounds = static_cast<QAN::SoundComponent_Template*>(t.m_components.back());
            if (key == "sound")
            {
                if (s.words.size() != 2)
                    return error = at(s, "expected 'sound <name>'"), false;
                auto* descriptor = new (QAN::MemoryId::mId_Serialization) QAN::SoundDescriptor_Template();
                descriptor->m_name = QAN::StringID(s.words[1].c_str());
                sounds->m_soundList.push_back(descriptor);
            }
            else
            {
                if (sounds->m_soundList.empty() || s.words.size() < 2)
                    return error = at(s, "expected 'sd <statement>' after a 'sound'"), false;
                Statement inner = s;
                inner.words.erase(inner.words.begin());
                if (!soundDescriptorStatement(inner, *sounds->m_soundList.back(), error))
                    return false;
            }
        }
        else if (key == "control")
        {
            auto* fx = t.m_components.empty() ? nullptr
                                              : dynamic_cast<QAN::FXControllerComponent_Template*>(t.m_components.back());
            if (!fx)
                return error = at(s, "expected 'control' after an FXControllerComponent_Template component"), false;
            std::string controlError;
            if (!fxControlStatement(s.words, *fx, controlError))
                return error = at(s, controlError), false;
        }
        else if (key == "phase" || key == "curve" || key == "fxdesc" || key == "input")
        {
            bool particleStatement = false;
            std::string particleError;
            if (!ParticleCook::statement(s.words, t.m_components.empty() ? nullptr : t.m_components.back(),
                                         particleStatement, particleError))
                return error = at(s, particleError), false;
            if (!particleStatement)
                return error = at(s, "expected '" + key + "' after a ParticleGeneratorComponent_Template or "
                                                           "FxBankComponent_Template component"),
                       false;
        }
        else if (key == "theme" || key == "date" || key == "colors" || key == "point" || key == "grid" ||
                 key == "row" || key == "slot")
        {
            bool gvxStatement = false;
            std::string gvxError;
            if (!GvxCook::templateStatement(s.words, t.m_components.empty() ? nullptr : t.m_components.back(),
                                            gvxStatement, gvxError))
                return error = at(s, gvxError), false;
            if (!gvxStatement)
                return error = at(s, "expected '" + key + "' after a QK_GVX_WorldMapComponent_Template or "
                                                           "QK_GVX_PlayerPictoComponent_Template component"),
                       false;
        }
        else if (auto* tree = t.m_components.empty() ? nullptr
                                                     : dynamic_cast<QAN::BezierTreeComponent_Template*>(t.m_components.back()))
        {
            // The tree's FX add-ons and tween sets follow its line.
            bool treeStatement = false;
            if (!bezierTreeStatement(s.words, *tree, treeStatement, error))
                return error = at(s, error), false;
            if (!treeStatement)
                return error = at(s, "unknown statement '" + key + "'"), false;
        }
        else
        {
            return error = at(s, "unknown statement '" + key + "'"), false;
        }
    }
    for (const QAN::ActorComponent_Template* component : t.m_components)
        if (auto* avatar = dynamic_cast<const CookedAvatarDesc*>(component))
            if (avatar->m_QKVersion < 0 || avatar->m_avatarID < 0)
                return error = "the avatar descriptor needs version= and id=", false;
    for (const QAN::ActorComponent_Template* component : t.m_components)
        if (auto* song = dynamic_cast<const CookedSongDesc*>(component))
            if (song->m_QKVersion < 0 || song->m_mapName == QAN::String8("NoMapName") || song->m_gameModes.empty())
                return error = "the song descriptor needs map=, version= and a songMode", false;
    for (const QAN::ActorComponent_Template* component : t.m_components)
        if (const char* fault = ParticleCook::findFault(*component))
            return error = fault, false;
    // The engine refuses such beat maps at load: refuse them here already.
    for (const QAN::ActorComponent_Template* component : t.m_components)
        if (auto* music = dynamic_cast<const QAN::MusicTrackComponent_Template*>(component))
            if (const char* fault = music->m_trackData.m_structure.findPlaybackFault())
                return error = std::string("the music track's beat map has ") + fault, false;
    return true;
}

bool parseMetronome(const std::vector<Statement>& list, QAN::MetronomeManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        if (s.words[0] != "defaultBPM" || s.words.size() != 2 || !parseNumber(s.words[1], t.m_defaultBPM))
            return error = at(s, "expected 'defaultBPM <n>'"), false;
    }
    return true;
}

// Splits "key=value"; false without '='.
bool splitOption(const std::string& word, std::string& key, std::string& value)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos)
        return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

// "a,b,c" as numbers; false for an empty or bad item.
bool parseNumberList(const std::string& text, QAN::vector<u32>& out)
{
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        u32 n = 0;
        if (!parseNumber(item, n))
            return false;
        out.push_back(n);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool parsePathWord(const std::string& word, QAN::Path& path)
{
    if (word.size() > QAN::Path::MaxTextLength)
        return false;
    path = QAN::Path(word.c_str());
    return true;
}

// One actor of an identity's screen: the template path, then options.
bool parseActorInfo(const Statement& s, QAN::PlayerIDInfo::ActorInfo& info, std::string& error)
{
    if (s.words.size() < 2 || !parsePathWord(s.words[1], info.m_file))
        return error = at(s, "expected 'actor <path> [options]'"), false;
    for (size_t i = 2; i < s.words.size(); ++i)
    {
        std::string key;
        std::string value;
        bool ok = splitOption(s.words[i], key, value);
        if (ok && key == "alwaysActive")
            ok = parseFlag(value, info.m_isAlwaysActive);
        else if (ok && key == "playable")
            ok = parseFlag(value, info.m_isPlayable);
        else if (ok && key == "dynamic")
            ok = parseFlag(value, info.m_isDynamicallyLoaded);
        else if (ok && key == "modes")
            ok = parseNumberList(value, info.m_gameModes);
        else if (ok && key == "mainMode")
            ok = parseNumber(value, info.m_mainGameMode);
        else
            ok = false;
        if (!ok)
            return error = at(s, "bad actor option '" + s.words[i] + "'"), false;
    }
    return true;
}

bool parseGameConfig(const std::vector<Statement>& list, QAN::GameManagerConfig_Template& t, std::string& error)
{
    QAN::PlayerIDInfo* identity = nullptr;
    QAN::PlayerIDInfo::GameScreenInfo* screen = nullptr;
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        const bool one = s.words.size() == 2;
        bool ok = false;
        QAN::Path path;
        if (key == "map" || key == "menu")
        {
            ok = one && parsePathWord(s.words[1], path);
            if (ok)
                (key == "map" ? t.m_maps : t.m_menuPath).push_back(path);
        }
        else if (key == "gameText")
            ok = one && parsePathWord(s.words[1], t.m_gameTextFilePath);
        else if (key == "loadingScreen")
            ok = one && parsePathWord(s.words[1], t.m_loadingScreenAct);
        else if (key == "cameraShake")
            ok = one && parsePathWord(s.words[1], t.m_cameraShakeConfig);
        else if (key == "cutSceneUnskippableFirstTime")
            ok = one && parseFloat(s.words[1], t.m_cutSceneDefaultUnskippableDurationFirstTime);
        else if (key == "maxLocalPlayers")
            ok = one && parseNumber(s.words[1], t.m_maxLocalPlayers);
        else if (key == "maxOnlinePlayers")
            ok = one && parseNumber(s.words[1], t.m_maxOnlinePlayers);
        else if (key == "maxBonusCollectibles")
            ok = one && parseNumber(s.words[1], t.m_maxBonusCollectibles);
        else if (key == "player")
        {
            ok = one;
            if (ok)
            {
                identity = new (QAN::MemoryId::mId_Gameplay) QAN::PlayerIDInfo();
                identity->m_id = QAN::String8(s.words[1].c_str());
                t.m_playersIDInfo.push_back(identity);
                screen = &identity->m_defaultGameScreenInfo;
            }
        }
        else if (key == "screen")
        {
            ok = one && identity;
            if (ok)
            {
                identity->m_gameScreens.emplace_back().m_gameScreen = QAN::StringID(s.words[1].c_str());
                screen = &identity->m_gameScreens.back();
            }
        }
        else if (key == "actor")
        {
            if (!screen)
                return error = at(s, "'actor' before any 'player'"), false;
            QAN::PlayerIDInfo::ActorInfo& info = screen->m_actors.emplace_back();
            if (!parseActorInfo(s, info, error))
                return false;
            ok = true;
        }
        else
            return error = at(s, "unknown statement '" + key + "'"), false;
        if (!ok)
            return error = at(s, "bad '" + key + "' statement"), false;
    }
    return true;
}

bool parseInt(const std::string& text, s32& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0 || v < -0x80000000ll || v > 0x7FFFFFFFll)
        return false;
    value = s32(v);
    return true;
}

// The words after the key as floats, one per field.
bool parseFloats(const Statement& s, std::initializer_list<f32*> fields)
{
    if (s.words.size() != fields.size() + 1)
        return false;
    size_t i = 1;
    for (f32* field : fields)
        if (!parseFloat(s.words[i++], *field))
            return false;
    return true;
}

// "<key> <name> <value>" into a map keyed by the name's id.
template <typename V, typename Parse>
bool parseNamed(const Statement& s, QAN::map<QAN::StringID, V>& out, Parse parse)
{
    V value{};
    if (s.words.size() != 3 || !parse(s.words[2], value))
        return false;
    out[QAN::StringID(s.words[1].c_str())] = value;
    return true;
}

bool parseText(const std::string& word, QAN::String8& text)
{
    text = QAN::String8(word.c_str());
    return true;
}

// The game's own statements; the others are the generic configuration's.
bool parseQKGameConfig(const std::vector<Statement>& list, QAN::QK_GameManagerConfig_Template& t, std::string& error)
{
    using Config = QAN::QK_GameManagerConfig_Template;
    std::vector<Statement> base{list[0]};
    Config::MenuAssetsCacheParams* cache = nullptr;
    const auto pathWord = [](const std::string& w, QAN::Path& p) { return parsePathWord(w, p); };
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        const size_t n = s.words.size();
        const bool one = n == 2;
        QAN::ScoringParams& scoring = t.m_scoringParams;
        bool ok = true;
        if (key == "qkVersion")
            ok = one && parseInt(s.words[1], t.m_qkVersion);
        else if (key == "qkPath")
            ok = parseNamed(s, t.m_qkPathes, parseText);
        else if (key == "dbPath")
            ok = one && parseText(s.words[1], t.m_dbPathes.emplace_back());
        else if (key == "attractWaitingTime")
            ok = one && parseFloat(s.words[1], t.m_attractWaitingTime);
        else if (key == "sweat")
        {
            ok = parseFloats(s, {&t.m_sweatCaloriesPerSecond, &t.m_sweatMetValue, &t.m_otherMetValue,
                                 &t.m_sweatMagicMult, &t.m_sweatMagicAdd});
        }
        else if (key == "songDbScene")
            ok = one && parsePathWord(s.words[1], t.m_songDbScene);
        else if (key == "editorSongDbScene")
            ok = one && parsePathWord(s.words[1], t.m_editorSongDbScene);
        else if (key == "avatarDbScene")
            ok = one && parsePathWord(s.words[1], t.m_avatarDbScene);
        else if (key == "avatarsFolder")
            ok = one && parseText(s.words[1], t.m_avatarsFolder);
        else if (key == "camera")
            ok = parseNamed(s, t.m_cameras, pathWord);
        else if (key == "cursor")
            ok = parseNamed(s, t.m_cursors, pathWord);
        else if (key == "uiScene")
            ok = parseNamed(s, t.m_UIScenes, pathWord);
        else if (key == "genericStage")
            ok = parseNamed(s, t.m_genericStages, pathWord);
        else if (key == "howto")
            ok = parseNamed(s, t.m_howtoAssets, pathWord);
        else if (key == "bonusMalus")
            ok = one && parseInt(s.words[1], scoring.m_useBonusMalus);
        else if (key == "scoring")
            ok = parseFloats(s, {&scoring.m_noMovePenaltyEnergyAmountCeil, &scoring.m_charityEnergyFactorFloor,
                                 &scoring.m_perfectMalusEnergyFactorCeil, &scoring.m_defaultDistanceLowThreshold,
                                 &scoring.m_defaultDistanceHighThreshold, &scoring.m_autoCorrelationDetectionThreshold,
                                 &scoring.m_partsDirectionNotSureTolerance});
        else if (key == "penalties")
        {
            ok = n == 5;
            for (u32 p = 0; ok && p < 4; ++p)
                ok = parseInt(s.words[p + 1], scoring.m_penaltyByNegativePartsDirectionTendency[p]);
            for (u32 p = 4; ok && p < QAN::ScoringParams::DIRECTION_TENDENCY_COUNT; ++p)
                scoring.m_penaltyByNegativePartsDirectionTendency[p] = scoring.m_penaltyByNegativePartsDirectionTendency[3];
        }
        else if (key == "onFire")
            ok = parseFloats(s, {&scoring.m_onFireDefault, &scoring.m_onFireX360, &scoring.m_onFireDurango});
        else if (key == "horoscope")
        {
            QAN::HoroscopeParams& h = t.m_horoscopeParams;
            ok = parseFloats(s, {&h.m_lvl_LowEnergy, &h.m_lvl_HighEnergy, &h.m_lvl_GoodScore, &h.m_lvl_BadScore,
                                 &h.m_thd_TwinRatio, &h.m_thd_GoodScoreRatio, &h.m_thd_BadDirectionRatio,
                                 &h.m_thd_BadScoreRatio, &h.m_thd_LowEnergyRatio, &h.m_thd_HighEnergyRatio,
                                 &h.m_thd_EnergyPartsRatio, &h.m_thd_ScorePartsRatio, &h.m_thd_ShakeRatio,
                                 &h.m_thd_GoodDirectionRatio});
        }
        else if (key == "mojo")
        {
            ok = n == 5 && parseInt(s.words[1], t.m_mojoParams.m_MojoBonusMinAmount) &&
                 parseInt(s.words[2], t.m_mojoParams.m_MojoBonusMaxAmount) &&
                 parseInt(s.words[3], t.m_mojoParams.m_MojoValueFromWhereMojoBonusIsMinimal) &&
                 parseInt(s.words[4], t.m_mojoParams.m_MojoBonusRandomNegativeAdjustment);
        }
        else if (key == "boosts")
        {
            f32* b = t.m_kinectScoringParams.m_multiPlayerScoreBoosts;
            ok = parseFloats(s, {&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]});
        }
        else if (key == "menuAssets")
        {
            s32 type = 0;
            cache = &t.m_menuAssetsParams.emplace_back();
            ok = n == 3 && parseInt(s.words[1], type) && parseNumber(s.words[2], cache->m_maxAssets);
            cache->m_assetsType = static_cast<QAN::MenuAssetType>(type);
        }
        else if (key == "assetFormat" || key == "defaultAsset")
        {
            if (!cache)
                return error = at(s, "'" + key + "' before any 'menuAssets'"), false;
            ok = key == "assetFormat" ? parseNamed(s, cache->m_assetPathFormats, parseText)
                                      : parseNamed(s, cache->m_defaultAssets, pathWord);
        }
        else if (key == "cover")
        {
            s32 type = 0;
            Config::CoverInstanceParams& cover = t.m_coverInstanceParams.emplace_back();
            ok = n == 3 && parseInt(s.words[1], type) && parsePathWord(s.words[2], cover.m_coverActorPath);
            cover.m_coverType = static_cast<QAN::ECoverType>(type);
        }
        else if (key == "sweatProgram")
            ok = one && parseNumber(s.words[1], t.m_sweatPrograms.emplace_back());
        else if (key == "mashUpDate")
            ok = parseNamed(s, t.m_monthlyMashUpDates, parseNumber);
        else if (key == "mashUpAvatar")
            ok = parseNamed(s, t.m_monthlyMashUpAvatars, parseNumber);
        else if (key == "mojoPrice")
            ok = parseNamed(s, t.m_mojoPrices, parseInt);
        else if (key == "welcomeBackFrequency")
            ok = one && parseNumber(s.words[1], t.m_happyToSeeYouAgainPopupFrequency);
        else if (key == "creditsTextbox")
            ok = one && parsePathWord(s.words[1], t.m_creditsTextboxPath);
        else if (key == "avatarMinAnimHudDuration")
            ok = one && parseFloat(s.words[1], t.m_avatarMinAnimHudDuration);
        else if (key == "b2bMap")
            ok = one && parseText(s.words[1], t.m_b2bMaps.emplace_back());
        else
            base.push_back(s);
        if (!ok)
            return error = at(s, "bad '" + key + "' statement"), false;
    }
    return parseGameConfig(base, t, error);
}

// "rumble <name> [intensity=F] [duration=F]", one per line, in order.
bool parsePadRumbles(const std::vector<Statement>& list, QAN::PadRumbleManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        if (s.words[0] != "rumble" || s.words.size() < 2)
            return error = at(s, "expected 'rumble <name> [intensity=F] [duration=F]'"), false;
        QAN::PadRumble rumble;
        rumble.m_name = QAN::StringID(s.words[1].c_str());
        for (size_t w = 2; w < s.words.size(); ++w)
        {
            std::string key, value;
            const bool ok = splitOption(s.words[w], key, value) &&
                            ((key == "intensity" && parseFloat(value, rumble.m_intensity)) ||
                             (key == "duration" && parseFloat(value, rumble.m_duration)));
            if (!ok)
                return error = at(s, "bad rumble option '" + s.words[w] + "'"), false;
        }
        t.m_rumbles.push_back(rumble);
    }
    return true;
}

// "faction [id,id,...]": the relation list of the next faction.
bool parseFactions(const std::vector<Statement>& list, QAN::FactionManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        QAN::FactionRelationContainer relations;
        const bool ok = s.words[0] == "faction" &&
                        (s.words.size() == 1 || (s.words.size() == 2 && parseNumberList(s.words[1], relations.m_factions)));
        if (!ok)
            return error = at(s, "expected 'faction [id,id,...]'"), false;
        t.m_factions.push_back(relations);
    }
    return true;
}

// "<field> <value>" for the flags and values, "feedback <tag>" per tag.
bool parseGameMaterial(const std::vector<Statement>& list, QAN::GameMaterial_Template& t, std::string& error)
{
    struct FlagField
    {
        const char* name;
        int QAN::GameMaterial_Template::*member;
    };
    struct FloatField
    {
        const char* name;
        f32 QAN::GameMaterial_Template::*member;
    };
    static const FlagField flags[] = {{"solid", &QAN::GameMaterial_Template::m_solid},
                                      {"nostim", &QAN::GameMaterial_Template::m_nostim},
                                      {"noStick", &QAN::GameMaterial_Template::m_noStick},
                                      {"noWalkOnWall", &QAN::GameMaterial_Template::m_noWalkOnWall},
                                      {"noShadow", &QAN::GameMaterial_Template::m_noShadow}};
    static const FloatField floats[] = {{"moveSpeed", &QAN::GameMaterial_Template::m_moveSpeed},
                                        {"moveForce", &QAN::GameMaterial_Template::m_moveForce},
                                        {"friction", &QAN::GameMaterial_Template::m_friction},
                                        {"speedMultiplier", &QAN::GameMaterial_Template::m_speedMultiplier},
                                        {"regionFriction", &QAN::GameMaterial_Template::m_regionFriction},
                                        {"regionFrictionAir", &QAN::GameMaterial_Template::m_regionFrictionAir},
                                        {"waterResistance", &QAN::GameMaterial_Template::m_waterResistance}};
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        bool ok = s.words.size() == 2;
        bool known = false;
        for (const FlagField& f : flags)
        {
            if (key != f.name)
                continue;
            known = true;
            u32 v = 0;
            ok = ok && parseNumber(s.words[1], v) && v <= 1;
            if (ok)
                t.*f.member = int(v);
        }
        for (const FloatField& f : floats)
        {
            if (key != f.name)
                continue;
            known = true;
            ok = ok && parseFloat(s.words[1], t.*f.member);
        }
        if (key == "amount" || key == "collisionGroup")
        {
            known = true;
            ok = ok && parseNumber(s.words[1], key == "amount" ? t.m_amount : t.m_collisionGroup);
        }
        else if (key == "feedback")
        {
            known = true;
            if (ok)
                t.m_feedbackTags.push_back(QAN::StringID(s.words[1].c_str()));
        }
        if (!known || !ok)
            return error = at(s, "bad game material line '" + key + "'"), false;
    }
    return true;
}

// The inline actor icons of texts: "icon <name> path=<actor.tpl> [size=<f>]".
bool parseUITextConfig(const std::vector<Statement>& list, QAN::UITextManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        if (s.words[0] != "icon" || s.words.size() < 2)
            return error = at(s, "expected 'icon <name> path=<actor> [size=<f>]'"), false;
        QAN::UITextManager_Template::ActorIcon& icon = t.m_actorIcons.emplace_back();
        icon.m_iconName = QAN::StringID(s.words[1].c_str());
        for (size_t w = 2; w < s.words.size(); ++w)
        {
            std::string key, value;
            if (!splitOption(s.words[w], key, value))
                return error = at(s, "expected key=value, got '" + s.words[w] + "'"), false;
            if (key == "path" && parsePathWord(value, icon.m_iconPath))
                continue;
            if (key == "size" && parseFloat(value, icon.m_fontSize))
                continue;
            return error = at(s, "bad icon option '" + s.words[w] + "'"), false;
        }
        if (icon.m_iconPath.isEmpty())
            return error = at(s, "an icon needs path=<actor>"), false;
    }
    return true;
}

// The font-effect presets, one "effect <name> type=... field=value" a line,
// read by the font cooker's own parser.
bool parseFontEffects(const std::vector<Statement>& list, QAN::FontEffectList_Template& t, std::string& error)
{
    std::string text;
    for (size_t i = 1; i < list.size(); ++i)
    {
        for (const std::string& word : list[i].words)
            text += word + ' ';
        text += '\n';
    }
    return parseEffectList(text, t, error);
}

bool parseTwoFloats(const Statement& s, f32& a, f32& b)
{
    return s.words.size() == 3 && parseFloat(s.words[1], a) && parseFloat(s.words[2], b);
}

bool parseId(const Statement& s, QAN::StringID& id)
{
    if (s.words.size() != 2)
        return false;
    id = QAN::StringID(s.words[1].c_str());
    return true;
}

// The context-help bar: "menu <friendly>", "line <localisation id>" per line
// text, then "pad <s0> <s1> <s2> <s3>" per pad type in pad-type order, one
// icon string per icon type ("-" for an empty one).
bool parseContextIcons(const std::vector<Statement>& list, QAN::ContextIconsManager_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        u32 number = 0;
        if (s.words[0] == "menu" && parseId(s, t.m_menuId))
            continue;
        if (s.words[0] == "line" && s.words.size() == 2 && parseNumber(s.words[1], number))
        {
            t.m_lineIds.push_back(QAN::LocalisationId(number));
            continue;
        }
        if (s.words[0] == "pad" && s.words.size() >= 2)
        {
            QAN::ContextIconsManager_Template::ButtonName& names = t.m_buttonNames.emplace_back();
            for (size_t w = 1; w < s.words.size(); ++w)
                names.m_names.push_back(QAN::String8(s.words[w] == "-" ? "" : s.words[w].c_str()));
            continue;
        }
        return error = at(s, "expected 'menu <id>', 'line <n>' or 'pad <string>...'"), false;
    }
    return true;
}

// The system messages' text table: "entry <context> [title=<id>]
// [message=<id>] [left=<id>] [right=<id>] [default=<button>]" a message,
// texts by localisation id (an absent one stays invalid, so the text is
// empty); "actor <path>" for each actor the message pages need. A context
// listed twice would leave its second entry unreachable, so it is refused.
bool parseTRCLocalisation(const std::vector<Statement>& list, QAN::TRCLocalisation_Template& t, std::string& error)
{
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        u32 context = 0;
        if (s.words[0] == "actor" && s.words.size() == 2 && parsePathWord(s.words[1], t.m_TRCActorsList.emplace_back()))
            continue;
        if (s.words[0] != "entry" || s.words.size() < 2 || !parseNumber(s.words[1], context))
            return error = at(s, "expected 'entry <context> key=<id>...' or 'actor <path>'"), false;
        for (const QAN::TRCLocalisation_Detail& known : t.m_TRCLocalisationList)
            if (u32(known.m_TRCError) == context)
                return error = at(s, "context " + s.words[1] + " is listed twice"), false;
        QAN::TRCLocalisation_Detail& entry = t.m_TRCLocalisationList.emplace_back();
        entry.m_TRCError = QAN::ErrorContext(context);
        for (size_t w = 2; w < s.words.size(); ++w)
        {
            std::string key, value;
            u32 number = 0;
            if (!splitOption(s.words[w], key, value) || !parseNumber(value, number))
                return error = at(s, "expected key=<number>, got '" + s.words[w] + "'"), false;
            QAN::SmartLocId* text = key == "title"     ? &entry.m_title
                                    : key == "message" ? &entry.m_message
                                    : key == "left"    ? &entry.m_buttonLeft
                                    : key == "right"   ? &entry.m_buttonRight
                                                       : nullptr;
            if (text)
                text->m_locId = QAN::LocalisationId(number);
            else if (key == "default" && number <= u32(QAN::ThreeButtons_Mid))
                entry.m_defaultButton = QAN::ButtonType(number);
            else
                return error = at(s, "bad entry option '" + s.words[w] + "'"), false;
        }
    }
    return true;
}

bool parseEnum(const Statement& s, u32 limit, u32& value)
{
    return s.words.size() == 2 && parseNumber(s.words[1], value) && value < limit;
}

bool soundDescriptorStatement(const Statement& s, QAN::SoundDescriptor_Template& t, std::string& error)
{
    const std::string& key = s.words[0];
    QAN::SoundParams& p = t.m_params;
    u32 n = 0;
    bool ok = false;
    if (key == "name")
        ok = parseId(s, t.m_name);
    else if (key == "volume")
        ok = s.words.size() == 2 && parseFloat(s.words[1], t.m_volume.m_decibels);
    else if (key == "category")
        ok = parseId(s, t.m_category);
    else if (key == "limit")
        ok = parseId(s, t.m_limitCategory);
    else if (key == "limitMode")
        ok = parseEnum(s, 4, n) && (t.m_limitMode = QAN::LimiterMode(n), true);
    else if (key == "maxInstances")
        ok = s.words.size() == 2 && parseNumber(s.words[1], t.m_maxInstances);
    else if (key == "stream" || key == "prefetch" || key == "loop" || key == "playAfterDestroy")
        ok = s.words.size() == 2 && parseFlag(s.words[1], key == "stream"     ? t.m_isStream
                                                          : key == "prefetch" ? t.m_isPrefetched
                                                          : key == "loop"     ? p.m_loop
                                                                              : t.m_soundPlayAfterdestroy);
    else if (key == "file" || key == "intro" || key == "body" || key == "outro")
    {
        QAN::vector<QAN::Path>& list = key == "file"    ? t.m_filesOld
                                       : key == "intro" ? t.m_filesIntro
                                       : key == "body"  ? t.m_filesBody
                                                        : t.m_filesOutro;
        ok = s.words.size() == 2 && s.words[1].size() <= QAN::Path::MaxTextLength;
        if (ok)
            list.push_back(QAN::Path(s.words[1].c_str()));
    }
    else if (key == "serialPlaying")
        ok = parseEnum(s, 3, n) && (t.m_serialPlayingMode = QAN::SerialPlayingMode(n), true);
    else if (key == "serialStopping")
        ok = parseEnum(s, 2, n) && (t.m_serialStoppingMode = QAN::SerialStoppingMode(n), true);
    else if (key == "channels")
        ok = s.words.size() == 2 && parseNumber(s.words[1], p.m_numChannels);
    else if (key == "mode")
        ok = parseEnum(s, QAN::PlayMode_Count, n) && (p.m_playMode = QAN::PlayMode(n), true);
    else if (key == "modeInput")
        ok = parseId(s, p.m_playModeInput);
    else if (key == "randomVolume")
        ok = parseTwoFloats(s, p.m_randomVolMin.m_decibels, p.m_randomVolMax.m_decibels);
    else if (key == "delay")
        ok = parseTwoFloats(s, p.m_delay, p.m_randomDelay);
    else if (key == "pitch")
        ok = parseTwoFloats(s, p.m_randomPitchMin, p.m_randomPitchMax);
    else if (key == "fade")
        ok = parseTwoFloats(s, p.m_fadeInTime, p.m_fadeOutTime);
    else if (key == "filter")
        ok = s.words.size() == 3 && parseNumber(s.words[1], n) && n < QAN::FilterType_Count &&
             parseFloat(s.words[2], p.m_filterFrequency) && (p.m_filterType = QAN::FilterType(n), true);
    else if (key == "metronome")
        ok = s.words.size() == 3 && parseNumber(s.words[1], p.m_metronomeType) && parseNumber(s.words[2], p.m_playOnNext);
    else if (key == "transition")
        ok = s.words.size() == 3 && parseFlag(s.words[1], p.m_playOnNextTransition) &&
             parseNumber(s.words[2], p.m_transitionSampleOffset);
    else if (key == "modifier")
    {
        if (s.words.size() < 2)
            return error = at(s, "expected 'modifier <Kind> [options]'"), false;
        QAN::SoundModifier* modifier = makeModifier(s, error);
        if (!modifier)
            return false;
        p.m_modifiers.push_back(modifier);
        return true;
    }
    else if (key == "pauseInsensitive")
        ok = s.words.size() == 2 && parseNumber(s.words[1], t.m_pauseInsensitiveFlags);
    else if (key == "devices")
        ok = s.words.size() == 2 && parseNumber(s.words[1], t.m_outDevices);
    else
        return error = at(s, "unknown statement '" + key + "'"), false;
    if (!ok)
        return error = at(s, "bad '" + key + "' statement"), false;
    return true;
}

// The feedback table: "sound <name>" opens a sound descriptor that the
// following "sd <statement>" lines fill (as "datacook sounddescriptor" reads
// them), "control <actor> <target> <action> [key=value ...]" adds a control
// under its three keys, "bus <actorType> <bus>" names an actor type's sound
// bus, "fx <name> [options]" adds a particle effect descriptor (the options
// of an FX bank's "fxdesc") that the following "phase" and "curve" lines
// fill. Name lists are comma-separated.
bool parseFeedbacks(const std::vector<Statement>& list, QAN::FeedbackFXManager_Template& t, std::string& error)
{
    auto names = [](const std::string& text, QAN::vector<QAN::StringID>& out) {
        out.clear();
        std::stringstream in(text);
        for (std::string name; std::getline(in, name, ',');)
            if (!name.empty())
                out.push_back(QAN::StringID(name.c_str()));
    };
    for (size_t i = 1; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        const std::string& key = s.words[0];
        if (key == "sound")
        {
            if (s.words.size() != 2)
                return error = at(s, "expected 'sound <name>'"), false;
            auto* descriptor = new (QAN::MemoryId::mId_Serialization) QAN::SoundDescriptor_Template();
            descriptor->m_name = QAN::StringID(s.words[1].c_str());
            t.m_soundDescriptorTemplates.push_back(descriptor);
        }
        else if (key == "sd")
        {
            if (t.m_soundDescriptorTemplates.empty() || s.words.size() < 2)
                return error = at(s, "expected 'sd <statement>' after a 'sound'"), false;
            Statement inner = s;
            inner.words.erase(inner.words.begin());
            if (!soundDescriptorStatement(inner, *t.m_soundDescriptorTemplates.back(), error))
                return false;
        }
        else if (key == "fx")
        {
            if (!ParticleCook::descriptorStatement(s.words, t.m_FxDescriptorTemplates, error))
                return error = at(s, error), false;
        }
        else if (key == "phase" || key == "curve")
        {
            bool handled = false;
            if (t.m_FxDescriptorTemplates.empty())
                return error = at(s, "'" + key + "' needs an 'fx' before it"), false;
            if (!ParticleCook::descriptorBodyStatement(s.words, *t.m_FxDescriptorTemplates.back(), handled, error))
                return error = at(s, error), false;
        }
        else if (key == "bus")
        {
            if (s.words.size() != 3)
                return error = at(s, "expected 'bus <actorType> <bus>'"), false;
            QAN::buses& bus = t.m_busList.emplace_back();
            bus.m_actorType = QAN::StringID(s.words[1].c_str());
            bus.m_bus = QAN::StringID(s.words[2].c_str());
        }
        else if (key == "control")
        {
            if (s.words.size() < 4)
                return error = at(s, "expected 'control <actor> <target> <action> [key=value ...]'"), false;
            QAN::FXControl& control = t.m_actors[QAN::StringID(s.words[1].c_str())]
                                          .m_targets[QAN::StringID(s.words[2].c_str())]
                                          .m_actions[QAN::StringID(s.words[3].c_str())];
            control.m_name = QAN::StringID(s.words[3].c_str());
            for (size_t w = 4; w < s.words.size(); ++w)
            {
                std::string k, v;
                if (!actionMapOption(s, s.words[w], k, v, error))
                    return false;
                u32 n = 0;
                bool ok = true;
                if (k == "owner" || k == "name" || k == "bone" || k == "music" || k == "busMix")
                {
                    QAN::StringID& id = k == "owner"  ? control.m_owner
                                        : k == "name" ? control.m_name
                                        : k == "bone" ? control.m_fxBoneName
                                        : k == "music" ? control.m_music
                                                       : control.m_busMix;
                    id = QAN::StringID(v.c_str());
                }
                else if (k == "sounds" || k == "particles")
                    names(v, k == "sounds" ? control.m_sounds : control.m_particles);
                else if (k == "stopOnEndAnim" || k == "playOnce" || k == "emitFromBase" || k == "useActorSpeed" ||
                         k == "useActorOrientation" || k == "useActorAlpha")
                    ok = parseFlag(v, k == "stopOnEndAnim"         ? control.m_fxStopOnEndAnim
                                      : k == "playOnce"            ? control.m_fxPlayOnce
                                      : k == "emitFromBase"        ? control.m_fxEmitFromBase
                                      : k == "useActorSpeed"       ? control.m_fxUseActorSpeed
                                      : k == "useActorOrientation" ? control.m_fxUseActorOrientation
                                                                   : control.m_fxUseActorAlpha);
                else if (k == "boneOrientation")
                    ok = parseNumber(v, n) && n < QAN::BOOL_COUNT && (control.m_fxUseBoneOrientation = QAN::BOOL_COND(n), true);
                else if (k == "channel")
                    ok = parseNumber(v, n) && n < QAN::SoundChannel_COUNT &&
                         (control.m_wantedSoundChannel = QAN::SoundChannel(n), true);
                else
                    ok = false;
                if (!ok)
                    return error = at(s, "bad option '" + s.words[w] + "' for control"), false;
            }
        }
        else
            return error = at(s, "unknown statement '" + key + "'"), false;
    }
    if (const char* fault = ParticleCook::descriptorFault(t.m_FxDescriptorTemplates))
        return error = at(list[0], fault), false;
    return true;
}

// One object in the serializer's member-by-member form, after its data version.
template <typename T>
bool writeObject(T& object, std::vector<u8>& out, std::string& error)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, 0);
    if (writer.hasError())
        return error = "the serializer refused the data", false;
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

bool writeTemplate(QAN::TemplateObj& t, bool loadInPlace, std::vector<u8>& out)
{
    QAN::vector<u8> bytes;
    if (!QAN::TemplateDatabase::writeTemplate(t, loadInPlace, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

bool cookNumber(const std::string& text, u32& value)
{
    return parseNumber(text, value);
}

bool cookFloat(const std::string& text, f32& value)
{
    return parseFloat(text, value);
}

bool cookFlag(const std::string& text, bbool& flag)
{
    return parseFlag(text, flag);
}

bool cookOption(const std::string& word, std::string& key, std::string& value)
{
    return splitOption(word, key, value);
}

bool cookTemplate(const std::string& source, TemplateForm form, std::vector<u8>& out, std::string& error)
{
    const std::vector<Statement> list = statements(source);
    if (list.empty() || list[0].words.size() != 2 || list[0].words[0] != "class")
        return error = "the source must begin with 'class <TemplateClass>'", false;
    const std::string& className = list[0].words[1];
    QAN::TemplatePickable pickable;
    QAN::ZInputConfig_Template inputConfig;
    QAN::ZInputManager_Template actionMap;
    QAN::SoundConfig_Template soundConfig;
    QAN::MetronomeManager_Template metronome;
    QAN::GameManagerConfig_Template gameConfig;
    QAN::QK_GameManagerConfig_Template qkGameConfig;
    QAN::PadRumbleManager_Template rumbles;
    QAN::FactionManager_Template factions;
    QAN::GameMaterial_Template material;
    QAN::UITextManager_Template textConfig;
    QAN::ContextIconsManager_Template contextIcons;
    QAN::TRCLocalisation_Template messageTexts;
    QAN::FontEffectList_Template fontEffects;
    QAN::FeedbackFXManager_Template feedbacks;
    QAN::FriseConfig friezeConfig;
    QAN::MetaFriezeConfig metaFriezeConfig;
    // The modifier kinds, for the sound configuration's bus definitions.
    QAN::ObjectFactory modifiers("SoundModifier");
    QAN::registerSoundModifiers(modifiers);
    // The component template and event classes an actor template may hold,
    // as the game registers them.
    QAN::ObjectFactory componentTemplates("ActorComponent_Template");
    componentTemplates.RegisterObject<QAN::LinkComponent_Template>();
    componentTemplates.RegisterObject<QAN::VirtualLinkComponent_Template>();
    componentTemplates.RegisterObject<QAN::MoveChildrenComponent_Template>();
    componentTemplates.RegisterObject<QAN::TapeCase_Template>();
    componentTemplates.RegisterObject<QAN::MasterTape_Template>();
    componentTemplates.RegisterObject<QAN::MusicTrackComponent_Template>();
    componentTemplates.RegisterObject<QAN::MusicComponent_Template>();
    componentTemplates.RegisterObject<QAN::VexoComponent_Template>();
    componentTemplates.RegisterObject<QAN::VexoTextureGraphicComponent_Template>();
    componentTemplates.RegisterObject<CookedAvatarDesc>();
    componentTemplates.RegisterObject<CookedSongDesc>();
    componentTemplates.RegisterObject<CookedSongDatabase>();
    componentTemplates.RegisterObject<CookedBlockFlow>();
    componentTemplates.RegisterObject<CookedPausePage>();
    componentTemplates.RegisterObject<CookedTransitionPage>();
    componentTemplates.RegisterObject<CookedRecapPage>();
    componentTemplates.RegisterObject<CookedPopupPage>();
    componentTemplates.RegisterObject<CookedKeyboardPage>();
    componentTemplates.RegisterObject<QAN::BezierTreeComponent_Template>();
    componentTemplates.RegisterObject<QAN::BezierCurveComponent_Template>();
    componentTemplates.RegisterObject<QAN::TextBoxComponent_Template>();
    componentTemplates.RegisterObject<QAN::MultiTextBoxComponent_Template>();
    componentTemplates.RegisterObject<QAN::UIComponent_Template>();
    componentTemplates.RegisterObject<QAN::UITextBox_Template>();
    componentTemplates.RegisterObject<QAN::UIItemBasic_Template>();
    componentTemplates.RegisterObject<QAN::UIControllerComponent_Template>();
    componentTemplates.RegisterObject<QAN::UIItemCheck_Template>();
    componentTemplates.RegisterObject<QAN::UIItemTextField_Template>();
    componentTemplates.RegisterObject<QAN::UIMenuBasic_Template>();
    componentTemplates.RegisterObject<QAN::UIMenuScroll_Template>();
    componentTemplates.RegisterObject<QAN::UIItemDropdown_Template>();
    componentTemplates.RegisterObject<QAN::UIMenuControllers_Template>();
    componentTemplates.RegisterObject<QAN::UIScrollbar_Template>();
    componentTemplates.RegisterObject<QAN::RenderBoxComponent_Template>();
    componentTemplates.RegisterObject<QAN::TextAnimScaleComponent_Template>();
    componentTemplates.RegisterObject<QAN::TextCounterComponent_Template>();
    componentTemplates.RegisterObject<QAN::SimpleTextComponent_Template>();
    componentTemplates.RegisterObject<QAN::SoundComponent_Template>();
    componentTemplates.RegisterObject<QAN::FXControllerComponent_Template>();
    componentTemplates.RegisterObject<QAN::DialogActorComponent_Template>();
    componentTemplates.RegisterObject<QAN::BalloonComponent_Template>();
    ViewStateCook::registerTemplates(componentTemplates);
    DrawableCook::registerTemplates(componentTemplates);
    ParticleCook::registerTemplates(componentTemplates);
    WidgetCook::registerTemplates(componentTemplates);
    MenuSceneCook::registerTemplates(componentTemplates);
    GvxCook::registerTemplates(componentTemplates);
    QAN::ObjectFactory events("Event");
    QAN::registerEngineEvents(events);
    QAN::registerTabletEvents(events);
    QAN::ObjectFactory& previousModifiers = QAN::SoundModifier::getFactory();
    QAN::ObjectFactory* previousComponents = QAN::ActorComponent_Template::getTemplatesFactory();
    QAN::ObjectFactory* previousEvents = QAN::EventBroadcaster::getPublishedEventsFactory();
    QAN::SoundModifier::setFactory(&modifiers);
    QAN::ActorComponent_Template::setTemplatesFactory(&componentTemplates);
    QAN::EventBroadcaster::setEventsFactory(&events);
    struct Restore
    {
        QAN::ObjectFactory& previous;
        QAN::ObjectFactory& ours;
        QAN::ObjectFactory* previousComponents;
        QAN::ObjectFactory* previousEvents;
        QAN::SoundConfig_Template& config;
        ~Restore()
        {
            freeCookedModifiers(config);
            QAN::SoundModifier::setFactory(&previous == &ours ? nullptr : &previous);
            QAN::ActorComponent_Template::setTemplatesFactory(previousComponents);
            QAN::EventBroadcaster::setEventsFactory(previousEvents);
        }
    } restore{previousModifiers, modifiers, previousComponents, previousEvents, soundConfig};
    // Declared after the factories: its components and events go first.
    QAN::Actor_Template actor;
    QAN::TemplateObj* t = nullptr;
    bool parsed = false;
    if (className == QAN::TemplatePickable::GetClassNameStatic())
        t = &pickable, parsed = parsePickable(list, pickable, error);
    else if (className == QAN::ZInputConfig_Template::GetClassNameStatic())
        t = &inputConfig, parsed = parseInputConfig(list, inputConfig, error);
    else if (className == QAN::ZInputManager_Template::GetClassNameStatic())
        t = &actionMap, parsed = parseActionMap(list, actionMap, error);
    else if (className == QAN::SoundConfig_Template::GetClassNameStatic())
        t = &soundConfig, parsed = parseSoundConfig(list, soundConfig, error);
    else if (className == QAN::Actor_Template::GetClassNameStatic())
        t = &actor, parsed = parseActor(list, actor, error);
    else if (className == QAN::MetronomeManager_Template::GetClassNameStatic())
        t = &metronome, parsed = parseMetronome(list, metronome, error);
    else if (className == QAN::GameManagerConfig_Template::GetClassNameStatic())
        t = &gameConfig, parsed = parseGameConfig(list, gameConfig, error);
    else if (className == QAN::QK_GameManagerConfig_Template::GetClassNameStatic())
        t = &qkGameConfig, parsed = parseQKGameConfig(list, qkGameConfig, error);
    else if (className == QAN::PadRumbleManager_Template::GetClassNameStatic())
        t = &rumbles, parsed = parsePadRumbles(list, rumbles, error);
    else if (className == QAN::FactionManager_Template::GetClassNameStatic())
        t = &factions, parsed = parseFactions(list, factions, error);
    else if (className == QAN::GameMaterial_Template::GetClassNameStatic())
        t = &material, parsed = parseGameMaterial(list, material, error);
    else if (className == QAN::UITextManager_Template::GetClassNameStatic())
        t = &textConfig, parsed = parseUITextConfig(list, textConfig, error);
    else if (className == QAN::ContextIconsManager_Template::GetClassNameStatic())
        t = &contextIcons, parsed = parseContextIcons(list, contextIcons, error);
    else if (className == QAN::TRCLocalisation_Template::GetClassNameStatic())
        t = &messageTexts, parsed = parseTRCLocalisation(list, messageTexts, error);
    else if (className == QAN::FontEffectList_Template::GetClassNameStatic())
        t = &fontEffects, parsed = parseFontEffects(list, fontEffects, error);
    else if (className == QAN::FeedbackFXManager_Template::GetClassNameStatic())
        t = &feedbacks, parsed = parseFeedbacks(list, feedbacks, error);
    else if (className == QAN::FriseConfig::GetClassNameStatic())
    {
        t = &friezeConfig, parsed = true;
        for (size_t i = 1; i < list.size() && parsed; ++i)
            if (!FriezeCook::configStatement(list[i].words, friezeConfig, error))
                parsed = false, error = at(list[i], error);
        // Binary templates carry the slope sectors, not their names.
        friezeConfig.processSlopes();
        friezeConfig.m_cooked = 1;
    }
    else if (className == QAN::MetaFriezeConfig::GetClassNameStatic())
    {
        t = &metaFriezeConfig, parsed = true;
        for (size_t i = 1; i < list.size() && parsed; ++i)
            if (!FriezeCook::metaConfigStatement(list[i].words, metaFriezeConfig, error))
                parsed = false, error = at(list[i], error);
    }
    else
        return error = at(list[0], "unknown template class '" + className + "'"), false;
    if (!parsed)
        return false;
    bool ok;
    if (form == TemplateForm::Editable)
    {
        QAN::vector<u8> bytes;
        ok = QAN::TemplateDatabase::writeTemplateEditable(*t, bytes);
        out.assign(bytes.begin(), bytes.end());
    }
    else
        ok = writeTemplate(*t, form == TemplateForm::LoadInPlace, out);
    if (!ok)
        error = "the serializer refused the template";
    return ok;
}

bool dumpTemplate(const std::vector<u8>& bytes, std::string& text, std::string& error)
{
    // The class word follows the data version.
    if (bytes.size() < 8)
        return error = "not a cooked template", false;
    const u32 classId = u32(bytes[4]) << 24 | u32(bytes[5]) << 16 | u32(bytes[6]) << 8 | u32(bytes[7]);
    if (classId != QAN::MetaFriezeConfig::GetClassCRCStatic())
        return error = "only meta-frieze configurations print back as text", false;
    QAN::TemplateObj* t = QAN::TemplateDatabase::readTemplateBinary(
            bytes.data(), u32(bytes.size()), QAN::TemplateDatabase::classInfoOf<QAN::MetaFriezeConfig>());
    if (!t)
        return error = "the meta-frieze configuration is damaged", false;
    std::ostringstream out;
    out << "class MetaFriezeConfig\n";
    char number[3][64];
    for (const QAN::MetaFriezeParams& p : static_cast<QAN::MetaFriezeConfig*>(t)->m_paramList)
    {
        // Nine significant digits give every float back exactly.
        std::snprintf(number[0], sizeof number[0], "%.9g,%.9g,%.9g", double(p.m_worldOffset.m_x),
                      double(p.m_worldOffset.m_y), double(p.m_worldOffset.m_z));
        std::snprintf(number[1], sizeof number[1], "%.9g", double(p.m_localOffset));
        std::snprintf(number[2], sizeof number[2], "%.9g", double(p.m_scale));
        out << "frieze " << p.m_path.toString8().cStr() << " worldOffset=" << number[0] << " localOffset=" << number[1]
            << " scale=" << number[2] << "\n";
    }
    QAN::TemplateDatabase::destroyTemplate(t);
    text = out.str();
    return true;
}

bool cookSoundDescriptor(const std::string& source, std::vector<u8>& out, std::string& error)
{
    // Modifier kinds as the sound manager registers them.
    QAN::ObjectFactory modifiers("SoundModifier");
    QAN::registerSoundModifiers(modifiers);
    QAN::ObjectFactory& previous = QAN::SoundModifier::getFactory();
    QAN::SoundModifier::setFactory(&modifiers);
    bool ok = true;
    {
        QAN::SoundDescriptor_Template descriptor;
        for (const Statement& s : statements(source))
            if (!(ok = soundDescriptorStatement(s, descriptor, error)))
                break;
        ok = ok && writeObject(descriptor, out, error);
    }
    QAN::SoundModifier::setFactory(&previous == &modifiers ? nullptr : &previous);
    return ok;
}

bool cookMusicPartSet(const std::string& source, std::vector<u8>& out, std::string& error)
{
    QAN::MusicPartSet_Template set;
    for (const Statement& s : statements(source))
    {
        QAN::MusicPart_Template part;
        if (s.words[0] != "part" || !musicPartStatement(s, part))
            return error = at(s, "expected 'part <name> <path> <bars> <beatsPerBar> [prefetch]'"), false;
        set.m_musicPartList.push_back(part);
    }
    return writeObject(set, out, error);
}


namespace SubAnimSetCookImpl
{

// key=value options after the positional words of a statement; false on a
// word without '=' or a key not in `known`.
bool options(const Statement& s, size_t from, std::initializer_list<const char*> known,
             std::vector<std::pair<std::string, std::string>>& out, std::string& error)
{
    for (size_t i = from; i < s.words.size(); ++i)
    {
        const std::string& w = s.words[i];
        const size_t eq = w.find('=');
        bool ok = eq != std::string::npos;
        if (ok)
        {
            ok = false;
            for (const char* k : known)
                ok = ok || (w.compare(0, eq, k) == 0 && std::strlen(k) == eq);
        }
        if (!ok)
            return error = at(s, "unknown option '" + w + "'"), false;
        out.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
    return true;
}

bool parsePath(const std::string& text, QAN::Path& path)
{
    if (text.size() > QAN::Path::MaxTextLength)
        return false;
    path = QAN::Path(text.c_str());
    return true;
}

bool parseFlag(const std::string& text, u32& value) { return parseNumber(text, value) && value <= 1; }

bool animStatement(const Statement& s, QAN::SubAnim_Template& e, std::string& error)
{
    if (s.words.size() < 3 || !parsePath(s.words[2], e.m_animPath))
        return error = at(s, "expected 'anim <name> <path> [options]'"), false;
    e.m_friendlyName = QAN::StringID(s.words[1].c_str());
    std::vector<std::pair<std::string, std::string>> opts;
    if (!options(s, 3, {"start", "stop", "rate", "loop", "reversed", "procedural", "sync", "eighths", "syncRatio",
                        "syncOffset", "metronome", "rootRotation", "flip", "shadow"},
                 opts, error))
        return false;
    for (const auto& [k, v] : opts)
    {
        u32 metronome = 0;
        bool ok = true;
        if (k == "start" || k == "stop")
            (k == "start" ? e.m_markerStart : e.m_markerStop) = QAN::StringID(v.c_str());
        else if (k == "rate" || k == "syncRatio" || k == "shadow")
            ok = parseFloat(v, k == "rate" ? e.m_playRate : k == "syncRatio" ? e.m_syncRatio : e.m_shadowMul);
        else if (k == "eighths")
            ok = parseNumber(v, e.m_syncEighthNote);
        else if (k == "metronome")
            ok = parseNumber(v, metronome) && metronome < QAN::METRONOME_TYPE_COUNT &&
                 (e.m_metronomeType = QAN::MetronomeType(metronome), true);
        else
            ok = parseFlag(v, k == "loop"         ? e.m_loop
                              : k == "reversed"   ? e.m_reversed
                              : k == "procedural" ? e.m_procedural
                              : k == "sync"       ? e.m_sync
                              : k == "syncOffset" ? e.m_allowSyncOffset
                              : k == "rootRotation" ? e.m_useRootRotation
                                                    : e.m_defaultFlip);
        if (!ok)
            return error = at(s, "bad value for '" + k + "'"), false;
    }
    return true;
}

// A statement of the resources shared by the template and instance forms.
bool packageStatement(const Statement& s, QAN::AnimResourcePackage& p, std::string& error)
{
    const std::string& key = s.words[0];
    const size_t n = s.words.size();
    if (key == "skeleton")
        return n == 2 && parsePath(s.words[1], p.m_skeleton) ? true
                                                              : (error = at(s, "expected 'skeleton <path>'"), false);
    if (key == "pack")
        return n == 4 && parseFlag(s.words[1], p.m_needPack) && parseFlag(s.words[2], p.m_packed) &&
                       parseFlag(s.words[3], p.m_fromHd)
                   ? true
                   : (error = at(s, "expected 'pack <needPack> <packed> <fromHd>'"), false);
    if (key == "bank")
    {
        QAN::TextureBankPath bank;
        std::vector<std::pair<std::string, std::string>> opts;
        if (n < 3 || !parsePath(s.words[2], bank.m_patchBank))
            return error = at(s, "expected 'bank <id> <patchBank> [texture=<path>] [shader=<path>]'"), false;
        if (!options(s, 3, {"texture", "shader"}, opts, error))
            return false;
        bank.m_id = QAN::StringID(s.words[1].c_str());
        for (const auto& [k, v] : opts)
        {
            QAN::Path path;
            if (!parsePath(v, path))
                return error = at(s, "path too long"), false;
            if (k == "texture")
                bank.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(path);
            else
                bank.m_matShaderTplPath = path;
        }
        p.m_textureBank.push_back(bank);
        return true;
    }
    if (key == "track")
    {
        QAN::AnimPathAABB listed;
        std::vector<std::pair<std::string, std::string>> opts;
        if (n < 3 || !parsePath(s.words[2], listed.m_path))
            return error = at(s, "expected 'track <name> <path> [box=<minX>,<minY>,<maxX>,<maxY>]'"), false;
        if (!options(s, 3, {"box"}, opts, error))
            return false;
        listed.m_name = QAN::StringID(s.words[1].c_str());
        for (const auto& kv : opts)
        {
            f32 v[4] = {};
            size_t from = 0;
            u32 count = 0;
            for (bool more = true; more && count < 4; ++count)
            {
                const size_t comma = kv.second.find(',', from);
                more = comma != std::string::npos;
                if (!parseFloat(kv.second.substr(from, more ? comma - from : std::string::npos), v[count]))
                    return error = at(s, "box takes four numbers"), false;
                from = comma + 1;
                if (count == 3 && more)
                    return error = at(s, "box takes four numbers"), false;
            }
            if (count != 4)
                return error = at(s, "box takes four numbers"), false;
            listed.m_aabb = QAN::AABB(QAN::Vec2d(v[0], v[1]), QAN::Vec2d(v[2], v[3]));
        }
        p.m_animPathAABB.push_back(listed);
        return true;
    }
    return error = at(s, "unknown statement '" + key + "'"), false;
}

template <typename T>
bool writeSetObject(T& object, TemplateForm form, std::vector<u8>& out, std::string& error)
{
    if (form == TemplateForm::Binary)
        return writeObject(object, out, error);
    QAN::ArchiveMemory archive(false);
    {
        QAN::CSerializerLoadInPlace writer;
        writer.Init(&archive, 0);
        object.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
        writer.close();
        if (writer.hasError())
            return error = "the serializer refused the data", false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

} // namespace SubAnimSetCookImpl

namespace
{
bool subAnimSetStatement(const Statement& s, QAN::SubAnimSet_Template& tpl, std::string& error)
{
    using namespace SubAnimSetCookImpl;
    const std::string& key = s.words[0];
    if (key == "anim")
    {
        QAN::SubAnim_Template entry;
        if (!animStatement(s, entry, error))
            return false;
        tpl.m_subAnimList.push_back(entry);
        return true;
    }
    if (key == "swap")
    {
        QAN::BankIdChange swap;
        if (s.words.size() < 4 || s.words.size() % 2 != 0)
            return error = at(s, "expected 'swap <name> <from> <to> [<from> <to>]...'"), false;
        swap.m_name = QAN::StringID(s.words[1].c_str());
        for (size_t i = 2; i + 1 < s.words.size(); i += 2)
            swap.m_idRedirect.push_back(QAN::IdRedirect{QAN::StringID(s.words[i].c_str()), QAN::StringID(s.words[i + 1].c_str())});
        tpl.m_bankIdChangeList.push_back(swap);
        return true;
    }
    return packageStatement(s, tpl.m_animResourcePackage, error);
}
} // namespace

bool cookSubAnimSet(const std::string& source, TemplateForm form, bool instance, std::vector<u8>& out, std::string& error)
{
    using namespace SubAnimSetCookImpl;
    QAN::SubAnimSet_Template tpl;
    QAN::SubAnimSet set;
    for (const Statement& s : statements(source))
    {
        const std::string& key = s.words[0];
        if (!instance)
        {
            if (!subAnimSetStatement(s, tpl, error))
                return false;
        }
        else if (key == "anim")
        {
            QAN::SubAnim_Template entry;
            if (!animStatement(s, entry, error))
                return false;
            set.m_subAnimTemplateList.push_back(entry);
        }
        else if (!packageStatement(s, set.m_animResourcePackage, error))
            return false;
    }
    return instance ? writeSetObject(set, form, out, error) : writeSetObject(tpl, form, out, error);
}


// One statement of a music track; false with the error set.

bool cookMusicTrackData(const std::string& source, std::vector<u8>& out, std::string& error)
{
    QAN::MusicTrackData track;
    for (const Statement& s : statements(source))
        if (!musicTrackStatement(s, track, error))
            return false;
    // The engine refuses such maps at load: refuse them here already.
    if (const char* fault = track.m_structure.findPlaybackFault())
        return error = std::string("the beat map has ") + fault, false;
    return writeObject(track, out, error);
}

namespace SceneConfigCookImpl
{

// Publishes a scene-config factory that knows the base class (all the cooker
// writes) unless the caller published one, for as long as it lives.
struct ScopedSceneConfigFactory
{
    ScopedSceneConfigFactory() : previous(QAN::SceneConfigs::getFactory())
    {
        factory.RegisterObject<QAN::SceneConfig>();
        factory.RegisterObject<QAN::QK_SceneConfig>();
        factory.RegisterObject<QAN::QK_SongDatabaseSceneConfig>();
        factory.RegisterObject<QAN::QK_MapSceneConfig>();
        factory.RegisterObject<QAN::QK_BattleSceneConfig>();
        if (!previous)
            QAN::SceneConfigs::setFactory(&factory);
    }
    ~ScopedSceneConfigFactory()
    {
        if (!previous)
            QAN::SceneConfigs::setFactory(nullptr);
    }
    QAN::ObjectFactory factory{"sceneConfigs"};
    QAN::ObjectFactory* previous;
};

// The game's own options of a scene config, by its class: a map's
// "type=<None|Song|UI>", "score=<Menu|Gameplay|None>", "hud=0|1",
// "cursors=0|1"; a battle stage's "beats=a,b,c,d"; a catalogue's
// "sku=<name>", "rating=<scene>" and, once a song, "song=<name>,<cover>[,<excluded mode>...]".
bool gameSceneConfigOption(const std::string& key, const std::string& value, QAN::SceneConfig& config)
{
    if (auto* map = QAN::DynamicCast<QAN::QK_MapSceneConfig>(&config))
    {
        if (key == "type")
        {
            static const char* const names[] = {"None", "Song", "UI"};
            for (s32 i = 0; i < 3; ++i)
                if (value == names[i])
                    return map->m_type = QAN::SceneConfigType(i), true;
            return false;
        }
        if (key == "score")
        {
            if (value == "Menu" || value == "Gameplay" || value == "None")
                return map->m_musicScore = value == "Menu"       ? QAN::MusicScoreType_Menu
                                           : value == "Gameplay" ? QAN::MusicScoreType_Gameplay
                                                                 : QAN::MusicScoreType_Count,
                       true;
            return false;
        }
        if (key == "hud" || key == "cursors")
        {
            bbool flag = 0;
            if (!parseFlag(value, flag))
                return false;
            (key == "hud" ? map->m_needHud : map->m_needCursors) = flag ? 1 : 0;
            return true;
        }
        return false;
    }
    if (auto* battle = QAN::DynamicCast<QAN::QK_BattleSceneConfig>(&config))
    {
        std::vector<f32> beats;
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, ',');)
        {
            f32 beat = 0.f;
            if (!parseFloat(part, beat) || beat != f32(s32(beat)))
                return false;
            beats.push_back(beat);
        }
        if (key != "beats" || beats.size() != QAN::QK_BattleSceneConfig::ROUND_COUNT)
            return false;
        for (u32 i = 0; i < QAN::QK_BattleSceneConfig::ROUND_COUNT; ++i)
            battle->m_startBeats[i] = s32(beats[i]);
        return true;
    }
    if (auto* catalogue = QAN::DynamicCast<QAN::QK_SongDatabaseSceneConfig>(&config))
    {
        if (key == "sku")
            return catalogue->m_skuName = value.c_str(), true;
        if (key == "rating")
            return value.size() <= QAN::Path::MaxTextLength && (catalogue->m_ratingUiScene = QAN::Path(value.c_str()), true);
        if (key != "song")
            return false;
        std::vector<std::string> items;
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, ',');)
            items.push_back(part);
        if (items.size() < 2 || items[0].empty() || items[1].size() > QAN::Path::MaxTextLength)
            return false;
        QAN::CoverflowSong song;
        song.m_name = items[0].c_str();
        song.m_coverPath = QAN::Path(items[1].c_str());
        for (size_t i = 2; i < items.size(); ++i)
            song.m_excludedModes.push_back(QAN::StringID(items[i].c_str()));
        catalogue->m_coverflowSkuSongs.push_back(song);
        return true;
    }
    return false;
}

// A scene config from its options: "layer=<None|Gameplay|...>", then those
// of its class.
bool sceneConfigOption(const std::string& word, QAN::SceneConfig& config)
{
    std::string key;
    std::string value;
    if (!splitOption(word, key, value))
        return false;
    if (key != "layer")
        return gameSceneConfigOption(key, value, config);
    if (value == "None")
    {
        config.m_pauseLevel = QAN::WorldUpdateLayer_None;
        return true;
    }
    return parseLayer(value, config.m_pauseLevel);
}

} // namespace SceneConfigCookImpl

bool cookSceneConfigContainer(const std::string& source, std::vector<u8>& out, std::string& error)
{
    QAN::SceneConfigManager::SgsMap configs;
    std::vector<std::unique_ptr<QAN::SceneConfig>> keep;
    for (const Statement& s : statements(source))
    {
        if (s.words[0] != "scene" || s.words.size() < 2 || s.words.size() > 3 ||
            s.words[1].size() > QAN::Path::MaxTextLength)
            return error = at(s, "expected 'scene <scene path> [layer=<layer>]'"), false;
        auto config = std::make_unique<QAN::SceneConfig>();
        if (s.words.size() == 3 && !SceneConfigCookImpl::sceneConfigOption(s.words[2], *config))
            return error = at(s, "bad option '" + s.words[2] + "'"), false;
        if (!configs.insert(QAN::Path(s.words[1].c_str()).getStringID(), config.get()).second)
            return error = at(s, "scene '" + s.words[1] + "' given twice"), false;
        keep.push_back(std::move(config));
    }
    SceneConfigCookImpl::ScopedSceneConfigFactory published;
    QAN::vector<u8> bytes;
    const bool ok = QAN::SceneConfigManager::writeContainer(configs, bytes);
    if (!ok)
        return error = "the serializer refused the scene configs", false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool cookAliasTable(const std::string& source, std::vector<u8>& out, std::string& error)
{
    const std::vector<Statement> list = statements(source);
    QAN::aliasContainer table;
    u32 version = QAN::aliasContainer::Version;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Statement& s = list[i];
        if (s.words[0] == "version" && i == 0)
        {
            if (s.words.size() != 2 || !parseNumber(s.words[1], version) || version > 1)
                return error = at(s, "version is 0 or 1"), false;
            continue;
        }
        if (s.words.size() != 2 && s.words.size() != 3)
            return error = at(s, "expected '<name> <path> [<mask>]'"), false;
        u32 mask = 0xFFFFFFFFu;
        if (s.words.size() == 3 && !parseNumber(s.words[2], mask))
            return error = at(s, "bad platform mask '" + s.words[2] + "'"), false;
        if (s.words[1].size() > QAN::Path::MaxTextLength)
            return error = at(s, "path longer than 255 characters"), false;
        const QAN::String8 name(s.words[0].c_str());
        for (const auto& entry : table.getSlots())
            if (entry.first == name)
                return error = at(s, "alias '" + s.words[0] + "' given twice"), false;
        table.addAlias(name, QAN::Path(s.words[1].c_str()), mask);
    }
    QAN::ArchiveMemory archive;
    if (!table.serialize(archive, version))
        return error = "the archive refused the table", false;
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

namespace SceneCookImpl
{

// "pos=x,y,z" (z optional), "scale=x,y", "angle=radians", "flip=0|1".
bool applyOption(QAN::Actor& actor, const std::string& option, std::string& error)
{
    const size_t equal = option.find('=');
    if (equal == std::string::npos)
    {
        error = "option without '=': " + option;
        return false;
    }
    const std::string key = option.substr(0, equal);
    std::vector<f32> values;
    std::istringstream parts(option.substr(equal + 1));
    for (std::string part; std::getline(parts, part, ',');)
    {
        f32 v = 0.f;
        if (!parseFloat(part, v))
        {
            error = "not a number in " + option;
            return false;
        }
        values.push_back(v);
    }
    if (key == "pos" && (values.size() == 2 || values.size() == 3))
        actor.setLocalInitialPos(QAN::Vec3d(values[0], values[1], values.size() == 3 ? values[2] : 0.f));
    else if (key == "scale" && values.size() == 2)
        actor.setLocalInitialScale(QAN::Vec2d(values[0], values[1]));
    else if (key == "angle" && values.size() == 1)
        actor.setLocalInitialRot(values[0]);
    else if (key == "flip" && values.size() == 1)
        actor.setLocalInitialFlip(values[0] != 0.f ? 1 : 0);
    else
    {
        error = "unknown option " + option;
        return false;
    }
    return true;
}

// A frieze configuration's source: 'class FriseConfig' then its settings.
bool readFriezeConfig(const std::string& path, QAN::FriseConfig& config, std::string& error)
{
    std::string text;
    if (!readWholeFile(path.c_str(), text))
        return error = "cannot read " + path, false;
    const std::vector<Statement> list = statements(text);
    if (list.empty() || list[0].words.size() != 2 || list[0].words[0] != "class" ||
        list[0].words[1] != QAN::FriseConfig::GetClassNameStatic())
        return error = path + ": expected 'class FriseConfig'", false;
    for (size_t i = 1; i < list.size(); ++i)
        if (!FriezeCook::configStatement(list[i].words, config, error))
            return error = path + ": " + at(list[i], error), false;
    // As the template database finishes a loaded configuration.
    config.finalizeData();
    return true;
}

// Lays the friezes of every meta-frieze of the scene from its
// configuration's source (beside the scene's source, like the friezes'
// configurations).
bool generateMetaFriezes(QAN::Scene& scene, std::string& error)
{
    for (QAN::MetaFrieze* meta : scene.m_MetaFriezeList)
    {
        const std::string configPath = meta->getTemplatePath().toString8().cStr();
        const size_t slash = configPath.find_last_of('/');
        const std::string source =
                sourceRelativePath(configPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".txt");
        std::string text;
        if (!readWholeFile(source.c_str(), text))
            return error = "cannot read " + source, false;
        const std::vector<Statement> list = statements(text);
        if (list.empty() || list[0].words.size() != 2 || list[0].words[0] != "class" ||
            list[0].words[1] != QAN::MetaFriezeConfig::GetClassNameStatic())
            return error = source + ": expected 'class MetaFriezeConfig'", false;
        QAN::MetaFriezeConfig config;
        for (size_t i = 1; i < list.size(); ++i)
            if (!FriezeCook::metaConfigStatement(list[i].words, config, error))
                return error = source + ": " + at(list[i], error), false;
        if (!FriezeCook::generateMetaFrieze(scene, *meta, config, error))
            return false;
    }
    return true;
}

bool buildFriezes(QAN::Scene& scene, std::string& error)
{
    for (QAN::Frise* frieze : scene.m_FriseList)
    {
        if (frieze->m_preComputedForCook)
            continue;
        const std::string configPath = frieze->getTemplatePath().toString8().cStr();
        const size_t slash = configPath.find_last_of('/');
        QAN::FriseConfig config;
        if (!readFriezeConfig(sourceRelativePath(configPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".txt"),
                              config, error))
            return error = "frieze '" + std::string(frieze->getUserFriendly().cStr()) + "': " + error, false;
        // The atlas and overlay methods take their shapes from the texture's
        // atlas, which only the loaded texture carries: built at load.
        if (config.m_methode == 8 || config.m_methode == 9)
            continue;
        frieze->buildForCook(&config);
    }
    return true;
}

} // namespace SceneCookImpl

bool cookScene(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return cookScene(source, false, out, error);
}

bool cookActorInstance(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return cookScene(source, true, out, error);
}

bool cookScene(const std::string& source, bool actorOnly, std::vector<u8>& out, std::string& error, bool buildFriezes)
{
    // The actor list is written by class through the engine's base object
    // factory; made here when the caller runs without one.
    struct ScopedFactory
    {
        QAN::BaseObjectFactory* made = QAN::Scene::getObjectFactory() ? nullptr : QAN::createBaseObjectFactory();
        ~ScopedFactory() { QAN::destroyBaseObjectFactory(made); }
    } factory;
    SceneConfigCookImpl::ScopedSceneConfigFactory sceneConfigs;
    // The instance data a placed actor may carry, written by class.
    QAN::ObjectFactory instanceComponents("ActorComponents");
    instanceComponents.RegisterObject<QAN::BezierTreeComponent>();
    instanceComponents.RegisterObject<QAN::BezierCurveComponent>();
    instanceComponents.RegisterObject<QAN::LinkComponent>();
    instanceComponents.RegisterObject<QAN::TextBoxComponent>();
    instanceComponents.RegisterObject<QAN::MultiTextBoxComponent>();
    instanceComponents.RegisterObject<QAN::UIComponent>();
    instanceComponents.RegisterObject<QAN::UITextBox>();
    instanceComponents.RegisterObject<QAN::UIItemBasic>();
    instanceComponents.RegisterObject<QAN::UIItemCheck>();
    instanceComponents.RegisterObject<QAN::UIItemTextField>();
    instanceComponents.RegisterObject<QAN::UIMenuBasic>();
    instanceComponents.RegisterObject<QAN::UIMenuScroll>();
    instanceComponents.RegisterObject<QAN::UIItemDropdown>();
    instanceComponents.RegisterObject<QAN::UIMenuControllers>();
    instanceComponents.RegisterObject<QAN::UIScrollbar>();
    instanceComponents.RegisterObject<QAN::RenderBoxComponent>();
    instanceComponents.RegisterObject<QAN::TextAnimScaleComponent>();
    instanceComponents.RegisterObject<QAN::TextCounterComponent>();
    instanceComponents.RegisterObject<QAN::SimpleTextComponent>();
    instanceComponents.RegisterObject<QAN::FXControllerComponent>();
    instanceComponents.RegisterObject<QAN::DialogActorComponent>();
    ViewStateCook::registerComponents(instanceComponents);
    DrawableCook::registerComponents(instanceComponents);
    WidgetCook::registerComponents(instanceComponents);
    MenuSceneCook::registerComponents(instanceComponents);
    struct ScopedComponents
    {
        QAN::ObjectFactory* previous = QAN::ActorComponent::getComponentsFactory();
        explicit ScopedComponents(QAN::ObjectFactory& ours) { QAN::ActorComponent::setComponentsFactory(&ours); }
        ~ScopedComponents() { QAN::ActorComponent::setComponentsFactory(previous); }
    } scopedComponents(instanceComponents);
    BezierInstanceCook bezier;
    QAN::Scene scene;
    // The actor the text box, Bezier and link statements give components to.
    QAN::Actor* lastActor = nullptr;
    // The frieze the points, uv, cook, vertices and indices statements fill.
    QAN::Frise* lastFrieze = nullptr;
    for (const Statement& s : statements(source))
    {
        const std::vector<std::string>& words = s.words;
        const std::string where = "line " + std::to_string(s.line) + ": ";
        size_t first = 0;
        QAN::Actor* actor = nullptr;
        bool bezierStatement = false;
        if (!bezier.statement(words, bezierStatement, error))
            return error = where + error, false;
        if (bezierStatement)
            continue;
        if (words[0] == "link")
        {
            // "link <child path> [<tag>=<value> ...]": a linked child of the
            // actor above, with its tags.
            if (!lastActor || words.size() < 2)
                return error = where + "expected 'link <path> [<tag>=<value> ...]' after an actor", false;
            auto* link = lastActor->GetComponent<QAN::LinkComponent>();
            if (!link)
                lastActor->AddComponent(link = new (QAN::MemoryId::mId_Serialization) QAN::LinkComponent(), 0);
            QAN::ChildEntry& child = link->m_children.emplace_back();
            child.m_childPath = QAN::ObjectPath(QAN::String8(words[1].c_str()));
            for (size_t i = 2; i < words.size(); ++i)
            {
                std::string key, value;
                if (!splitOption(words[i], key, value) || key.empty())
                    return error = where + "bad link tag '" + words[i] + "'", false;
                child.m_tagValueList.push_back(QAN::TagValue{QAN::StringID(key.c_str()), QAN::String8(value.c_str())});
            }
            continue;
        }
        if (words[0] == "widget" || words[0] == "element" || words[0] == "page" || words[0] == "radiogroup" ||
            words[0] == "anchor")
        {
            std::string widgetError;
            if (!WidgetCook::sceneStatement(words, lastActor, widgetError))
                return error = where + widgetError, false;
            continue;
        }
        if (words[0] == "text" || words[0] == "multitext" || words[0] == "entry" || words[0] == "ui" ||
            words[0] == "uitext" || words[0] == "simpletext" || words[0] == "bind" || words[0] == "box" ||
            words[0] == "fit" || words[0] == "uimenu" || words[0] == "uiitem" || words[0] == "uicheck" ||
            words[0] == "uifield" || words[0] == "uidropdown" || words[0] == "uilist" || words[0] == "uicontrollers" ||
            words[0] == "uiscrollbar")
        {
            std::string textError;
            if (!TextBoxCook::sceneStatement(words, lastActor, textError))
                return error = where + textError, false;
            continue;
        }
        {
            bool friezeStatement = false;
            std::string friezeError;
            if (!FriezeCook::sceneStatement(words, scene, lastFrieze, friezeStatement, friezeError) && friezeStatement)
                return error = where + friezeError, false;
            if (friezeStatement)
                continue;
        }
        if (words[0] == "config")
        {
            // "config [<class>] [active] [options]": the engine's base unless
            // a class the scene-config factory knows is named.
            size_t firstWord = 1;
            QAN::SceneConfig* config = nullptr;
            if (words.size() > 1 && words[1].find('=') == std::string::npos && words[1] != "active")
            {
                QAN::ObjectFactory* factory = QAN::SceneConfigs::getFactory();
                config = factory ? factory->CreateObject<QAN::SceneConfig>(QAN::classCRC(words[1].c_str())) : nullptr;
                if (!config)
                    return error = where + "unknown scene config class '" + words[1] + "'", false;
                firstWord = 2;
            }
            else
                config = new (QAN::MemoryId::mId_Scene) QAN::SceneConfig();
            scene.m_sceneConfigs.m_sceneConfigs.push_back(config);
            for (size_t i = firstWord; i < words.size(); ++i)
            {
                if (words[i] == "active")
                    scene.m_sceneConfigs.m_activeSceneConfig = scene.m_sceneConfigs.m_sceneConfigs.size() - 1;
                else if (!SceneConfigCookImpl::sceneConfigOption(words[i], *config))
                    return error = where + "bad config option '" + words[i] + "'", false;
            }
            continue;
        }
        if (words[0] == "actor" && words.size() >= 3)
        {
            actor = new (QAN::MemoryId::mId_Scene) QAN::Actor();
            actor->setTemplatePath(QAN::Path(words[2].c_str()));
            first = 3;
        }
        else if (words[0] == "subscene" && words.size() >= 4)
        {
            auto* holder = new (QAN::MemoryId::mId_Scene) QAN::SubSceneActor();
            holder->setScenePath(QAN::Path(words[2].c_str()));
            holder->setTemplatePath(QAN::Path(words[3].c_str()));
            actor = holder;
            first = 4;
        }
        else if (words[0] == "with" && words.size() >= 2)
        {
            // "with <Class> key=value ...": instance data of a screen-state
            // component of the actor above.
            QAN::Actor* owner = scene.m_ActorsList.empty() ? nullptr : scene.m_ActorsList.back();
            QAN::ActorComponent* component = owner ? ViewStateCook::newComponent(words[1]) : nullptr;
            const bool drawable = owner && !component && (component = DrawableCook::newComponent(words[1]));
            const bool menuScene = owner && !component && (component = MenuSceneCook::newComponent(words[1]));
            // An effect controller's instance data: whether its effects may
            // send their music and bus-mix requests.
            QAN::FXControllerComponent* fx = nullptr;
            if (owner && !component && words[1] == QAN::FXControllerComponent::GetClassNameStatic())
                component = fx = new (QAN::MemoryId::mId_Serialization) QAN::FXControllerComponent();
            // A speaker's dialog: whether it talks, where its balloon goes.
            QAN::DialogActorComponent* dialog = nullptr;
            if (owner && !component && words[1] == QAN::DialogActorComponent::GetClassNameStatic())
                component = dialog = new (QAN::MemoryId::mId_Serialization) QAN::DialogActorComponent();
            if (!component)
                return error = where + "expected 'with <screen-state, drawable, menu-scene, effect controller or dialog component class>' after an actor", false;
            owner->AddComponent(component, 0);
            auto fxOption = [fx](const std::string& key, const std::string& value) {
                if (key != "allowMusicEvents" && key != "allowBusMixEvents")
                    return false;
                return parseFlag(value, key == "allowMusicEvents" ? fx->m_allowMusicEvents : fx->m_allowBusMixEvents);
            };
            for (size_t i = 2; i < words.size(); ++i)
            {
                const size_t eq = words[i].find('=');
                const std::string key = eq == std::string::npos ? std::string() : words[i].substr(0, eq);
                const std::string value = eq == std::string::npos ? std::string() : words[i].substr(eq + 1);
                if (eq == std::string::npos || !(dialog      ? dialogOption(key, value, *dialog)
                                                 : fx        ? fxOption(key, value)
                                                 : drawable  ? DrawableCook::componentOption(key, value, *component)
                                                 : menuScene ? MenuSceneCook::componentOption(key, value, *component)
                                                             : ViewStateCook::componentOption(key, value, *component)))
                    return error = where + "bad option '" + words[i] + "' for " + words[1], false;
            }
            continue;
        }
        else
        {
            error = where + "expected 'actor NAME TEMPLATE', 'subscene NAME SCENE TEMPLATE' or 'with CLASS'";
            return false;
        }
        actor->setUserFriendly(QAN::String8(words[1].c_str()));
        // Owned by the scene from here, so an error below frees it too.
        scene.m_ActorsList.push_back(actor);
        bezier.startActor(actor);
        lastActor = actor;
        for (size_t i = first; i < words.size(); ++i)
        {
            std::string optionError;
            if (!SceneCookImpl::applyOption(*actor, words[i], optionError))
            {
                error = where + optionError;
                return false;
            }
        }
    }
    if (!SceneCookImpl::generateMetaFriezes(scene, error))
        return false;
    if (buildFriezes && !SceneCookImpl::buildFriezes(scene, error))
        return false;
    if (!FriezeCook::finishScene(scene, error))
        return false;
    if (actorOnly && scene.m_ActorsList.size() != 1)
        return error = "an actor instance file holds exactly one 'actor'", false;
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    if (actorOnly)
        scene.m_ActorsList[0]->Serialize(&writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    else
        scene.Serialize(&writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    if (writer.hasError() || archive.hasError())
    {
        error = actorOnly ? "the actor could not be written" : "the scene could not be written";
        return false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

void setSourcePath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    sourceDirectory() = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace QANTools
