#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineItem.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class BlockParameter;
class TimelineModelBlock;

// A region of the song (a gold-move or karaoke region, or any kind the
// authoring tool defines), named by its model and carrying typed parameters.
class TimelineBlock : public TimelineItem
{
public:
    static constexpr u32 s_cookedSize = 60;

    TimelineBlock() = default;
    // Releases the list's storage only: the timeline destroys the parameters.
    ~TimelineBlock() override = default;

    // Id, start, end, layer, model name, colour, then the parameters with
    // their class ids. A read under the template flag lower-cases the model name.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    void onLoad();

    const String8& getModelName() const { return m_modelName; }
    u32 getNbParameters() const { return m_parameterArray.size(); }
    BlockParameter* getParameter(u32 index) const { return m_parameterArray[index]; }

    String8 m_idTml;
    u32 m_color = 0;
    String8 m_modelName;
    TimelineModelBlock* m_modelBlock = nullptr;
    vector<BlockParameter*> m_parameterArray;
};

} // namespace QAN
