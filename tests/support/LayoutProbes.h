// Looks into a dialog's layout objects: the text a label shows, whether an
// object is shown, where its centre lies, and a picture of a chosen size.
// Each expects the object to exist.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/core/vec2.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "session/Sprite.h"

namespace testsupport {

// The label's first argument, as the player reads it.
inline std::string Shown(engLayoutObject* object) {
    auto* text = dynamic_cast<engLayoutText*>(object);
    EXPECT_NE(text, nullptr);
    return text && text->GetArgument(1) ? Narrow(text->GetArgument(1)) : std::string("<none>");
}

inline bool Visible(engLayoutObject* object) {
    EXPECT_NE(object, nullptr);
    return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
}

inline vec2<int> Centre(engLayoutObject* object) {
    EXPECT_NE(object, nullptr);
    return object ? vec2<int>::FromRounded(object->GetWorldPosition()) : vec2<int>();
}

// A picture of a chosen size, without a file.
class SizedSprite : public MaskSprite {
public:
    explicit SizedSprite(vec2<int> size_) : size(size_) {}
    vec2<int> GetSize() override { return size; }
    vec2<int> size;
};

}  // namespace testsupport
