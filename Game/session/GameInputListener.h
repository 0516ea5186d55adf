// The Game's touch listener: tracks the fingers on the screen and turns two
// of them into scrolling or a pinch zoom. Only touch devices have one.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/engInput.h"
#include "session/Game.h"

class Game::InputListener final : public engInput::Listener {
public:
    struct Touch {
        int32_t id = 0;
        vec2<int> start;
        vec2<int> current;
        vec2<int> previous;
        bool moved = false;
    };

    explicit InputListener(Game* owner) : game(owner) {}

    // Phases: 0 begin, 1 move, 2 end, 3 cancel.
    void OnTouch(int id, int phase, int x, int y) override;

    Game* game;
    std::vector<Touch> touches;
    // The last touch began while no other finger was down.
    bool singleStart = false;
    bool twoFingerScrolling = false;

private:
    void OnMove(int id, int x, int y);
    void OnEnd(int id, int x, int y);
};
