#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/animation3D/Animation3DInfo.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class ResourceContainer;

// The named clips of a mesh component's template, shared by its actors.
class Animation3DSet_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    // A clip resource (type 9) per description, in order.
    void postSerialize(ResourceContainer* container);

    vector<Animation3DInfo_Template> m_Animation3DList;
    u32 m_resolved = 0;
};

// One actor's playable clips: the template's, then its own.
class Animation3DSet
{
public:
    QAN_DECLARE_SERIALIZE()

    Animation3DSet() = default;
    ~Animation3DSet();
    Animation3DSet(const Animation3DSet&) = delete;
    Animation3DSet& operator=(const Animation3DSet&) = delete;

    void setTemplate(const Animation3DSet_Template* tpl);
    // The set's own descriptions after the template's.
    void processLocalAnim();
    // Takes ownership.
    void addAnimation3DInfo(Animation3DInfo* info);
    void clear();
    // Resolves the template's descriptions in order; the first failure stops
    // and the next call retries them all.
    bool resolve();
    bool isResolved() const;
    Animation3DInfo* getAnimation3DInfo(int index) const;
    // The first entry of that friendly name, or -1.
    int getAnimation3DInfoIndexByName(const StringID& name) const;

    const Animation3DSet_Template* m_template = nullptr;
    vector<Animation3DInfo_Template> m_Animation3DInfoTemplateList;
    vector<Animation3DInfo*> m_Animation3DInfoList;
};

// The clip resources a component requested, each once.
class Animation3DList
{
public:
    void reserve(u32 n) { m_Anims.reserve(n); }
    void push_back(const ResourceID& id) { m_Anims.push_back(id); }
    bool isInList(const ResourceID& id) const;

    vector<ResourceID> m_Anims;
};

} // namespace QAN
