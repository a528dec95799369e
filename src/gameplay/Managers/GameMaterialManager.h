#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

// How a surface behaves in gameplay: solidity, whether stims, sticking, wall
// walking and shadows apply, movement and friction values, a collision group
// and the feedback tags that choose its sound and visual feedback.
class GameMaterial_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GameMaterial_Template, TemplateObj)

public:
    GameMaterial_Template() = default;
    ~GameMaterial_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    // Registers the material (unless it lives in a load block) and adds the
    // sound files its feedback tags need to its resources.
    bool onTemplateLoaded(int keep) override;
    void onTemplateDelete(int keep) override;

    int m_solid = 1;
    int m_nostim = 0;
    int m_noStick = 0;
    int m_noWalkOnWall = 0;
    int m_noShadow = 0;
    f32 m_moveSpeed = 0.0f;
    f32 m_moveForce = 0.0f;
    f32 m_friction = 1.0f;
    f32 m_speedMultiplier = 1.0f;
    f32 m_regionFriction = 0.0f;
    f32 m_regionFrictionAir = 0.0f;
    f32 m_waterResistance = 0.0f;
    u32 m_amount = 0;
    u32 m_collisionGroup = 0;
    StringID m_archetype;
    StringID m_type;
    // Built at load.
    vector<ResourceID> m_extraResources;
    vector<StringID> m_feedbackTags;
};

// The loaded game materials by the id of their template path, in
// registration order, so that friezes, stims and effects can look one up.
class GameMaterialManager
{
public:
    GameMaterialManager() = default;
    virtual ~GameMaterialManager() = default;
    GameMaterialManager(const GameMaterialManager&) = delete;
    GameMaterialManager& operator=(const GameMaterialManager&) = delete;

    static void create();
    static void destroy();

    void registerGameMaterial(const GameMaterial_Template* material);
    // Keeps the others' order; nothing when absent.
    void unregisterGameMaterial(const GameMaterial_Template* material);
    const GameMaterial_Template* getGameMaterial(const StringID& id) const;
    // Requests (and holds) the material's template; give it back with
    // releaseGameMaterial.
    virtual const GameMaterial_Template* loadGameMaterialTemplate(const Path& path) const;
    void releaseGameMaterial(const GameMaterial_Template* material);

    u32 getMaterialCount() const { return m_materials.size(); }

    static GameMaterialManager* s_instance;

private:
    KeyArray<const GameMaterial_Template*> m_materials;
};

} // namespace QAN
