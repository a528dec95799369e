#include "online/OnlineConfig.h"
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using QAN::OnlineConfig;

namespace
{

const std::string kValid = "# local services\n"
                           "login_url=https://127.0.0.1:8443/login\n"
                           "token_url=https://127.0.0.1:8443/token\n"
                           "account_user=u\naccount_password=p\n"
                           "request_user=r\r\nrequest_password=q\n"
                           "proxy_host=proxy.local\nproxy_port=3128\n"
                           "gvx_url=https://127.0.0.1:8443/gvx/\n";

} // namespace

TEST(OnlineConfig, ReadsAValidFile)
{
    OnlineConfig config;
    std::string error;
    ASSERT_TRUE(config.parse(kValid.data(), kValid.size(), &error)) << error;
    EXPECT_EQ(config.loginUrl, "https://127.0.0.1:8443/login");
    EXPECT_EQ(config.requestUser, "r");
    EXPECT_EQ(config.proxyHost, "proxy.local");
    EXPECT_EQ(config.proxyPort, 3128);
    EXPECT_EQ(config.gvxUrl, "https://127.0.0.1:8443/gvx/");
}

TEST(OnlineConfig, RefusesBadInputClearly)
{
    const std::string required = "login_url=https://a.example/l\ntoken_url=https://a.example/t\n";
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", required + "account_user=u", "truncated"},
        {"over-long value", required + "account_password=" + std::string(33, 'p') + "\n", "too long"},
        {"over-long file", required + "# " + std::string(OnlineConfig::MAX_FILE_BYTES, 'c') + "\n", "too long"},
        {"plain http", "login_url=http://a.example/l\ntoken_url=https://a.example/t\n", "not an https address"},
        {"plain dance floor", required + "gvx_url=http://a.example/gvx/\n", "not an https address"},
        {"user information in address", "login_url=https://u:p@a.example/l\ntoken_url=https://a.example/t\n",
         "not an https address"},
        {"control byte", required + "account_user=u\x1b[2J\n", "control"},
        {"non-ASCII byte", required + "account_user=\xc3\xa9\n", "control or non-ASCII"},
        {"unknown key", required + "colour=blue\n", "unknown key"},
        {"repeated key", required + "login_url=https://b.example/l\n", "repeated"},
        {"missing token address", "login_url=https://a.example/l\n", "required"},
        {"proxy without port", required + "proxy_host=p.example\n", "proxy_port"},
        {"bad port", required + "proxy_port=70000\n", "not a port"},
        {"no key", required + "=x\n", "not key=value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnlineConfig config;
        std::string error;
        EXPECT_FALSE(config.parse(c.text.data(), c.text.size(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Nothing of a refused file is kept, and no value is echoed.
        EXPECT_TRUE(config.loginUrl.empty());
        EXPECT_EQ(error.find("a.example"), std::string::npos) << error;
    }
}

TEST(OnlineConfig, LoadReadsAtMostItsLimit)
{
    char path[] = "/tmp/qk_online_config_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kValid.c_str(), f);
    std::fclose(f);
    OnlineConfig config;
    std::string error;
    EXPECT_TRUE(config.load(path, &error)) << error;
    f = std::fopen(path, "a");
    for (size_t i = 0; i < OnlineConfig::MAX_FILE_BYTES; i += 10)
        std::fputs("#........\n", f);
    std::fclose(f);
    EXPECT_FALSE(config.load(path, &error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    std::remove(path);
    EXPECT_FALSE(config.load(path, &error));
}

TEST(NetServiceReply, ReadsRepliesAndRefusesBadOnes)
{
    net::ServiceReply reply;
    std::string error;
    const std::string token = "result=ok\nhost=127.0.0.1\ntoken=" + std::string(300, 't') + "\n";
    ASSERT_TRUE(net::parseServiceReply(token.data(), token.size(), reply, &error)) << error;
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.token.size(), 300u);
    const std::string light = "result=error\ncode=23901\ntype=light\n";
    ASSERT_TRUE(net::parseServiceReply(light.data(), light.size(), reply, &error)) << error;
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.code, 23901);
    EXPECT_EQ(reply.type, net::ETYPE_LIGHT);

    struct Case
    {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"truncated", "result=ok\nhost=127.0.0.1", "truncated"},
        {"over-long reply", "result=ok\n" + std::string(net::MAX_REPLY_BYTES, '#') + "\n", "too long"},
        {"over-long token", "result=ok\ntoken=" + std::string(301, 't') + "\n", "token too long"},
        {"over-long host", "result=ok\nhost=" + std::string(65, 'h') + "\n", "host too long"},
        {"control byte", "result=ok\ntoken=a\rb\n", "control"},
        {"no result", "host=a\n", "no result"},
        {"error without code", "result=error\ntype=heavy\n", "without code"},
        {"huge code", "result=error\ncode=99999999999\ntype=heavy\n", "bad error code"},
        {"unknown key", "result=ok\nextra=1\n", "unknown key"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(net::parseServiceReply(c.text.data(), c.text.size(), reply, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
