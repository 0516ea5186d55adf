// The easing functions of layout animations and dialogs: normalised time in
// [0, 1] to progress, in single precision.
#pragma once

using EasingFunction = float (*)(float);

namespace LayoutEasing {

float Linear(float u);
float SineIn(float u);
float SineOut(float u);
float SineInOut(float u);
float BounceIn(float u);
float BounceOut(float u);
float BounceInOut(float u);
float CubicIn(float u);
float CubicOut(float u);
float CubicInOut(float u);
// Period 0.3 and phase 0.075 in all three forms; they end slightly off 0
// and 1.
float ElasticIn(float u);
float ElasticOut(float u);
float ElasticInOut(float u);

struct Named {
    const char* name;
    EasingFunction function;
};
// In registration order; a layout animation file names them so.
extern const Named ALL[13];

}  // namespace LayoutEasing
