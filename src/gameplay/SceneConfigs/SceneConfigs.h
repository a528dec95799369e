#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/scene/WorldUpdateLayer.h"

namespace QAN
{

class GameModeParameters;
class ObjectFactory;

// Settings a scene carries for the game: the game screen that drives it, the
// parameters it brings for each game mode and the update layer imposed on
// its objects. The game's configurations derive from it (setting their
// screen in their constructor) and are created by class CRC through the
// "sceneConfigs" factory.
class SceneConfig : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SceneConfig, IRTTIObject)

public:
    SceneConfig() = default;
    // Deletes its game-mode parameters.
    ~SceneConfig() override;
    SceneConfig(const SceneConfig&) = delete;
    SceneConfig& operator=(const SceneConfig&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    virtual void onHook() {}

    void setGameScreenID(const StringID& id) { m_gameScreen = id; }
    const StringID& getGameScreenID() const { return m_gameScreen; }

    // Not serialised: the subclass sets it.
    StringID m_gameScreen;
    Path m_loadingScreenPath;
    vector<GameModeParameters*> m_gameModeParametersList;
    // None (-1) leaves each object's template layer.
    WorldUpdateLayer m_pauseLevel = WorldUpdateLayer_None;
};

// The scene configurations of one scene: the list (owned) and the index of
// the active entry.
class SceneConfigs
{
public:
    SceneConfigs() = default;
    SceneConfigs(const SceneConfigs&) = delete;
    SceneConfigs& operator=(const SceneConfigs&) = delete;
    ~SceneConfigs();

    QAN_DECLARE_SERIALIZE()

    // The entry at the active index, or null when the index is past the list.
    const SceneConfig* getCurrentSceneConfig() const;
    SceneConfig* getCurrentSceneConfigMutable();
    void clear();

    // The factory of configuration classes, published by the game layer; while
    // none is, entries are looked up in the serializer's own factory, where an
    // unknown class fails the read.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();

    u32 m_activeSceneConfig = 0;
    vector<SceneConfig*> m_sceneConfigs;
};

} // namespace QAN
