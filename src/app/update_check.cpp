#include "app/update_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "base/plain_text.h"
#include "base/product_version.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char16_t kFailedText[] = u"Update check failed.";
constexpr char16_t kInfoCaption[] = u"Update Info";
// A reply is two short lines; anything longer is not a reply.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* body = static_cast<std::string*>(sink);
    std::size_t bytes = size * count;
    if (body->size() + bytes > kMaxReplyBytes) return 0;  // makes the transfer fail
    body->append(data, bytes);
    return bytes;
}

// Why a fetch gave no reply: the https attempt could not reach a TLS server at all (the host may
// offer only plain http), or anything else (a time-out, an error status, a reply too long).
enum class FetchFailure { kNoSecureServer, kOther };

struct FetchResult {
    std::optional<std::string> body;
    FetchFailure failure = FetchFailure::kOther;
};

// One GET of `address`, held in memory (a reply is two short lines, and a file in the shared
// temporary folder could be another user's or a link). libcurl itself gives up at `limit`, so
// the transfer ends within this call and nothing of it is left running when the caller has been
// told that the check failed.
FetchResult Fetch(const std::string& address, std::chrono::milliseconds limit) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {};
    // The reply is fetched anew every time, never from a cache on the way.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
    std::string body;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(limit.count(), 1)));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    const std::string user_agent = "Vellmora/" + std::to_string(kBuildNumber);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    switch (curl_easy_perform(handle)) {
        case CURLE_OK: return {std::move(body)};
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: return {std::nullopt, FetchFailure::kNoSecureServer};
        default: return {};
    }
}

// The reply over https; over plain http only when the host offers no TLS server, within the
// time left of the one limit.
std::optional<std::string> FetchReply(std::u16string_view host, std::chrono::milliseconds limit) {
    auto start = std::chrono::steady_clock::now();
    FetchResult secure = Fetch(UpdateAddress(host, UpdateScheme::kHttps), limit);
    if (secure.body || secure.failure != FetchFailure::kNoSecureServer) return secure.body;
    auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (left <= std::chrono::milliseconds::zero()) return std::nullopt;
    return Fetch(UpdateAddress(host, UpdateScheme::kHttp), left).body;
}

struct Reply {
    long long newest_build = 0;
    std::string download_page;
};

// Line 1 must start with a decimal number (blanks and a sign may come first); line 2 must exist.
std::optional<Reply> ParseReply(std::string_view text) {
    auto lines = SplitLines(text);
    if (lines.size() < 2) return std::nullopt;
    auto newest_build = LeadingInteger(TrimBlanks(lines[0]));
    if (!newest_build) return std::nullopt;
    return Reply{*newest_build, std::string(TrimBlanks(lines[1]))};
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return p == (t >= 'A' && t <= 'Z' ? t - 'A' + 'a' : t); });
}

// Only a plain http or https address goes to the browser; anything else could start a program.
bool IsWebAddress(std::string_view address) {
    std::size_t scheme = StartsWithNoCase(address, "http://") ? 7 : StartsWithNoCase(address, "https://") ? 8 : 0;
    if (scheme == 0 || address.size() == scheme || address[scheme] == '/') return false;
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; });
}

bool IsHostCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-' || c == u'_' || c == u':' || c == u'[' || c == u']';
}

UpdateOutcome Fail(UserInteraction& ui, OwnerWindow owner) {
    ui.ShowMessage(owner, u"Error", kFailedText, MessageIcon::kError, MessageButtons::kOk);
    return UpdateOutcome::kFailed;
}

}  // namespace

std::string UpdateAddress(std::u16string_view host, UpdateScheme scheme) {
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) return {};
    return (scheme == UpdateScheme::kHttps ? "https://" : "http://") + *Utf16ToUtf8(host) +
           "/update(x86).php?ver=" + std::to_string(kBuildNumber);
}

UpdateOutcome CheckForUpdate(UserInteraction& ui, DesktopLauncher& launcher, OwnerWindow owner,
                             std::u16string_view host, bool silent, std::chrono::milliseconds wait_limit) {
    if (host.empty() && silent) return UpdateOutcome::kNotConfigured;
    if (UpdateAddress(host).empty()) return Fail(ui, owner);

    auto text = FetchReply(host, wait_limit);
    auto reply = text ? ParseReply(*text) : std::nullopt;
    if (!reply) return Fail(ui, owner);

    if (reply->newest_build > kBuildNumber) {
        if (ui.ShowMessage(owner, kInfoCaption, u"Newer version of Vellmora is available. Do You want to download ?",
                           MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) {
            return UpdateOutcome::kNewerDeclined;
        }
        if (!IsWebAddress(reply->download_page)) return Fail(ui, owner);
        launcher.OpenAddress(Utf8ToUtf16(reply->download_page));
        return UpdateOutcome::kNewerOpened;
    }
    if (!silent) {
        ui.ShowMessage(owner, kInfoCaption, u"You're using the latest version of Vellmora.", MessageIcon::kInformation,
                       MessageButtons::kOk);
    }
    return UpdateOutcome::kLatestVersion;
}

}  // namespace vel
