#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/managers/UITextManager_Template.h"
#include "engine/events/Event.h"

namespace QAN
{

class EventBroadcaster;
class FontEffectList_Template;
struct FontEffect_Template;

// Text presentation shared by every text of the game: the actor icons that
// texts show inline and the font-effect presets that texts play, both by
// name. Both tables are loaded once at start-up through the "uitextconfig"
// and "fonteffectpreset" aliases and kept until shutdown.
class UITextManager : public TemplateSingleton<UITextManager>, public IEventListener
{
public:
    // The event class the manager listens to on the engine's event manager.
    static constexpr u32 ListenedEventCRC = 0x01F5608Cu;

    UITextManager() = default;
    // Drops the registration and releases both tables.
    ~UITextManager() override;

    // Listens to its event class on the engine's event manager (nothing
    // without one); the manager must outlive this object.
    void registerEvents(EventBroadcaster* events);
    UITextManager(const UITextManager&) = delete;
    UITextManager& operator=(const UITextManager&) = delete;

    // Loads the tables the aliases name; an absent alias or a table that does
    // not load leaves that table absent. A later change of the aliases has
    // no effect.
    void init();
    bool isInitialised() const { return m_initialised != 0; }

    void onEvent(Event*) override {}
    String8 getListenerName() const override { return String8("UITextManager"); }

    // The preset of that name, or null (also when no list is loaded).
    const FontEffect_Template* getFontEffect(StringID name) const;
    const FontEffectList_Template* getFontEffectList() const { return m_fontEffects; }
    // The inline actor icon of that name, or null (also for the invalid name
    // and when no icon table is loaded).
    const UITextManager_Template::ActorIcon* getActorIcon(StringID name) const;
    const UITextManager_Template* getTemplate() const { return m_template; }

private:
    const UITextManager_Template* m_template = nullptr;
    Path m_configPath;
    const FontEffectList_Template* m_fontEffects = nullptr;
    Path m_fontEffectsPath;
    // Named text variables; nothing fills them yet.
    map<StringID, String8> m_variables;
    EventBroadcaster* m_events = nullptr;
    int m_initialised = 0;
};

} // namespace QAN
