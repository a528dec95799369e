/*
 * Reads a song's timeline, prepares it for lookup and finally destroys it. A successful read with
 * the right flags links clips to their models and picks the karaoke and gold-move blocks out of
 * the block list, all before SerializeImpl returns. onTemplateLoaded then sorts the lists and has
 * the moves cache their coach, after which the getters can be used by index. Deletion and the
 * destructor share one clearing routine, which has to destroy block parameters itself because
 * blocks do not.
 */
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"

#include <algorithm>

namespace QAN
{

namespace QK_Timeline_TemplateImpl
{

// Items of a template read in place live in its load block: only their
// destructors run.
template <typename T>
void destroyOwned(T*& object, bool inPlace)
{
    if (!object)
        return;
    if (inPlace)
        object->~T();
    else
        deleteCategory(object);
    object = nullptr;
}

// Empty slots are skipped by destroyOwned, so a partly read list can be passed as it is. Clearing
// the list afterwards is what makes a second pass find nothing to destroy.
template <typename T>
void destroyList(vector<T*>& list, bool inPlace)
{
    for (T*& item : list)
        destroyOwned(item, inPlace);
    list.clear();
}

// Only the pointers change places. Clips, blocks and models stay at their addresses, so links and
// views made before the sort remain valid.
template <typename T>
void sortList(vector<T*>& list)
{
    std::sort(list.begin(), list.end(), [](const T* a, const T* b) { return TimelineItem::CompareTimelineItem(a, b); });
}

} // namespace QK_Timeline_TemplateImpl

QAN_IMPLEMENT_CREATION(QK_Timeline_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_Timeline_Template)

void QK_Timeline_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        // The order of these calls is the order of the stored data, so moving one breaks reading
        // of existing data. The karaoke and gold-move lists are absent because onBlocksUpdated
        // derives them from m_blocks.
        QAN_SERIALIZE_MEMBER(m_song);
        QAN_SERIALIZE_OBJECT(m_songGeneralData);
        QAN_SERIALIZE_OBJECT(m_karaokeScoringData);
        QAN_SERIALIZE_CONTAINER(m_pictos);
        QAN_SERIALIZE_CONTAINER(m_moves);
        QAN_SERIALIZE_CONTAINER(m_kinectMoves);
        QAN_SERIALIZE_CONTAINER(m_lyrics);
        QAN_SERIALIZE_CONTAINER(m_blocks);
        QAN_SERIALIZE_CONTAINER(m_layers);
        QAN_SERIALIZE_CONTAINER(m_modelMoves);
        QAN_SERIALIZE_CONTAINER(m_kinectModelMoves);
        QAN_SERIALIZE_CONTAINER(m_BlockModelMoves);
        QAN_SERIALIZE_CONTAINER(m_ModelPicto);
    }
    serializer->closeCondition();
    // Linking is for what was read; a writer leaves its source as it was.
    if (serializer->isReading() && !serializer->hasError() && (flags & TimelineSerialize::PostLoadFlags) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        postLoadLinkingGame();
}

QK_Timeline_Template::~QK_Timeline_Template()
{
    clearTimelineContent();
}

ActorComponent* QK_Timeline_Template::createComponent() const
{
    return nullptr;
}

u32 QK_Timeline_Template::getComponentClassCRC() const
{
    return classCRC("QK_Timeline_Component");
}

bool QK_Timeline_Template::onTemplateLoaded(int hotReload)
{
    // Relies on the linking done during the read, since the two block views must already be filled
    // to be sorted here.
    sortContent();
    ActorComponent_Template::onTemplateLoaded(hotReload);
    cacheContent();
    return true;
}

void QK_Timeline_Template::onTemplateDelete(int /*hotReload*/)
{
    clearTimelineContent();
}

void QK_Timeline_Template::postLoadLinkingGame()
{
    postLoadLinkingCommon();
}

// Resolves names into pointers. Every entry is dereferenced without a null test, so this needs a
// complete read; SerializeImpl skips it after an error, when slots may be empty. The first model
// with the exact name wins over later duplicates, and a clip whose name matches none keeps the
// model pointer it had. The clips only borrow the models, which stay owned by the template's
// lists.
void QK_Timeline_Template::postLoadLinkingCommon()
{
    onBlocksUpdated();
    for (PictoClip* clip : m_pictos)
    {
        for (TimelineModelPicto* model : m_ModelPicto)
        {
            if (model->m_pictoName == clip->m_pictoName)
            {
                clip->m_modelPicto = model;
                break;
            }
        }
    }
    for (MoveClip* clip : m_moves)
    {
        for (TimelineModelMove* model : m_modelMoves)
        {
            if (model->m_name == clip->m_moveName)
            {
                clip->m_modelMove = model;
                break;
            }
        }
    }
    // Full-body moves search their own model list but fill the same field as hand-only moves, so a
    // name present in both lists causes no mix-up.
    for (MoveClip* clip : m_kinectMoves)
    {
        for (TimelineKinectModelMove* model : m_kinectModelMoves)
        {
            if (model->m_name == clip->m_moveName)
            {
                clip->m_modelMove = model;
                break;
            }
        }
    }
}

// Emptying both views first lets this run again without adding a block twice. Names are compared
// with lower-case literals, which counts on TimelineBlock::onLoad having lowered them. With blocks
// named goldmove, karaokescoring and goldmovecascade, the gold-move view gets the first and third
// and the karaoke view the second; a block of any other name goes in neither.
void QK_Timeline_Template::onBlocksUpdated()
{
    m_blocksKaraoke.clear();
    m_blocksGoldmove.clear();
    for (TimelineBlock* block : m_blocks)
    {
        const String8& name = block->m_modelName;
        if (name == String8("goldmove") || name == String8("goldmovecascade"))
            m_blocksGoldmove.push_back(block);
        else if (name == String8("karaokescoring"))
            m_blocksKaraoke.push_back(block);
    }
}

void QK_Timeline_Template::sortContent()
{
    using QK_Timeline_TemplateImpl::sortList;
    sortList(m_pictos);
    sortList(m_moves);
    sortList(m_kinectMoves);
    sortList(m_lyrics);
    sortList(m_blocks);
    // The views were filled while m_blocks was still in stored order, and sorting m_blocks does
    // not reorder them, so they need their own sort.
    sortList(m_blocksKaraoke);
    sortList(m_blocksGoldmove);
}

void QK_Timeline_Template::cacheContent()
{
    for (MoveClip* clip : m_moves)
        clip->cacheCoachId(*this);
    for (MoveClip* clip : m_kinectMoves)
        clip->cacheCoachId(*this);
}

void QK_Timeline_Template::clearTimelineContent()
{
    using QK_Timeline_TemplateImpl::destroyList;
    using QK_Timeline_TemplateImpl::destroyOwned;
    const bool inPlace = isLoadedInPlace();
    destroyList(m_pictos, inPlace);
    destroyList(m_moves, inPlace);
    destroyList(m_kinectMoves, inPlace);
    destroyList(m_lyrics, inPlace);
    destroyList(m_layers, inPlace);
    destroyList(m_modelMoves, inPlace);
    destroyList(m_kinectModelMoves, inPlace);
    // A read that failed half-way leaves empty slots behind it.
    for (TimelineBlock* block : m_blocks)
    {
        if (!block)
            continue;
        // The block's destructor frees only the array's storage, so the parameters must go before
        // the blocks, while they can still be reached.
        for (BlockParameter*& parameter : block->m_parameterArray)
            destroyBlockParameter(parameter, inPlace);
        block->m_parameterArray.clear();
    }
    destroyList(m_blocks, inPlace);
    for (TimelineModelBlock* model : m_BlockModelMoves)
    {
        if (!model)
            continue;
        for (TimelineParameterType*& type : model->m_ParameterTypeArray)
        {
            // The default value hangs off the descriptor, so it is destroyed first; afterwards the
            // pointer to it would be lost.
            if (type)
                destroyBlockParameter(type->m_ParameterTypeAndDefaultValue, inPlace);
            destroyOwned(type, inPlace);
        }
        model->m_ParameterTypeArray.clear();
    }
    destroyList(m_BlockModelMoves, inPlace);
    destroyList(m_ModelPicto, inPlace);
    // These blocks were already destroyed through m_blocks. The views are just emptied, since
    // destroying their entries would free the same blocks twice.
    m_blocksKaraoke.clear();
    m_blocksGoldmove.clear();
}

u32 QK_Timeline_Template::getNbMoveClip(MoveType type) const
{
    if (type == MoveType_HandOnly)
        return m_moves.size();
    if (type == MoveType_FullBody)
        return m_kinectMoves.size();
    return 0;
}

// Any type but full-body reads m_moves, and the index is not checked here. Callers keep it below
// getNbMoveClip for the same type, which is 0 for a type that is neither hand-only nor full-body.
MoveClip* QK_Timeline_Template::getMoveClip(MoveType type, int index) const
{
    return type == MoveType_FullBody ? m_kinectMoves[index] : m_moves[index];
}

TimelineLayer* QK_Timeline_Template::getLayerFromName(const String8& name) const
{
    for (TimelineLayer* layer : m_layers)
        if (layer->m_layerName == name)
            return layer;
    return nullptr;
}

TimelineLayer* QK_Timeline_Template::getLayerFromID(int id) const
{
    for (TimelineLayer* layer : m_layers)
        if (layer->m_layerID == id)
            return layer;
    return nullptr;
}

u32 QK_Timeline_Template::getNbCoachs() const
{
    char name[16];
    // Counting down makes the first hit the highest number. With layers Moves1, Moves2 and
    // KinectMoves3, 6 to 4 find nothing and 3 matches KinectMoves3, so the result is 3. Gaps do
    // not matter: Moves4 alone gives 4.
    for (u32 n = 6; n >= 1; --n)
    {
        std::snprintf(name, sizeof name, "Moves%u", n);
        if (getLayerFromName(String8(name)))
            return n;
        std::snprintf(name, sizeof name, "KinectMoves%u", n);
        if (getLayerFromName(String8(name)))
            return n;
    }
    return 0;
}

} // namespace QAN
