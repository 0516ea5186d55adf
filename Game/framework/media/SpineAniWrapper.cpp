/*
 * Plays named skeletal animations on a shared entity, chooses among several by weight or queues
 * them in sequence, and makes the attachments, with their pictures, while a skeleton loads. A name
 * turns into an animation pointer at Play, because the entity builds its skeleton on demand. That
 * pointer is later compared with the one on the entity's track, which tells a wrapper whether it
 * is the one showing. The stopped, frozen and suspended flags live in the entity, so wrappers
 * sharing it see the same values.
 */
#include "framework/media/SpineAniWrapper.h"

#include <algorithm>
#include <cstdlib>

#include "Platform.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineRuntime.h"
#include "framework/media/SpineWorldView.h"
#include "framework/media/engImage.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonData.h"

namespace {

const std::string kNoEvent;

}  // namespace

// ---- SpineAniWrapper ---------------------------------------------------------------

SpineAniWrapper::SpineAniWrapper(SpineAnimationEntity* entity_, const std::string& name)
    : entity(entity_), animationName(name) {
    // The entity stores this raw pointer and asks it IsActive during unforced updates, so the
    // destructor has to take it out of the list again.
    if (entity) entity->AddUser(this);
}

SpineAniWrapper::~SpineAniWrapper() {
    if (entity) entity->RemoveUser(this);
    entity.Reset();
}

// GetSkeletonData creates the skeleton when there is none yet, so looking up a name can trigger
// loading. Null covers a missing entity, a skeleton that would not load and an unknown name alike.
skel::Animation* SpineAniWrapper::Resolve(const std::string& name) {
    skel::SkeletonData* data = entity ? entity->GetSkeletonData() : nullptr;
    return data ? data->FindAnimation(name) : nullptr;
}

// GetTrack creates on demand as well; a caller that must not cause loading tests entity->created
// first, as IsActive does.
const skel::Animation* SpineAniWrapper::TrackAnimation() {
    const skel::TrackEntry* track = entity ? entity->GetTrack() : nullptr;
    return track ? track->animation : nullptr;
}

void SpineAniWrapper::Draw(const vec2<float>& pos, float scale, bool mirror, int angle) {
    if (!entity) return;
    // Zoom is applied to the position and the size together, so the picture stays in place
    // relative to the view. At zoom 2, a position of (100, 50) is drawn at (200, 100) and twice as
    // large.
    const float z = g_SpineWorldView.Zoom();
    entity->SetScale(z * scale);
    entity->Draw(vec2<float>(pos.x * z, pos.y * z), mirror, static_cast<float>(angle));
}

// The time step is ignored: the entity's own Update advances the track, and this method just
// watches for its end.
void SpineAniWrapper::Update(float) {
    if (!entity || nextAnimationName.empty()) return;
    if (entity->EnsureCreated()) {
        skel::AnimationState* state = entity->GetState();
        // With no track there is nothing that could have finished, so the pending name keeps
        // waiting.
        if (state->TracksCount() == 0) return;
        const skel::TrackEntry* track = state->GetCurrent();
        if (!track) return;
        if (track->time < track->endTime && track->animation) return;
    }
    // Also reached when the skeleton cannot be created: Play then resolves nothing, but the name
    // has moved to animationName and the pending one is dropped. The clearing comes last because
    // SetAnimationName reads the string by reference.
    SetAnimationName(nextAnimationName);
    Play(true);
    nextAnimationName.clear();
}

const std::string& SpineAniWrapper::GetEvent() { return entity ? entity->currentEvent : kNoEvent; }

void SpineAniWrapper::ClearEvent() {
    if (entity) entity->currentEvent.clear();
}

void SpineAniWrapper::Play(bool loop) {
    // A pointer from an earlier Play is reused; SetAnimationName nulls it, which forces a new
    // lookup after a change of name.
    if (!animation) animation = Resolve(animationName);
    if (!entity || !animation) return;
    entity->currentEvent.clear();
    // The wrapper's speed reaches the entity here, so a change made while playing has no effect
    // until the next Play.
    entity->speed = speed;
    active = true;
    entity->SetAnimation(animation, loop);
}

void SpineAniWrapper::Stop() {
    active = false;
    if (IsCurrent()) entity->stopped = false;
}

// Asking has a side effect: with the track's loop flag cleared, the entity no longer rewinds it at
// the end, so polling a looping animation makes it finish. A wrapper whose animation is not on the
// track reports finished at once.
bool SpineAniWrapper::IsFinished() {
    if (!IsCurrent()) return true;
    skel::TrackEntry* track = entity->GetTrack();
    if (!track) return false;
    if (track->animation) track->loop = false;
    return track->time >= track->endTime || !track->animation;
}

// Asked by every update of the entity: never creates it.
bool SpineAniWrapper::IsActive() { return active && entity && entity->created && TrackAnimation() != nullptr; }

bool SpineAniWrapper::IsStopped() { return entity && entity->stopped; }

bool SpineAniWrapper::IsLooping() {
    const skel::TrackEntry* track = entity ? entity->GetTrack() : nullptr;
    return track && track->loop;
}

// Unlike SetFrozen, this acts even while another wrapper's animation is showing, and the entity's
// Update then returns early for everyone sharing it. A successful SetAnimation clears the flag
// again.
void SpineAniWrapper::SetStopped(bool stopped) {
    if (entity) entity->stopped = stopped;
}

void SpineAniWrapper::SetFrozen(bool frozen) {
    if (IsCurrent()) entity->frozen = frozen;
}

bool SpineAniWrapper::IsFrozen() { return IsCurrent() && entity->frozen; }

void SpineAniWrapper::SetSuspended(bool suspended) {
    if (entity) entity->suspended = suspended;
}

// The track is left alone, so the old animation stays on screen until the next Play. Dropping the
// pointer makes IsCurrent false in the meantime.
void SpineAniWrapper::SetAnimationName(const std::string& name) {
    if (name == animationName) return;
    animationName = name;
    animation = nullptr;
}

// The null test comes first because an unresolved name and an empty track are both null and would
// otherwise compare equal.
bool SpineAniWrapper::IsCurrent() { return animation && TrackAnimation() == animation; }

vec2<float> SpineAniWrapper::GetBonePosition(const std::string& bone, int direction, float scale) {
    return entity ? entity->GetBonePosition(bone, direction, scale) : vec2<float>();
}

// ---- SpineAniWrapperMulti ----------------------------------------------------------

SpineAniWrapperMulti::SpineAniWrapperMulti(SpineAnimationEntity* entity_, std::vector<std::string> names_,
                                           bool randomMode_, std::vector<int32_t> weights_)
    : SpineAniWrapper(entity_, names_.empty() ? std::string() : names_.front()),
      randomMode(randomMode_),
      names(std::move(names_)),
      weights(std::move(weights_)) {}

// The callback is stored in the entity, which may outlive this wrapper. The base destructor runs
// afterwards and gives up the reference, so the entity is still held here.
SpineAniWrapperMulti::~SpineAniWrapperMulti() {
    if (entity) entity->finishedCallback.Reset();
}

// Without a prefix the current mode is kept. "&run,walk" plays run and then walk, while
// "|run,walk-3" draws one of them, walk three times as often.
void SpineAniWrapperMulti::SetAnimationName(const std::string& text) {
    std::string listText = text;
    if (!listText.empty() && listText[0] == '&') {
        randomMode = false;
        listText.erase(0, 1);
    } else if (!listText.empty() && listText[0] == '|') {
        randomMode = true;
        listText.erase(0, 1);
    }
    ParseSpineAnimationList(listText, names, weights);
    animationName = names.empty() ? std::string() : names.front();
    // Play resolves names just when this list is empty, so leaving the old pointers in would keep
    // the previous animations playing.
    animations.clear();
    animation = nullptr;
}

void SpineAniWrapperMulti::Play(bool loop_) {
    loop = loop_;
    // Unknown names stay in the list as null, so index i still pairs an animation with its weight.
    if (entity && animations.empty())
        for (const std::string& name : names) animations.push_back(Resolve(name));
    if (!entity || animations.empty()) return;
    entity->currentEvent.clear();
    entity->speed = speed;
    active = true;
    if (randomMode) {
        skel::Animation* choice = nullptr;
        if (weights.empty()) {
            // The cast to an unsigned type comes before the remainder, so a negative random number
            // still gives an index within the list.
            choice = animations[static_cast<size_t>(Platform::rand_int()) % animations.size()];
        } else {
            std::vector<std::pair<skel::Animation*, float>> choices;
            for (size_t i = 0; i < animations.size(); ++i)
                choices.emplace_back(animations[i], i < weights.size() ? static_cast<float>(weights[i]) : 1.0f);
            choice = WeightedChoice(std::move(choices));
        }
        animation = choice;
        if (choice) entity->SetAnimation(choice, loop);
        return;
    }
    animation = animations.front();
    // In a sequence the loop flag goes to the last entry alone, since a looping entry before it
    // would hold up the queue. For a, b, c with loop set, a and b run once and c loops; a single
    // name loops by itself.
    entity->SetAnimation(animation, loop && animations.size() == 1);
    for (size_t i = 1; i < animations.size(); ++i)
        if (animations[i]) entity->AddAnimation(animations[i], loop && i + 1 == animations.size());
}

void SpineAniWrapperMulti::Update(float dt) {
    // The base class handles a pending name first. The IsFinished call below then clears the
    // running track's loop flag, which lets a looping choice end after its cycle and make room for
    // the next one.
    SpineAniWrapper::Update(dt);
    // A new choice follows each finished one.
    if (loop && animations.size() >= 2 && IsFinished()) Play(loop);
}

// Matching any entry of the list keeps this wrapper current while a sequence moves from one
// animation to the next. A null track animation is ruled out first, as unknown names are null in
// the list too.
bool SpineAniWrapperMulti::IsCurrent() {
    const skel::Animation* current = TrackAnimation();
    return current && std::find(animations.begin(), animations.end(), current) != animations.end();
}

// ---- Lists and choices -------------------------------------------------------------

void ParseSpineAnimationList(const std::string& listText, std::vector<std::string>& names,
                             std::vector<int32_t>& weights) {
    names.clear();
    weights.clear();
    size_t start = 0;
    // The last item has no comma, so its end is set to the text's length and start then passes it,
    // which ends the loop. For "run,walk-3" start takes the values 0, 4 and 11.
    while (start <= listText.size()) {
        size_t end = listText.find(',', start);
        if (end == std::string::npos) end = listText.size();
        const std::string item = listText.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        names.push_back(item.substr(0, dash));
        if (dash == std::string::npos) {
            weights.push_back(1);
            continue;
        }
        // The weight is the text between the first and second dash: "walk-3-x" gives 3. A minus
        // sign counts as the second dash, so "walk--3" leaves an empty weight, which strtol reads
        // as 0.
        const size_t weightEnd = item.find('-', dash + 1);
        const std::string weight = item.substr(dash + 1, weightEnd == std::string::npos ? std::string::npos
                                                                                       : weightEnd - dash - 1);
        const long value = std::strtol(weight.c_str(), nullptr, 10);
        // A long can be wider than 32 bits, so the value is limited before the cast: 5000000000
        // becomes 2147483647 instead of wrapping.
        weights.push_back(static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
    }
}

// The caller gets ownership of the new wrapper. A leading "&" or "|" is not interpreted here,
// unlike in SetAnimationName, and would become part of the first name.
SpineAniWrapperMulti* CreateSpineAniWrapperMulti(SpineAnimationEntity* entity, const std::string& listText) {
    if (!entity) return nullptr;
    std::vector<std::string> names;
    std::vector<int32_t> weights;
    ParseSpineAnimationList(listText, names, weights);
    return new SpineAniWrapperMulti(entity, std::move(names), true, std::move(weights));
}

skel::Animation* WeightedChoice(std::vector<std::pair<skel::Animation*, float>> choices) {
    if (choices.empty()) return nullptr;
    float sum = 0.0f;
    for (const auto& choice : choices) sum += choice.second;
    // Normalising would divide by zero: every choice is as good as another.
    if (!(sum > 0.0f)) return choices[static_cast<size_t>(RandomBelow(static_cast<int>(choices.size())))].first;
    // Weights 1 and 3 become 0.25 and 0.75. A draw of 0.2 is below the first running sum and picks
    // the first; 0.5 passes it and stops at 1.0, picking the second.
    for (auto& choice : choices) choice.second /= sum;
    // A stable sort keeps equal weights in list order, so the same draw gives the same pick.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    const double r = static_cast<double>(GlobalRandom.Next()) * (1.0 / 4294967296.0);
    float running = 0.0f;
    for (const auto& choice : choices) {
        running += choice.second;
        if (running > r) return choice.first;
    }
    // Rounding left the sum short of the draw: the largest weight, the
    // first of equal ones.
    size_t best = 0;
    for (size_t i = 1; i < choices.size(); ++i)
        if (choices[i].second > choices[best].second) best = i;
    return choices[best].first;
}

// ---- The game's attachment loader --------------------------------------------------

namespace {

bool PictureExists(const std::string& file) {
    FileSystemHelper* files = FileSystemHelper::Instance();
    return files->FileExists(file.c_str()) || files->FileExists((file + ".png").c_str()) ||
           files->FileExists((file + ".jpg").c_str());
}

// Region breaks out to the code below the switch, while the other types are completed inside it.
// An unknown type records an error and returns null.
skel::Attachment* CreateForGame(skel::AttachmentLoader* self, skel::Skin*, skel::AttachmentType type,
                                const char* name, const char*) {
    auto* loader = static_cast<GameSpineAttachmentLoader*>(self);
    switch (type) {
        case skel::AttachmentType::BoundingBox: return new skel::BoundingBoxAttachment(name);
        case skel::AttachmentType::Mesh:
        case skel::AttachmentType::SkinnedMesh:
            return CreateSpinePictureAttachment(*loader, type, loader->folder, name, engLog::LEVEL_CRITICAL);
        case skel::AttachmentType::Region: break;
        default: loader->SetUnknownTypeError(type); return nullptr;
    }
    auto* region = new skel::RegionAttachment(name);
    SetWholePictureUVs(*region);
    const std::string file = SpineImagePath(loader->folder, name);
    if (PictureExists(file)) {
        // Loaded, and sized, by the entity's first draw.
        auto* image = new engImage();
        image->SetFileName(file);
        SetSpineImage(*region, image);
    } else {
        // The skeleton still loads; the slot draws nothing.
        loader->SetError("Region not found: ", name);
    }
    return region;
}

// The function table passes the base type, so the cast is needed for the derived object's folder
// string to be destroyed as well.
void DisposeGameLoader(skel::AttachmentLoader* self) { delete static_cast<GameSpineAttachmentLoader*>(self); }

const skel::AttachmentLoader::Functions kGameLoaderFunctions = {CreateForGame, DisposeGameLoader};

}  // namespace

// A null folder becomes an empty string, because building a std::string from a null pointer is
// undefined.
GameSpineAttachmentLoader::GameSpineAttachmentLoader(const char* folder_)
    : skel::AttachmentLoader(&kGameLoaderFunctions), folder(folder_ ? folder_ : "") {}

skel::AttachmentLoader* CreateGameSpineAttachmentLoader(const char* folder) {
    return new GameSpineAttachmentLoader(folder);
}
