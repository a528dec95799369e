#include "engine/actors/components/Camera/CameraControllerManager.h"

#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraEvents.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/World.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"

namespace QAN
{

CameraControllerManager* CameraControllerManager::s_CCManagerInstance[MaxManagers] = {};
u32 CameraControllerManager::s_managerCount = 0;
EventBroadcaster* CameraControllerManager::s_eventManager = nullptr;

namespace CameraManagerImpl
{
// Weights at or below this are taken as gone.
constexpr f32 kWeightEpsilon = 0.00001f;
// Growth of the blend rate per frame while the blend falls behind.
constexpr f32 kAutoRampUpStep = 0.015f;

bool isInfinity(const Vec3d& v)
{
    return v == Vec3d::Infinity;
}

CameraControllerData newRecord(ICameraController* controller)
{
    CameraControllerData record;
    record.m_controller = controller;
    record.m_prevCamData.m_pos = Vec3d::Infinity;
    return record;
}

const u32 kListenedEvents[] = {EventRegisterCameraSubject::GetClassCRCStatic(), EventCameraShake::GetClassCRCStatic(),
                               EventCameraIgnoreShake::GetClassCRCStatic()};
} // namespace CameraManagerImpl

CameraControllerManager::CameraControllerManager()
{
    m_camControllerList.reserve(10);
    m_camModifierList.reserve(50);
    m_camModifierList_Active.reserve(50);
    m_camSubjectList.reserve(10);
    m_camSubjectList_Active.reserve(10);
    if (s_eventManager)
        for (u32 crc : CameraManagerImpl::kListenedEvents)
            s_eventManager->registerEvent(crc, this);
}

CameraControllerManager::~CameraControllerManager()
{
    if (m_digestStream != digest::INVALID_STREAM)
        digest::removeFold(m_digestStream);
    if (m_shakeConfig)
    {
        if (TemplateDatabase* db = TemplateDatabase::getptr())
            db->releaseTemplate(m_shakeConfig->getFile());
        m_shakeConfig = nullptr;
    }
    if (s_eventManager)
        for (u32 crc : CameraManagerImpl::kListenedEvents)
            s_eventManager->unregisterEvent(crc, this);
}

// ---------------------------------------------------------------- managers

template <typename F>
void CameraControllerManager::forEachManager(u32 mask, F&& f)
{
    for (u32 i = 0; i < s_managerCount; ++i)
        if (s_CCManagerInstance[i]->m_id & mask)
            f(*s_CCManagerInstance[i]);
}

bool CameraControllerManager::installManager(CameraControllerManager* manager, u32 id)
{
    for (u32 i = 0; i < s_managerCount; ++i)
    {
        if (s_CCManagerInstance[i]->m_id != id)
            continue;
        deleteCategory(s_CCManagerInstance[i]);
        for (u32 j = i + 1; j < s_managerCount; ++j)
            s_CCManagerInstance[j - 1] = s_CCManagerInstance[j];
        s_CCManagerInstance[--s_managerCount] = nullptr;
        break;
    }
    if (s_managerCount >= MaxManagers)
    {
        deleteCategory(manager);
        return false;
    }
    manager->m_id = id;
    s_CCManagerInstance[s_managerCount++] = manager;
    manager->m_digestStream = digest::addStream(id == 1 ? "camera" : "camera2", &foldDigest, manager);
    return true;
}

CameraControllerManager* CameraControllerManager::getManagerFromId(u32 id)
{
    for (u32 i = 0; i < s_managerCount; ++i)
        if (s_CCManagerInstance[i]->m_id == id)
            return s_CCManagerInstance[i];
    return nullptr;
}

void CameraControllerManager::destroy()
{
    for (u32 i = 0; i < s_managerCount; ++i)
    {
        deleteCategory(s_CCManagerInstance[i]);
        s_CCManagerInstance[i] = nullptr;
    }
    s_managerCount = 0;
}

void CameraControllerManager::init(u32 mask)
{
    forEachManager(mask, [](CameraControllerManager& m) { m.init(); });
}

void CameraControllerManager::onEndUpdateProcess(u32 mask, f32 dt)
{
    forEachManager(mask, [&](CameraControllerManager& m) { m.onEndUpdateProcess(dt); });
}

void CameraControllerManager::pauseMode(u32 mask, int on)
{
    forEachManager(mask, [on](CameraControllerManager& m) { m.m_pauseMode = on; });
}

void CameraControllerManager::unregisterSubject(u32 mask, ObjectRef subject)
{
    forEachManager(mask, [&](CameraControllerManager& m) { m.unregisterSubject(subject); });
}

void CameraControllerManager::unregisterAllSubjects(u32 mask)
{
    forEachManager(mask, [](CameraControllerManager& m) { m.unregisterAllSubjects(); });
}

void CameraControllerManager::teleport(u32 mask, const Vec3d& pos)
{
    forEachManager(mask, [&](CameraControllerManager& m) { m.teleport(pos); });
}

void CameraControllerManager::preApplyCameraPos(u32 mask, const Vec3d& pos)
{
    forEachManager(mask, [&](CameraControllerManager& m) { m.preApplyCameraPos(pos); });
}

void CameraControllerManager::foldDigest(digest::Hasher& out, void* context)
{
    const auto* self = static_cast<const CameraControllerManager*>(context);
    const CameraData& d = self->m_camData;
    for (f32 v : {d.m_pos.m_x, d.m_pos.m_y, d.m_pos.m_z, d.m_lookAtDir.m_x, d.m_lookAtDir.m_y, d.m_lookAtDir.m_z,
                  d.m_upDir.m_x, d.m_upDir.m_y, d.m_upDir.m_z, d.m_focale, d.m_depth, d.m_deltaFogZ})
        out.f32v(v);
    out.u32v(d.m_flagMirror);
    out.u32v(self->m_camControllerList.size());
    out.f32v(self->m_shakeCountdown);
}

// ---------------------------------------------------------------- listener

String8 CameraControllerManager::getListenerName() const
{
    return String8("CameraControllerManager");
}

void CameraControllerManager::onEvent(Event* event)
{
    if (!event)
        return;
    if (event->IsClassCRC(EventRegisterCameraSubject::GetClassCRCStatic()))
        onRegisterSubjectEvent(event);
    else if (auto* shake = DynamicCast<EventCameraShake>(event))
        addShake(shake->m_shakeName);
    else if (auto* ignore = DynamicCast<EventCameraIgnoreShake>(event))
        m_ignoreShake = ignore->m_ignoreShakeValue;
}

// ---------------------------------------------------------------- frame

Camera* CameraControllerManager::getCamera()
{
    return View::m_views.size() != 0 ? View::m_views[0]->getCamera() : nullptr;
}

void CameraControllerManager::init()
{
    const GameManager* game = GameManager::s_instance;
    if (game && game->m_configTemplate && !game->m_configTemplate->m_cameraShakeConfig.isEmpty())
    {
        if (TemplateDatabase* db = TemplateDatabase::getptr())
        {
            const CameraShakeConfig_Template* config =
                db->requestTemplate<CameraShakeConfig_Template>(game->m_configTemplate->m_cameraShakeConfig);
            // A second init must not hold the catalogue twice.
            if (m_shakeConfig)
                db->releaseTemplate(m_shakeConfig->getFile());
            m_shakeConfig = config;
        }
    }
    if (const Camera* camera = getCamera())
        m_camData.m_pos = camera->getPos();
}

void CameraControllerManager::onEndUpdateProcess(f32 dt)
{
    if (const Camera* camera = getCamera())
        m_screenRatio = camera->m_screen_ratio;
    updateActiveLists();
    if (!m_isCameraJustTeleported)
    {
        const GameManager* game = GameManager::s_instance;
        const CheatManager* cheats = CheatManager::getptr();
        if ((game && game->m_isInPause) || m_pauseMode || (cheats && cheats->m_pause && !cheats->m_pauseStep))
            return;
    }
    for (u32 i = 0; i < m_camControllerList.size();)
    {
        CameraControllerData& record = m_camControllerList[i];
        if (record.m_controller)
        {
            if (isCameraControllerActive(record.m_controller))
                record.m_controller->updateController(dt);
        }
        else if (record.m_weight <= CameraManagerImpl::kWeightEpsilon)
        {
            // The last record moves into the gap and is looked at next.
            m_camControllerList[i] = m_camControllerList[m_camControllerList.size() - 1];
            m_camControllerList.pop_back();
            continue;
        }
        ++i;
    }
    setCameraData(dt);
    updateShake(dt);
    applyCameraData();
    m_isCameraJustTeleported = 0;
}

void CameraControllerManager::setCameraData(f32 dt)
{
    const f32 invDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    CameraData mainData;
    if (m_camControllerList.size() == 0)
        m_camData.m_pos -= m_appliedShake;
    m_appliedShake = Vec3d(0.0f, 0.0f, 0.0f);
    if (m_camControllerList.size() != 0)
    {
        CameraData& acc = m_camData;
        acc.m_pos = acc.m_lookAtDir = acc.m_upDir = Vec3d(0.0f, 0.0f, 0.0f);
        acc.m_focale = acc.m_depth = acc.m_deltaFogZ = 0.0f;
        acc.m_flagMirror = 0;
        f32 total = 0.0f;
        // One buffer for every record: what a controller leaves unwritten
        // passes on from the record before it.
        CameraData buffer;
        for (CameraControllerData& record : m_camControllerList)
        {
            record.m_destinationWeight += m_rampUpCoeff * (record.m_finalWeight - record.m_destinationWeight);
            record.m_weight += m_rampUpCoeff * (record.m_destinationWeight - record.m_weight);
            total += record.m_weight;
            if (record.m_controller)
            {
                record.m_controller->getCameraData(buffer);
                if (!CameraManagerImpl::isInfinity(record.m_prevCamData.m_pos))
                    record.m_prevSpeed = (buffer.m_pos - record.m_prevCamData.m_pos) * invDt;
                else
                    record.m_prevSpeed = Vec3d(0.0f, 0.0f, 0.0f);
                record.m_prevCamData = buffer;
                if (record.m_finalWeight == 1.0f)
                    mainData = buffer;
            }
            else
            {
                // A controller gone: its last camera drifts on at its last speed.
                record.m_prevCamData.m_pos += record.m_prevSpeed * dt;
                buffer = record.m_prevCamData;
            }
            acc.m_pos += buffer.m_pos * record.m_weight;
            acc.m_lookAtDir += buffer.m_lookAtDir * record.m_weight;
            acc.m_upDir += buffer.m_upDir * record.m_weight;
            acc.m_focale += record.m_weight * buffer.m_focale;
            acc.m_depth += record.m_weight * buffer.m_depth;
            acc.m_deltaFogZ += record.m_weight * buffer.m_deltaFogZ;
            acc.m_flagMirror |= buffer.m_flagMirror;
        }
        if (total > 0.0f)
        {
            const f32 inv = 1.0f / total;
            acc.m_pos *= inv;
            acc.m_lookAtDir *= inv;
            acc.m_upDir *= inv;
            acc.m_focale *= inv;
            acc.m_depth *= inv;
            acc.m_deltaFogZ *= inv;
        }
        else
        {
            acc = CameraData();
        }
    }
    if (m_autoRampUpCoeff_IsActive)
    {
        const f32 d2 = (mainData.m_pos - m_camData.m_pos).sqrnorm();
        if (m_autoRampUpCoeff_LengthSqr > 0.0f && d2 > m_autoRampUpCoeff_LengthSqr + CameraManagerImpl::kWeightEpsilon)
        {
            m_rampUpCoeff += CameraManagerImpl::kAutoRampUpStep;
            if (m_rampUpCoeff > 1.0f)
                m_rampUpCoeff = 1.0f;
        }
        m_autoRampUpCoeff_LengthSqr = d2;
    }
}

void CameraControllerManager::updateShake(f32 dt)
{
    if (m_shakeCountdown <= 0.0f)
        return;
    const f32 t = m_shake.m_duration - m_shakeCountdown;
    m_appliedShake = Vec3d(m_shake.m_shakeX.getValue(t), m_shake.m_shakeY.getValue(t), m_shake.m_shakeZ.getValue(t));
    m_camData.m_pos += m_appliedShake;
    m_shakeCountdown -= dt;
    if (m_shakeCountdown < 0.0f)
    {
        m_shake = CameraShake();
        m_shakeCountdown = 0.0f;
    }
}

void CameraControllerManager::applyCameraData()
{
    Camera* camera = getCamera();
    if (!camera)
        return;
    camera->setPosition(m_camData.m_pos);
    camera->setLookAtDir(m_camData.m_lookAtDir);
    camera->setUpDir(m_camData.m_upDir);
    camera->setDeltaFogZ(m_camData.m_deltaFogZ);
    camera->m_focale = m_camData.m_focale;
    camera->m_flag = m_camData.m_flagMirror;
    camera->apply();
}

void CameraControllerManager::setTeleported()
{
    m_isCameraJustTeleported = 1;
    for (CameraControllerData& record : m_camControllerList)
    {
        if (record.m_controller)
        {
            record.m_controller->onCameraTeleported(m_camData);
            record.m_destinationWeight = record.m_weight = record.m_finalWeight;
            record.m_prevSpeed = Vec3d(0.0f, 0.0f, 0.0f);
            record.m_prevCamData.m_pos = m_camData.m_pos;
        }
        else
        {
            record.m_weight = 0.0f;
        }
    }
    m_rampUpCoeff = 1.0f;
    m_shake = CameraShake();
    m_shakeCountdown = 0.0f;
    m_appliedShake = Vec3d(0.0f, 0.0f, 0.0f);
    m_autoRampUpCoeff_LengthSqr = 0.0f;
    m_autoRampUpCoeff_IsActive = 0;
}

// ---------------------------------------------------------------- controllers

CameraControllerData* CameraControllerManager::findRecord(const ICameraController* controller)
{
    if (!controller)
        return nullptr;
    for (CameraControllerData& record : m_camControllerList)
        if (record.m_controller == controller)
            return &record;
    return nullptr;
}

void CameraControllerManager::registerCameraController(ICameraController* controller)
{
    if (!controller || findRecord(controller))
        return;
    m_camControllerList.push_back(CameraManagerImpl::newRecord(controller));
}

void CameraControllerManager::unregisterCameraController(ICameraController* controller)
{
    CameraControllerData* record = findRecord(controller);
    if (!record)
        return;
    if (CameraManagerImpl::isInfinity(record->m_prevCamData.m_pos))
    {
        // Never produced a camera: nothing to fade out.
        *record = m_camControllerList[m_camControllerList.size() - 1];
        m_camControllerList.pop_back();
        return;
    }
    record->m_controller = nullptr;
    record->m_finalWeight = 0.0f;
}

void CameraControllerManager::setMainCameraController(ICameraController* controller, f32 rampUp)
{
    m_autoRampUpCoeff_LengthSqr = 0.0f;
    m_autoRampUpCoeff_IsActive = 0;
    for (CameraControllerData& record : m_camControllerList)
        record.m_finalWeight = 0.0f;
    CameraControllerData* record = findRecord(controller);
    if (!record)
    {
        restorePreviousMain(nullptr, m_rampUpCoeff);
        return;
    }
    record->m_finalWeight = 1.0f;
    record->m_mainPriority = m_mainPriority++;
    m_rampUpCoeff = rampUp;
}

void CameraControllerManager::removeMainCameraController(ICameraController* controller, f32 rampUp)
{
    CameraControllerData* record = findRecord(controller);
    if (!record)
        return;
    record->m_mainPriority = 0;
    if (record->m_finalWeight == 1.0f)
        restorePreviousMain(record, rampUp);
}

void CameraControllerManager::restorePreviousMain(const CameraControllerData* leaveOut, f32 rampUp)
{
    for (CameraControllerData& record : m_camControllerList)
        record.m_finalWeight = 0.0f;
    CameraControllerData* best = nullptr;
    u32 bestStamp = 0;
    for (CameraControllerData& record : m_camControllerList)
    {
        if (&record == leaveOut || !record.m_controller || record.m_mainPriority <= bestStamp ||
            !isCameraControllerActive(record.m_controller))
            continue;
        best = &record;
        bestStamp = record.m_mainPriority;
    }
    if (best)
    {
        best->m_finalWeight = 1.0f;
        m_rampUpCoeff = rampUp;
    }
    m_autoRampUpCoeff_LengthSqr = 0.0f;
    m_autoRampUpCoeff_IsActive = m_rampUpCoeff < 1.0f ? 1 : 0;
}

bool CameraControllerManager::isMainCameraController(const ICameraController* controller) const
{
    return controller && getMainCameraController() == controller;
}

ICameraController* CameraControllerManager::getMainCameraController() const
{
    const CameraControllerData* record = getMainCameraControllerData();
    return record ? record->m_controller : nullptr;
}

const CameraControllerData* CameraControllerManager::getMainCameraControllerData() const
{
    for (const CameraControllerData& record : m_camControllerList)
        if (record.m_finalWeight == 1.0f)
            return &record;
    return nullptr;
}

bool CameraControllerManager::isCameraControllerActive(const ICameraController* controller)
{
    if (!controller)
        return false;
    if (controller->isForcedActive())
        return true;
    const Actor* actor = controller->getControllerActor();
    const World* world = actor ? actor->getWorld() : nullptr;
    return world && world->isActive();
}

// ---------------------------------------------------------------- shakes

void CameraControllerManager::addShake(StringID name)
{
    if (m_ignoreShake || !name.isValid() || !m_shakeConfig)
        return;
    const CameraShake* shake = m_shakeConfig->findShake(name);
    if (!shake || !shake->m_setup)
        return;
    m_shake = *shake;
    m_shakeCountdown = shake->m_duration;
}

} // namespace QAN
