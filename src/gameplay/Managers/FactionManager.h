#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/events/Event.h"

namespace QAN
{

// The factions one faction relates to (faction ids are indices into the
// template's list).
struct FactionRelationContainer
{
    QAN_DECLARE_SERIALIZE()

    vector<u32> m_factions;
};

// The faction relation table, the template behind the alias "factionconfig".
class FactionManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactionManager_Template, TemplateObj)

public:
    FactionManager_Template() = default;
    ~FactionManager_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    // Counts the factions.
    bool onTemplateLoaded(int keep) override;

    vector<FactionRelationContainer> m_factions;
    // Not cooked: the number of entries once loaded.
    u32 m_factionCount = 0;
};

// Holds the faction relation table for the whole run. Nothing in the game
// reads the relations yet; the manager loads, keeps and releases them.
class FactionManager : public IEventListener
{
public:
    static constexpr const char* ConfigAlias = "factionconfig";

    FactionManager() = default;
    // Gives the template back.
    ~FactionManager() override;
    FactionManager(const FactionManager&) = delete;
    FactionManager& operator=(const FactionManager&) = delete;

    static void create();
    // Nothing when there is no manager.
    static void destroy();

    // Takes the configured template; a missing one leaves s_template null.
    void init();

    void onEvent(Event*) override {}
    String8 getListenerName() const override;

    static FactionManager* s_instance;
    static const FactionManager_Template* s_template;

private:
    Path m_configPath;
};

} // namespace QAN
