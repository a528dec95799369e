#include "private/decoder/DecoderCommandExecutor.h"

#include "private/system/Error.h"
#include "private/system/Thread.h"
#include "private/system/Work.h"
#include "vexo/Decoder.h"

namespace vexo
{

DecoderCommandExecutor::DecoderCommandExecutor(Decoder* decoder, uint32_t affinity, ThreadPool::Priority priority)
    : m_decoder(decoder)
{
    // Reserved ahead so that executing a batch does not allocate.
    m_commands.Reserve(QueueCapacity);
    ThreadPool::Settings settings;
    settings.m_name = "VPDecoderThread";
    settings.m_affinity = static_cast<ThreadPool::Affinity>(affinity < 7 ? affinity : 7);
    settings.m_priority = priority;
    settings.m_stackSize = DecoderThreadStackSize;
    settings.m_isDetached = false;
    m_thread = Thread::Create(&DecoderCommandExecutor::ThreadEntry, this, settings);
    if (!m_thread)
    {
        VEXO_REPORT_ERROR("Failed to create the decoder thread!");
        m_ended.store(true, std::memory_order_release);
        if (m_decoder)
            m_decoder->OnFatalError(VideoClipError_OpenFailed);
    }
}

DecoderCommandExecutor::~DecoderCommandExecutor()
{
    if (m_thread)
    {
        Thread::Join(m_thread);
        Thread::Destroy(m_thread);
        m_thread = 0;
    }
}

bool DecoderCommandExecutor::PushCommand(const DecoderCommand& command)
{
    if (!m_thread || m_inCmdQueue.full())
        return false;
    Work::Queued();
    m_inCmdQueue.push(command);
    return true;
}

void DecoderCommandExecutor::RequestEnd()
{
    if (!m_thread || m_endFlag.load(std::memory_order_relaxed))
        return;
    Work::Queued();
    m_endFlag.store(true, std::memory_order_release);
}

uint32_t DecoderCommandExecutor::ThreadEntry(void* argument)
{
    DecoderCommandExecutor* executor = static_cast<DecoderCommandExecutor*>(argument);
    executor->Run();
    // Last act of this thread on the executor: the client may join and free
    // it as soon as it sees the flag.
    executor->m_ended.store(true, std::memory_order_release);
    return 0;
}

void DecoderCommandExecutor::Run()
{
    while (!m_endRequested)
    {
        ProcessCommands();
        if (!m_endRequested && m_endFlag.load(std::memory_order_acquire))
        {
            // End that found the queue full: what was queued before it still
            // runs first, then the decoder closes as End would close it.
            ProcessCommands();
            if (!m_endRequested)
            {
                m_decoder->Close();
                m_endRequested = true;
            }
            Work::Done();
        }
        if (m_endRequested)
            break;
        m_decoder->Update();
        // Read before the room is looked at: a change the client makes
        // after this cannot be missed by the report below.
        const uint32_t roomCount = m_decoder->ConsumerRoomCount();
        if (m_decoder->CanDecodeNextFrame() && m_decoder->GetState() == Decoder::State_Running)
            m_decoder->Decode();
        else
        {
            m_decoder->ReportAtRest(roomCount);
            Thread::Sleep(2);
        }
    }
}

void DecoderCommandExecutor::ProcessCommands()
{
    while (!m_inCmdQueue.empty())
    {
        const DecoderCommand command = m_inCmdQueue.pop();
        if (!m_commands.PushBack(command))
        {
            // No memory to batch it: run it at once rather than lose it.
            Execute(command);
            Work::Done();
        }
    }
    const uint32_t count = m_commands.Size();
    for (uint32_t index = 0; index < count; ++index)
        Execute(m_commands[index]);
    m_commands.Clear();
    if (count)
        Work::Done(count);
}

void DecoderCommandExecutor::Execute(const DecoderCommand& command)
{
    switch (command.m_id)
    {
    case DecoderCommand::Open:
        m_decoder->Open();
        break;
    case DecoderCommand::Seek:
        m_decoder->Seek(command.m_param.m_time);
        break;
    case DecoderCommand::Resume:
        m_decoder->Resume();
        break;
    case DecoderCommand::Pause:
        m_decoder->Pause();
        break;
    case DecoderCommand::Close:
        m_decoder->Close();
        break;
    case DecoderCommand::SetEnd:
        m_decoder->SetEnd(command.m_param.m_time);
        break;
    case DecoderCommand::End:
        m_decoder->Close();
        m_endRequested = true;
        break;
    case DecoderCommand::BindConsumer:
        m_decoder->BindConsumer(command.m_param.m_consumer);
        break;
    case DecoderCommand::UnbindConsumer:
        m_decoder->UnbindConsumer();
        break;
    case DecoderCommand::Query:
        m_decoder->Query(command.m_param.m_subject, command.m_param.m_user);
        break;
    default:
        VEXO_REPORT_WARNING("Unknown decoder command received. Does the implementation need an update?");
        break;
    }
}

} // namespace vexo
