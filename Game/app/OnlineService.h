// The application's hold on the online service: it starts the service and
// signs the user in when the application initialises, lets it deliver its
// results once a frame and stops it at exit. What the game does with the
// service (lobbies, peer-to-peer play, achievements) lives in Game/net and
// reads OnlineServiceAvailable to know whether the service is there.
#pragma once

#include <string>
#include <vector>

#include "net/OnlineAvailability.h"

// Keeps the invitation the command line holds ("+connect_lobby <id>"), for
// StartOnlineService to act on once the service runs.
void TakeInvitation(const std::vector<std::string>& arguments);

// Creates and initialises the service with the client credentials of the
// settings; a service that reports an error is destroyed again at once.
void InitPlatformService();

// The application's Init, once the log mask is set: starts the service and
// asks for the sign-in; an invitation taken before names the lobby to join
// (JoinedLobbyId), which the game joins once it plays.
void StartOnlineService();
// First thing of every application update, paused or not: the service
// delivers its pending results to the listeners on this thread.
void ProcessOnlineService();
// Last step of the application's Shutdown: listeners go, the service stops.
void StopOnlineService();
