#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/ObjectPath.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Event;
class Pickable;

// A name/value pair a designer put on a link; numbers are parsed on request.
struct TagValue
{
    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    StringID m_tag;
    String8 m_value;
};

// One linked child: its path (absolute, or relative to the parent's scene)
// and its tags in data order.
struct ChildEntry
{
    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // The first tag of that name, or the list's end.
    vector<TagValue>::const_iterator findTagValueFromStringId(const StringID& tag) const;
    bool hasTag(const StringID& tag) const { return findTagValueFromStringId(tag) != m_tagValueList.end(); }
    // False, with the value untouched, when the tag is missing.
    template <typename T>
    bool getTagValue(const StringID& tag, T& value) const;

    ObjectPath m_childPath;
    vector<TagValue> m_tagValueList;
    // Not cooked.
    bbool m_isRuntime = 0;
};

template <>
bool ChildEntry::getTagValue<f32>(const StringID& tag, f32& value) const;
template <>
bool ChildEntry::getTagValue<u32>(const StringID& tag, u32& value) const;

// Links a parent actor to child actors. While the parent is active in its
// scene its links are recorded in the link manager; when the template asks,
// every event broadcast on the parent goes on to the linked children.
class LinkComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LinkComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~LinkComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onEvent(Event*) override {}

    void registerLinks();
    void unregisterLinks();
    // Passes the event to each child resolved from the owner's scene, in
    // list order; with `discardChildWithTags`, tagged children are skipped.
    // A child that forwards too passes it further down. A cycle of links is
    // cut, with one error per outermost broadcast.
    virtual void sendEventToChildren(Event* event, int discardChildWithTags);
    // The object a path names, absolute or from the owner's scene; null when
    // it does not resolve.
    Pickable* getChildObject(const ObjectPath& path) const;

    vector<ChildEntry> m_children;
};

class LinkComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LinkComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~LinkComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return LinkComponent::GetClassCRCStatic(); }

    // Every event broadcast on the owning actor goes on to the linked children.
    bbool m_transferEventsToChildren = 0;
};

// The two-way index of links by object reference. A pair is in both maps or
// in neither.
class LinkManager
{
public:
    static void create();
    static void destroy();

    void addLink(const ObjectRef& parent, const ObjectRef& child);
    void addParentToChildrenLink(const ObjectRef& parent, const ObjectRef& child);
    void addChildToParentsLink(const ObjectRef& parent, const ObjectRef& child);
    void removeChildLinks(const ObjectRef& parent);
    void removeChildToParentsLink(const ObjectRef& parent, const ObjectRef& child);
    const vector<ObjectRef>* getChildren(const ObjectRef& parent) const;
    const vector<ObjectRef>* getParents(const ObjectRef& child) const;

    map<ObjectRef, vector<ObjectRef>> m_parentsToChildren;
    map<ObjectRef, vector<ObjectRef>> m_childrenToParents;

    static LinkManager* s_instance;
};

} // namespace QAN
