// What the panel's source files share for reaching layout objects: every
// change goes through a layout request, and a missing object is skipped.
#pragma once

#include <string>

#include "framework/core/TaggedValue.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"

namespace panelparts {

inline void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyValue(kind, value);
}
inline void Show(engLayoutObject* object, bool visible) {
    Send(object, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(visible));
}
// The same by var.
inline void Throw(engLayout* layout, int kind, const std::string& var, const TaggedValue& value) {
    Send(layout ? layout->FindObject(var) : nullptr, kind, value);
}
inline void Visible(engLayout* layout, const std::string& var, bool visible) {
    Throw(layout, engLayoutRequest::KIND_VISIBLE, var, TaggedValue::FromBool(visible));
}
inline World* CurrentLevel() {
    Game* game = Game::PeekInstance();
    return game ? game->world.Get() : nullptr;
}

}  // namespace panelparts
