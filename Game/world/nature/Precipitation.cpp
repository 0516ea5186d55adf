/*
 * Simulates falling rain and snow as pooled particles over the on-screen part of a weather band.
 * Update first moves the existing particles and drops those that are gone, then rebuilds the
 * shared ground outline, makes new particles at the top of the view, fills the strips a scroll
 * uncovered and last stores the view for the next comparison. Subclasses supply velocity, picture
 * and size through InitParticle and decide through IsParticleGone when a particle ends. A field
 * that has faded out still moves its remaining particles until they are gone.
 */
#include "world/nature/Precipitation.h"

#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/media/iqMPImage.h"
#include "session/DrawFunctions.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

std::vector<SurfaceSegment> SurfaceSegments;

namespace {

constexpr float kPi = 3.14159265358979f;

// The view in world pixels; the World's scroll is never positive.
struct View {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float Right() const { return left + width; }
    float Bottom() const { return top + height; }
};

// Negates the scroll to get the world position of the view: a scroll.x of -300 puts the left edge
// at 300. Without a world the view is an empty rectangle at the origin.
View CurrentView() {
    View view;
    if (const World* world = CurrentWorld) {
        view.left = -world->scroll.x;
        view.top = -world->scroll.y;
        view.width = world->viewSizeWorld.x;
        view.height = world->viewSizeWorld.y;
    }
    return view;
}

// Zoom 0.5 halves the number of new particles, while zoom 2 leaves it unchanged because the factor
// is capped at 1.
float ZoomFactor() { return std::min(Scale::Instance()->GetZoom(), 1.0f); }

// The top of the view is under ground at x: no particle may start there.
bool UnderGround(float x, float y) {
    // Only y1, the height at a segment's left end, is compared, so a joined segment whose end was
    // lifted by water counts as flat here. A point exactly on the outline is not under ground.
    for (const SurfaceSegment& s : SurfaceSegments)
        if (s.y1 < y && s.x1 <= x && x <= s.x2) return true;
    return false;
}

// Floor instead of a plain cast keeps the rounding direction for negative values: 2.5 gives 3 and
// -2.5 gives -2.
int RoundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Row where precipitation stops in column c: the first row that holds it
// back, a full water cell or the sea, or the grid's last rows.
int SurfaceRow(const World& world, const Water* water, int c) {
    for (int i = 0;; ++i) {
        // This test comes first because it ends the loop and keeps the queries below it within the
        // grid. With a height of 100 the lowest row returned is 97.
        if (i > world.height - 4) return i;
        if (!world.CanPrecipitationPass(c, i)) return i;
        if (water && water->SeaStateAt(vec2<int>(c, i)) >= 5) return i;
    }
}

}  // namespace

// Walks the visible columns from left to right and turns each one's stopping row into a segment,
// merging neighbours that stop in the same row. It clears the list first, so without a usable
// world the outline is empty and nothing is hit.
void BuildSurfaceSegments() {
    SurfaceSegments.clear();
    World* world = CurrentWorld;
    if (!world || world->width <= 0 || world->height <= 0 || world->blockSize <= 0) return;
    const Water* water = Water::PeekInstance();
    const int bs = world->blockSize;
    const float fbs = static_cast<float>(bs);
    // Takes one spare column on each side of the view. With 32-pixel cells, scroll.x -100 and a
    // view 320 wide, the view covers columns 3 to 13, and c0 becomes 2 and c1 14.
    int c0 = -1 - static_cast<int>(world->scroll.x / fbs);
    int c1 = static_cast<int>(world->viewSizeWorld.x / fbs + static_cast<float>(c0) + 2.0f);
    c0 = std::clamp(c0, 0, world->width - 1);
    c1 = std::clamp(c1, 0, world->width - 1);
    int previousRow = 0;
    for (int c = c0; c <= c1; ++c) {
        int s = world->GetColumnCache(c);
        // A negative cache entry means the row is not known yet. The search down the column then
        // runs once and its result is reused on later calls.
        if (s < 0) {
            s = SurfaceRow(*world, water, c);
            world->SetColumnCache(c, s);
        }
        float y = static_cast<float>(s * bs);
        // Water standing on the ground lifts the outline.
        const int standing = water ? water->StateAt(vec2<int>(c, s - 1)) : 0;
        if (standing > 0) y -= static_cast<float>((bs * standing) / 5);
        const float x = static_cast<float>(c * bs);
        // Extends the last segment over this column. If the water level differs, only y2 changes
        // and the segment becomes a slope. The empty test matters for the first column, whose row
        // may equal the starting value 0.
        if (s == previousRow && !SurfaceSegments.empty()) {
            SurfaceSegments.back().x2 = x + fbs;
            SurfaceSegments.back().y2 = y;
        } else {
            // A step of a third of a cell or more is closed, so that drops
            // cannot slip between two columns.
            if (!SurfaceSegments.empty() && std::fabs(SurfaceSegments.back().y2 - y) >= static_cast<float>(bs / 3)) {
                const SurfaceSegment& last = SurfaceSegments.back();
                SurfaceSegments.push_back(SurfaceSegment{last.x2, last.y2, x, y});
            }
            SurfaceSegments.push_back(SurfaceSegment{x, y, x + fbs, y});
        }
        previousRow = s;
    }
}

// Solves for the crossing as a fraction of both lines: ua along from-to and ub along the segment,
// which must both lie in 0 to 1. A drop from (5, 0) to (5, 10) over a segment from (0, 8) to (10,
// 8) gives ua 0.8 and ub 0.5, so out is (5, 8).
bool IntersectSurface(const vec2<float>& from, const vec2<float>& to, vec2<float>& out) {
    const float minX = std::min(from.x, to.x);
    const float maxX = std::max(from.x, to.x);
    const float minY = std::min(from.y, to.y);
    const float maxY = std::max(from.y, to.y);
    for (const SurfaceSegment& s : SurfaceSegments) {
        // Skips segments whose bounding box misses that of the path, before any division.
        if (std::max(s.x1, s.x2) < minX || std::min(s.x1, s.x2) > maxX || std::max(s.y1, s.y2) < minY ||
            std::min(s.y1, s.y2) > maxY)
            continue;
        const float den = (s.y2 - s.y1) * (to.x - from.x) - (s.x2 - s.x1) * (to.y - from.y);
        // A zero denominator means parallel lines or a segment or path of no length; dividing by
        // it would give no usable fraction.
        if (den == 0.0f) continue;
        const float ua = ((s.x1 - from.x) * (s.y2 - s.y1) - (s.y1 - from.y) * (s.x2 - s.x1)) / den;
        const float ub = ((s.x1 - from.x) * (to.y - from.y) - (s.y1 - from.y) * (to.x - from.x)) / den;
        if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) continue;
        out = vec2<float>(from.x + ua * (to.x - from.x), from.y + ua * (to.y - from.y));
        return true;
    }
    return false;
}

// ---- Precipitation -------------------------------------------------------------------------

Precipitation::Precipitation(float fallSpeed_, float intensity_)
    : id(static_cast<int32_t>(BaseIdentifierItem::GenerateId())), intensity(intensity_), fallSpeed(fallSpeed_) {}

Precipitation::~Precipitation() {
    particles.clear();
    if (sound) sound->Stop(1.0f);
    sound.Reset();
}

size_t Precipitation::FindFreeSlot() const {
    for (size_t i = 0; i < particles.size(); ++i)
        if (!particles[i]) return i;
    return particles.size();
}

int Precipitation::CountParticles() const {
    int count = 0;
    for (const auto& particle : particles)
        if (particle) ++count;
    return count;
}

void Precipitation::AddParticle(const vec2<float>& position) {
    auto particle = std::make_unique<PrecipitationParticle>();
    // Previous and current position start equal, so a new particle has no path behind it that
    // could cross the outline.
    particle->previousX = particle->x = position.x;
    particle->previousY = particle->y = position.y;
    InitParticle(position, *particle);
    const size_t slot = FindFreeSlot();
    if (slot == particles.size())
        particles.push_back(std::move(particle));
    else
        particles[slot] = std::move(particle);
}

// Clearing an entry instead of erasing it keeps the other indices valid while a caller loops over
// the vector. On false the caller must leave its loop, as no entry follows. Null entries can
// remain at the end, so the vector's size is not the number of particles.
bool Precipitation::RemoveParticle(size_t index) {
    if (index + 1 == particles.size()) {
        particles.pop_back();
        return false;
    }
    particles[index].reset();
    return true;
}

// Must run after FillExposedArea, which measures the uncovered strips against the values kept
// here. Stored earlier, the old and new scroll would be equal and no strip would be filled.
void Precipitation::StoreView() {
    if (const World* world = CurrentWorld) {
        lastScroll = world->scroll;
        lastView = vec2<int>(RoundHalfUp(world->viewSizeWorld.x), RoundHalfUp(world->viewSizeWorld.y));
    }
}

bool Precipitation::IsParticleGone(PrecipitationParticle& particle) {
    const View view = CurrentView();
    // The top edge is not tested, so a particle above the view can still fall into it.
    return particle.x < view.left || particle.x > view.Right() || particle.y > view.Bottom();
}

void Precipitation::Update(float dt) {
    // Loading waits for the first Update because a virtual call in the base constructor would not
    // reach the subclass's LoadImages.
    if (needImages) {
        LoadImages();
        needImages = false;
    }
    liveCount = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        PrecipitationParticle* particle = particles[i].get();
        if (!particle) continue;
        particle->previousX = particle->x;
        particle->previousY = particle->y;
        particle->x += particle->vx * dt;
        particle->y += particle->vy * dt;
        // Taken before the removal below, so that the point where a drop ends also counts.
        // FillExposedArea uses this depth as its lower limit.
        maxY = std::max(maxY, particle->y);
        // Counts a particle even if it is removed in this same step, so IsLive can stay true for
        // one more frame.
        ++liveCount;
        if (IsParticleGone(*particle) && !RemoveParticle(i)) break;
    }
    if (!active) return;
    if (stopping) {
        // At 0.2 per second the fade-out takes five seconds, as does the fade-in below. Both run
        // before the band test and so go on while the band is off screen.
        fadeOut -= 0.2f * dt;
        if (fadeOut <= 0.0f) {
            active = false;
            stopping = false;
        }
    }
    if (fadeIn < 1.0f) fadeIn += 0.2f * dt;

    const View view = CurrentView();
    const bool band = HasBand();
    // A band off screen makes nothing and keeps its wind and sound place.
    if (band && (right < view.left || left > view.Right())) return;
    BuildSurfaceSegments();

    float visLeft = view.left;
    float visWidth = view.width;
    if (band) {
        visLeft = std::max(view.left, left);
        visWidth = std::min(view.width - (visLeft - view.left), std::max(0.0f, right - visLeft));
    }
    // n is the number of particles per second: intensity 0.5 over 1200 visible pixels gives 600
    // with full fades and zoom 1.
    const int n = static_cast<int>(intensity * visWidth * fadeOut * fadeIn * ZoomFactor());
    // A frame makes its share of n, at least one, but no more than a tenth of n. With n 600, a dt
    // of 0.02 gives 12, while a dt of 0.5 would give 300 and is cut to 60. Below n 10 the cap is 0
    // and nothing is made.
    const int count = std::min(std::max(static_cast<int>(static_cast<float>(n) * dt), 1), n / 10);
    for (int i = 0; i < count; ++i) {
        const float x = visLeft - 50.0f + RandomUnit() * (visWidth + 100.0f);
        const float y = view.top;
        if (band) {
            // Thinner towards the band's edges.
            const float e = (right - left) * 0.1f;
            const float d = std::min(std::fabs(x - left), std::fabs(x - right));
            // The chance of keeping a particle falls roughly in line with d / e. In a band 1000
            // wide, e is 100, and 25 pixels from an edge about a quarter are kept. If both edges
            // coincide, e is 0 and the first test fails before the division.
            if (d < e && static_cast<float>(RandomRange(0, 99)) > 100.0f / e * d) continue;
        }
        if (UnderGround(x, y)) continue;
        AddParticle(vec2<float>(x, y));
    }
    FillExposedArea();
    if (sound) sound->position.x = left + (right - left) * 0.5f;
    StoreView();

    // The timer starts at 0, so the first pass picks a target at once; later ones follow after 10
    // to 30 seconds. Wind approaches the target by 5 px/s each second and then hovers within a
    // step of it. Particles take the wind at birth, so a change does not bend those already
    // falling.
    windTimer -= dt;
    if (windTimer <= 0.0f) {
        const float u = RandomUnit();
        const float sign = RandomRange(0, 1) == 1 ? 1.0f : -1.0f;
        windTarget = windLimit * u * sign;
        windTimer = 10.0f + 20.0f * RandomUnit();
    }
    if (wind < windTarget)
        wind += 5.0f * dt;
    else if (wind > windTarget)
        wind -= 5.0f * dt;
}

void Precipitation::UpdatePaused(float dt) {
    (void)dt;
    BuildSurfaceSegments();
    const View view = CurrentView();
    for (size_t i = 0; i < particles.size(); ++i) {
        const PrecipitationParticle* particle = particles[i].get();
        if (!particle) continue;
        // Tests the view directly instead of calling IsParticleGone, which for rain and snow also
        // looks for ground hits and could start splashes during the pause.
        if ((particle->x < view.left || particle->x > view.Right() || particle->y > view.Bottom()) &&
            !RemoveParticle(i))
            break;
    }
    FillExposedArea();
    StoreView();
}

// Compares the stored view with the current one and seeds each newly visible strip as if particles
// had been falling there all along. Needs a current outline, since UnderGround rejects points
// below it.
void Precipitation::FillExposedArea() {
    const World* world = CurrentWorld;
    if (!world || (lastScroll.x == world->scroll.x && lastScroll.y == world->scroll.y)) return;
    const View view = CurrentView();
    const float oldLeft = -lastScroll.x;
    const float oldRight = oldLeft + static_cast<float>(lastView.x);
    // Nothing below the lowest point reached: the ground stops drops there.
    const float oldTop = std::min(-lastScroll.y, maxY);
    const float oldBottom = std::min(-lastScroll.y + static_cast<float>(lastView.y), maxY);
    const float newTop = std::min(view.top, maxY);
    const float newBottom = std::min(view.Bottom(), maxY);
    float newLeft = view.left;
    float newRight = view.Right();
    const bool band = HasBand();
    if (band) {
        if (newLeft > right || left > newRight) return;
        newLeft = std::max(newLeft, left);
        newRight = std::min(newRight, right);
    }
    struct Strip {
        float x0, y0, x1, y1;
    };
    Strip strips[4];
    int stripCount = 0;
    // The side strips span the old height and the top and bottom strips the full new width, so
    // corners are not filled twice. If an 800 by 600 view moves from (0, 0) to (100, 50) with maxY
    // at 1000, the strips are x 800 to 900, y 0 to 600, and x 100 to 900, y 600 to 650.
    if (oldLeft > newLeft) strips[stripCount++] = {newLeft, oldTop, oldLeft, oldBottom};
    if (newRight > oldRight) strips[stripCount++] = {oldRight, oldTop, newRight, oldBottom};
    if (oldTop > newTop) strips[stripCount++] = {newLeft, newTop, newRight, oldTop};
    if (newBottom > oldBottom) strips[stripCount++] = {newLeft, oldBottom, newRight, newBottom};
    const float density = intensity * fadeOut * fadeIn * ZoomFactor();
    for (int k = 0; k < stripCount; ++k) {
        const Strip& strip = strips[k];
        const float w = strip.x1 - strip.x0;
        const float h = strip.y1 - strip.y0;
        // Expected particles per pixel of width: the rate times the seconds needed to fall through
        // h. Density 0.5, h 600 and fallSpeed 300 give 1, so a strip 100 wide gets 100.
        const float p = density * h / fallSpeed;
        float s = p * w;
        // A slow scroll uncovers slivers that would round down to no particles at all. One random
        // trial per pixel of width keeps the average right: p 0.01 over 8 pixels yields 0.08
        // particles per call.
        if (s < 1.0f) {
            int successes = 0;
            const int trials = static_cast<int>(std::ceil(w));
            for (int t = 0; t < trials; ++t)
                if (RandomUnit() < p) ++successes;
            s = static_cast<float>(successes);
        }
        const int tries = static_cast<int>(s);
        for (int i = 0; i < tries; ++i) {
            const float y = strip.y0 + RandomUnit() * h;
            const float x = strip.x0 + RandomUnit() * w;
            if (band) {
                const float d = std::min(std::fabs(x - left), std::fabs(x - right));
                // Here the thinning reaches a fixed 700 pixels in from the edge: at 350 about half
                // are kept.
                if (d < 700.0f && static_cast<float>(RandomRange(0, 99)) > d / 7.0f) continue;
            }
            if (UnderGround(x, y)) continue;
            AddParticle(vec2<float>(x, y));
        }
    }
}

void Precipitation::Draw() {
    const World* world = CurrentWorld;
    if (!world || particles.empty()) return;
    bool drawn = false;
    for (const auto& particle : particles) {
        if (!particle || particle->width <= 0.0f || particle->height <= 0.0f) continue;
        const float speed = std::sqrt(particle->vx * particle->vx + particle->vy * particle->vy);
        // The angle from straight down, in degrees, signed by the sideways direction: equal vx and
        // vy give 45. The clamp keeps a rounding error from taking acos out of its domain.
        float angle = speed > 0.0f ? std::acos(std::clamp(particle->vy / speed, -1.0f, 1.0f)) * 180.0f / kPi : 0.0f;
        if (particle->vx < 0.0f) angle = -angle;
        g_Engine->SetColor(255, 255, 255, static_cast<int>(particle->alpha * 255.0f));
        DrawImageZoomed(false, particle->image, particle->x + particle->drawOffsetX + world->scroll.x,
                        particle->y + particle->drawOffsetY + world->scroll.y, particle->width, particle->height,
                        angle);
        drawn = true;
    }
    // The next layer draws in its own colours.
    if (drawn) g_Engine->SetColor(255, 255, 255, 255);
}

// Resets fadeOut to full, so a second call during a fade starts it over.
void Precipitation::StartStopping() {
    fadeOut = 1.0f;
    stopping = true;
    if (sound) sound->Stop(3.0f);
}

// ---- Rain and snow ---------------------------------------------------------------------------

ImagedPrecipitation::ImagedPrecipitation(float fallSpeed_, float intensity_, const char* imageBase)
    : Precipitation(fallSpeed_, intensity_), imageBase_(imageBase) {}

ImagedPrecipitation::~ImagedPrecipitation() { images.clear(); }

void ImagedPrecipitation::LoadImages() {
    images = LoadImageSequence(imageBase_);
}

vec2<float> ImagedPrecipitation::PickImage(PrecipitationParticle& particle) {
    // Without images the particle keeps size 0, which Draw skips, but it still moves and counts.
    if (images.empty()) return vec2<float>();
    iqMPImage* image = images[static_cast<size_t>(RandomRange(0, static_cast<int>(images.size()) - 1))].Get();
    const int texture = image->GetTexture();
    particle.image = texture;
    const vec2<int>& size = image->GetSize();
    return vec2<float>(static_cast<float>(size.x), static_cast<float>(size.y));
}

// Tests the path from the previous position to a tip half the particle's height ahead along its
// velocity, so a fast drop cannot jump over the outline between frames. A drop 40 high falling
// straight down has its tip 20 pixels below its position. Update calls this before rebuilding the
// outline, so the test uses the one left by the last build.
bool ImagedPrecipitation::IsParticleGone(PrecipitationParticle& particle) {
    const float speed = std::sqrt(particle.vx * particle.vx + particle.vy * particle.vy);
    if (speed > 0.0f) {
        const float reach = particle.height * 0.5f / speed;
        const vec2<float> tip(particle.x + particle.vx * reach, particle.y + particle.vy * reach);
        vec2<float> hit;
        if (IntersectSurface(vec2<float>(particle.previousX, particle.previousY), tip, hit)) {
            OnHitSurface(hit);
            return true;
        }
    }
    return Precipitation::IsParticleGone(particle);
}

Rain::Rain(float fallSpeed_, float intensity_)
    : ImagedPrecipitation(fallSpeed_, intensity_, "gfx/level_tiles/weather/rain_drope") {}

void Rain::InitParticle(const vec2<float>& position, PrecipitationParticle& particle) {
    (void)position;
    const float u1 = RandomUnit();
    const float u2 = RandomUnit();
    const float u3 = RandomUnit();
    const float sign = RandomRange(0, 1) == 1 ? 1.0f : -1.0f;
    particle.vy = fallSpeed + 600.0f * u1;
    particle.vx = wind + u2 * sign * 70.0f;
    particle.alpha = 0.1f + 0.3f * u3;
    const vec2<float> size = PickImage(particle);
    // Faster drops streak longer.
    particle.width = size.x;
    // Needs vy and the picked size first. At vy 1200 the streak is twice the picture's height, at
    // 600 exactly its height.
    particle.height = size.y * 2.0f * particle.vy / 1200.0f;
}

void Rain::OnHitSurface(const vec2<float>& hit) {
    if (!Scale::Instance()->ShowFineDetail() || RandomRange(0, 9) != 0) return;
    Effecter::Instance()->Spawn("rain_splash", hit, 0, 0, 1.1f, 93, 0.0f, 1, 0, 0.0f, 1.1f);
}

Snow::Snow(float fallSpeed_, float intensity_)
    : ImagedPrecipitation(fallSpeed_, intensity_, "gfx/level_tiles/weather/snow") {}

void Snow::Update(float dt) {
    // The base step runs first so that the sway follows the new positions. It moves only the drawn
    // place, by up to 10 pixels either way, and repeats every 360 pixels of x + y; hits still use
    // the unswayed x.
    Precipitation::Update(dt);
    for (const auto& flake : particles)
        if (flake) flake->drawOffsetX = 10.0f * SinDeg(flake->x + flake->y);
}

void Snow::InitParticle(const vec2<float>& position, PrecipitationParticle& particle) {
    (void)position;
    const float u1 = RandomUnit();
    const float u2 = RandomUnit();
    const float u3 = RandomUnit();
    const float sign = RandomRange(0, 1) == 1 ? 1.0f : -1.0f;
    particle.vy = fallSpeed + 50.0f - 100.0f * u1;
    particle.vx = wind + u2 * sign * 30.0f;
    particle.alpha = 0.3f * (1.0f + u3);
    const vec2<float> size = PickImage(particle);
    // Shares u1 with vy, so larger flakes fall faster: u1 0 gives fallSpeed + 50 at scale 0.9, and
    // u1 near 1 gives almost fallSpeed - 50 at scale 0.4.
    const float scale = 0.4f + 0.5f * (1.0f - u1);
    particle.width = size.x * scale;
    particle.height = size.y * scale;
}
