/*
 * Parses an effect's XML into channels, colour tables and emitters, and answers the value queries
 * made while the effect runs. A channel holds one to three curves: a base, a random variation and
 * a course over the particle's life, found in the XML by the channel's name plus a suffix. Loading
 * empties a curve before refilling it, and the points pass through clamping and sorting on the way
 * in. Gradients collect their keys first and are then baked by Build into a fixed table, so a
 * lookup is just an index. Random values come from the shared g_ParticleRandom, so each such query
 * advances its sequence.
 */
#include "framework/media/engParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Platform.h"
#include "framework/media/engParticleEmitterRef.h"

namespace {

// The position of a word is the shape number stored by LoadFromXml, so the order must match the
// SHAPE_ constants up to SHAPE_AREA_HOLLOW.
const char* const kShapeWords[] = {"point", "line", "circle", "area", "ellipse", "image",
                                   "areahollow"};

struct SystemChannelDefault {
    const char* name;
    float y;
    float minimum;
    float maximum;
};

// The row number is the channel number: the constructor, ChannelName and LoadFromXml all index by
// it, and the name doubles as the XML element name. Moving a row therefore renumbers its channel.
const SystemChannelDefault kSystemChannels[engParticleSystem::SYSTEM_CHANNEL_COUNT] = {
    {"Life", 100, 0, 2000},         {"Number", 100, 0, 2000},     {"Size", 100, 0, 2000},
    {"Velocity", 100, 0, 2000},     {"Weight", 100, 0, 2000},     {"Spin", 100, 0, 2000},
    {"MotionRand", 100, 0, 2000},   {"Zoom", 100, 0, 2000},       {"Visibility", 100, 0, 100},
    {"TintStrength", 100, 0, 100},  {"EmissionAngle", 0, 0, 360}, {"EmissionRange", 360, 0, 360},
    {"Angle", 0, 0, 360},           {"X", 50, 0, 1000},           {"Y", 50, 0, 1000}};

// The second test is negated so that a value that is not a number ends at maximum instead of
// passing through.
float Clamp(float v, float minimum, float maximum) {
    if (v < minimum) return minimum;
    if (!(v < maximum)) return maximum;
    return v;
}

// A real attribute, or the fallback when absent.
float ReadReal(const engXmlNode& node, const char* name, float fallback) {
    float value = fallback;
    node.GetAttributeFloat(name, value);
    return value;
}

// Colour and alpha keys as gradients store them.
struct Rgb {
    // Three floats serve both key types, which lets Build interpolate colour and alpha with the
    // same code; alpha uses v[0] and leaves the others at zero.
    float v[3];
};
Rgb Values(const TBaseColor3<int>& c) {
    return Rgb{{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)}};
}
Rgb Values(unsigned char a) { return Rgb{{static_cast<float>(a), 0.0f, 0.0f}}; }
// Components keep the low 8 bits of their whole part. Keys from a file may
// lie anywhere in the int range, where a float no longer converts back to
// an int: the bits are taken in double.
int LowByte(float v) {
    // Infinities and not-a-number have no low byte and become 0. Otherwise 300 gives 44, and -1
    // gives 255 because fmod keeps the sign and 256 is added back.
    if (!std::isfinite(v)) return 0;
    double low = std::fmod(std::floor(static_cast<double>(v)), 256.0);
    if (low < 0.0) low += 256.0;
    return static_cast<int>(low);
}
void Store(TBaseColor3<int>& out, const float* v) {
    out = TBaseColor3<int>(LowByte(v[0]), LowByte(v[1]), LowByte(v[2]));
}
void Store(unsigned char& out, const float* v) { out = static_cast<unsigned char>(LowByte(v[0])); }

}  // namespace

// ---- Curve -------------------------------------------------------------------------------------

bool engParticleSystem::Curve::IsFlat(float* value) const {
    *value = 0.0f;
    // A curve without points counts as flat at 0.
    if (points.empty()) return true;
    const float y = points[0].y;
    // A y of -0 would come back as +0 from the slope's sum.
    if (!std::isfinite(y) || std::signbit(y)) return false;
    // The comparisons are negated so that a y or x that is not a number fails them. The sign is
    // tested separately because -0 compares equal to +0, and the limit on x keeps differences
    // between points finite.
    for (const Point& p : points)
        if (!(p.y == y) || std::signbit(p.y) || !(std::fabs(p.x) <= 1.0e30f)) return false;
    *value = y;
    return true;
}

void engParticleSystem::Curve::AddPoint(float x, float y) {
    // Inside the range already covered, ends included, the new point takes the height the curve
    // has there and the y passed in is dropped. A y is kept only for the first two points or for
    // an x outside the range, so the order of insertion matters.
    if (points.size() >= 2 && points.front().x <= x && x <= points.back().x) y = Evaluate(x);
    points.push_back(Point{x, y});
    // The range test above reads front and back as the least and greatest x, which holds only
    // while the points stay sorted.
    Sort();
}

void engParticleSystem::Curve::Sort() {
    // Neighbours swap only when the left x is greater: equal x keep their
    // order, and an x that is not a number cannot upset the sort.
    for (size_t i = 1; i < points.size(); ++i)
        for (size_t j = i; j > 0 && points[j - 1].x > points[j].x; --j)
            std::swap(points[j - 1], points[j]);
}

// ---- Channels ----------------------------------------------------------------------------------

engParticleSystem::Channel1::Channel1(float y, float minimum_, float maximum_)
    : minimum(minimum_), maximum(maximum_) {
    // The default goes in unclamped; the limits apply to points read by LoadCurve.
    base.AddPoint(0.0f, y);
}

float engParticleSystem::Channel1::GetValue(int step) const {
    return base.Evaluate(static_cast<float>(step));
}

float engParticleSystem::Channel1::GetSpread(int step) const {
    const float v = base.Evaluate(static_cast<float>(step));
    // Centred on zero: with v at 360, a draw of 0 gives -180, 0.5 gives 0 and 1 gives +180.
    return g_ParticleRandom.Float() * v - v * 0.5f;
}

bool engParticleSystem::Channel1::LoadCurve(Curve& curve, const engXmlNode& parent,
                                            const std::string& name, float minimum,
                                            float maximum) {
    // Cleared before the element is looked up, so a missing element leaves the curve empty and not
    // at its constructor default. An element without points also leaves it empty, yet returns
    // true.
    curve.points.clear();
    const engXmlNode element = parent ? parent.FirstChildElement(name.c_str()) : engXmlNode();
    if (!element) return false;
    // Points are added in file order, so AddPoint may replace the y of one whose x falls between
    // earlier ones.
    for (engXmlNode p = element.FirstChildElement("Point"); p; p = p.NextSiblingElement("Point"))
        curve.AddPoint(ReadReal(p, "x", 0.0f), Clamp(ReadReal(p, "y", 0.0f), minimum, maximum));
    return true;
}

void engParticleSystem::Channel1::SaveCurve(const Curve& curve, engXmlNode& parent,
                                            const std::string& name) {
    // Points go out sorted by x, so when read back each one with an x beyond the last keeps its
    // own y in AddPoint.
    engXmlNode element = parent.AddChildElement(name.c_str());
    for (const Curve::Point& point : curve.points) {
        engXmlNode p = element.AddChildElement("Point");
        p.SetAttributeFloat("x", point.x);
        p.SetAttributeFloat("y", point.y);
    }
}

void engParticleSystem::Channel1::SaveToXml(engXmlNode& parent, const char* name) const {
    SaveCurve(base, parent, name);
}

bool engParticleSystem::Channel1::LoadFromXml(const engXmlNode& parent, const char* name) {
    return LoadCurve(base, parent, name, minimum, maximum);
}

engParticleSystem::Channel2::Channel2(float y, float minimum_, float maximum_, float variationY,
                                      float variationMinimum_, float variationMaximum_)
    : Channel1(y, minimum_, maximum_),
      variationMinimum(variationMinimum_),
      variationMaximum(variationMaximum_) {
    variation.AddPoint(0.0f, variationY);
}

// Variation only adds on top here: base 100, variation 20 and a draw of 0.5 give 110. GetSpread
// goes to both sides instead.
float engParticleSystem::Channel2::GetValue(int step) const {
    const float x = static_cast<float>(step);
    return base.Evaluate(x) + g_ParticleRandom.Float() * variation.Evaluate(x);
}

// Spreads around the base: with base 100 and variation 20, draws of 0, 0.5 and 1 give 80, 100 and
// 120. Unlike the version in Channel1, the result includes the base.
float engParticleSystem::Channel2::GetSpread(int step) const {
    const float x = static_cast<float>(step);
    const float v = variation.Evaluate(x);
    return base.Evaluate(x) + g_ParticleRandom.Float() * 2.0f * v - v;
}

void engParticleSystem::Channel2::SaveToXml(engXmlNode& parent, const char* name) const {
    Channel1::SaveToXml(parent, name);
    SaveCurve(variation, parent, std::string(name) + "Variation");
}

bool engParticleSystem::Channel2::LoadFromXml(const engXmlNode& parent, const char* name) {
    // Both loads run before their results are combined; joined directly by &&, a missing base
    // would skip the variation and leave its old points in place.
    const bool hasBase = Channel1::LoadFromXml(parent, name);
    const bool hasVariation = LoadCurve(variation, parent, std::string(name) + "Variation",
                                        variationMinimum, variationMaximum);
    return hasBase && hasVariation;
}

engParticleSystem::Channel3::Channel3(float y, float minimum_, float maximum_,
                                      float variationMaximum_, float overLifeMinimum_,
                                      float overLifeMaximum_)
    : Channel2(y, minimum_, maximum_, 0.0f, 0.0f, variationMaximum_),
      overLifeMinimum(overLifeMinimum_),
      overLifeMaximum(overLifeMaximum_) {
    // The x of this curve is the fraction of life from 0 to 1, not a step number as in the base
    // and variation curves.
    overLife.AddPoint(0.0f, 100.0f);
    overLife.AddPoint(1.0f, 100.0f);
}

void engParticleSystem::Channel3::SaveToXml(engXmlNode& parent, const char* name) const {
    Channel2::SaveToXml(parent, name);
    SaveCurve(overLife, parent, std::string(name) + "OverLife");
}

bool engParticleSystem::Channel3::LoadFromXml(const engXmlNode& parent, const char* name) {
    const bool hasBaseAndVariation = Channel2::LoadFromXml(parent, name);
    const bool hasOverLife = LoadCurve(overLife, parent, std::string(name) + "OverLife",
                                       overLifeMinimum, overLifeMaximum);
    // A life ends at 1: the first point beyond moves there, later ones go.
    auto& points = overLife.points;
    auto beyond = std::find_if(points.begin(), points.end(),
                               [](const Curve::Point& p) { return p.x > 1.0f; });
    // Points at 0, 0.5, 2 and 5 become 0, 0.5 and 1: the point from 2 keeps its y and the one at 5
    // is erased. The list stays sorted, since the points before it are not beyond 1.
    if (beyond != points.end()) {
        beyond->x = 1.0f;
        points.erase(beyond + 1, points.end());
    }
    return hasBaseAndVariation && hasOverLife;
}

// ---- Gradients ---------------------------------------------------------------------------------

template <class T>
T engParticleSystem::Gradient<T>::Get(int index) const {
    // An index outside the table reads the nearest end: -3 gives entry 0 and 700 gives entry 499.
    return table[std::clamp(index, 0, GRADIENT_SIZE - 1)];
}

// Bakes the keys into the table by interpolating between neighbours in list order. Times are
// relative to the last key, which lands on the table's end whatever its time is. Without keys the
// table keeps its earlier contents.
template <class T>
void engParticleSystem::Gradient<T>::Build() {
    if (keys.empty()) return;
    const float lastTime = keys.back().second;
    // One key, or a last key at time 0 (no scale to spread the keys over):
    // that key's value everywhere.
    if (keys.size() == 1 || !(lastTime != 0.0f) || !std::isfinite(lastTime)) {
        std::fill(std::begin(table), std::end(table), keys.back().first);
        return;
    }
    // Table entries per unit of time: keys at 0, 1 and 2 give 250, so the segments cover entries 0
    // to 250 and 250 to 499. The shared entry is written twice, and the later segment puts its own
    // start key there.
    const float k = static_cast<float>(GRADIENT_SIZE) / lastTime;
    for (size_t j = 0; j + 1 < keys.size(); ++j) {
        const double from = std::floor(static_cast<double>(keys[j].second * k));
        double to = std::floor(static_cast<double>(keys[j + 1].second * k));
        // A product that overflowed cannot be turned into an index, so the segment is skipped.
        if (!std::isfinite(from) || !std::isfinite(to)) continue;
        // The last key scales to 500, one past the table. Clamping before the span is taken makes
        // its value arrive at entry 499.
        if (to >= GRADIENT_SIZE) to = GRADIENT_SIZE - 1;
        // Keys are not sorted by time; a segment that runs backwards, or starts past the end of
        // the table, writes nothing.
        if (from > to) continue;
        const Rgb a = Values(keys[j].first);
        const Rgb b = Values(keys[j + 1].first);
        const float span = static_cast<float>(to - from);
        float d[3];
        // Two keys falling on the same entry have a span of 0; a zero slope avoids the division
        // and writes the first key's value.
        for (int c = 0; c < 3; ++c) d[c] = span > 0.0f ? (b.v[c] - a.v[c]) / span : 0.0f;
        // Keys before time 0 write only from entry 0 on, keys past the end
        // only up to entry 499.
        const int first = static_cast<int>(std::max(from, 0.0));
        float v[3];
        // Starts partway when the segment begins before the table: keys at -1 and 1 give entries
        // -500 to 499, so entry 0 begins 500 slopes after the first key.
        for (int c = 0; c < 3; ++c) v[c] = a.v[c] + d[c] * static_cast<float>(first - from);
        for (int i = first; i <= static_cast<int>(to); ++i) {
            Store(table[i], v);
            // The running value stays a float and Store cuts only the copy. From 255 down to 0
            // over 499 entries the slope is about -0.511, which rounding at each entry would
            // distort.
            for (int c = 0; c < 3; ++c) v[c] += d[c];
        }
    }
}

// Get and Build are defined here and not in the header, so other sources can link only to the
// types instantiated here. A further type also needs its own Values and Store overloads.
template class engParticleSystem::Gradient<TBaseColor3<int>>;
template class engParticleSystem::Gradient<unsigned char>;

// ---- Emitter -----------------------------------------------------------------------------------

engParticleSystem::Emitter::Emitter(engParticleSystem* system_, std::string name)
    : system(system_),
      Name(std::move(name)),
      Visibility(100, 0, 100),
      Life(10, 0, 2000, 0, 0, 2000),
      Number(1, 0, 2000, 0, 0, 2000),
      Size(50, 0, 2000, 2000, 0, 200),
      SizeY(50, 0, 2000, 2000, 0, 200),
      Velocity(0, 0, 2000, 2000, 0, 200),
      Weight(0, -1000, 2000, 2000, -100, 200),
      Spin(0, -200, 400, 2000, -100, 200),
      MotionRand(0, 0, 2000, 2000, 0, 200) {
    // One white and one opaque key fill both tables, so an emitter whose XML has no Colors element
    // still has usable entries.
    colorGradient.keys.emplace_back(TBaseColor3<int>(255, 255, 255), 0.0f);
    colorGradient.Build();
    alphaGradient.keys.emplace_back(static_cast<unsigned char>(255), 0.0f);
    alphaGradient.Build();
}

void engParticleSystem::Emitter::LoadFromXml(const engXmlNode& element) {
    // These are reset before reading, so an absent attribute means 0.
    Animated = 0;
    Intense = 0;
    SingleParticle = 0;
    referencePoint = vec2<int>();
    element.GetAttribute("Name", Name);
    element.GetAttribute("Texture", Texture);
    int pair[2];
    if (element.GetAttributeIntPair("drawOffset", pair)) drawOffset = vec2<int>(pair[0], pair[1]);
    element.GetAttributeInt("maxnum", maxnum);
    element.GetAttributeInt("Intense", Intense);
    element.GetAttributeInt("SingleParticle", SingleParticle);
    element.GetAttributeInt("Animated", Animated);
    // The misspelt name of old files counts only without the right one.
    if (!element.GetAttributeInt("RandomStartFrame", RandomStartFrame))
        element.GetAttributeInt("RandomStartFrmae", RandomStartFrame);
    element.GetAttributeInt("AnimSpeed", AnimSpeed);
    element.GetAttributeInt("KeepAlign", KeepAlign);

    // Lowering the case comes first so that ".PNG" is cut as well: "FX/Spark.PNG" becomes
    // "fx/spark". Only A to Z are changed.
    for (char& c : Texture)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const size_t png = Texture.find(".png");
    if (png != std::string::npos) Texture.erase(png);

    // The "ref" attribute wins; the RefPoint child is looked at only without it.
    if (element.GetAttributeIntPair("ref", pair)) {
        referencePoint = vec2<int>(pair[0], pair[1]);
    } else if (engXmlNode ref = element.FirstChildElement("RefPoint")) {
        ref.GetAttributeInt("x", referencePoint.x);
        ref.GetAttributeInt("y", referencePoint.y);
    }

    // A missing or unknown Type selects ANGLE_ALIGN, whereas a missing element leaves angleType as
    // it was.
    if (engXmlNode angle = element.FirstChildElement("ParticleAngle")) {
        std::string type;
        angle.GetAttribute("Type", type);
        if (Platform::string_compare(type.c_str(), "random", false) == 0)
            angleType = ANGLE_RANDOM;
        else if (Platform::string_compare(type.c_str(), "specify", false) == 0)
            angleType = ANGLE_SPECIFY;
        else
            angleType = ANGLE_ALIGN;
        angle.GetAttributeFloat("Specify", Specify);
        angle.GetAttributeInt("Range", Range);
        angle.GetAttributeInt("Offset", Offset);
    }

    if (engXmlNode colors = element.FirstChildElement("Colors")) LoadColors(colors);

    Visibility.LoadFromXml(element, "Visibility");
    Life.LoadFromXml(element, "Life");
    Number.LoadFromXml(element, "Number");
    // This succeeds only if Size, SizeVariation and SizeOverLife are all present. Otherwise the
    // same channel is loaded again from the SizeX elements, and clearing in LoadCurve drops
    // whatever the first attempt had read.
    if (Size.LoadFromXml(element, "Size")) {
        uniformSize = 1;
    } else {
        uniformSize = 0;
        Size.LoadFromXml(element, "SizeX");
        SizeY.LoadFromXml(element, "SizeY");
    }
    Velocity.LoadFromXml(element, "Velocity");
    Weight.LoadFromXml(element, "Weight");
    Spin.LoadFromXml(element, "Spin");
    MotionRand.LoadFromXml(element, "MotionRand");
}

void engParticleSystem::Emitter::LoadColors(const engXmlNode& element) {
    // If no Color or Alpha children follow, the key list stays empty and Build leaves that table
    // alone, so a new emitter keeps its white or opaque default.
    colorGradient.keys.clear();
    alphaGradient.keys.clear();
    colorGradient.colorType = 0;
    alphaGradientMode = 0;
    element.GetAttributeInt("Repeat", colorGradient.repeat);
    element.GetAttributeInt("ColorType", colorGradient.colorType);
    element.GetAttributeInt("AlphaRepeat", alphaGradient.repeat);
    // Types other than 0, 1 and 2 fall back to 0.
    if (colorGradient.colorType >= 3 || colorGradient.colorType < 0) colorGradient.colorType = 0;

    // A first key without a component starts from the default white, opaque key.
    TBaseColor3<int> color(255, 255, 255);
    // The colour is declared outside the loop, so a component left out repeats the previous key's:
    // after 255, 0, 0 a key giving only b as 128 becomes 255, 0, 128.
    for (engXmlNode c = element.FirstChildElement("Color"); c; c = c.NextSiblingElement("Color")) {
        if (!c.GetAttributeColor3("color", color)) {
            c.GetAttributeInt("r", color.r);
            c.GetAttributeInt("g", color.g);
            c.GetAttributeInt("b", color.b);
        }
        colorGradient.keys.emplace_back(color, ReadReal(c, "Time", 0.0f));
    }
    int alpha = 255;
    for (engXmlNode a = element.FirstChildElement("Alpha"); a; a = a.NextSiblingElement("Alpha")) {
        a.GetAttributeInt("a", alpha);
        // Masked in the carried variable too: 300 becomes 44, and a next key without "a" repeats
        // 44.
        alpha &= 0xFF;
        alphaGradient.keys.emplace_back(static_cast<unsigned char>(alpha), ReadReal(a, "Time", 0.0f));
    }
    // Build scales by the last key's time, so it has to wait until the keys are complete.
    colorGradient.Build();
    alphaGradient.Build();
}

// ---- engParticleSystem ------------------------------------------------------------------------

engParticleSystem::engParticleSystem() {
    channels.reserve(SYSTEM_CHANNEL_COUNT);
    // Filled in table order, which makes channels[i] the channel described by row i.
    for (const SystemChannelDefault& d : kSystemChannels)
        channels.emplace_back(d.y, d.minimum, d.maximum);
}

// The loop ends only because Release takes the emitter out of liveEmitters, and begin is fetched
// anew each time for the same reason. The Emitter objects are deleted afterwards, since running
// states point at them.
engParticleSystem::~engParticleSystem() {
    // Emitters still bound would read a freed description: they are unbound.
    while (!liveEmitters.empty()) (*liveEmitters.begin())->Release();
    for (Emitter* emitter : emitters) delete emitter;
}

const char* engParticleSystem::ChannelName(int channel) {
    return kSystemChannels[std::clamp(channel, 0, SYSTEM_CHANNEL_COUNT - 1)].name;
}

// An out-of-range channel number is moved to the first or last channel, so the reference returned
// always names an existing one.
const engParticleSystem::Channel1& engParticleSystem::GetChannel(int channel) const {
    return channels[static_cast<size_t>(std::clamp(channel, 0, SYSTEM_CHANNEL_COUNT - 1))];
}

// False means no root or no Shape element. The attributes read before that point are kept, but
// channels and emitters are then not loaded. Emitters are appended, so a second call adds to those
// already there.
bool engParticleSystem::LoadFromXml(const engXmlNode& root) {
    root.GetAttribute("Name", Name);
    root.GetAttribute("Group", Group);
    root.GetAttributeInt("FramesToPreload", FramesToPreload);
    root.GetAttributeInt("LifeTime", LifeTime);
    // The TintColor child is consulted only when the "color" attribute gives nothing.
    if (!root.GetAttributeColor3("color", tint)) {
        if (engXmlNode t = root.FirstChildElement("TintColor")) {
            t.GetAttributeInt("r", tint.r);
            t.GetAttributeInt("g", tint.g);
            t.GetAttributeInt("b", tint.b);
        }
    }
    if (!root) return false;
    const engXmlNode shapeElement = root.FirstChildElement("Shape");
    if (!shapeElement) return false;
    std::string word;
    // An unknown word leaves the shape unchanged; a missing Type sets it to a point.
    if (shapeElement.GetAttribute("Type", word)) {
        for (int i = 0; i <= SHAPE_AREA_HOLLOW; ++i)
            if (Platform::string_compare(word.c_str(), kShapeWords[i], false) == 0) shape = i;
    } else {
        shape = SHAPE_POINT;
    }
    shapeElement.GetAttributeInt("In", In);
    shapeElement.GetAttributeInt("Out", Out);
    shapeElement.GetAttributeInt("EmitAtPoints", EmitAtPoints);
    shapeElement.GetAttributeInt("Points", Points);
    shapeElement.GetAttributeInt("PointsBy", PointsBy);
    for (int i = 0; i < SYSTEM_CHANNEL_COUNT; ++i)
        channels[static_cast<size_t>(i)].LoadFromXml(root, kSystemChannels[i].name);
    // Each ParticleSystem child becomes one emitter, kept in file order and owned by this
    // description until its destructor.
    for (engXmlNode e = root.FirstChildElement("ParticleSystem"); e;
         e = e.NextSiblingElement("ParticleSystem")) {
        Emitter* emitter = new Emitter(this, "");
        emitter->LoadFromXml(e);
        emitters.push_back(emitter);
    }
    return true;
}

// The caller owns the result: the description's destructor releases a bound emitter but does not
// delete it.
engParticleEmitterRef* engParticleSystem::CreateRef() { return new engParticleEmitterRef(this); }
