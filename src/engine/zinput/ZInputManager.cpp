#include "engine/zinput/ZInputManager.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/zinput/IInputDevice.h"
#include "engine/zinput/IInputListener.h"
#include "engine/zinput/ZInputConfig_Template.h"
#include "engine/zinput/ZInputManager_Template.h"
#include "engine/zinput/wii/ZWiimote_wii.h"

namespace QAN
{

namespace
{
void zinputEraseFirst(vector<IInputListener*>& list, IInputListener* listener)
{
    const s32 at = list.find(listener);
    if (at >= 0)
        list.removeAt(u32(at));
}
} // namespace

ZInputManager::ZInputManager()
{
    setInputMode(Cat_GamePlay, 1);
    setInputMode(Cat_Menu, 1);
    m_digestStream = digest::addStream("zinput", &ZInputManager::foldDigest, this);
}

ZInputManager::~ZInputManager()
{
    digest::removeFold(m_digestStream);
    for (IInputDevice* device : m_devices)
        deleteCategory(device);
    m_devices.clear();
    m_templateClientHandler.freeUsedTemplates();
    m_actionMaps.clear();
    m_actionMapsNames.clear();
}

u32 ZInputManager::maxPadCount()
{
    InputAdapter* input = InputAdapter::getptr();
    return input ? input->getMaxPadCount() : 0;
}

void ZInputManager::init()
{
    // Nothing restricts a pad to one configuration: every map applies to every pad.
    m_playersConfig.resize(maxPadCount());
    for (StringID& config : m_playersConfig)
        config = StringID();
    if (!m_configResolved)
    {
        m_configResolved = 1;
        if (const AliasManager* aliases = AliasManager::getptr())
            m_configPath = aliases->getPath(String8("zinput"));
    }
    TemplateDatabase* templates = TemplateDatabase::getptr();
    if (!templates || m_configPath.isEmpty())
        return;
    const ZInputConfig_Template* config = templates->requestTemplate<ZInputConfig_Template>(m_configPath);
    if (!config)
        return;
    m_templateClientHandler.addUsedTemplate(m_configPath);
    for (const Path& file : config->m_inputConfigFiles)
        load_configFile(file);
    QAN_LOG_VERBOSE("ZInputManager: %u action maps loaded", m_actionMaps.size());
}

void ZInputManager::load_configFile(const Path& path)
{
    TemplateDatabase* templates = TemplateDatabase::getptr();
    const ZInputManager_Template* t = templates ? templates->requestTemplate<ZInputManager_Template>(path) : nullptr;
    if (!t)
        return;
    m_templateClientHandler.addUsedTemplate(path);
    addActionMap(*t);
}

void ZInputManager::addActionMap(const ZInputManager_Template& t)
{
    // Cheat bindings never reach a player.
    if (t.m_category == Cat_Cheat)
        return;
    // Outside the table the category could not be switched nor delivered.
    if (t.m_category >= u32(Cat_Count))
    {
        QAN_LOG_ERROR("ZInputManager: action map of category %u ignored", t.m_category);
        return;
    }
    ActionMapInternal built;
    built._config = t.m_config;
    built._category = Category(t.m_category);
    built._actif = m_inputModeCounter[built._category] > 0 ? 1 : 0;
    const u32 pads = maxPadCount();
    for (const ZAction& source : t.m_actionMap)
    {
        ZAction action = source;
        action.Init(pads);
        adjustSelectAndBackAction(action);
        built._actionMap.push_back(action);
        built._actionMap.back().Reset();
    }
    const auto it = m_actionMapsNames.find(t.m_name);
    if (it != m_actionMapsNames.end())
    {
        m_actionMaps[it->second] = built;
        return;
    }
    m_actionMapsNames[t.m_name] = m_actionMaps.size();
    m_actionMaps.push_back(built);
}

void ZInputManager::adjustSelectAndBackAction(ZAction& action)
{
    const SystemAdapter* system = SystemAdapter::getptr();
    if (!system || !system->isSelectBackSwapped())
        return;
    static const u32 s_swappedActions[] = {0x872499C2u, 0xFCFC379Cu, 0x40A15156u, 0x0B12DD20u, 0x00D8E1FEu, 0x93ACE78Cu};
    constexpr u32 confirm = 0x799B1B9Cu;
    constexpr u32 back = 0x48CDFD62u;
    for (u32 id : s_swappedActions)
    {
        if (action.m_action.getId() != id)
            continue;
        for (ZInput& input : action.m_inputs)
        {
            if (input.m_control.getId() == confirm)
                input.m_control = StringID(back);
            else if (input.m_control.getId() == back)
                input.m_control = StringID(confirm);
        }
        return;
    }
}

void ZInputManager::addWiimote_device(u32 count)
{
    for (u32 pad = 0; pad < count; ++pad)
    {
        IInputDevice* device = new (MemoryId::mId_System) ZWiimote_wii(pad);
        if (device)
            m_devices.push_back(device);
    }
}

void ZInputManager::update(u32 frame)
{
    m_fired.clear();
    if (m_actionMaps.empty())
        return;
    applyRemovals();
    applyAdditions();
    InputAdapter* input = InputAdapter::getptr();
    for (IInputDevice* device : m_devices)
    {
        const u32 pad = device->getId();
        if (!input || !input->isPadConnected(pad))
            continue;
        const s32 type = s32(input->getPadType(pad));
        if (type < 0 || type >= 32 || !(device->getValidTypes() & (1u << u32(type))))
            continue;
        device->Update();
        for (ActionMapInternal& map : m_actionMaps)
            if (map._actif)
                device->ProcessActions(&map._actionMap, frame);
    }
    // By index: a listener may load a map while receiving.
    for (u32 i = 0; i < m_actionMaps.size(); ++i)
        if (m_actionMaps[i]._actif)
            deliver(m_actionMaps[i]);
}

void ZInputManager::deliver(ActionMapInternal& map)
{
    // The category as it is now: changes asked during delivery wait in the queues.
    const vector<IInputListener*> listeners = m_listOfListeners[map._category];
    const u32 pads = m_playersConfig.size();
    for (ZAction& action : map._actionMap)
    {
        const u32 needed = action.m_inputs.size();
        for (u32 p = 0; p < pads && p < action.m_player.size(); ++p)
        {
            const ZAction::PlayerStruct& state = action.m_player[p];
            if (state.m_matchs == 0 || state.m_matchs != needed)
                continue;
            if (m_playersConfig[p].isValid() && m_playersConfig[p] != map._config)
                continue;
            m_fired.push_back(FiredAction{p, state.m_axis, action.m_action});
            QAN_LOG_VERBOSE("ZInputManager: pad %u action %08x value %g", p, action.m_action.getId(), double(state.m_axis));
            for (IInputListener* listener : listeners)
                if (listener && listener->m_canReceive)
                    listener->Receive(p, state.m_axis, action.m_action);
        }
        action.Reset();
    }
    applyRemovals();
    applyAdditions();
}

void ZInputManager::applyRemovals()
{
    for (IInputListener* listener : m_listenersRemoved)
        for (vector<IInputListener*>& list : m_listOfListeners)
            zinputEraseFirst(list, listener);
    m_listenersRemoved.clear();
}

void ZInputManager::applyAdditions()
{
    for (u32 c = 0; c < Cat_Count; ++c)
    {
        for (IInputListener* listener : m_listenersAdded[c])
            if (m_listOfListeners[c].find(listener) < 0)
                m_listOfListeners[c].push_back(listener);
        m_listenersAdded[c].clear();
    }
}

void ZInputManager::AddListener(IInputListener* listener, Category category)
{
    if (!listener || category < 0 || category >= Cat_Count)
        return;
    m_listenersAdded[category].push_back(listener);
    listener->m_canReceive = 1;
}

void ZInputManager::RemoveListener(IInputListener* listener)
{
    if (!listener)
        return;
    m_listenersRemoved.push_back(listener);
    // Also from the pending additions: a listener added and removed before
    // the next update must not be registered after it, where a destroyed
    // listener would still be read.
    for (vector<IInputListener*>& pending : m_listenersAdded)
        while (pending.find(listener) >= 0)
            zinputEraseFirst(pending, listener);
    listener->m_canReceive = 0;
}

void ZInputManager::setInputMode(Category category, s32 enable)
{
    if (category < 0 || category >= Cat_Count)
        return;
    s32& counter = m_inputModeCounter[category];
    counter += enable ? 1 : -1;
    if (enable && counter == 1)
        setActionMapsActive(category, enable);
    else if (!enable && counter == 0)
        setActionMapsActive(category, 0);
}

void ZInputManager::setActionMapsActive(Category category, s32 active)
{
    for (ActionMapInternal& map : m_actionMaps)
        if (map._category == category)
            map._actif = active;
}

s32 ZInputManager::getInputModeCounter(Category category) const
{
    return category >= 0 && category < Cat_Count ? m_inputModeCounter[category] : 0;
}

const vector<IInputListener*>& ZInputManager::getListeners(Category category) const
{
    return m_listOfListeners[category >= 0 && category < Cat_Count ? category : 0];
}

void ZInputManager::foldDigest(digest::Hasher& out, void* context)
{
    const ZInputManager* self = static_cast<const ZInputManager*>(context);
    for (const IInputDevice* device : self->m_devices)
    {
        const vector<SInputInfo>& inputs = device->getDeviceInfo().m_inputInfo;
        out.u32v(inputs.size());
        for (const SInputInfo& info : inputs)
        {
            out.u32v(info.firstWord());
            out.s32v(info.m_dirty);
        }
    }
    out.u32v(self->m_fired.size());
    for (const FiredAction& fired : self->m_fired)
    {
        out.u32v(fired.m_player);
        out.f32v(fired.m_value);
        out.u32v(fired.m_action.getId());
    }
}

} // namespace QAN
