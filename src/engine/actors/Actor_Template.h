#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/TemplateManager/TemplatePickable.h"

namespace QAN
{

class ActorComponent_Template;

// The cooked data of one kind of actor, shared by every actor of that kind:
// its component templates, in the order the actor's components take, and a
// few actor-wide flags.
class Actor_Template : public TemplatePickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Actor_Template, TemplatePickable)

public:
    Actor_Template() = default;
    Actor_Template(const Actor_Template&) = delete;
    Actor_Template& operator=(const Actor_Template&) = delete;
    // Deletes the component templates; in a load-in-place block they only
    // get their destructors run, the block is freed whole.
    ~Actor_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    // Tells each component template which actor template holds it and lets
    // it prepare; answers the placed-object template's own answer.
    // The component templates live in the same block: they are marked too.
    void setLoadedInPlace() override;
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    static IRTTIObject* CreateNewObjectStatic();
    // Null when `place` is null.
    static IRTTIObject* CreatePlacementNewObjectStatic(char* place);

    const vector<ActorComponent_Template*>& getComponents() const { return m_components; }
    bool isStartPaused() const { return m_startPaused != 0; }
    bool isForceEnvironment() const { return m_forceEnvironment != 0; }

    vector<ActorComponent_Template*> m_components;
    bbool m_isProcedural = 0;
    bbool m_startPaused = 0;
    bbool m_forceEnvironment = 0;
};

} // namespace QAN
