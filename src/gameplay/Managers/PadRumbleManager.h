#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/events/Event.h"

namespace QAN
{

// One named rumble of the configuration.
struct PadRumble
{
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    f32 m_intensity = 1.0f;
    // Seconds.
    f32 m_duration = 0.0f;
};

// The named rumbles, the template behind the alias "padrumbleconfig".
class PadRumbleManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PadRumbleManager_Template, TemplateObj)

public:
    PadRumbleManager_Template() = default;
    ~PadRumbleManager_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<PadRumble> m_rumbles;
};

// Makes a player's remote vibrate by naming a rumble of the configuration.
// One instance, from the game interface's start-up to its end; main thread.
class PadRumbleManager : public IEventListener
{
public:
    static constexpr const char* ConfigAlias = "padrumbleconfig";

    PadRumbleManager() = default;
    // Gives the template back.
    ~PadRumbleManager() override;
    PadRumbleManager(const PadRumbleManager&) = delete;
    PadRumbleManager& operator=(const PadRumbleManager&) = delete;

    static void create();
    static void destroy();

    // Copies the rumbles of the configuration; a missing alias or template
    // leaves the list empty.
    void init();
    // Starts the first rumble of that name on the pad through the input
    // adapter; nothing without an adapter, for a pad beyond the adapter's
    // count or for an unknown name.
    void startRumble(const StringID& name, u32 pad);

    void onEvent(Event*) override {}
    String8 getListenerName() const override;

    const vector<PadRumble>& getRumbles() const { return m_rumbles; }

    static PadRumbleManager* s_instance;

private:
    vector<PadRumble> m_rumbles;
    // The template is held from init to the destructor.
    Path m_configPath;
};

} // namespace QAN
