#include "app/OnlineService.h"

#include <string>
#include <utility>

#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "net/OnlineAchievements.h"
#include "net/ListenerManager.h"
#include "net/NetworkHelper.h"
#include "online/Credentials.h"
#include "online/LanBackend.h"
#include "online/OnlineService.h"

bool OnlineServiceAvailable = true;

namespace {

void LogCritical(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_CRITICAL, text));
}

// The service's own text; it never holds the credentials.
void LogFailure(const char* pattern, const online::Error& error) {
    std::string line = pattern;
    FormatArg(line, error.message);
    LogCritical(line);
}

online::ConnectLobbyArgument invitation;

// An invitation is acted on only with a service to join it through.
void AcceptInvitation() {
    if (!invitation.error.empty()) LogCritical(invitation.error + "; it is ignored");
    if (invitation.lobby == 0) return;
    if (OnlineServiceAvailable) {
        JoinedLobbyId = invitation.lobby;
        LogCritical("invited to the lobby " + std::to_string(invitation.lobby));
    } else {
        LogCritical("the invitation to the lobby " + std::to_string(invitation.lobby) +
                    " needs the online service; it is ignored");
    }
    invitation = {};
}

}  // namespace

void TakeInvitation(const std::vector<std::string>& arguments) {
    invitation = online::ParseConnectLobbyArguments(arguments);
}

void InitPlatformService() {
    online::SetLogSink([](const std::string& line) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, line));
    });
    // The back end the settings ask for; the LAN one keeps its files in the
    // game's user folder. Without a setting the selection stays as it was.
    const std::string userFolder =
        TextConverter::Instance()->WideToUtf8(FileSystemHelper::Instance()->GetUserFolder().c_str());
    if (online::BackendFactory chosen = online::BackendFromEnvironment(userFolder))
        online::SelectBackend(std::move(chosen));
    online::Service* service = online::CreateService();
    LogCritical(std::string("start the online service over the ") + service->BackendName() +
                " back end..");
    // Read here and dropped (wiped) on return: the credentials live no
    // longer than the start takes.
    service->Start(online::CredentialsFromEnvironment());
    if (online::LastError()) online::DestroyService();
}

void StartOnlineService() {
    InitPlatformService();
    if (const online::Error* error = online::LastError()) {
        OnlineServiceAvailable = false;
        LogFailure("Failed to start the online service, error=%1", *error);
    }
    if (!OnlineServiceAvailable) return AcceptInvitation();

    ListenerManager::Instance();
    LogCritical("sign in to the online service..");
    online::Service* service = online::CurrentService();
    if (service) service->RequestSignIn();
    if (const online::Error* error = online::LastError()) {
        ListenerManager::ClearInstance();
        OnlineServiceAvailable = false;
        LogFailure("Failed to sign in to the online service, error=%1", *error);
    }
    AcceptInvitation();
}

void ProcessOnlineService() {
    if (online::Service* service = online::CurrentService()) service->ProcessFrame();
}

void StopOnlineService() {
    OnlineAchievements::Destroy();
    if (OnlineServiceAvailable) ListenerManager::ClearInstance();

    online::Service* service = online::CurrentService();
    if (!service) return;
    service->Stop();
    const online::Error* error = online::LastError();
    online::Error failure = error ? *error : online::Error{};
    // Gone either way: the program is ending.
    online::DestroyService();
    if (error) LogFailure("Failed to stop the online service, error=%1", failure);
}
