#pragma once

#include "vexo/Types.h"

namespace vexo
{

class Consumer;

// A client request travelling to a clip's decoder thread.
struct DecoderCommand
{
    enum CmdId
    {
        Cmd_Invalid = -1,
        Open = 0,
        Seek = 1,
        Resume = 2,
        Pause = 3,
        Close = 4,
        SetEnd = 5,
        End = 6,
        BindConsumer = 7,
        UnbindConsumer = 8,
        Query = 9,
    };

    // The parameter, by command: a time, a consumer, or a query subject with
    // the client's value (pointer-sized, as a title address travels in it).
    struct Param
    {
        double m_time = 0.0;
        Consumer* m_consumer = nullptr;
        QuerySubject m_subject = QueryInvalid;
        uintptr_t m_user = 0;
    };

    DecoderCommand() = default;
    DecoderCommand(CmdId id, const VideoClipId& clip, double time, double param)
        : m_id(id)
        , m_videoClip(clip)
        , m_time(time)
    {
        m_param.m_time = param;
    }
    DecoderCommand(CmdId id, const VideoClipId& clip, double time, QuerySubject subject, uintptr_t user)
        : m_id(id)
        , m_videoClip(clip)
        , m_time(time)
    {
        m_param.m_subject = subject;
        m_param.m_user = user;
    }
    DecoderCommand(CmdId id, const VideoClipId& clip, double time, Consumer* consumer)
        : m_id(id)
        , m_videoClip(clip)
        , m_time(time)
    {
        m_param.m_consumer = consumer;
    }

    CmdId m_id = Cmd_Invalid;
    VideoClipId m_videoClip;
    double m_time = 0.0;
    Param m_param;
};

} // namespace vexo
