#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "engine/resources/DlcManager.h"

namespace QAN
{

class CSerializerObject;
class Path;
class Platform;
class SceneConfig;

// Answers with a copy of the scene config of a scene path, from settings
// containers: "sgscontainer" first, then one per downloaded pack (added and
// removed by the downloaded-content thread). The first container loaded
// that holds a scene wins. Without container access, from the scene's own
// ".sgs" file instead.
//
// One lock guards the container list: the downloaded-content thread changes
// it while the main thread looks scene configs up.
class SceneConfigManager : public TemplateSingleton<SceneConfigManager>, public DLCEnumerationObserver
{
public:
    // The version word the cooker writes first in a container; a container
    // with another version was laid out differently and is refused.
    static constexpr u32 ContainerVersion = 1;
    static constexpr const char* DefaultContainer = "sgscontainer";

    using SgsMap = QAN::map<StringID, SceneConfig*>;

    // The scene configs of one container, keyed by the id of a scene path.
    struct SgsKey
    {
        SgsKey() = default;
        SgsKey(const SgsKey&) = delete;
        SgsKey& operator=(const SgsKey&) = delete;
        ~SgsKey();
        void clear();
        // Entry count, then per entry: class CRC, key, the config's fields.
        // False (and the map emptied) for a damaged or unknown entry.
        bool Serialize(CSerializerObject* serializer, u32 flags);

        SgsMap map;
    };

    struct SgsContainer
    {
        // Reads the cooked container file; invalid when it cannot be read.
        SgsContainer(const Path& file, int appended);
        SgsContainer(const SgsContainer&) = delete;
        SgsContainer& operator=(const SgsContainer&) = delete;

        int isContainer(const StringID& id) const { return m_containerID == id ? 1 : 0; }
        // Reads a whole container from bytes: version word, then the map.
        bool readFrom(const u8* data, u32 size);

        SgsKey m_sgsKey;
        StringID m_containerID;
        bbool m_appended = 0;
        bbool m_valid = 0;
    };

    SceneConfigManager() = default;
    ~SceneConfigManager() override;
    SceneConfigManager(const SceneConfigManager&) = delete;
    SceneConfigManager& operator=(const SceneConfigManager&) = delete;

    // Switches container access on (the host, like the console, always
    // reads containers), loads "sgscontainer" and follows the downloaded
    // packs from now on.
    void loadDefault();
    void load(const Path& file, int append);
    // Only appended containers go; the default one stays.
    void unload(const Path& file);
    // A new copy owned by the caller, or null.
    SceneConfig* getSceneConfig(const Path& scenePath) const;
    SceneConfig* getSceneConfig(const Path& scenePath, const Platform& platform) const;
    static void getCookedNamePlatform(const Path& scenePath, const Platform& platform, Path& sgsName,
                                      Path& cookedName);

    void setContainerAccess(int access) { m_containerAccess = access ? 1 : 0; }
    int getContainerAccess() const { return m_containerAccess; }
    u32 getContainerCount() const;

    // The container file for scene-path ids and configs (cooker and tests).
    static bool writeContainer(const SgsMap& configs, vector<u8>& out,
                               u32 version = ContainerVersion);

    // Downloaded packs: their "/sgscontainer" comes and goes with them.
    void onAddDlc(const Path& root) override;
    void onRemoveDlc(const Path& root) override;

private:
    vector<SgsContainer*> m_sgsContainers;
    mutable OSMutex m_sgsContainersListLock;
    bbool m_containerAccess = 0;
    bbool m_observingDlc = 0;
};

} // namespace QAN
