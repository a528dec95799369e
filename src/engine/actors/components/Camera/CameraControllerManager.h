#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/Camera/CameraShake.h"
#include "engine/actors/components/Camera/ICameraController.h"
#include "engine/events/Event.h"
#include "platform/digest/StateDigest.h"

#include <new>

namespace QAN
{

class AABB;
class Camera;
class CameraModifierComponent;
class EventBroadcaster;

// One registered controller's share of the blend.
struct CameraControllerData
{
    // Null once the controller unregistered while its last camera fades out.
    ICameraController* m_controller = nullptr;
    f32 m_finalWeight = 0.0f;       // 1 for the main controller
    f32 m_destinationWeight = 0.0f; // the target smoothed once
    f32 m_weight = 0.0f;            // the target smoothed twice: used in the blend
    // Position Vec3d::Infinity until the controller produced a camera.
    CameraData m_prevCamData;
    Vec3d m_prevSpeed = Vec3d(0.0f, 0.0f, 0.0f); // units per second
    // Main counter when last made main; 0: not in the main order.
    u32 m_mainPriority = 0;
};

struct SubjectPerform
{
    s32 m_justJumped = 0;
    s32 m_justBounceJumped = 0;
    s32 m_justReceivedPunchUp = 0;
};

// An actor that in-game cameras follow.
struct CameraControllerSubject
{
    ObjectRef m_ref;
    ObjectRef m_refOld;
    f32 m_delayToRegister = 0.0f;
    s32 m_isPlayer = 0;
    s32 m_leadCamera = 0;
    SubjectPerform m_subjectPerform;
};

// Decides where the camera of one view is: blends the cameras its registered
// controllers ask for by weights chasing their targets, adds the playing
// shake, and writes the result into the main view's camera. It also keeps the
// camera modifier zones and the followed subjects, and places the camera over
// a point when teleported. One manager per camera id bit, at most two; the
// static operations take a mask of ids.
class CameraControllerManager : public IEventListener
{
public:
    static constexpr u32 MaxManagers = 2;

    CameraControllerManager();
    ~CameraControllerManager() override;
    CameraControllerManager(const CameraControllerManager&) = delete;
    CameraControllerManager& operator=(const CameraControllerManager&) = delete;

    // ---- the managers
    // Replaces a manager of exactly this id, else appends one (a third is
    // refused: null).
    template <typename T>
    static T* create(u32 id)
    {
        T* manager = new (MemoryId::mId_Singleton) T();
        if (!installManager(manager, id))
            return nullptr;
        return manager;
    }
    static CameraControllerManager* getManagerFromId(u32 id);
    static u32 getManagerCount() { return s_managerCount; }
    static void destroy();
    // The engine's event manager the managers register with; published by
    // the game interface before it creates them.
    static void setEventManager(EventBroadcaster* events) { s_eventManager = events; }
    static EventBroadcaster* getEventManager() { return s_eventManager; }

    // ---- operations over every manager whose id shares a bit with the mask
    static void init(u32 mask);
    static void onEndUpdateProcess(u32 mask, f32 dt);
    static void pauseMode(u32 mask, int on);
    static void unregisterSubject(u32 mask, ObjectRef subject);
    static void unregisterAllSubjects(u32 mask);
    static void teleport(u32 mask, const Vec3d& pos);
    static void preApplyCameraPos(u32 mask, const Vec3d& pos);

    // ---- listener
    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // ---- per frame
    // Loads the shake catalogue and starts from the camera's position.
    void init();
    virtual void onEndUpdateProcess(f32 dt);
    virtual void setTeleported();

    // ---- controllers
    void registerCameraController(ICameraController* controller);
    void unregisterCameraController(ICameraController* controller);
    void setMainCameraController(ICameraController* controller, f32 rampUp);
    void removeMainCameraController(ICameraController* controller, f32 rampUp);
    bool isMainCameraController(const ICameraController* controller) const;
    ICameraController* getMainCameraController() const;
    const CameraControllerData* getMainCameraControllerData() const;
    static bool isCameraControllerActive(const ICameraController* controller);
    // The camera of the main view (the first view), or null.
    static Camera* getCamera();

    // ---- shakes
    void addShake(StringID name);

    // ---- modifiers
    void registerCamModifierComponent(CameraModifierComponent* modifier);
    void unregisterCamModifierComponent(CameraModifierComponent* modifier);

    // ---- subjects and placement
    virtual void registerSubject(ObjectRef subject, f32 delay, int isPlayer, int teleportIfFirst, int leadCamera);
    virtual void unregisterSubject(ObjectRef subject);
    void unregisterAllSubjects();
    u32 getSubjectPlayerListCount() const;
    void teleport(const Vec3d& pos);
    void preApplyCameraPos(const Vec3d& pos);
    void predictCameraDataAfterTeleport(CameraData& data) const;
    CameraModifierComponent* getCameraModifierComponent(const AABB& box, f32 z) const;
    void getAABBFromDepth(AABB& out, f32 depth) const;
    void getPredictPositionInConstraintAABB(const AABB& box, f32 depth, Vec3d& pos) const;

    // ---- state (read by tests and the components)
    const CameraData& getCameraData() const { return m_camData; }
    const vector<CameraControllerData>& getControllerList() const { return m_camControllerList; }
    const vector<CameraModifierComponent*>& getActiveModifiers() const { return m_camModifierList_Active; }
    const vector<CameraControllerSubject>& getSubjects() const { return m_camSubjectList; }
    const vector<CameraControllerSubject>& getActiveSubjects() const { return m_camSubjectList_Active; }
    const CameraShake& getShake() const { return m_shake; }
    f32 getShakeCountdown() const { return m_shakeCountdown; }
    const CameraShakeConfig_Template* getShakeConfig() const { return m_shakeConfig; }
    u32 getId() const { return m_id; }
    f32 getRampUpCoeff() const { return m_rampUpCoeff; }
    bool isAutoRampUpActive() const { return m_autoRampUpCoeff_IsActive != 0; }
    bool isJustTeleported() const { return m_isCameraJustTeleported != 0; }

    f32 m_screenRatio = 1.0f;

protected:
    s32 m_isCameraJustTeleported = 0;
    CameraData m_camData;
    u32 m_id = 1;
    f32 m_rampUpCoeff = 0.0f;
    u32 m_mainPriority = 1;
    vector<CameraControllerData> m_camControllerList;
    vector<CameraModifierComponent*> m_camModifierList;
    vector<CameraModifierComponent*> m_camModifierList_Active;
    vector<CameraControllerSubject> m_camSubjectList;
    vector<CameraControllerSubject> m_camSubjectList_Active;
    s32 m_updateCamModifierList_Active = 0;
    s32 m_updateCamSubjectList_Active = 0;
    s32 m_pauseMode = 0;
    f32 m_autoRampUpCoeff_LengthSqr = 0.0f;
    s32 m_autoRampUpCoeff_IsActive = 0;
    s32 m_ignoreShake = 0;
    f32 m_shakeCountdown = 0.0f;
    CameraShake m_shake;
    const CameraShakeConfig_Template* m_shakeConfig = nullptr;
    // The shake offset in m_camData's position, taken out again when no
    // blend recomputes the position, so offsets never pile up.
    Vec3d m_appliedShake = Vec3d(0.0f, 0.0f, 0.0f);

private:
    static bool installManager(CameraControllerManager* manager, u32 id);
    // Runs f on every manager whose id shares a bit with the mask.
    template <typename F>
    static void forEachManager(u32 mask, F&& f);
    static void foldDigest(digest::Hasher& out, void* context);

    CameraControllerData* findRecord(const ICameraController* controller);
    void restorePreviousMain(const CameraControllerData* leaveOut, f32 rampUp);
    void setCameraData(f32 dt);
    void updateShake(f32 dt);
    void applyCameraData();
    void updateActiveLists();
    void removeDeadSubjects();
    void onRegisterSubjectEvent(Event* event);

    digest::StreamId m_digestStream = digest::INVALID_STREAM;

    static CameraControllerManager* s_CCManagerInstance[MaxManagers];
    static u32 s_managerCount;
    static EventBroadcaster* s_eventManager;
};

} // namespace QAN
