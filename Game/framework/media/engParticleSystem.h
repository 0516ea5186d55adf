// A particle effect as described once in "gfx/particles/<name>.xml": the
// emission shape, the tint and life time, fifteen system channels that scale
// the whole effect over its age, and per emitter its texture, drawing
// options, nine channels and the colour and alpha gradients over a
// particle's life. Running emitters read a description and never change it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform.h"
#include "framework/core/Colors.h"
#include "framework/core/engXml.h"
#include "framework/core/vec2.h"

class engParticleEmitterRef;

// Every draw of the particle code goes through here, so that tests can put
// seeded generators in place of the engine's.
struct ParticleRandom {
    float (*Float)() = &Platform::rand_float;  // [0, 1)
    int (*Int)() = &Platform::rand_int;        // 0..32767
};
inline ParticleRandom g_ParticleRandom;

class engParticleSystem {
public:
    enum Shape : int32_t {
        SHAPE_POINT = 0,
        SHAPE_LINE = 1,
        SHAPE_CIRCLE = 2,
        SHAPE_AREA = 3,
        SHAPE_ELLIPSE = 4,
        SHAPE_IMAGE = 5,
        SHAPE_AREA_HOLLOW = 6,
    };
    // The system channels, in file and table order.
    enum SystemChannel : int {
        LIFE, NUMBER, SIZE, VELOCITY, WEIGHT, SPIN, MOTION_RAND, ZOOM, VISIBILITY,
        TINT_STRENGTH, EMISSION_ANGLE, EMISSION_RANGE, ANGLE, X, Y, SYSTEM_CHANNEL_COUNT
    };
    static constexpr int GRADIENT_SIZE = 500;

    // Points kept sorted by x; read at a step or at a particle's age.
    struct Curve {
        struct Point {
            float x = 0.0f;
            float y = 0.0f;
            bool operator==(const Point& o) const { return x == o.x && y == o.y; }
        };

        // 0 without points; the last y outside the points' span. Inline:
        // particles read their over-life curves at every step.
        float Evaluate(float x) const {
            if (points.empty()) return 0.0f;
            if (points.size() == 1) return points[0].y;
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const Point& a = points[i];
                const Point& b = points[i + 1];
                if (a.x <= x && x <= b.x) {
                    // Two points at one x: no slope to follow, the first one holds.
                    if (b.x == a.x) return a.y;
                    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
                }
            }
            return points.back().y;
        }
        // True when Evaluate gives *value, to the bit, for every x: no points,
        // or points of one positive or zero y whose x are not so large that
        // the slope between them overflows.
        bool IsFlat(float* value) const;
        // From the third point on, a point inside the span takes the curve's
        // value there instead of its own y.
        void AddPoint(float x, float y);
        // Stable: points with equal x keep their order.
        void Sort();

        std::vector<Point> points;
    };

    class Channel1 {
    public:
        Channel1(float y, float minimum, float maximum);
        virtual ~Channel1() = default;
        virtual float GetValue(int step) const;
        // Spread evenly over [-v/2, v/2).
        virtual float GetSpread(int step) const;
        virtual void SaveToXml(engXmlNode& parent, const char* name) const;
        // True only when every curve element of the channel was present.
        virtual bool LoadFromXml(const engXmlNode& parent, const char* name);

        Curve base;
        float minimum;
        float maximum;

    protected:
        static bool LoadCurve(Curve& curve, const engXmlNode& parent, const std::string& name,
                              float minimum, float maximum);
        static void SaveCurve(const Curve& curve, engXmlNode& parent, const std::string& name);
    };

    class Channel2 : public Channel1 {
    public:
        Channel2(float y, float minimum, float maximum, float variationY, float variationMinimum,
                 float variationMaximum);
        // base + r x variation.
        float GetValue(int step) const override;
        // base + r x 2 x variation - variation.
        float GetSpread(int step) const override;
        void SaveToXml(engXmlNode& parent, const char* name) const override;
        bool LoadFromXml(const engXmlNode& parent, const char* name) override;

        Curve variation;
        float variationMinimum;
        float variationMaximum;
    };

    class Channel3 : public Channel2 {
    public:
        Channel3(float y, float minimum, float maximum, float variationMaximum,
                 float overLifeMinimum, float overLifeMaximum);
        void SaveToXml(engXmlNode& parent, const char* name) const override;
        bool LoadFromXml(const engXmlNode& parent, const char* name) override;
        float OverLife(float age) const { return overLife.Evaluate(age); }

        // Over the particle's age, 0 at birth and 1 at death.
        Curve overLife;
        float overLifeMinimum;
        float overLifeMaximum;
    };

    template <class T>
    class Gradient {
    public:
        virtual ~Gradient() = default;
        virtual T Get(int index) const;
        // Rebuilds the table from the keys (kept as they are when none).
        virtual void Build();

        std::vector<std::pair<T, float>> keys;
        T table[GRADIENT_SIZE] = {};
        int32_t repeat = 0;
    };

    class ColorGradient : public Gradient<TBaseColor3<int>> {
    public:
        // 0 colour over the life, 1 a random point of the gradient at birth,
        // 2 the colour of a random key at birth.
        int32_t colorType = 0;
    };
    using AlphaGradient = Gradient<unsigned char>;

    class Emitter {
    public:
        enum AngleType : int32_t { ANGLE_ALIGN = 0, ANGLE_RANDOM = 1, ANGLE_SPECIFY = 2 };

        Emitter(engParticleSystem* system, std::string name);

        void LoadFromXml(const engXmlNode& element);
        // Rebuilds both gradient tables.
        void LoadColors(const engXmlNode& element);

        engParticleSystem* system;
        std::string Name;
        // Lower case, without extension, under the effect folder.
        std::string Texture;
        vec2<int> drawOffset;
        int32_t angleType = ANGLE_SPECIFY;
        int32_t Range = 0;
        int32_t Offset = 0;
        int32_t KeepAlign = 0;
        float Specify = 0.0f;
        int32_t Intense = 0;
        int32_t SingleParticle = 0;
        // The pivot of each particle's picture relative to its centre.
        vec2<int> referencePoint;
        int32_t Animated = 0;
        int32_t RandomStartFrame = 0;
        int32_t AnimSpeed = 0;
        // 0 or less: no limit.
        int32_t maxnum = 0;
        int32_t uniformSize = 1;
        Channel1 Visibility;
        Channel2 Life;
        Channel2 Number;
        Channel3 Size;
        Channel3 SizeY;
        Channel3 Velocity;
        Channel3 Weight;
        Channel3 Spin;
        Channel3 MotionRand;
        AlphaGradient alphaGradient;
        int32_t alphaGradientMode = 1;
        ColorGradient colorGradient;
    };

    engParticleSystem();
    ~engParticleSystem();
    engParticleSystem(const engParticleSystem&) = delete;
    engParticleSystem& operator=(const engParticleSystem&) = delete;

    // The root element of an effect file; false when it or its "Shape" is
    // missing (the description keeps its defaults then).
    bool LoadFromXml(const engXmlNode& root);
    // A running instance of this effect, owned by the caller.
    engParticleEmitterRef* CreateRef();

    // The system channel, its index clamped into the table.
    const Channel1& GetChannel(int channel) const;
    static const char* ChannelName(int channel);

    std::string Name;
    std::string Group;
    int32_t shape = SHAPE_POINT;
    TBaseColor3<int> tint{255, 255, 255};
    int32_t FramesToPreload = 0;
    // Steps after which a playing emitter stops itself; 0 or less: never.
    int32_t LifeTime = 0;
    int32_t In = 1;
    int32_t Out = 1;
    int32_t EmitAtPoints = 0;
    int32_t Points = 1;
    int32_t PointsBy = 1;
    std::vector<Channel1> channels;
    std::vector<Emitter*> emitters;
    // Emitters bound to this description; they add and remove themselves.
    std::set<engParticleEmitterRef*> liveEmitters;
};
