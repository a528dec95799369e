#pragma once

#include "core/file/Path.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Tools/ActorSpawner.h"

namespace QAN
{

// A basic menu that shows a model of each local player's controller. Its
// loading sizes one slot per local player and one actor pool per controller
// model path of its template, so that the models can be spawned without
// loading files while the menu is open. The models are laid out by the
// template's layout for the number of active players and rebuilt whenever
// that number or a connected pad's type changes.
class UIMenuControllers : public UIMenuBasic
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuControllers, UIMenuBasic)
    QAN_DECLARE_CREATION()

public:
    struct Controller
    {
        u32 m_padId = 0xFFFFFFFFu;
        bbool m_Connected = 0;
        PadType m_Type = Pad_Invalid;
        ActorRef m_ActorRef;
        bbool m_isLoading = 0;
    };

    UIMenuControllers();
    ~UIMenuControllers() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    // Destroys the models and leaves the pools the loading joined.
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    // Never masked behind the top menu.
    u32 getMenuType() const override;

    void checkForControllers();
    void positionControllers();
    void spawnControllerActors();
    void despawnControllerActors();

    vector<Controller> m_controllers;
    u32 m_connectedControllers = 0;
    u32 m_lastNumControllers = 0;
    vector<ActorSpawner> m_actorSpawner;
    bbool m_isActive = 0;
    bbool m_typeChanged = 0;
};

class UIMenuControllers_Template : public UIMenuBasic_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuControllers_Template, UIMenuBasic_Template)
    QAN_DECLARE_CREATION()

public:
    // Where the models of N active players stand: the list's entry N-1.
    struct ControllerLayout
    {
        void Serialize(CSerializerObject* serializer, u32 flags);
        void SerializeImpl(CSerializerObject* serializer, u32 flags);

        u32 m_numControllers = 0;
        vector<Vec2d> m_position;
        vector<Vec2d> m_scale;
    };

    UIMenuControllers_Template();
    ~UIMenuControllers_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIMenuControllers::GetClassCRCStatic(); }

    // The i-th controller model path; an empty path past the list's end.
    const Path& getControllerPath(u32 i) const;

    vector<ControllerLayout> m_ControllerLayouts;
    vector<Path> m_ControllerActorPaths;
};

} // namespace QAN
