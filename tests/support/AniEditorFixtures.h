// The animation editor over animations read from "ani" elements, on a
// screen of a chosen size, with a font that keeps what it is asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace anieditortest {

// A screen of any size in place of the application's.
class Screen : public IAppContext {
public:
    Screen(int width, int height) : size{width, height}, before(g_AppContext) { g_AppContext = this; }
    ~Screen() override { g_AppContext = before; }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    const int* GetScreenSize() const override { return size; }
    void OnLanguageChanged() override {}
    int size[2];

private:
    IAppContext* before;
};

struct DrawnText {
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
    float angle = 0.0f;
    float scale = 0.0f;
    int colour[4] = {0, 0, 0, 0};
};

// Ten pixels a character; the colour is the engine's at the time of the draw.
class TextRecorder : public engFont {
public:
    bool Load() override {
        loaded = true;
        return true;
    }
    bool DrawTransformed(const vec2<float>& pos, const char* text, float angle, const vec2<float>& scale) override {
        DrawnText drawn;
        drawn.x = pos.x;
        drawn.y = pos.y;
        drawn.text = text;
        drawn.angle = angle;
        drawn.scale = scale.x;
        uint8_t c[4] = {0, 0, 0, 0};
        if (g_Engine) g_Engine->GetColor(&c[0], &c[1], &c[2], &c[3]);
        for (int i = 0; i < 4; ++i) drawn.colour[i] = c[i];
        texts.push_back(drawn);
        return true;
    }
    int GetTextWidth(const char* text) override { return 10 * static_cast<int>(std::strlen(text)); }
    // The first drawn text equal to this one; null when none.
    const DrawnText* Find(const std::string& text) const {
        for (const DrawnText& drawn : texts)
            if (drawn.text == text) return &drawn;
        return nullptr;
    }
    std::vector<const DrawnText*> AllOf(const std::string& text) const {
        std::vector<const DrawnText*> out;
        for (const DrawnText& drawn : texts)
            if (drawn.text == text) out.push_back(&drawn);
        return out;
    }
    std::vector<DrawnText> texts;
};

// The font list holds a first font that must not be used and the recorder.
inline TextRecorder* InstallTextRecorder() {
    FontRegistry::ClearInstance();
    FontRegistry* fonts = FontRegistry::Instance();
    fonts->fonts.push_back(new engFont());
    auto* recorder = new TextRecorder();
    fonts->fonts.push_back(recorder);
    fonts->defaultFont = fonts->fonts[0];
    return recorder;
}

inline Animation* AddAnimation(const std::string& element) {
    engXml document;
    EXPECT_TRUE(document.Parse(element));
    return Animator::Instance()->AddAnimation(document.root);
}

// Layers "l0".. of one 64 x 32 frame picture scaled 0.1, one move each.
inline std::string LayeredAnimation(const std::string& name, const std::vector<std::string>& moves,
                                    const std::string& extra = "") {
    std::string text = "<ani name='" + name + "' frames='3' framerate='10'" + extra + "><layers>";
    for (size_t i = 0; i < moves.size(); ++i)
        text += "<layer name='l" + std::to_string(i) + "' file='gfx/a' frames='2' scale='0.1'><moves>" + moves[i] +
                "</moves></layer>";
    return text + "</layers></ani>";
}

// The editor over the given animations, the first current, its panel at
// (screen width - 250, 140) as the editor places it.
inline void Open(AniEditor& editor, const std::vector<Animation*>& animations, int screenWidth) {
    for (Animation* animation : animations) {
        Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(animation));
        editor.animations.push_back(entity);
    }
    editor.loaded = true;
    editor.current = 0;
    editor.panelPosition = vec2<float>(static_cast<float>(screenWidth - 250), 140.0f);
}

// Modifiers as the input state holds them when a key or click arrives.
inline void Modifiers(bool control, bool shift, bool alt) {
    engInput* input = engInput::Instance();
    input->control = control;
    input->shift = shift;
    input->alt = alt;
}

}  // namespace anieditortest
