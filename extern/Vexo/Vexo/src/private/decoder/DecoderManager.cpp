/*
 * Keeps one executor per clip in two lists: clips that take commands, and clips whose thread was
 * told to end but may still be running. AddDecoder fills the first list, RemoveDecoderAsync
 * normally moves the entry to the second, and Update frees the entries there whose executor has
 * ended. Removal therefore needs Update to be called until IsDecoderRemoved turns true.
 */
#include "private/decoder/DecoderManager.h"

#include "private/decoder/DecoderCommandExecutor.h"
#include "private/system/Error.h"

namespace vexo
{

namespace
{
// Deletes the executor alone. The decoder pointer is cleared without a delete, so freeing the
// decoder is not this class's job.
void DecoderManagerDestroyEntry(DecoderManager::Entry& entry)
{
    // The executor joins its ended thread before it is freed.
    VEXO_DELETE(entry.m_cmdExecutor);
    entry.m_cmdExecutor = nullptr;
    entry.m_decoder = nullptr;
}
} // namespace

DecoderManager::~DecoderManager()
{
    // Entries hold raw pointers and nothing is freed here, so every clip has to be removed, and
    // Update run until both lists are empty, before the manager goes.
    VEXO_ASSERT(m_entries.Empty(), "There are still running decoders in the list!");
    VEXO_ASSERT(m_entriesToRemove.Empty(), "There are still decoders in the 'to remove' list!");
}

int32_t DecoderManager::FindActive(const VideoClipId& id) const
{
    for (uint32_t index = 0; index < m_entries.Size(); ++index)
        if (m_entries[index].m_videoClip == id)
            return static_cast<int32_t>(index);
    return -1;
}

int32_t DecoderManager::FindToRemove(const VideoClipId& id) const
{
    for (uint32_t index = 0; index < m_entriesToRemove.Size(); ++index)
        if (m_entriesToRemove[index].m_videoClip == id)
            return static_cast<int32_t>(index);
    return -1;
}

bool DecoderManager::AddDecoder(const VideoClipId& id, Decoder* decoder, const CodecConfig& codecConfig)
{
    // An id can be added again only once its earlier removal has completed, hence the check of
    // both lists.
    VEXO_ASSERT(FindActive(id) < 0, "Decoder already in the active list!");
    VEXO_ASSERT(FindToRemove(id) < 0, "Decoder already in the remove list!");
    Entry entry;
    entry.m_videoClip = id;
    entry.m_decoder = decoder;
    entry.m_cmdExecutor = VEXO_NEW(DecoderCommandExecutor, MemoryAllocID::DecoderList, decoder,
                                   codecConfig.m_threading.m_decThreadAffinity,
                                   codecConfig.m_threading.m_decThreadPriority);
    if (!entry.m_cmdExecutor)
    {
        VEXO_REPORT_ERROR("Failed to allocate a decoder command executor!");
        return false;
    }
    if (!m_entries.PushBack(entry))
    {
        VEXO_REPORT_ERROR("Failed to list the decoder!");
        // Deleting the executor joins its thread, so the end is requested first; otherwise the
        // join could wait on a thread with no reason to stop.
        entry.m_cmdExecutor->RequestEnd();
        DecoderManagerDestroyEntry(entry);
        return false;
    }
    return true;
}

void DecoderManager::RemoveDecoderAsync(const VideoClipId& id)
{
    const int32_t index = FindActive(id);
    if (index < 0)
    {
        VEXO_REPORT_MESSAGE("videoClip not in the active list!");
        return;
    }
    // A copy, because the erase below invalidates the list's slot while the executor is still
    // needed.
    Entry entry = m_entries[static_cast<uint32_t>(index)];
    // A full queue must not lose the end, or the removal never completes.
    if (!entry.m_cmdExecutor->PushCommand(DecoderCommand(DecoderCommand::End, id, 0.0, 0.0)))
        entry.m_cmdExecutor->RequestEnd();
    if (!m_entriesToRemove.PushBack(entry))
    {
        // Nowhere to wait for it: wait here instead of leaking the thread.
        VEXO_REPORT_ERROR("Failed to list the decoder for removal; waiting for its thread now.");
        m_entries.EraseAt(static_cast<uint32_t>(index));
        DecoderManagerDestroyEntry(entry);
        return;
    }
    // Erased only after the push worked, so the executor is never missing from both lists while
    // its thread runs.
    m_entries.EraseAt(static_cast<uint32_t>(index));
}

bool DecoderManager::IsDecoderRemoved(const VideoClipId& id) const
{
    VEXO_ASSERT(FindActive(id) < 0, "Decoder still in the active list! Function result is undefined!");
    return FindToRemove(id) < 0;
}

bool DecoderManager::PushCommand(const DecoderCommand& command)
{
    // Only the active list is searched: once removal has begun, further commands for the clip are
    // discarded.
    const int32_t index = FindActive(command.m_videoClip);
    if (index < 0)
    {
        VEXO_REPORT_MESSAGE("Discarding a command in a command queue because video clip is not found.");
        return false;
    }
    return m_entries[static_cast<uint32_t>(index)].m_cmdExecutor->PushCommand(command);
}

void DecoderManager::Update() { ProcessToRemoveList(); }

void DecoderManager::ProcessToRemoveList()
{
    uint32_t index = 0;
    while (index < m_entriesToRemove.Size())
    {
        Entry& entry = m_entriesToRemove[index];
        if (entry.m_cmdExecutor->HasEnded())
        {
            DecoderManagerDestroyEntry(entry);
            m_entriesToRemove.EraseAt(index);
        }
        else
        {
            // The index moves on only past a running entry; after an erase the same slot holds an
            // entry not yet checked, or the list's end.
            ++index;
        }
    }
}

} // namespace vexo
