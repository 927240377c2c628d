#include "app/update_check.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "app/desktop_paths.h"
#include "base/file_io.h"
#include "base/plain_text.h"
#include "base/product_version.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char16_t kFailedText[] = u"Update check failed.";
constexpr char16_t kInfoCaption[] = u"Update Info";
constexpr char kReplyFileName[] = "vellmora.upd";
// A reply is two short lines; anything longer is not a reply.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* body = static_cast<std::string*>(sink);
    std::size_t bytes = size * count;
    if (body->size() + bytes > kMaxReplyBytes) return 0;  // makes the transfer fail
    body->append(data, bytes);
    return bytes;
}

std::optional<std::string> Fetch(const std::string& address) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::nullopt;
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
    // libcurl itself gives up at the limit, so the transfer ends within this call and nothing of
    // it is left running when the caller has been told that the check failed.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(kUpdateWaitLimit.count()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    const std::string user_agent = "Vellmora/" + std::to_string(kBuildNumber);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(handle) != CURLE_OK) return std::nullopt;
    return body;
}

// Creates the reply file afresh: never through a link or over a file someone else put there,
// since the temporary folder is shared with other users.
bool WriteReplyFile(const std::filesystem::path& file, const std::string& body) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    return close(fd) == 0 && written;
}

std::optional<std::string> ReadReplyFile(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0 && text.size() <= kMaxReplyBytes) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (n != 0) return std::nullopt;
    return text;
}

// True when the reply arrived within kUpdateWaitLimit and was saved as the reply file.
bool DownloadReply(const std::string& address, const std::filesystem::path& reply_file) {
    auto body = Fetch(address);
    return body && WriteReplyFile(reply_file, *body);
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

std::string UpdateAddress(std::u16string_view host) {
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) return {};
    return "http://" + *Utf16ToUtf8(host) + "/update(x86).php?ver=" + std::to_string(kBuildNumber);
}

UpdateOutcome CheckForUpdate(UserInteraction& ui, DesktopLauncher& launcher, OwnerWindow owner,
                             std::u16string_view host, bool silent) {
    if (host.empty() && silent) return UpdateOutcome::kNotConfigured;
    std::string address = UpdateAddress(host);
    if (address.empty()) return Fail(ui, owner);

    std::filesystem::path reply_file = TemporaryDirectory() / kReplyFileName;
    unlink(reply_file.c_str());
    if (!DownloadReply(address, reply_file)) return Fail(ui, owner);
    auto text = ReadReplyFile(reply_file);
    unlink(reply_file.c_str());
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
