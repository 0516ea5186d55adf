// Whether the online service runs: set by the application's hold on it
// (app/OnlineService.cpp), read by the lobby and the achievements.
#pragma once

// True at program start; cleared when the service cannot start or refuses
// the sign-in at once.
extern bool OnlineServiceAvailable;
