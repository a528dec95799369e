/*
 * Builds tracking tags as text, queues them and posts them one at a time over the HTTP connection
 * shared with other users. OpenTag, AddTagAttribute and CloseTag fill the queue, and RunOneFrame
 * drives a state machine that logs in, sends the oldest tag and waits for its reply. The reply's
 * fields set the session, product and user ids sent with later tags, the return code and the
 * sending interval. A tag stays queued until its reply acknowledges it, so a timeout leads to
 * another attempt. Init must run before attributes are added, as it provides the work buffer.
 */
#include "online/tracking/Wii/TRK_Plovera.h"

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "core/memory/Memory.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"
#include "platform/os/os.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace QAN
{

TRKPLOVERA TRKPLOVERA::m_instance;

namespace
{

// Ids of the reply's fields: the CRC-32 of their names.
constexpr s64 ID_PRODUCT_ID = 1166304858;
// Above the largest signed 32-bit number, 2147483647, which is why the ids are compared as 64-bit
// values.
constexpr s64 ID_USER_ID = 2809058197;
constexpr s64 ID_SESSION_ID = 1631579359;
constexpr s64 ID_RETURN_CODE = 384008305;
constexpr s64 ID_FREQUENCY = 645904403;

// The longest id or value of a reply pair that is read.
constexpr size_t MAX_PAIR_TEXT = 40;
// The tag's text, without its terminating zero.
constexpr size_t MAX_ATTRIBUTES_TEXT = TRKPLOVERA::TAG_ATTRIBUTES_SIZE - 1;

// Copies at most capacity - 1 characters and always terminates the result. The capacity must be at
// least 1, or the subtraction wraps; with a capacity of 41, a 50-character source is cut to 40.
void copyCut(char* to, size_t capacity, const char* from, size_t length)
{
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

// Leading decimal digits (with an optional sign) as a 64-bit number; the
// service's texts are short, a longer run saturates instead of overflowing.
s64 decimal(const char* text)
{
    const char* p = text;
    bool negative = false;
    // Steps over either sign, but only '-' makes the result negative. A text without leading
    // digits gives 0.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    s64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const s64 digit = *p - '0';
        // Tests before multiplying, so nothing overflows. With value 922337203685477580, digit 7
        // still passes and gives exactly the s64 maximum, while digit 8 saturates.
        if (value > (std::numeric_limits<s64>::max() - digit) / 10)
            return negative ? std::numeric_limits<s64>::min() : std::numeric_limits<s64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Clamps instead of cutting off high bits, so an oversized code cannot turn into a small valid
// one.
s32 toS32(s64 value)
{
    if (value > std::numeric_limits<s32>::max())
        return std::numeric_limits<s32>::max();
    if (value < std::numeric_limits<s32>::min())
        return std::numeric_limits<s32>::min();
    return static_cast<s32>(value);
}

} // namespace

// Either copy can come back null; QueueTag checks both before the tag enters the queue.
TRKPLOVERA_Tag::TRKPLOVERA_Tag(const char* name, const char* attributes)
    : mpz_tagname(TRKPLOVERA_CopyText(name, TRKPLOVERA::TAG_NAME_SIZE)),
      mpz_tagattributes(TRKPLOVERA_CopyText(attributes, TRKPLOVERA::TAG_ATTRIBUTES_SIZE))
{
}

TRKPLOVERA_Tag::~TRKPLOVERA_Tag()
{
    Memory::free(mpz_tagname);
    Memory::free(mpz_tagattributes);
}

TRKPLOVERA::TRKPLOVERA() = default;

TRKPLOVERA::~TRKPLOVERA() { Shutdown(); }

// Returns the client to its unset state and discards the tags still queued. It runs from Init and
// from the destructor, so it has to work when nothing was started. The service settings are left
// alone.
void TRKPLOVERA::Shutdown()
{
    // These are the two states with a request under way; it is dropped before control of the
    // connection is given up and before its parameters are deleted.
    if (m_eTRKPLOVERAState == TRK_LOGIN_WAIT || m_eTRKPLOVERAState == TRK_SEND_WAIT)
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
    if (NHTTP::IsInControl(NHTTP::eTRACKING))
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
    while (!mo_tagQueue.empty())
        RemoveTagFromQueue(0);
    ClearWaitingTags();
    ClearRequestParameters();
    // A null work buffer makes AddTagAttribute ignore its calls until the next Init.
    mpz_Buffer = nullptr;
    mpz_NewTagName[0] = '\0';
    mpz_NewTagAttributes[0] = '\0';
    m_eTRKPLOVERAState = TRK_UNSET;
}

// Null is stored as empty text. An empty url keeps RunOneFrame from leaving TRK_UNSET. Init does
// not clear these settings, so they may be given before it.
void TRKPLOVERA::SetService(const char* url, const char* productCode, const char* productPassword)
{
    m_url = url ? url : "";
    m_productCode = productCode ? productCode : "";
    m_productPassword = productPassword ? productPassword : "";
}

void TRKPLOVERA::Init()
{
    // A second start (a test, a restarted game manager) begins afresh.
    Shutdown();
    become_singleton();
    mpz_Buffer = m_workBuffer;
    mpz_Buffer[0] = '\0';
    // Starting from the full delay makes the first login and the first tag wait as well, not just
    // the retries.
    mf32_Login_TimerRetryDelay = RETRY_DELAY;
    mf32_TagSending_Timer = RETRY_DELAY;
    mf32_SendingFrequency = RETRY_DELAY;
    mf32_Login_Timeout = 0.0f;
    mf32_TagReception_Timeout = 0.0f;
    mi_Login_RetryCount = 0;
    mi_TagSending_RetryCount = 0;
    mi32_SequenceCounter = 0;
    mi32_ReturnCode = 0;
    ms64_Delta = 0;
    mb_ProxySettingsRegistered = false;
    m_eTRKPLOVERAState = TRK_UNSET;
    m_strSessionID[0] = m_strProductID[0] = m_strUserID[0] = '\0';
    m_droppedAttributes = 0;
    // Starts the clock here so that the first frame measures time since Init.
    m_lastElapsedTime = os::getTime();
}

// Ignored while another tag is open, and for a name that does not fit with its terminating zero: a
// longer name is refused, not cut. A non-empty mpz_NewTagName is what marks a tag as open.
void TRKPLOVERA::OpenTag(const char* name)
{
    if (!name || mpz_NewTagName[0] != '\0' || strnlen(name, TAG_NAME_SIZE) >= TAG_NAME_SIZE)
        return;
    copyCut(mpz_NewTagName, TAG_NAME_SIZE, name, std::strlen(name));
}

// Appends name=value to the open tag's text. Adding "map" with value "a=b" to "x=1" gives
// x=1&map=a\=b. The name is copied as it stands; only the value is escaped.
void TRKPLOVERA::AddTagAttribute(const char* name, const char* value)
{
    if (!name || !value || !mpz_Buffer)
        return;
    // Escape the value; a backslash is never left without the character it
    // protects, so a value that does not fit ends before its special one.
    size_t used = 0;
    for (const char* c = value; *c != '\0'; ++c)
    {
        const bool special = *c == '\\' || *c == '&' || *c == '=';
        const size_t need = special ? 2 : 1;
        // One byte is kept for the terminating zero, and an escaped character needs room for both
        // of its bytes.
        if (used + need > WORK_BUFFER_SIZE - 1)
            break;
        if (special)
            mpz_Buffer[used++] = '\\';
        mpz_Buffer[used++] = *c;
    }
    mpz_Buffer[used] = '\0';

    const size_t length = std::strlen(mpz_NewTagAttributes);
    const size_t separator = length ? 1 : 0;
    const size_t nameLength = std::strlen(name);
    // The sum is the final text length, the 1 being the "=". In the example above it is 3 + 1 + 3
    // + 1 + 4 = 12. An attribute that does not fit is left out whole, so the text never ends in
    // half a pair.
    if (length + separator + nameLength + 1 + used > MAX_ATTRIBUTES_TEXT)
    {
        // Kept as the service expects (the tag goes without it), but counted:
        // a dropped attribute is a lost figure someone will look for.
        ++m_droppedAttributes;
        return;
    }
    char* out = mpz_NewTagAttributes + length;
    if (separator)
        *out++ = '&';
    std::memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = '=';
    std::memcpy(out, mpz_Buffer, used);
    out[used] = '\0';
}

void TRKPLOVERA::AddTagAttributeInt(const char* name, s32 value)
{
    // Uses its own buffer because AddTagAttribute writes to mpz_Buffer while still reading the
    // value.
    std::snprintf(m_buffer_int2string, sizeof(m_buffer_int2string), "%d", value);
    AddTagAttribute(name, m_buffer_int2string);
}

void TRKPLOVERA::CloseTag()
{
    // The tag takes its own copies of both texts, so the building buffers can be emptied right
    // after.
    QueueTag(mpz_NewTagName, mpz_NewTagAttributes);
    mpz_NewTagName[0] = '\0';
    mpz_NewTagAttributes[0] = '\0';
}

void TRKPLOVERA::QueueTag(const char* name, const char* attributes)
{
    TRKPLOVERA_Tag* tag = new (MemoryId::mId_OnlineTracking) TRKPLOVERA_Tag(name, attributes);
    if (!tag)
        return;
    // A tag with a missing text is destroyed here, so SendTag can use both pointers unchecked.
    if (!tag->mpz_tagname || !tag->mpz_tagattributes)
    {
        deleteCategory(tag);
        return;
    }
    // When full, the oldest tag makes room for the newest, which bounds the memory used if the
    // service stays out of reach.
    if (mo_tagQueue.size() >= MAX_QUEUED_TAGS)
        RemoveTagFromQueue(0);
    mo_tagQueue.push_back(tag);
}

// The queue keeps ownership: the pointer is valid until that tag is removed.
const TRKPLOVERA_Tag* TRKPLOVERA::GetQueuedTag(u32 index) const
{
    return index < mo_tagQueue.size() ? mo_tagQueue[index] : nullptr;
}

// Removes the oldest tag whatever index is passed, and does nothing on an empty queue.
void TRKPLOVERA::RemoveTagFromQueue(u32)
{
    if (mo_tagQueue.empty())
        return;
    deleteCategory(mo_tagQueue[0]);
    mo_tagQueue.removeAt(0);
}

// The list owns its parameters, so they are deleted before the pointers are cleared.
void TRKPLOVERA::ClearRequestParameters()
{
    for (u32 i = 0; i < mo_requestParameters.size(); ++i)
        deleteCategory(mo_requestParameters[i]);
    mo_requestParameters.clear();
}

u32 TRKPLOVERA::u32_AddRequestParameter(const char* name, const char* value)
{
    if (TRKPLOVERA_RequestParameters* p = new (MemoryId::mId_OnlineShop) TRKPLOVERA_RequestParameters(name, value))
        mo_requestParameters.push_back(p);
    return 0;
}

bool TRKPLOVERA::post()
{
    // No service configured: nothing to post to, the request fails to start.
    if (m_url.empty())
        return false;
    return NHTTPREQUEST::mo_instance.DoRequest(NHTTP::eTRACKING, m_url.c_str(), mo_requestParameters);
}

// Starts the login request; true means it was started, not that it was accepted. Without a network
// manager the token is sent empty.
bool TRKPLOVERA::Login()
{
    ClearRequestParameters();
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    u32_AddRequestParameter("product_code", m_productCode.c_str());
    u32_AddRequestParameter("product_password", m_productPassword.c_str());
    u32_AddRequestParameter("env", "prod");
    u32_AddRequestParameter("action", "login");
    u32_AddRequestParameter("token", network ? network->GetAuthenticationToken() : "");
    return post();
}

// Posts the oldest tag, whatever index is passed, and leaves it queued. It is removed in
// runSendWait once the reply acknowledges it.
bool TRKPLOVERA::SendTag(u32)
{
    ClearRequestParameters();
    const TRKPLOVERA_Tag* tag = GetQueuedTag(0);
    if (!tag)
        return false;
    // Twelve bytes hold the longest 32-bit number, "-2147483648", and its terminating zero.
    char sequence[12];
    std::snprintf(sequence, sizeof(sequence), "%d", mi32_SequenceCounter);
    char delta[12];
    // Sends the low 32 bits of the milliseconds counted since login, so the number turns negative
    // after 2147483647 ms, a little under 25 days.
    std::snprintf(delta, sizeof(delta), "%d", static_cast<s32>(static_cast<u32>(static_cast<u64>(ms64_Delta))));
    u32_AddRequestParameter("action", "track");
    u32_AddRequestParameter("env", "prod");
    u32_AddRequestParameter("session_id", m_strSessionID);
    u32_AddRequestParameter("product_id", m_strProductID);
    u32_AddRequestParameter("user_id", m_strUserID);
    u32_AddRequestParameter("tag", tag->mpz_tagname);
    u32_AddRequestParameter("attributes", tag->mpz_tagattributes);
    u32_AddRequestParameter("sequence", sequence);
    u32_AddRequestParameter("delta", delta);
    return post();
}

// Stores one reply field according to its numeric id. An unknown id changes nothing and answers
// false, and the parser carries on with the next pair.
bool TRKPLOVERA::bSetValues(const char* id, const char* value)
{
    switch (decimal(id))
    {
    case ID_PRODUCT_ID:
        copyCut(m_strProductID, ID_SIZE, value, std::strlen(value));
        return true;
    case ID_USER_ID:
        copyCut(m_strUserID, ID_SIZE, value, std::strlen(value));
        return true;
    case ID_SESSION_ID:
        copyCut(m_strSessionID, ID_SIZE, value, std::strlen(value));
        return true;
    case ID_RETURN_CODE:
        mi32_ReturnCode = toS32(decimal(value));
        return true;
    // The value is an interval in seconds despite the member's name: 30 makes runSendReady wait 30
    // seconds between tags.
    case ID_FREQUENCY:
    {
        // Below a second the client would post every frame: the interval in
        // force stays.
        const s64 seconds = decimal(value);
        if (seconds >= 1)
            mf32_SendingFrequency = static_cast<f32>(seconds);
        return true;
    }
    default:
        return false;
    }
}

// Reads id=value pairs, each closed by ";", from between brackets. "[645904403=30;]" sets the
// sending interval to 30 seconds. True means that the brackets were found, even if no pair could
// be read, so callers check the return code as well.
bool TRKPLOVERA::bParseServerResponse(const char* text)
{
    // An earlier reply's code must never answer for this one: a reply
    // without a code acknowledges nothing.
    mi32_ReturnCode = 0;
    if (!text)
        return false;
    const char* open = std::strchr(text, '[');
    if (!open)
        return false;
    const char* close = std::strchr(open, ']');
    if (!close)
        return false;
    // The pairs are read up to the first "]" of the whole text.
    const char* firstClose = std::strchr(text, ']');
    const char* position = open + 1;
    // After the last ";" the position lands on the closing bracket, which ends the loop.
    while (position != firstClose && std::strchr(position, '='))
    {
        const char* end = std::strchr(position, ';');
        // A last pair without its ";" is not read.
        if (!end)
            break;
        const char* equals = std::strchr(position, '=');
        // An entry with no "=" before its ";" is skipped, and the entries after it are still read.
        if (equals < end)
        {
            const size_t idLength = static_cast<size_t>(equals - position);
            const size_t valueLength = static_cast<size_t>(end - equals - 1);
            // A pair that is too long is skipped whole, since a cut id or number could pass for
            // another one.
            if (idLength <= MAX_PAIR_TEXT && valueLength <= MAX_PAIR_TEXT)
            {
                char id[MAX_PAIR_TEXT + 1];
                char value[MAX_PAIR_TEXT + 1];
                copyCut(id, sizeof(id), position, idLength);
                copyCut(value, sizeof(value), equals + 1, valueLength);
                bSetValues(id, value);
            }
        }
        position = end + 1;
    }
    return true;
}

// Succeeds when the reply parses and carries the accepted code. On failure, mi32_ReturnCode still
// lets runLoginWait tell a refusal from an unusable reply.
bool TRKPLOVERA::ProcessClientInfo()
{
    return bParseServerResponse(NHTTPREQUEST::mo_instance.GetBuffer(NHTTP::eTRACKING)) &&
           mi32_ReturnCode == RETURN_LOGIN_ACCEPTED;
}

bool TRKPLOVERA::ProcessTagReception()
{
    return bParseServerResponse(NHTTPREQUEST::mo_instance.GetBuffer(NHTTP::eTRACKING)) &&
           mi32_ReturnCode == RETURN_TAG_RECEIVED;
}

// Answers the seconds since the previous call and restarts the measure, so a second call in the
// same frame would take time away from the first user. A clock that steps back gives 0.
f64 TRKPLOVERA::TrkGetElapsedTime()
{
    const s64 now = os::getTime();
    const s64 elapsed = now > m_lastElapsedTime ? now - m_lastElapsedTime : 0;
    m_lastElapsedTime = now;
    return os::ticksToSeconds(elapsed);
}

bool TRKPLOVERA::networkRunning() const
{
    const OnlineNetworkStatus* network = OnlineNetworkStatus::getptr();
    return network && network->IsRunning();
}

// Call once per frame. Time is accounted first, using the state the frame began in; then that
// state's handler runs, so a frame runs at most one handler.
void TRKPLOVERA::RunOneFrame()
{
    const f64 elapsed = TrkGetElapsedTime();
    const f32 dt = static_cast<f32>(elapsed);
    switch (m_eTRKPLOVERAState)
    {
    // The delta sent with tags counts from the login, so it is held at 0 until a login request is
    // under way.
    case TRK_LOGIN:
        ms64_Delta = 0;
        break;
    case TRK_LOGIN_WAIT:
    case TRK_SEND_READY:
    case TRK_SEND_WAIT:
        // Whole milliseconds of each frame; the fraction is dropped.
        ms64_Delta += static_cast<s64>(elapsed * 1000.0);
        break;
    default:
        break;
    }

    switch (m_eTRKPLOVERAState)
    {
    case TRK_UNSET:
        // Without a configured service there is nothing to log in to: the
        // client stays out of the shared connection's way.
        if (networkRunning() && !m_url.empty())
            m_eTRKPLOVERAState = TRK_LOGIN;
        break;
    case TRK_LOGIN:
        runLogin(dt);
        break;
    case TRK_LOGIN_WAIT:
        runLoginWait(dt);
        break;
    case TRK_SEND_READY:
        runSendReady(dt);
        break;
    case TRK_SEND_WAIT:
        runSendWait(dt);
        break;
    // Nothing in this switch leaves these states; Init or Shutdown resets them.
    case TRK_ERROR:
    case TRK_OFFLINE:
        break;
    }
    // Tags finished before the login join the queue as soon as it is done.
    SendWaitingTags();
}

void TRKPLOVERA::runLogin(f32 dt)
{
    if (!networkRunning())
        return;
    // Control of the connection is taken before the countdown and kept through it, so the delay
    // runs only while this client holds the connection.
    if (!NHTTP::IsInControl(NHTTP::eTRACKING) && !NHTTP::TakeControl(NHTTP::eTRACKING, nullptr))
        return;
    // Done on the first pass that has control, and not again until Init clears the flag.
    if (!mb_ProxySettingsRegistered)
    {
        NHTTPREQUEST::mo_instance.SetProxy();
        mb_ProxySettingsRegistered = true;
    }
    mf32_Login_TimerRetryDelay -= dt;
    if (mf32_Login_TimerRetryDelay > 0.0f)
        return;
    // Counts logins in a row that were not accepted, including those that failed to start; an
    // accepted login sets the count back to 0. Past the limit the client goes offline.
    if (mi_Login_RetryCount < MAX_LOGINS)
    {
        ++mi_Login_RetryCount;
        // The service knows the client by this name from the first login on.
        NHTTPREQUEST::mo_instance.SetUserAgent("Plovera");
        if (Login())
            m_eTRKPLOVERAState = TRK_LOGIN_WAIT;
        else
        {
            // A request that never started has no reply to wait for, so the connection is freed
            // for others and control is taken again on a later frame.
            NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
            NHTTP::ReleaseControl(NHTTP::eTRACKING);
        }
    }
    else
    {
        m_eTRKPLOVERAState = TRK_OFFLINE;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
    }
    mf32_Login_TimerRetryDelay = RETRY_DELAY;
}

void TRKPLOVERA::runLoginWait(f32 dt)
{
    if (!networkRunning())
    {
        m_eTRKPLOVERAState = TRK_LOGIN;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
        return;
    }
    mf32_Login_Timeout += dt;
    if (mf32_Login_Timeout >= LOGIN_TIMEOUT)
    {
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
        m_eTRKPLOVERAState = TRK_LOGIN;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
        mf32_Login_Timeout = 0.0f;
        return;
    }
    const NHTTPConnectionStatus status = NHTTPREQUEST::mo_instance.GetConnectionStatus(NHTTP::eTRACKING);
    if (status == NHTTP_STATUS_COMPLETE)
    {
        // The reply is read from the connection's buffer, so this must come before
        // DeleteConnection below. A refusal is final, while other failures return to TRK_LOGIN and
        // its retry delay.
        if (ProcessClientInfo())
        {
            m_eTRKPLOVERAState = TRK_SEND_READY;
            mi_Login_RetryCount = 0;
        }
        else if (mi32_ReturnCode == RETURN_LOGIN_REFUSED)
            m_eTRKPLOVERAState = TRK_OFFLINE;
        else
            m_eTRKPLOVERAState = TRK_LOGIN;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
    }
    else if (status == NHTTP_STATUS_ERROR)
    {
        m_eTRKPLOVERAState = TRK_LOGIN;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
    }
}

void TRKPLOVERA::runSendReady(f32 dt)
{
    if (!networkRunning())
        return;
    // The timer runs only in this state, so the interval is counted from the end of the previous
    // exchange and not from its start.
    mf32_TagSending_Timer -= dt;
    if (mf32_TagSending_Timer > 0.0f)
        return;
    if (mi_TagSending_RetryCount < MAX_FAILED_STARTS)
    {
        if (!mo_tagQueue.empty())
        {
            // Refused: the attempt repeats next frame, the timer stays run out.
            if (!NHTTP::IsInControl(NHTTP::eTRACKING) && !NHTTP::TakeControl(NHTTP::eTRACKING, nullptr))
                return;
            if (SendTag(0))
                m_eTRKPLOVERAState = TRK_SEND_WAIT;
            else
            {
                // Counts requests that could not be started; an acknowledged tag sets it back to
                // 0.
                ++mi_TagSending_RetryCount;
                NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
            }
        }
    }
    else
    {
        m_eTRKPLOVERAState = TRK_OFFLINE;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
    }
    // Also restarts when the queue was empty, so a tag queued just afterwards waits up to a full
    // interval.
    mf32_TagSending_Timer = mf32_SendingFrequency;
}

void TRKPLOVERA::runSendWait(f32 dt)
{
    if (!networkRunning())
    {
        // The tag is still at the front of the queue and goes out again after the new login.
        m_eTRKPLOVERAState = TRK_LOGIN;
        return;
    }
    mf32_TagReception_Timeout += dt;
    // The tag and the sequence number are unchanged, so the next attempt repeats the same tag
    // under the same number.
    if (mf32_TagReception_Timeout >= RECEPTION_TIMEOUT)
    {
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
        mf32_TagReception_Timeout = 0.0f;
        m_eTRKPLOVERAState = TRK_SEND_READY;
        NHTTP::ReleaseControl(NHTTP::eTRACKING);
        return;
    }
    if (NHTTPREQUEST::mo_instance.GetConnectionStatus(NHTTP::eTRACKING) != NHTTP_STATUS_COMPLETE)
        return;
    if (ProcessTagReception())
    {
        // Advances on an acknowledged tag, together with the removal, so the next tag gets the
        // next number.
        ++mi32_SequenceCounter;
        RemoveTagFromQueue(0);
        mf32_TagReception_Timeout = 0.0f;
        mi_TagSending_RetryCount = 0;
        m_eTRKPLOVERAState = TRK_SEND_READY;
    }
    NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eTRACKING);
    NHTTP::ReleaseControl(NHTTP::eTRACKING);
}

} // namespace QAN
