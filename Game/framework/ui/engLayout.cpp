/*
 * Runs a tree of layout objects as one unit, with the layout itself as the root: it loads and
 * saves the tree as XML, passes frames and input down, queues events and plays animations. A
 * listener is asked first and can stop an update, a draw, an input or an event. Objects are found
 * by var through an index with a one-entry cache. The index, cache, focus and animations hold
 * plain pointers into the tree, so they must be dropped or rebuilt when objects go.
 */
#include "framework/ui/engLayout.h"

#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engLayoutAnimation.h"

namespace {

void Log(uint32_t level, const std::string& text) {
    engLog::Instance()->Write(engLog::Message(level, text));
}

// Pre-order over object and its subtree until visit answers false.
template <class Visit>
bool Walk(engLayoutObject* object, Visit& visit) {
    // A false answer travels up through all the nested calls, so one refusal ends the whole walk
    // and not just this branch.
    if (!visit(object)) return false;
    for (int i = 0; i < object->GetChildCount(); ++i)
        if (!Walk(object->GetChild(i), visit)) return false;
    return true;
}

}  // namespace

bool engLayout::Listener::DrawObject(engLayoutObject* object, bool /*before*/) {
    return object->GetFlag(FLAG_VISIBLE);
}

engLayout::engLayout() {
    name = "layout";
    layout = this;
    // The root leaves hover tracking to its objects.
    flags |= (1u << FLAG_DRAWS_SELF) | (1u << FLAG_UPDATES) | (1u << FLAG_FITS_CONTENT) |
             (1u << FLAG_TAKES_PRESS);
    // The FLAG_ constants are bit numbers, so they are shifted into masks before use.
    flags &= ~(1u << FLAG_TRACKS_POINTER);
}

engLayout::~engLayout() {
    Release();
    DeleteAnimations();
}

std::string engLayout::FilePath() const { return "Layouts/" + name + ".xml"; }

// ---- Loading ------------------------------------------------------------------------

void engLayout::ResetPlacement() {
    // Gives the layout a fresh transform and the screen size as a starting value; ReadTree then
    // reads the file's size attribute into the same field. Without an application context the size
    // stays as it was.
    local = engTransform();
    transformDirty = true;
    if (g_AppContext) {
        const int* screen = g_AppContext->GetScreenSize();
        size = vec2<float>(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
    }
}

bool engLayout::ReadTree(engXml& document) {
    document.root.GetAttributeVec2("size", size);
    document.root.GetAttribute("var", var);
    engLayoutObject::LoadFromXml(document.root);
    // Set before the objects are initialised, so that a call to this class's Init from there
    // returns at once and does not read the file again. The qualified call below runs the base
    // version for the same reason.
    valid = true;
    engLayoutObject::Init();
    return valid;
}

void engLayout::Init() {
    // A layout that already has its tree is left alone. After a failed read valid is still false,
    // so a later call tries the file again.
    if (valid) return;
    ResetPlacement();
    const std::string path = FilePath();
    engXml document;
    if (!document.LoadFileWide(TextConverter::Instance()->Utf8ToWide(path.c_str()))) {
        Log(engLog::LEVEL_ERROR, "engLayout::Init() Can't load layout '" + path + "'");
        return;
    }
    ReadTree(document);
}

bool engLayout::LoadFromFile(engFile& file) {
    // The old tree goes before the file is tried, so a failed load does not bring it back.
    Release();
    ResetPlacement();
    engXml document;
    if (!document.Load(file)) {
        Log(engLog::LEVEL_ERROR, "engLayout::Init() Can't load layout from file '" +
                                     TextConverter::Instance()->WideToUtf8(file.GetPath()) + "'");
        return false;
    }
    ReadTree(document);
    RebuildVarIndex();
    return valid;
}

bool engLayout::Load(const std::string& layoutName) {
    Release();
    // The name must be in place before Init, which builds the path from it: "menu" gives
    // "Layouts/menu.xml".
    if (layoutName != name) SetName(layoutName);
    Init();
    RebuildVarIndex();
    return valid;
}

void engLayout::Release() {
    // The layout owns its listener. Both loading methods that read a file begin with Release, so a
    // listener set before them is deleted and a new one has to be set afterwards.
    delete listener;
    listener = nullptr;
    // Animations and the focus point into the tree about to go.
    DeleteAnimations();
    focus = nullptr;
    varIndex.clear();
    lastVar.clear();
    lastObject = nullptr;
    engLayoutObject::Release();
}

void engLayout::DeleteAnimations() {
    std::vector<engLayoutAnimation*> owned;
    // The member list is emptied before the first delete, so code reached from a destructor can't
    // find a dead animation in it. No "animend" is posted on this path, unlike EndAnimation.
    owned.swap(animations);
    for (engLayoutAnimation* animation : owned) delete animation;
}

bool engLayout::Load() {
    if (!loaded) LoadAll();
    return true;
}

void engLayout::Unload() { UnloadAll(); }

void engLayout::LoadAll() {
    loaded = true;
    for (size_t i = 0; i < children.size(); ++i) children[i]->LoadAll();
    // A frame of zero length brings the objects up to date without letting time pass. It is a
    // normal Update, so the listener can refuse it.
    Update(0.0f);
}

void engLayout::UnloadAll() {
    loaded = false;
    for (size_t i = 0; i < children.size(); ++i) children[i]->UnloadAll();
    ClearEvents();
}

// Builds an independent tree from clones of the children; a child whose Clone answers null is left
// out. The listener, focus, queued events and running animations stay with the source.
engLayoutObject* engLayout::Clone() {
    engLayout* copy = new engLayout();
    copy->name = name;
    copy->size = size;
    copy->box.SetSize(size);
    copy->local = local;
    for (engLayoutObject* child : children)
        if (engLayoutObject* twin = child->Clone()) copy->AddChild(twin, false, false);
    // Valid first, so that its Init does not read the file again and add its
    // objects a second time.
    copy->valid = true;
    copy->engLayoutObject::Init();
    // The copy needs its own index, pointing at the cloned objects and not at those of the source.
    copy->RebuildVarIndex();
    return copy;
}

// ---- Saving -------------------------------------------------------------------------

bool engLayout::Save() { return SaveAs(name, false); }

bool engLayout::SaveAs(const std::string& layoutName, bool rename) {
    if (rename) SetName(layoutName);
    // Without an engine or a string the folder is empty and goes through the same test below.
    const wchar_t* wide = g_Engine ? g_Engine->GetString(IEngine::STRING_LANGUAGE_FOLDER) : nullptr;
    const std::string folder = wide ? TextConverter::Instance()->WideToUtf8(wide) : std::string();
    // The folder comes from the user's language file: only a game language
    // may choose where the file goes.
    if (!IsLanguageFolder(folder)) {
        Log(engLog::LEVEL_ERROR,
            "engLayout::Save() '" + folder + "' is not a language folder; '" + layoutName +
                "' not saved");
        return false;
    }
    // The folder is joined as it stands, so it must bring its own trailing separator.
    return SaveToFile(folder + "Layouts/" + layoutName + ".xml");
}

bool engLayout::SaveToFile(const std::string& path) {
    engXml document;
    engXmlNode& root = document.CreateRoot("root");
    // Written under the attribute name that ReadTree reads back.
    root.SetAttributeVec2("size", size);
    engLayoutObject::SaveToXml(root);
    if (document.Save(path)) return true;
    Log(engLog::LEVEL_ERROR, "engLayout::SaveToFile() Can't write '" + path + "'");
    return false;
}

// ---- Frame and input ----------------------------------------------------------------

void engLayout::Update(float dt) {
    // A refusal holds back the animations as well as the objects.
    if (listener && !listener->BeforeUpdate(dt)) return;
    // Animations advance first, so the objects update with this frame's animated values.
    UpdateAnimations(dt);
    engLayoutObject::Update(dt);
}

void engLayout::Draw() {
    // Resets the drawing colour to opaque white, so a tint left by earlier drawing does not reach
    // the layout or its listener.
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    // When the listener refuses, AfterDraw is not called either.
    if (listener && !listener->BeforeDraw()) return;
    engLayoutObject::Draw();
    if (listener) listener->AfterDraw();
}

// The answer tells whether the event gave an object the focus, not whether an object reacted to
// it; the result of the base call is not used.
bool engLayout::OnPointer(int kind, const vec2<int>& point) {
    if (listener && !listener->BeforePointer(kind, point.x, point.y)) return false;
    engLayoutObject::OnPointer(kind, point);
    // Keeps only the kinds from left press to right double click. The test depends on the numeric
    // order of those constants.
    if (kind < IEngine::MOUSE_LEFT_DOWN || kind > IEngine::MOUSE_RIGHT_DOUBLE) return false;
    engLayoutObject* found =
        FindFocusable(this, vec2<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
    // A press that hits no focusable object leaves the focus where it is.
    if (!found) return false;
    SetFocus(found);
    return true;
}

engLayoutObject* engLayout::FindFocusable(engLayoutObject* from, const vec2<float>& point) {
    if (!from) return nullptr;
    // Goes from the last child to the first, so of two overlapping siblings the later one wins.
    // Descendants are tried before the child itself, even when the point is outside the child's
    // box. A hidden child hides its whole subtree from the search, and from itself is not a
    // candidate.
    for (int i = from->GetChildCount(); i-- > 0;) {
        engLayoutObject* child = from->GetChild(i);
        if (!child->GetFlag(FLAG_VISIBLE)) continue;
        if (engLayoutObject* found = FindFocusable(child, point)) return found;
        if (!child->SkipsFocusPick() && child->GetOBB().Contains(point)) return child;
    }
    return nullptr;
}

bool engLayout::Key(int key, bool down) {
    if (listener && !listener->BeforeKey(key, down)) return false;
    // The layout's own handler runs in either case, but its answer counts only when nothing has
    // the focus.
    const bool own = OnKey(key, down);
    return focus ? focus->Key(key, down) : own;
}

bool engLayout::Char(int character) {
    if (listener && !listener->BeforeChar(character)) return false;
    const bool own = OnChar(character);
    return focus ? focus->Char(character) : own;
}

bool engLayout::SetFocusByVar(const std::string& focusVar) {
    engLayoutObject* object = FindObject(focusVar);
    if (!object) return false;
    return SetFocus(object);
}

bool engLayout::SetFocus(engLayoutObject* object) {
    // An object of another layout is refused and the focus stays. Null is allowed and clears the
    // focus.
    if (object && object->GetLayout() != this) return false;
    if (focus) focus->SetFocused(false);
    // Changes between the two calls: the old object hears of its loss while still in the field,
    // and the new one hears of its gain once it is there.
    focus = object;
    if (focus) focus->SetFocused(true);
    return true;
}

// ---- Events and requests ------------------------------------------------------------

void engLayout::PostEvent(engLayoutObject* sender, int kind, const char* eventName,
                          const TaggedValue& value) {
    PostEventRecord(engLayoutRequest(sender, kind, eventName, value));
}

void engLayout::PostEventRecord(const engLayoutRequest& event) {
    // An event the listener filters out does not enter the queue.
    if (listener && !listener->FilterEvent(event)) return;
    events.push_back(event);
}

bool engLayout::PopEvent(engLayoutRequest& out) {
    if (events.empty()) return false;
    // Takes the oldest event, so events come out in the order they were posted. With an empty
    // queue out is left untouched.
    out = std::move(events.front());
    events.erase(events.begin());
    return true;
}

void engLayout::RemoveEvent(int index) {
    if (index < 0 || index >= GetEventCount()) return;
    events.erase(events.begin() + index);
}

const engLayoutRequest* engLayout::GetEvent(int index) const {
    if (index < 0 || index >= GetEventCount()) return nullptr;
    // Points into the queue's storage, so it is good only until an event is added or removed.
    return &events[static_cast<size_t>(index)];
}

bool engLayout::ThrowRequest(int kind, const std::string& targetVar, const TaggedValue& value) {
    engLayoutObject* object = FindObject(targetVar);
    if (!object) {
        Log(engLog::LEVEL_DEBUG, "engLayout::ThrowRequest() Can't find '" + targetVar +
                                     "' object in layout '" + name + "'");
        return false;
    }
    // Requests go straight to the object and do not wait in the event queue.
    object->ApplyRequest(engLayoutRequest(nullptr, kind, "", value));
    return true;
}

void engLayout::ShowByVar(const char* targetVar, bool visible) {
    // A null var becomes an empty one, which matches no object, so the call ends in a debug
    // message.
    ThrowRequest(engLayoutRequest::KIND_VISIBLE, targetVar ? targetVar : "",
                 TaggedValue::FromBool(visible));
}

void engLayout::SetListener(Listener* value) {
    // Without this test, setting the same listener again would delete the one about to be kept.
    if (value == listener) return;
    delete listener;
    listener = value;
    if (listener) listener->layout = this;
}

// ---- Objects by var -----------------------------------------------------------------

void engLayout::RebuildVarIndex() {
    varIndex.clear();
    // The cache goes with the index, as it may point at an object that no longer exists.
    lastVar.clear();
    lastObject = nullptr;
    auto index = [this](engLayoutObject* object) {
        // The first object of a var keeps its entry.
        if (!object->var.empty()) varIndex.emplace(HashStringBase<32>(object->var), object);
        return true;
    };
    // The walk starts at the layout, so its own var can be found too. Objects without a var are
    // not indexed.
    Walk<decltype(index)>(this, index);
}

engLayoutObject* engLayout::FindObject(const std::string& targetVar) {
    // The cache also remembers a miss: asking again for an unknown var answers null without a map
    // search. Any change to the index must therefore clear lastVar and lastObject, as
    // RebuildVarIndex and ForgetObjects do.
    if (StringCompareNoCase(targetVar, lastVar) == 0) return lastObject;
    lastVar = targetVar;
    const auto found = varIndex.find(HashStringBase<32>(targetVar));
    lastObject = found == varIndex.end() ? nullptr : found->second;
    return lastObject;
}

// Call this once the subtree is detached but before it is deleted. The first walk reads its
// objects, and the second searches the layout for replacements and would find the dropped objects
// again if they were still attached. Null clears the cache alone.
void engLayout::ForgetObjects(engLayoutObject* subtree) {
    lastVar.clear();
    lastObject = nullptr;
    if (!subtree) return;
    std::vector<HashStringBase<32>> dropped;
    auto drop = [this, &dropped](engLayoutObject* object) {
        if (object->var.empty()) return true;
        const HashStringBase<32> key(object->var);
        const auto found = varIndex.find(key);
        // Drops an entry only if it points at this very object. If A and B share a var and A is
        // indexed, forgetting B changes nothing, while forgetting A hands the entry to B.
        if (found != varIndex.end() && found->second == object) {
            varIndex.erase(found);
            dropped.push_back(key);
        }
        return true;
    };
    Walk<decltype(drop)>(subtree, drop);
    // Another object of the same var that stays takes the entry over.
    for (const HashStringBase<32>& key : dropped) {
        auto first = [this, &key](engLayoutObject* object) {
            if (object->var.empty() || !(HashStringBase<32>(object->var) == key)) return true;
            varIndex.emplace(key, object);
            // Stops at the first match in tree order, the same choice RebuildVarIndex makes.
            return false;
        };
        Walk<decltype(first)>(this, first);
    }
}

void engLayout::ForEachObject(bool (*visit)(engLayoutObject*, void*), void* user) {
    if (!visit) return;
    auto each = [visit, user](engLayoutObject* object) { return visit(object, user); };
    // The layout itself is not visited. A false answer from visit ends the search across all the
    // children.
    for (int i = 0; i < GetChildCount(); ++i)
        if (!Walk<decltype(each)>(GetChild(i), each)) return;
}

void engLayout::CollectResources(std::vector<std::string>& names) {
    auto collect = [&names](engLayoutObject* object) {
        object->CollectResources(names);
        return true;
    };
    // Starts at the children, because the walk calls the method of the same name on each object it
    // visits.
    for (int i = 0; i < GetChildCount(); ++i) Walk<decltype(collect)>(GetChild(i), collect);
}

void engLayout::RefreshTexts() {
    auto refresh = [](engLayoutObject* object) {
        object->RefreshText();
        return true;
    };
    for (int i = 0; i < GetChildCount(); ++i) Walk<decltype(refresh)>(GetChild(i), refresh);
}

// ---- Animations ---------------------------------------------------------------------

engLayoutObject* engLayout::AnimationTarget(const std::string& targetVar) {
    engLayoutObject* object = FindObject(targetVar);
    if (!object)
        Log(engLog::LEVEL_DEBUG, "engLayout::AddAnimation() Can't find '" + targetVar +
                                     "' object in layout '" + name + "'");
    return object;
}

bool engLayout::AddAnimationByNameToVar(const std::string& animation, int flags_,
                                        const std::string& targetVar) {
    engLayoutObject* object = AnimationTarget(targetVar);
    // A var that is not found has to stop here: AddAnimation would take the null target as the
    // root object.
    return object && AddAnimationByName(animation, flags_, object);
}

bool engLayout::AddAnimationToVar(const engLayoutAnimation& animation, int flags_,
                                  const std::string& targetVar) {
    engLayoutObject* object = AnimationTarget(targetVar);
    return object && AddAnimation(animation, flags_, object);
}

bool engLayout::AddAnimationByName(const std::string& animation, int flags_,
                                   engLayoutObject* target) {
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    // An unknown name gives -1, which GetAnimation turns into null, so one test covers both steps.
    const engLayoutAnimation* found = library->GetAnimation(library->FindAnimation(animation));
    if (!found) {
        Log(engLog::LEVEL_WARNING,
            "engLayout::AddAnimation() Can't find layout anim '" + animation + "'");
        return false;
    }
    return AddAnimation(*found, flags_, target);
}

bool engLayout::AddAnimation(const engLayoutAnimation& animation, int flags_,
                             engLayoutObject* target) {
    if (target && target->GetLayout() != this) {
        const engLayout* other = target->GetLayout();
        Log(engLog::LEVEL_WARNING, "engLayout::AddAnimation() Trying to apply anim to object(" +
                                       target->GetName() + ") from another layout(" +
                                       (other ? other->GetName() : std::string()) +
                                       ") while in (" + name + ") layout");
        return false;
    }
    // A null target means the root object.
    if (!target) {
        target = GetRootObject();
        if (!target) {
            Log(engLog::LEVEL_WARNING,
                "engLayout::AddAnimation() Trying to apply anim to empty layout");
            return false;
        }
    }
    engLayoutAnimation* copy = new engLayoutAnimation(animation);
    // The layout owns the copy until EndAnimation or DeleteAnimations deletes it. It is listed
    // before the start event goes out, so code that hears the event can find it.
    animations.push_back(copy);
    // Start receives just whether flags_ is non-zero, not its separate bits.
    copy->Start(target, flags_ != 0);
    target->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("animstart"));
    return true;
}

void engLayout::UpdateAnimations(float dt) {
    for (size_t i = 0; i < animations.size(); ++i) {
        animations[i]->Update(dt);
        if (!animations[i]->IsRunning()) {
            // The rest advance at the next call.
            EndAnimation(i);
            // EndAnimation has shortened the list and posted an event, so i no longer names the
            // same animation and the loop can't simply go on.
            return;
        }
    }
}

void engLayout::EndAnimation(size_t index) {
    engLayoutAnimation* animation = animations[index];
    // The animation leaves the list before the event is posted, so IsAnimating no longer counts it
    // when "animend" is heard. The delete comes last because the target is read from the
    // animation.
    animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(index));
    if (engLayoutObject* target = animation->GetTarget()) {
        // The animation may have moved the object under the pointer or away from it.
        target->RefreshHover();
        target->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("animend"));
    }
    delete animation;
}

void engLayout::RemoveAnimation(int index) {
    if (index < 0 || index >= GetAnimationCount()) return;
    // Removal ends in the same way as a natural finish, so the target posts "animend" here as
    // well.
    animations[static_cast<size_t>(index)]->Stop();
    EndAnimation(static_cast<size_t>(index));
}

void engLayout::RemoveAnimationsOf(engLayoutObject* object) {
    if (!object) return;
    // Going backwards, a removal shifts only entries already looked at. The size is tested again
    // inside because the event posted by a removal may lead to further ones.
    for (size_t i = animations.size(); i-- > 0;)
        if (i < animations.size() && animations[i]->GetTarget() == object)
            RemoveAnimation(static_cast<int>(i));
}

void engLayout::RemoveAnimationsOfVar(const std::string& targetVar) {
    std::vector<engLayoutObject*> objects;
    // Covers every object the search puts in the list, not just the one the var index holds.
    FindAllByVar(targetVar.c_str(), objects);
    for (engLayoutObject* object : objects) RemoveAnimationsOf(object);
}

void engLayout::RemoveAllAnimations() {
    for (size_t i = animations.size(); i-- > 0;)
        if (i < animations.size()) RemoveAnimation(static_cast<int>(i));
}

bool engLayout::IsAnimating(const engLayoutObject* object) const {
    for (const engLayoutAnimation* animation : animations)
        if (animation->GetTarget() == object) return true;
    return false;
}

engLayoutAnimation* engLayout::GetAnimation(int index) const {
    if (index < 0 || index >= GetAnimationCount()) return nullptr;
    // The layout keeps ownership, and the pointer dies when the animation ends or is removed.
    return animations[static_cast<size_t>(index)];
}
