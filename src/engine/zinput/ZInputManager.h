#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateClientHandler.h"
#include "engine/zinput/ZAction.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class IInputDevice;
class IInputListener;
class ZInputManager_Template;

// Named actions for the game: action maps loaded from data are evaluated
// once a frame by the input devices, pad by pad, and each action that fired
// is delivered to the listeners of its map's category. Categories switch
// whole groups of maps off (gameplay during pause) without the listeners
// knowing.
class ZInputManager : public TemplateSingleton<ZInputManager>
{
public:
    enum Category : s32
    {
        Cat_GamePlay = 0,
        Cat_Cheat = 1,
        Cat_Menu = 2,
        Cat_Cutscene = 3,
        Cat_Count = 4,
    };

    struct ActionMapInternal
    {
        vector<ZAction> _actionMap;
        StringID _config;
        Category _category = Cat_GamePlay;
        s32 _actif = 0;
    };

    // One delivery of the last update, kept for the run's state digest.
    struct FiredAction
    {
        u32 m_player;
        f32 m_value;
        StringID m_action;
    };

    // Gameplay and menu maps start switched on (their counters at 1).
    ZInputManager();
    // Deletes the devices and releases every template it requested.
    ~ZInputManager() override;
    ZInputManager(const ZInputManager&) = delete;
    ZInputManager& operator=(const ZInputManager&) = delete;

    // Loads every action map the "zinput" configuration lists.
    void init();
    // Loads one action-map file; a map of the same name is replaced in place.
    void load_configFile(const Path& path);
    // The map of a loaded template (what load_configFile does once it has it).
    void addActionMap(const ZInputManager_Template& t);
    // Remote devices for pads 0 to count - 1.
    void addWiimote_device(u32 count);
    // The per-frame step; `frame` must differ from the previous call's.
    void update(u32 frame);

    // The listener must not be null; it can receive at once, and joins the
    // category at the next update.
    void AddListener(IInputListener* listener, Category category);
    // Null is ignored. The listener receives nothing from now on, and leaves
    // every category (and the pending additions) at the next update.
    void RemoveListener(IInputListener* listener);
    // Counted requests: maps change only when the count goes 0 -> 1 or 1 -> 0.
    void setInputMode(Category category, s32 enable);
    // Sets the maps of the category whatever the count says.
    void setActionMapsActive(Category category, s32 active);

    s32 getInputModeCounter(Category category) const;
    const vector<ActionMapInternal>& getActionMaps() const { return m_actionMaps; }
    const vector<IInputListener*>& getListeners(Category category) const;
    const vector<IInputDevice*>& getDevices() const { return m_devices; }
    const vector<FiredAction>& getFiredActions() const { return m_fired; }
    const TemplateClientHandler& getTemplateClientHandler() const { return m_templateClientHandler; }

private:
    void deliver(ActionMapInternal& map);
    void applyRemovals();
    void applyAdditions();
    // Swaps confirm and back controls where the console asks for it.
    static void adjustSelectAndBackAction(ZAction& action);
    static u32 maxPadCount();
    // The run's state digest: device edges and the actions delivered this frame.
    static void foldDigest(digest::Hasher& out, void* context);

    vector<IInputListener*> m_listenersRemoved;
    vector<IInputListener*> m_listenersAdded[Cat_Count];
    vector<IInputListener*> m_listOfListeners[Cat_Count];
    vector<ActionMapInternal> m_actionMaps;
    map<StringID, u32> m_actionMapsNames;
    vector<IInputDevice*> m_devices;
    TemplateClientHandler m_templateClientHandler;
    vector<StringID> m_playersConfig;
    s32 m_inputModeCounter[Cat_Count] = {};
    Path m_configPath;
    s32 m_configResolved = 0;
    vector<FiredAction> m_fired;
    digest::StreamId m_digestStream = digest::INVALID_STREAM;
};

} // namespace QAN
