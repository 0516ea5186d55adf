// The default back end: there is no service. Starting fails, so the game
// runs single-player; every other call does nothing.
#pragma once

#include <memory>

#include "online/OnlineService.h"

namespace online {

std::unique_ptr<Service> MakeOfflineService();

}  // namespace online
