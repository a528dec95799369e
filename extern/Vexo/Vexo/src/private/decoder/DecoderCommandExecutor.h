#pragma once

#include "private/decoder/DecoderCommand.h"
#include "private/system/Memory.h"
#include "vexo/LLQueue.h"

#include <atomic>

namespace vexo
{

class Decoder;

// Owns a clip's decoder thread: executes the client's commands between
// decoding steps until the end of the clip is asked for.
class DecoderCommandExecutor
{
public:
    static constexpr uint32_t QueueCapacity = 32;
    static constexpr uint32_t DecoderThreadStackSize = 0x20000;

    // Starts the thread. When the pool makes no thread the failure is
    // reported, the executor counts as ended and the decoder fails with
    // VideoClipError_OpenFailed.
    DecoderCommandExecutor(Decoder* decoder, uint32_t affinity, ThreadPool::Priority priority);
    ~DecoderCommandExecutor();
    DecoderCommandExecutor(const DecoderCommandExecutor&) = delete;
    DecoderCommandExecutor& operator=(const DecoderCommandExecutor&) = delete;

    // False when the queue is full or there is no thread: the command is
    // dropped.
    bool PushCommand(const DecoderCommand& command);
    // Asks the thread to end even when End cannot be queued, so a removal
    // always completes.
    void RequestEnd();
    bool HasEnded() const { return m_ended.load(std::memory_order_acquire); }
    bool HasThread() const { return m_thread != 0; }

private:
    static uint32_t ThreadEntry(void* argument);
    void Run();
    void ProcessCommands();
    void Execute(const DecoderCommand& command);

    LLQueue<DecoderCommand, QueueCapacity> m_inCmdQueue;
    Vector<DecoderCommand, MemoryAllocID::DecoderCommands> m_commands;
    Decoder* m_decoder = nullptr;
    ThreadPool::Handle m_thread = 0;
    bool m_endRequested = false;
    // Set by the client when End could not be queued; read by the thread.
    std::atomic<bool> m_endFlag{false};
    std::atomic<bool> m_ended{false};
};

} // namespace vexo
