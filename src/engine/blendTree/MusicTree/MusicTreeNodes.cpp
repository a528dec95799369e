/*
 * Names one music part per update through a tree of nodes that fill a MusicTreeResult. An ordering
 * node picks a child, tells it through onBecomeActive, updates it into its own m_localResult and
 * passes the part up with updateBlend. Blocks take parts from their template's list, count them
 * and raise m_isfinished once the count passes the template's. The composite waits for that flag
 * before it moves on, while the random and sequence nodes move at each update after the first,
 * whatever the child reports. onBecomeActive has to run before the first updateResult, because it
 * chooses where to start.
 */
#include "engine/blendTree/MusicTree/MusicTreeNodes.h"

#include "core/math/Rand15.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
using Leaf = BlendTreeNode<MusicTreeResult>;
} // namespace

// ---------------------------------------------------------------- common

void MusicTreeNode::setActiveChild(const vector<Input>& inputs, u32 index, u32& activeLeaf)
{
    // InvalidLeaf is stored instead of the index itself because updateActiveChild compares with
    // that exact value to report finished. With 3 children, index 3 is stored as 0xFFFFFFFF.
    if (index >= m_leafs.size())
    {
        activeLeaf = InvalidLeaf;
        return;
    }
    activeLeaf = index;
    // The child is told even when the index has not changed, so picking the same child again
    // activates it again. An empty slot stays selected but plays nothing.
    if (m_leafs[index])
        m_leafs[index]->onBecomeActive(inputs);
}

void MusicTreeNode::updateActiveChild(f32 deltaTime, const vector<Input>& inputs, u32 activeLeaf,
                                      MusicTreeResult& local, MusicTreeResult& out)
{
    local.clear();
    if (activeLeaf < m_leafs.size() && m_leafs[activeLeaf])
    {
        m_leafs[activeLeaf]->updateResult(deltaTime, inputs, &local);
        // This also copies the child's finished flag, which is replaced below: a fixed part
        // reports 1 at every update, yet its parent must answer 0 while a child is selected.
        out.updateBlend(&local, 0, 0, 0.0f);
    }
    else if (m_leafs.empty())
        out.m_musicLeaf = {nullptr, StringID::Invalid};
    // When there are children but none is active, the part in out is left as the caller passed it,
    // so a finished result has to be recognised by this flag and not by its name.
    out.m_isfinished = activeLeaf == InvalidLeaf;
    out.m_playingNodes.push_back(this);
}

void MusicTreeNode::activeChildPlayingNodes(u32 activeLeaf, const vector<Input>& inputs, NodeList& playingNodes)
{
    if (activeLeaf < m_leafs.size() && m_leafs[activeLeaf])
        m_leafs[activeLeaf]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

void MusicTreeNode::activeChildTransitionPlay(u32 activeLeaf)
{
    if (activeLeaf < m_leafs.size() && m_leafs[activeLeaf])
        m_leafs[activeLeaf]->onTransitionPlay();
}

void MusicTreeNodePlayMusic::updateResult(f32, const vector<Input>&, BlendTreeResultBase* result)
{
    MusicTreeResult* out = musicResult(result);
    out->m_playingNodes.push_back(this);
    const auto* tpl = static_cast<const MusicTreeNodePlayMusic_Template*>(m_template);
    out->m_musicLeaf = {nullptr, tpl ? tpl->m_musicName : StringID::Invalid};
    out->m_isfinished = 1;
}

// ---------------------------------------------------------------- blocks

void MusicTreeBlock::updateResult(f32, const vector<Input>&, BlendTreeResultBase* result)
{
    MusicTreeResult* out = musicResult(result);
    out->m_playingNodes.push_back(this);
    // Counted before the comparison: with m_nbPartsPlayed at 2, the counts 1 and 2 pass and the
    // third update exceeds the limit. That third update still hands out a part, now marked
    // finished.
    ++m_nbPartPlayed;
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    // m_active stays 0 until initialize sets it again; onBecomeActive resets only the count.
    if (tpl && m_nbPartPlayed > tpl->m_nbPartsPlayed && tpl->m_playOnce)
        m_active = 0;
    out->m_nodeActive = m_active;
}

bool MusicTreeBlock::validate() const
{
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    if (!tpl || tpl->m_nbPartsPlayed == 0 || tpl->m_partList.empty())
        return false;
    // The value is either a rule constant or a plain index, and an index must lie inside the part
    // list.
    const u32 s = tpl->m_startingPart;
    const bool knownRule = s == MusicTreeBlock_Template::StartingPart_None ||
                           s == MusicTreeBlock_Template::StartingPart_RandomNotPrevious ||
                           s == MusicTreeBlock_Template::StartingPart_NextInTurn || s == 0x80000003u ||
                           s < tpl->m_partList.size();
    return knownRule && MusicTreeNode::validate();
}

void MusicTreeBlock::initialize()
{
    m_active = 1;
    m_nbPartPlayed = 0;
}

u32 MusicTreeBlock::drawFromBag(vector<u32>& bag, u32 avoid) const
{
    // The refill happens at the start of a draw, so a bag may be left empty between calls. The bag
    // belongs to the caller and is changed even though the method is const.
    if (bag.empty())
        for (u32 i = 0; i < getPartCount(); ++i)
            bag.push_back(i);
    const u32 n = bag.size();
    // Still empty after the refill means the block has no parts; leaving here also keeps the
    // modulo below from dividing by zero.
    if (n == 0)
        return InvalidLeaf;
    u32 i = rand15Index(n);
    // With bag {0, 1, 2}, avoid 1 and a draw of slot 1, slot 2 is taken instead. With one entry
    // left, (0 + 1) % 1 is 0 again, so the avoided value is returned.
    if (bag[i] == avoid)
        i = (i + 1) % n;
    const u32 value = bag[i];
    // The last entry fills the hole, so nothing has to be shifted: taking slot 0 of {0, 1, 2}
    // leaves {2, 1}. Order in the bag does not matter.
    bag[i] = bag[n - 1];
    bag.pop_back();
    return value;
}

u32 MusicTreeBlock::getNextRandomStartingPart()
{
    // Under this rule m_startingPart holds the previous start. It is InvalidLeaf at first, which
    // matches no part index, so nothing is avoided then. The bag is separate from m_randomPlay, so
    // choosing a start uses up no part there.
    return drawFromBag(m_randomStartingPart, m_startingPart);
}

u32 MusicTreeBlock::getStartingPart()
{
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    const u32 rule = tpl ? tpl->m_startingPart : MusicTreeBlock_Template::StartingPart_None;
    // Rules have the top bit set and turn negative as s32, so a value such as 3 is returned
    // directly as an index.
    if (static_cast<s32>(rule) >= 0)
        return rule;
    if (rule == MusicTreeBlock_Template::StartingPart_NextInTurn)
    {
        const u32 n = getPartCount();
        if (n == 0)
            return InvalidLeaf;
        if (m_startingPart == InvalidLeaf)
            m_startingPart = 0;
        // Here m_startingPart is a running counter, not an index, and the modulo is applied only
        // on return: with 3 parts the successive starts are 0, 1, 2, 0.
        return m_startingPart++ % n;
    }
    if (rule == MusicTreeBlock_Template::StartingPart_RandomNotPrevious)
    {
        m_startingPart = getNextRandomStartingPart();
        return m_startingPart;
    }
    return rule;
}

void MusicTreeBlock::handOut(u32 index, MusicTreeResult& result) const
{
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    // getPartCount is 0 without a template, so tpl is read only when it exists. InvalidLeaf fails
    // the comparison too and gives the invalid name.
    const StringID name = index < getPartCount() ? tpl->m_partList[index] : StringID::Invalid;
    result.m_musicLeaf = {nullptr, name};
    // Uses the count raised by MusicTreeBlock::updateResult, so the block kinds must call that
    // first.
    result.m_isfinished = tpl && m_nbPartPlayed > tpl->m_nbPartsPlayed;
}

void MusicTreeBlockRandom::initialize()
{
    MusicTreeBlock::initialize();
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    // With m_keepPositionBetweenPlay set, both the prepared index and the half-used bag survive,
    // and the next activation carries on from them.
    if (tpl && !tpl->m_keepPositionBetweenPlay)
    {
        m_nextIndex = InvalidLeaf;
        m_randomPlay.clear();
    }
}

void MusicTreeBlockRandom::onBecomeActive(const vector<Input>&)
{
    // An index already prepared is kept. A composite that loops back to this block does not call
    // initialize again, so the block resumes with the part drawn after its last one instead of
    // applying the starting rule.
    if (m_nextIndex == InvalidLeaf)
    {
        m_nextIndex = getStartingPart();
        if (m_nextIndex == InvalidLeaf)
            m_nextIndex = drawFromBag(m_randomPlay, InvalidLeaf);
    }
    m_nbPartPlayed = 0;
}

void MusicTreeBlockRandom::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    MusicTreeBlock::updateResult(deltaTime, inputs, result);
    const u32 handed = m_nextIndex;
    // The next part is drawn now, while the one being handed out is known and can be avoided. This
    // also prevents a repeat across a refill, unless the block has a single part.
    m_nextIndex = drawFromBag(m_randomPlay, handed);
    handOut(handed, *musicResult(result));
}

void MusicTreeBlockSequence::initialize()
{
    MusicTreeBlock::initialize();
    const MusicTreeBlock_Template* tpl = getBlockTemplate();
    if (tpl && !tpl->m_keepPositionBetweenPlay)
        m_nextIndex = InvalidLeaf;
}

void MusicTreeBlockSequence::onBecomeActive(const vector<Input>&)
{
    if (m_nextIndex == InvalidLeaf)
    {
        const u32 start = getStartingPart();
        // Without a starting rule that yields an index, the list begins at its first part.
        m_nextIndex = start == InvalidLeaf ? 0 : start;
    }
    m_nbPartPlayed = 0;
}

void MusicTreeBlockSequence::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    MusicTreeBlock::updateResult(deltaTime, inputs, result);
    // The index moves on before the hand-out, so the old value is kept: with 3 parts, index 2 is
    // handed out and 0 is prepared.
    const u32 handed = m_nextIndex;
    const u32 n = getPartCount();
    // An empty list (refused by validate) hands out the invalid part.
    m_nextIndex = n ? (m_nextIndex + 1) % n : InvalidLeaf;
    handOut(handed, *musicResult(result));
}

// ---------------------------------------------------------------- composite

void MusicTreeNodeComposite::free()
{
    BlendTreeNodeBlend<MusicTreeResult>::free();
    m_localResult.clearMemory();
}

void MusicTreeNodeComposite::setActiveLeaf(const vector<Input>& inputs, u32 index)
{
    // Unlike setActiveChild, this keeps an index past the end as it is; updateResult reads any
    // such index as finished.
    m_activeLeaf = index;
    if (index < m_currentLeafs.size() && m_currentLeafs[index])
        m_currentLeafs[index]->onBecomeActive(inputs);
}

void MusicTreeNodeComposite::onBecomeActive(const vector<Input>& inputs)
{
    // Rebuilt from m_leafs so that play-once blocks removed during the last activation take part
    // again.
    m_currentLeafs.clear();
    for (Leaf* leaf : m_leafs)
    {
        m_currentLeafs.push_back(leaf);
        // Blocks are re-armed before setActiveLeaf, because initialize may clear the index that
        // onBecomeActive chooses. In the other order the first block would lose its start.
        if (auto* block = DynamicCast<MusicTreeBlock>(leaf))
            block->initialize();
    }
    m_activeLeaf = 0;
    setActiveLeaf(inputs, 0);
}

void MusicTreeNodeComposite::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    MusicTreeResult* out = static_cast<MusicTreeResult*>(result);
    m_localResult.clear();
    if (m_activeLeaf >= m_currentLeafs.size() || !m_currentLeafs[m_activeLeaf])
    {
        out->m_isfinished = 1;
        out->m_playingNodes.push_back(this);
        return;
    }
    m_currentLeafs[m_activeLeaf]->updateResult(deltaTime, inputs, &m_localResult);
    const bool looping = getKindTemplate() && getKindTemplate()->m_isLooping;
    // The next child is activated now, but the part just produced is still passed up below; the
    // new child first plays at the following update.
    if (m_localResult.m_isfinished)
    {
        u32 next = 0;
        if (m_localResult.m_nodeActive)
        {
            // With 3 children and the last active, next is 3: a looping node wraps to 0, any other
            // is left past the end and so finished.
            next = m_activeLeaf + 1;
            if (looping)
                next %= m_currentLeafs.size();
        }
        else
        {
            // A play-once block has run out: it sits out until the next activation.
            m_currentLeafs.removeAt(m_activeLeaf);
            // Removal puts another child at the same index, so the index stays, unless the removed
            // entry was the last. With 2 children and index 1, one is left and a looping node
            // returns to 0.
            if (looping && m_activeLeaf >= m_currentLeafs.size())
                m_activeLeaf = 0;
            next = m_activeLeaf;
        }
        setActiveLeaf(inputs, next);
    }
    out->updateBlend(&m_localResult, 0, 0, 0.0f);
    // Overrides the child's flag copied by updateBlend, and must follow setActiveLeaf: the
    // composite finishes in the same update that passes up its last block's last part.
    out->m_isfinished = m_activeLeaf >= m_currentLeafs.size();
    out->m_playingNodes.push_back(this);
}

void MusicTreeNodeComposite::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    if (m_activeLeaf < m_currentLeafs.size() && m_currentLeafs[m_activeLeaf])
        m_currentLeafs[m_activeLeaf]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

bool MusicTreeNodeComposite::validate() const
{
    // Stays true for an empty child list, so a looping composite without children is refused as
    // well.
    bool allPlayOnce = true;
    for (const Leaf* leaf : m_leafs)
    {
        const auto* block = DynamicCast<MusicTreeBlock>(leaf);
        if (!block)
            return false;
        const MusicTreeBlock_Template* tpl = block->getBlockTemplate();
        if (!tpl || !tpl->m_playOnce)
            allPlayOnce = false;
    }
    if (getKindTemplate() && getKindTemplate()->m_isLooping && allPlayOnce)
        return false;
    return BlendTreeNodeBlend<MusicTreeResult>::validate();
}

// ---------------------------------------------------------------- random

void MusicTreeNodeRandom::free()
{
    MusicTreeNode::free();
    m_localResult.clearMemory();
}

void MusicTreeNodeRandom::fillArray()
{
    m_indexesLeft.clear();
    const bool starting = getKindTemplate() && getKindTemplate()->m_startingLeaf != InvalidLeaf;
    const u32 n = m_leafs.size();
    // With 4 children, no starting child and child 2 active, the bag becomes {0, 1, 3}. A lone
    // child is kept even while active, or the bag could not be refilled.
    for (u32 i = starting ? 1 : 0; i < n; ++i)
        if (n == 1 || i != m_activeLeaf)
            m_indexesLeft.push_back(i);
}

u32 MusicTreeNodeRandom::draw()
{
    // The bag must not be empty; both callers check first.
    const u32 i = rand15Index(m_indexesLeft.size());
    const u32 child = m_indexesLeft[i];
    m_indexesLeft.removeAt(i);
    return child;
}

void MusicTreeNodeRandom::onBecomeActive(const vector<Input>&)
{
    m_updateHasBeenCalledOnce = 0;
    // Runs while m_activeLeaf still names the child of the previous activation, which keeps that
    // child out of the first draw.
    fillArray();
    const MusicTreeNodeRandom_Template* tpl = getKindTemplate();
    const u32 starting = tpl ? tpl->m_startingLeaf : InvalidLeaf;
    if (starting != InvalidLeaf)
    {
        m_activeLeaf = starting;
        return;
    }
    // No child: nothing to draw, and the node reports finished.
    if (m_indexesLeft.empty())
    {
        m_activeLeaf = InvalidLeaf;
        return;
    }
    const u32 drawn = draw();
    // A looping node refills at once, because updateResult takes an empty bag as the end.
    if (m_indexesLeft.empty() && tpl && tpl->m_looping)
        fillArray();
    m_activeLeaf = drawn;
}

void MusicTreeNodeRandom::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    MusicTreeResult* out = musicResult(result);
    // The first update plays the child chosen by onBecomeActive, which only stored its index; the
    // child itself is told here. Without looping or a starting child, 3 children on a first
    // activation give three updates with a part, and the fourth reports finished.
    if (m_updateHasBeenCalledOnce)
    {
        u32 child = InvalidLeaf;
        if (!m_indexesLeft.empty())
        {
            child = draw();
            // Refilled while the previous update's child is still active, so
            // the child just drawn may come again next.
            if (m_indexesLeft.empty() && getKindTemplate() && getKindTemplate()->m_looping)
                fillArray();
        }
        setActiveChild(inputs, child, m_activeLeaf);
    }
    else
    {
        setActiveChild(inputs, m_activeLeaf, m_activeLeaf);
        m_updateHasBeenCalledOnce = 1;
    }
    updateActiveChild(deltaTime, inputs, m_activeLeaf, m_localResult, *out);
}

void MusicTreeNodeRandom::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    activeChildPlayingNodes(m_activeLeaf, inputs, playingNodes);
}

void MusicTreeNodeRandom::onTransitionPlay()
{
    activeChildTransitionPlay(m_activeLeaf);
}

// ---------------------------------------------------------------- sequence

void MusicTreeNodeSequence::free()
{
    MusicTreeNode::free();
    m_localResult.clearMemory();
}

void MusicTreeNodeSequence::onBecomeActive(const vector<Input>& inputs)
{
    m_updateHasBeenCalledOnce = 0;
    const MusicTreeNodeSequence_Template* tpl = getKindTemplate();
    // With an intro and nothing to follow it, no child is chosen and m_activeLeaf keeps its former
    // value.
    if (tpl && tpl->m_useIntro && m_leafs.size() <= 1)
        return;
    const u32 start = tpl ? tpl->m_startingLeaf : InvalidLeaf;
    setActiveChild(inputs, start == InvalidLeaf ? 0 : start, m_activeLeaf);
}

void MusicTreeNodeSequence::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    MusicTreeResult* out = musicResult(result);
    const MusicTreeNodeSequence_Template* tpl = getKindTemplate();
    const u32 n = m_leafs.size();
    if (m_updateHasBeenCalledOnce)
    {
        // From InvalidLeaf the unsigned addition wraps to 0, so a non-looping sequence updated
        // again after it finished begins at child 0.
        u32 next = m_activeLeaf + 1;
        if (tpl && tpl->m_looping)
        {
            // Without children (refused by validate) nothing plays.
            next = n ? next % n : InvalidLeaf;
            // Child 0 is the intro and is skipped on wrapping: 3 children play as 0, 1, 2, 1, 2.
            if (tpl->m_useIntro && next == 0)
                next = 1;
        }
        else if (next >= n)
            next = InvalidLeaf;
        setActiveChild(inputs, next, m_activeLeaf);
    }
    else
    {
        // The starting child was already told in onBecomeActive and is told again here. A block
        // keeps its prepared index through the second call.
        setActiveChild(inputs, m_activeLeaf, m_activeLeaf);
        m_updateHasBeenCalledOnce = 1;
    }
    updateActiveChild(deltaTime, inputs, m_activeLeaf, m_localResult, *out);
}

void MusicTreeNodeSequence::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    activeChildPlayingNodes(m_activeLeaf, inputs, playingNodes);
}

void MusicTreeNodeSequence::onTransitionPlay()
{
    activeChildTransitionPlay(m_activeLeaf);
}

bool MusicTreeNodeSequence::validate() const
{
    const MusicTreeNodeSequence_Template* tpl = getKindTemplate();
    if (tpl && tpl->m_looping && m_leafs.empty())
        return false;
    return MusicTreeNode::validate();
}

} // namespace QAN
