/*
 * Runs the whole update check against a small HTTP server on this machine and compares the
 * outcome, the messages shown and the address opened. A reply carries a build number on its first
 * line and a download address on its second; 472 is the running build here, so 473 is newer while
 * 472 and 100 are not. Answers to the message boxes are scripted beforehand and used up in order,
 * so a test queues one for each box it expects. Later tests cover refused hosts, server errors, a
 * reply that comes too late, and files planted in the temporary folder.
 */
#include <gtest/gtest.h>

#include "app/update_check.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "http_test_server.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpTestServer;

// Prompts are compared with these texts character by character, so a change of wording in the
// program has to be made here as well.
constexpr char16_t kNewerQuestion[] = u"Newer version of Vellmora is available. Do You want to download ?";
constexpr char16_t kLatest[] = u"You're using the latest version of Vellmora.";
constexpr char16_t kFailed[] = u"Update check failed.";

// Gives each test its own folder, environment, scripted user and launcher. Members are destroyed
// in reverse order, so environment_ goes before temp_, the folder whose path it put into TMPDIR.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file planted at ReplyFile() now lies where code asking the system for its temporary
        // folder would look.
        environment_.Set("TMPDIR", temp_.path().string());
        // The test server is local; no proxy may stand in between.
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            environment_.Unset(proxy);
        }
    }

    // Leaves the last argument, the time limit, at its default; the slow-server test calls
    // CheckForUpdate itself to pass a short one.
    UpdateOutcome Check(const std::string& host, bool silent) {
        return CheckForUpdate(ui_, launcher_, nullptr, Utf8ToUtf16(host), silent);
    }
    fs::path ReplyFile() const { return temp_.path() / "vellmora.upd"; }


    test::TempDir temp_;
    test::ScopedEnvironment environment_;
    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
};

// Each row is one reply and the full conversation it leads to. In this table silent mode drops
// just the message that the build is the latest; the question about a newer build and the failure
// message still appear. The address is judged after the user says yes, so a file, mail or empty
// address shows the question first and the failure second, while a reply without a second line or
// a leading number fails without asking.
TEST_F(UpdateCheckTest, Outcomes) {
    struct Case {
        const char* name;
        std::string reply;
        bool silent;
        std::vector<MessageAnswer> answers;
        UpdateOutcome outcome;
        std::vector<std::u16string> shown;
        std::vector<std::u16string> opened;
    } cases[] = {
        {"newer, yes", "480\nhttp://www.example.invalid/get\n", false, {MessageAnswer::kYes},
         UpdateOutcome::kNewerOpened, {kNewerQuestion}, {u"http://www.example.invalid/get"}},
        {"newer, no", "480\nhttp://www.example.invalid/get\n", false, {MessageAnswer::kNo},
         UpdateOutcome::kNewerDeclined, {kNewerQuestion}, {}},
        {"newer, silent still asks", "473\nhttps://www.example.invalid/get", true, {MessageAnswer::kYes},
         UpdateOutcome::kNewerOpened, {kNewerQuestion}, {u"https://www.example.invalid/get"}},
        {"CR LF lines", "480\r\nHTTPS://www.example.invalid/get\r\n", false, {MessageAnswer::kYes},
         UpdateOutcome::kNewerOpened, {kNewerQuestion}, {u"HTTPS://www.example.invalid/get"}},
        {"same build", "472\nhttp://www.example.invalid/get\n", false, {MessageAnswer::kOk}, UpdateOutcome::kLatestVersion, {kLatest}, {}},
        {"same build, silent", "472\nhttp://www.example.invalid/get\n", true, {}, UpdateOutcome::kLatestVersion, {}, {}},
        {"older build", "100\nhttp://www.example.invalid/get\n", false, {MessageAnswer::kOk}, UpdateOutcome::kLatestVersion, {kLatest}, {}},
        {"number then text", "480 (stable)\nhttp://www.example.invalid/get\n", false, {MessageAnswer::kNo},
         UpdateOutcome::kNewerDeclined, {kNewerQuestion}, {}},
        {"one line only", "480\n", false, {MessageAnswer::kOk}, UpdateOutcome::kFailed, {kFailed}, {}},
        {"no line end", "480", true, {MessageAnswer::kOk}, UpdateOutcome::kFailed, {kFailed}, {}},
        {"empty reply", "", true, {MessageAnswer::kOk}, UpdateOutcome::kFailed, {kFailed}, {}},
        {"no number", "version 480\nhttp://www.example.invalid/get\n", true, {MessageAnswer::kOk}, UpdateOutcome::kFailed, {kFailed}, {}},
        {"file address", "480\nfile:///etc/passwd\n", false, {MessageAnswer::kYes, MessageAnswer::kOk},
         UpdateOutcome::kFailed, {kNewerQuestion, kFailed}, {}},
        {"mail address", "480\nmailto:someone@example.invalid\n", false, {MessageAnswer::kYes, MessageAnswer::kOk},
         UpdateOutcome::kFailed, {kNewerQuestion, kFailed}, {}},
        {"program", "480\n/usr/bin/xterm\n", false, {MessageAnswer::kYes, MessageAnswer::kOk},
         UpdateOutcome::kFailed, {kNewerQuestion, kFailed}, {}},
        {"empty address", "480\n\n", false, {MessageAnswer::kYes, MessageAnswer::kOk}, UpdateOutcome::kFailed,
         {kNewerQuestion, kFailed}, {}},
        {"no host", "480\nhttp://\n", false, {MessageAnswer::kYes, MessageAnswer::kOk}, UpdateOutcome::kFailed,
         {kNewerQuestion, kFailed}, {}},
        {"address with blank", "480\nhttp://a.invalid/x y\n", false, {MessageAnswer::kYes, MessageAnswer::kOk},
         UpdateOutcome::kFailed, {kNewerQuestion, kFailed}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole table, so what the previous row recorded is cleared
        // first.
        ui_.prompts.clear();
        launcher_.addresses.clear();
        ui_.message_answers.assign(c.answers.begin(), c.answers.end());
        HttpTestServer server({200, c.reply});
        EXPECT_EQ(Check(server.host(), c.silent), c.outcome);
        EXPECT_EQ(ui_.PromptTexts(), c.shown);
        EXPECT_EQ(launcher_.addresses, c.opened);
        // An answer left over means that a box the row expects never appeared.
        EXPECT_TRUE(ui_.message_answers.empty());
        // Holds too when no file is written at all: what matters is that nothing of that name
        // stays behind.
        EXPECT_FALSE(fs::exists(ReplyFile())) << "the reply file is deleted after reading";
    }
}

// The first check uses two answers, yes to the question and OK to the error, because an ftp
// address is refused; the second check uses the third.
TEST_F(UpdateCheckTest, MessagesHaveTheirCaptionsAndIcons) {
    ui_.message_answers = {MessageAnswer::kYes, MessageAnswer::kOk, MessageAnswer::kOk};
    HttpTestServer newer({200, "480\nftp://www.example.invalid/\n"});
    Check(newer.host(), false);
    HttpTestServer same({200, "472\nhttp://www.example.invalid/\n"});
    Check(same.host(), false);
    // Stops here on a wrong count, since the lines below index the prompts directly.
    ASSERT_EQ(ui_.prompts.size(), 3u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Update Info");
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kQuestion);
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(ui_.prompts[1].caption, u"Error");
    EXPECT_EQ(ui_.prompts[1].icon, MessageIcon::kError);
    EXPECT_EQ(ui_.prompts[2].caption, u"Update Info");
    EXPECT_EQ(ui_.prompts[2].icon, MessageIcon::kInformation);
}

TEST_F(UpdateCheckTest, AsksForTheUpdatePageWithTheBuildNumberAndNoCache) {
    HttpTestServer server({200, "472\nhttp://www.example.invalid/\n"});
    EXPECT_EQ(UpdateAddress(Utf8ToUtf16(server.host())), "https://" + server.host() + "/update(x86).php?ver=472");
    EXPECT_EQ(UpdateAddress(Utf8ToUtf16(server.host()), UpdateScheme::kHttp),
              "http://" + server.host() + "/update(x86).php?ver=472");
    // The one check below makes two connections: a TLS attempt that fails, then a plain request,
    // which is the one the server records.
    EXPECT_EQ(Check(server.host(), true), UpdateOutcome::kLatestVersion);
    EXPECT_EQ(server.tls_attempts(), 1) << "https is tried first";
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "then plain http, as the host has no TLS server";
    EXPECT_TRUE(requests[0].starts_with("GET /update(x86).php?ver=472 HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("\r\nHost: " + server.host()), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\r\nCache-Control: no-cache"), std::string::npos) << requests[0];
}

// The 404 carries a well-formed reply naming a newer build, so a check that ignored the status
// would ask the question instead of failing. The second call has no server behind its port. Both
// report the failure although they are silent.
TEST_F(UpdateCheckTest, ServerErrorsFail) {
    HttpTestServer missing({404, "480\nhttp://www.example.invalid/\n"});
    ui_.message_answers = {MessageAnswer::kOk, MessageAnswer::kOk};
    EXPECT_EQ(Check(missing.host(), true), UpdateOutcome::kFailed);
    EXPECT_EQ(Check("127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()), true), UpdateOutcome::kFailed);
    EXPECT_EQ(ui_.PromptTexts(), (std::vector<std::u16string>{kFailed, kFailed}));
}

TEST_F(UpdateCheckTest, UpdateHostSetting) {
    EXPECT_EQ(Check("", true), UpdateOutcome::kNotConfigured);  // no server configured: silent start-up does nothing
    EXPECT_TRUE(ui_.prompts.empty());
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(Check("", false), UpdateOutcome::kFailed);
    // The refused hosts below all lead to this server, so its empty request list at the end shows
    // that nothing was sent.
    HttpTestServer server({200, "480\nhttp://www.example.invalid/\n"});
    // Only a host and port: nothing that would change the path or the query.
    for (std::string host : {server.host() + "/other?", server.host() + "#", "user@" + server.host(), " " + server.host()}) {
        EXPECT_EQ(UpdateAddress(Utf8ToUtf16(host)), "") << host;
        ui_.message_answers = {MessageAnswer::kOk};
        EXPECT_EQ(Check(host, true), UpdateOutcome::kFailed) << host;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(UpdateAddress(u"updates.example.invalid"), "https://updates.example.invalid/update(x86).php?ver=472");
    EXPECT_EQ(UpdateAddress(u"[::1]:8080"), "https://[::1]:8080/update(x86).php?ver=472");
}

// Build 999 would count as newer, so reading the planted file would bring up the question; the 404
// leaves no other source for a number.
TEST_F(UpdateCheckTest, AnOldReplyFileIsNeverRead) {
    test::WriteText(ReplyFile(), "999\nhttp://stale.example.invalid/\n");
    HttpTestServer missing({404, ""});
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(Check(missing.host(), false), UpdateOutcome::kFailed);
    EXPECT_EQ(test::ReadText(ReplyFile()), "999\nhttp://stale.example.invalid/\n") << "neither read nor touched";
}

// Writing to the reply path would go through the link and overwrite the victim's text.
TEST_F(UpdateCheckTest, ALinkInPlaceOfTheReplyFileIsNotFollowed) {
    fs::path victim = temp_.path() / "victim.txt";
    test::WriteText(victim, "precious");
    fs::create_symlink(victim, ReplyFile());
    HttpTestServer server({200, "472\nhttp://www.example.invalid/\n"});
    EXPECT_EQ(Check(server.host(), true), UpdateOutcome::kLatestVersion);
    EXPECT_EQ(test::ReadText(victim), "precious");
}

TEST_F(UpdateCheckTest, AnotherUsersReplyFileDoesNotStopTheCheck) {
    // What another user leaves in the shared temporary folder, here a folder of that name that
    // cannot be removed or written over, plays no part: the reply stays in memory.
    fs::create_directory(ReplyFile());
    // A file inside makes the folder non-empty, so a plain remove of it fails.
    test::WriteText(ReplyFile() / "kept", "theirs");
    HttpTestServer server({200, "472\nhttp://www.example.invalid/\n"});
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(Check(server.host(), false), UpdateOutcome::kLatestVersion);
    EXPECT_EQ(ui_.PromptTexts(), (std::vector<std::u16string>{kLatest}));
    EXPECT_EQ(test::ReadText(ReplyFile() / "kept"), "theirs");
}

TEST_F(UpdateCheckTest, ASlowServerIsGivenUpAtTheLimit) {
    // The server would answer only after an hour; it is stopped when the test ends. The limit leaves
    // room for the request to reach it on a busy machine.
    HttpTestServer slow({200, "480\nhttp://www.example.invalid/\n", std::chrono::hours(1)});
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(CheckForUpdate(ui_, launcher_, nullptr, Utf8ToUtf16(slow.host()), false, 2s), UpdateOutcome::kFailed);
    // Without this a limit that ran out before the request was sent would pass as well.
    EXPECT_EQ(slow.requests().size(), 1u) << "the request reached the server";
    EXPECT_EQ(slow.replies_sent(), 0) << "the check stopped waiting before the reply came";
    EXPECT_EQ(ui_.PromptTexts(), (std::vector<std::u16string>{kFailed}));
}

}  // namespace
}  // namespace vel
