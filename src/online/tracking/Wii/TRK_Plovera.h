#pragma once

#include "adapters/Adapter_Online/OnlineTrackingClient.h"
#include "core/Types.h"
#include "core/container/vector.h"

#include <string>

namespace QAN
{

class TRKPLOVERA_RequestParameters;

// One finished tag waiting for its turn: heap copies of its name and text.
struct TRKPLOVERA_Tag
{
    TRKPLOVERA_Tag(const char* name, const char* attributes);
    ~TRKPLOVERA_Tag();
    TRKPLOVERA_Tag(const TRKPLOVERA_Tag&) = delete;
    TRKPLOVERA_Tag& operator=(const TRKPLOVERA_Tag&) = delete;

    char* mpz_tagname = nullptr;
    char* mpz_tagattributes = nullptr;
};

// The console's client of the tracking service. Finished tags wait in a
// queue; once the console is online the client logs in, then posts the
// oldest tag every sending interval and drops it only when the service
// acknowledged it. Every failure is absorbed: the client retries, and after
// too many failures goes offline for the rest of the run. It holds the
// shared HTTP connection at the lowest priority, so any other online
// activity makes it wait. Time is the console clock's.
class TRKPLOVERA : public OnlineTrackingClient
{
public:
    enum eTRKPLOVERA_Status : s32
    {
        TRK_UNSET = 0,
        TRK_ERROR = 1,
        TRK_OFFLINE = 2,
        TRK_LOGIN = 3,
        TRK_LOGIN_WAIT = 4,
        TRK_SEND_READY = 5,
        TRK_SEND_WAIT = 6,
    };

    static constexpr u32 WORK_BUFFER_SIZE = 1103;
    static constexpr u32 TAG_NAME_SIZE = 101;
    static constexpr u32 TAG_ATTRIBUTES_SIZE = 1001;
    static constexpr u32 ID_SIZE = 41;
    static constexpr u32 MAX_QUEUED_TAGS = 100;
    static constexpr s32 MAX_LOGINS = 10;
    static constexpr s32 MAX_FAILED_STARTS = 5;
    static constexpr f32 RETRY_DELAY = 5.0f;
    static constexpr f32 LOGIN_TIMEOUT = 30.0f;
    static constexpr f32 RECEPTION_TIMEOUT = 10.0f;

    // Return codes of the service the client acts on.
    static constexpr s32 RETURN_LOGIN_ACCEPTED = 1;
    static constexpr s32 RETURN_TAG_RECEIVED = 2;
    static constexpr s32 RETURN_LOGIN_REFUSED = 4;

    static TRKPLOVERA& GetInstance() { return m_instance; }

    TRKPLOVERA();
    ~TRKPLOVERA() override;

    // The deployed service: its address and the product's account, from the
    // online configuration. Without an address the client never leaves the
    // unset state. Secrets: never logged.
    void SetService(const char* url, const char* productCode, const char* productPassword);

    void Init() override;
    // Frees the queue and the buffers and lets go of the connection (the
    // game manager's end; Init starts afresh).
    void Shutdown();
    void RunOneFrame() override;
    s32 getState() const override { return m_eTRKPLOVERAState; }
    void OpenTag(const char* name) override;
    void AddTagAttribute(const char* name, const char* value) override;
    void AddTagAttributeInt(const char* name, s32 value) override;
    void CloseTag() override;

    void QueueTag(const char* name, const char* attributes);
    u32 GetTagQueueCount() const { return mo_tagQueue.size(); }
    // The oldest tag (index 0); null when the queue is empty.
    const TRKPLOVERA_Tag* GetQueuedTag(u32 index) const;
    void RemoveTagFromQueue(u32 index);

    bool Login();
    bool SendTag(u32 index);
    bool bParseServerResponse(const char* text);
    bool bSetValues(const char* id, const char* value);
    bool ProcessClientInfo();
    bool ProcessTagReception();
    f64 TrkGetElapsedTime();

    // Attributes dropped because the tag's text would pass 1000 characters.
    u32 GetDroppedAttributeCount() const { return m_droppedAttributes; }
    const char* GetOpenTagName() const { return mpz_NewTagName; }
    const char* GetOpenTagAttributes() const { return mpz_NewTagAttributes; }

    char m_strSessionID[ID_SIZE] = {};
    char m_strProductID[ID_SIZE] = {};
    char m_strUserID[ID_SIZE] = {};
    s32 mi32_ReturnCode = 0;
    s64 ms64_Delta = 0;
    f32 mf32_SendingFrequency = 0.0f;
    s32 mi32_SequenceCounter = 0;
    f32 mf32_Login_Timeout = 0.0f;
    f32 mf32_Login_TimerRetryDelay = 0.0f;
    s32 mi_Login_RetryCount = 0;
    f32 mf32_TagSending_Timer = 0.0f;
    s32 mi_TagSending_RetryCount = 0;
    f32 mf32_TagReception_Timeout = 0.0f;
    bool mb_ProxySettingsRegistered = false;

private:
    void ClearRequestParameters();
    u32 u32_AddRequestParameter(const char* name, const char* value);
    bool post();
    bool networkRunning() const;
    void runLogin(f32 dt);
    void runLoginWait(f32 dt);
    void runSendReady(f32 dt);
    void runSendWait(f32 dt);

    char* mpz_Buffer = nullptr;
    // Static storage on the host, as the request object's buffers: the
    // client exists before any heap and costs the game's heaps nothing.
    char m_workBuffer[WORK_BUFFER_SIZE] = {};
    char m_buffer_int2string[12] = {};
    eTRKPLOVERA_Status m_eTRKPLOVERAState = TRK_UNSET;
    char mpz_NewTagName[TAG_NAME_SIZE] = {};
    char mpz_NewTagAttributes[TAG_ATTRIBUTES_SIZE] = {};
    vector<TRKPLOVERA_Tag*> mo_tagQueue;
    vector<TRKPLOVERA_RequestParameters*> mo_requestParameters;
    s64 m_lastElapsedTime = 0;
    u32 m_droppedAttributes = 0;
    std::string m_url;
    std::string m_productCode;
    std::string m_productPassword;

    static TRKPLOVERA m_instance;
};

} // namespace QAN
