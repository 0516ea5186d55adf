#include "framework/ui/engLayout.h"

namespace {

void RefreshBelow(engLayoutObject& object) {
    for (size_t i = 0; i < object.children.size(); ++i) {
        object.children[i]->RefreshText();
        RefreshBelow(*object.children[i]);
    }
}

}  // namespace

void engLayout::RefreshTexts() { RefreshBelow(*this); }
