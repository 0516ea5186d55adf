// The text of the hint bubble the Helper shows first: "" while none is
// shown, "(no text object)" when its layout gave it none.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/ui/engLayoutText.h"
#include "session/Helper.h"

namespace testsupport {

inline std::string FirstHintText() {
    const std::vector<Ref<HelpItem>>& items = Helper::Instance()->items;
    if (items.empty()) return "";
    auto* text = dynamic_cast<engLayoutText*>(items.front()->textObject);
    return text ? Narrow(text->GetText()) : "(no text object)";
}

}  // namespace testsupport
