#include "framework/ui/engLayoutObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The point through the inverse of m (cofactors over the determinant); a
// matrix without an inverse leaves the point as it is.
vec2<float> InverseTransform(const Matrix3& m, const vec2<float>& p) {
    const float c00 = m.m11 * m.m22 - m.m12 * m.m21;
    const float c01 = m.m12 * m.m20 - m.m10 * m.m22;
    const float c02 = m.m10 * m.m21 - m.m11 * m.m20;
    const float det = m.m00 * c00 + m.m01 * c01 + m.m02 * c02;
    if (det == 0.0f) return p;
    const float inv = 1.0f / det;
    const float i00 = c00 * inv;
    const float i01 = (m.m02 * m.m21 - m.m01 * m.m22) * inv;
    const float i02 = (m.m01 * m.m12 - m.m02 * m.m11) * inv;
    const float i10 = c01 * inv;
    const float i11 = (m.m00 * m.m22 - m.m02 * m.m20) * inv;
    const float i12 = (m.m02 * m.m10 - m.m00 * m.m12) * inv;
    return vec2<float>(i00 * p.x + i01 * p.y + i02, i10 * p.x + i11 * p.y + i12);
}

// Whole-pixel sum of the local positions of object and its ancestors:
// rotation and scale are not taken into account.
vec2<float> RoundedPositionSum(const engLayoutObject* object) {
    int x = 0, y = 0;
    for (; object; object = object->GetParent()) {
        const vec2<int> p = vec2<float>::FromRounded(object->GetPosition());
        x += p.x;
        y += p.y;
    }
    return vec2<float>(static_cast<float>(x), static_cast<float>(y));
}

// A point from a list of at least two numbers, or from one number (a wholly
// numeric text included) for both components.
bool ToPoint(const TaggedValue& value, vec2<float>& out) {
    if (value.kind == TaggedValue::KIND_LIST) {
        if (value.items.size() < 2) return false;
        vec2<float> p;
        if (!value.items[0].ToFloat(p.x) || !value.items[1].ToFloat(p.y)) return false;
        out = p;
        return true;
    }
    float v = 0.0f;
    if (!value.ToFloat(v)) return false;
    out = vec2<float>(v, v);
    return true;
}

// Splits name into a base and the value of its trailing decimal digits; a
// run too long for an int counts as no digits.
bool SplitTrailingNumber(const std::string& name, std::string& base, int64_t& number) {
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return false;
    int64_t value = 0;
    for (size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > std::numeric_limits<int>::max()) return false;
    }
    base = name.substr(0, start);
    number = value;
    return true;
}

std::string Lowered(std::string text) {
    StringToLower(text);
    return text;
}

// Every name below root, lower-cased: one walk instead of one per candidate.
void CollectNames(const engLayoutObject* object, std::unordered_set<std::string>& out) {
    for (int i = 0; i < object->GetChildCount(); ++i) {
        const engLayoutObject* child = object->GetChild(i);
        out.insert(Lowered(child->GetName()));
        CollectNames(child, out);
    }
}

// taken is filled on the first name that is found below root.
void RenameUnique(const engLayoutObject* root, engLayoutObject* object,
                  std::unordered_set<std::string>& taken) {
    const std::string& current = object->GetName();
    if (taken.empty() ? root->FindChild(current) != nullptr : taken.count(Lowered(current)) != 0) {
        if (taken.empty()) CollectNames(root, taken);
        std::string base;
        int64_t number = 0;
        std::string renamed;
        if (!SplitTrailingNumber(current, base, number)) {
            renamed = current + "1";
        } else {
            renamed = base;
            for (int i = 1; i <= 998; ++i) {
                std::string candidate = base + std::to_string(number + i);
                if (!taken.count(Lowered(candidate))) {
                    renamed = std::move(candidate);
                    break;
                }
            }
        }
        object->SetName(renamed);
    }
    for (int i = 0; i < object->GetChildCount(); ++i)
        RenameUnique(root, object->GetChild(i), taken);
}

}  // namespace

// ---- LayoutPropertyMap --------------------------------------------------------------

const TaggedValue& LayoutPropertyMap::Get(int key) const {
    static const TaggedValue empty;
    const auto found = values.find(key);
    return found == values.end() ? empty : found->second;
}

void LayoutPropertyMap::Set(int key, const TaggedValue& value) {
    if (value.kind == TaggedValue::KIND_EMPTY)
        values.erase(key);
    else
        values[key] = value;
}

// ---- Life ---------------------------------------------------------------------------

engLayoutObject::engLayoutObject() { box.SetSize(size); }

engLayoutObject::~engLayoutObject() {
    Release();
    DeleteChildren();
}

void engLayoutObject::DeleteChildren() {
    std::vector<engLayoutObject*> owned;
    owned.swap(children);
    for (engLayoutObject* child : owned) delete child;
}

void engLayoutObject::Init() {
    valid = OnInit();
    for (size_t i = 0; i < children.size(); ++i) children[i]->Init();
    PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("init"));
    if (parent && !var.empty())
        parent->OnChildEvent(
            engLayoutRequest(this, engLayoutRequest::KIND_EVENT, var.c_str(), TaggedValue("init")));
}

void engLayoutObject::Release() {
    if (!valid) return;
    Unload();
    std::vector<engLayoutObject*> owned;
    owned.swap(children);
    for (engLayoutObject* child : owned) {
        child->Release();
        delete child;
    }
    OnRelease();
    valid = false;
}

bool engLayoutObject::Load() {
    if (!valid) return false;
    if (loaded) return true;
    loaded = OnLoad();
    return loaded;
}

void engLayoutObject::Unload() {
    if (loaded && OnUnload()) loaded = false;
}

void engLayoutObject::LoadAll() {
    Load();
    for (size_t i = 0; i < children.size(); ++i) children[i]->LoadAll();
}

void engLayoutObject::UnloadAll() {
    Unload();
    for (size_t i = 0; i < children.size(); ++i) children[i]->UnloadAll();
}

// ---- Frame --------------------------------------------------------------------------

void engLayoutObject::Update(float dt) {
    if (transformDirty) {
        transformDirty = false;
        UpdateTransform();
    }
    if (GetFlag(FLAG_PAUSED)) return;
    if (Load() && GetFlag(FLAG_UPDATES)) OnUpdate(dt);
    for (size_t i = 0; i < children.size(); ++i) children[i]->Update(dt);
}

void engLayoutObject::UpdateTransform() {
    if (!parent) {
        world = local;
    } else {
        const engTransform& p = parent->world;
        const float theta = p.GetAngle() * kRadiansPerDegree;
        const float co = std::cos(theta);
        const float si = std::sin(theta);
        const float t = local.GetPosition().x * p.GetScale().x;
        const float u = local.GetPosition().y * p.GetScale().y;
        const vec2<float> position(p.GetPosition().x + t * co + u * si,
                                   p.GetPosition().y - t * si + u * co);
        const vec2<float> scale(local.GetScale().x * p.GetScale().x,
                                local.GetScale().y * p.GetScale().y);
        world = engTransform(local.GetAngle() + p.GetAngle(), position, scale);
    }
    boxDirty = true;
    OnTransformChanged();
    for (engLayoutObject* child : children) child->transformDirty = true;
}

void engLayoutObject::Draw() {
    engLayout::Listener* listener = layout ? layout->GetListener() : nullptr;
    if (listener) {
        if (listener->DrawObject(this, true)) {
            DrawChildrenBefore();
            DrawSelf();
            DrawChildren();
        }
        listener->DrawObject(this, false);
    } else if (GetFlag(FLAG_VISIBLE)) {
        DrawChildrenBefore();
        DrawSelf();
        DrawChildren();
    }
}

void engLayoutObject::DrawSelf() {
    if (loaded && GetFlag(FLAG_DRAWS_SELF) && color.a > 0 && alpha > 0.0f) OnDraw();
}

void engLayoutObject::DrawChildren() {
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->drawnBefore) children[i]->Draw();
}

void engLayoutObject::DrawChildrenBefore() {
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->drawnBefore) children[i]->Draw();
}

// ---- Pointer ------------------------------------------------------------------------

bool engLayoutObject::OnPointer(int kind, const vec2<int>& point) {
    if (!GetFlag(FLAG_VISIBLE) || !GetFlag(FLAG_ENABLED)) return false;
    engLayout::Listener* listener = layout ? layout->GetListener() : nullptr;
    bool result = false;
    if (GetFlag(FLAG_TRACKS_POINTER)) {
        OnPointerRaw(kind, point.x, point.y);
        if (kind != IEngine::MOUSE_WHEEL) {
            const bool inside = HitTest(point);
            if (inside != hovered) {
                OnHover(inside);
                if (listener) {
                    if (inside)
                        listener->OnHoverEnter(this);
                    else
                        listener->OnHoverLeave(this);
                }
                hovered = inside;
            } else if (hovered) {
                OnPointerMove(point.x, point.y);
            }
        }
        if (hovered) {
            switch (kind) {
                case IEngine::MOUSE_LEFT_UP:
                case IEngine::MOUSE_RIGHT_UP:
                case IEngine::MOUSE_MIDDLE_UP:
                    OnButton(kind - IEngine::MOUSE_LEFT_UP, false);
                    break;
                case IEngine::MOUSE_LEFT_DOWN:
                case IEngine::MOUSE_RIGHT_DOWN:
                case IEngine::MOUSE_MIDDLE_DOWN:
                    OnButton(kind - IEngine::MOUSE_LEFT_DOWN, true);
                    result = GetFlag(FLAG_TAKES_PRESS);
                    break;
                case IEngine::MOUSE_MOVE:
                case IEngine::MOUSE_DRAG: OnPointerMove(point.x, point.y); break;
                default: break;
            }
        }
    }
    // By index: a child's hook may add children.
    for (size_t i = 0; i < children.size(); ++i) children[i]->OnPointer(kind, point);
    return result;
}

void engLayoutObject::RefreshHover() { OnPointer(IEngine::MOUSE_MOVE, engInput::Instance()->pointer); }

bool engLayoutObject::HitTest(const vec2<int>& point) {
    return GetOBB().Contains(vec2<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
}

bool engLayoutObject::HitTestDeep(const vec2<int>& point) {
    if (GetFlag(FLAG_DRAWS_SELF) && GetFlag(FLAG_VISIBLE) && HitTest(point)) return true;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->HitTestDeep(point)) return true;
    return false;
}

engLayoutObject* engLayoutObject::ChildAt(const vec2<float>& point) {
    if (!GetFlag(FLAG_VISIBLE) || GetFlag(FLAG_LOCKED)) return nullptr;
    for (size_t i = children.size(); i-- > 0;) {
        engLayoutObject* child = children[i];
        if (engLayoutObject* found = child->ChildAt(point)) return found;
        if (child->GetFlag(FLAG_VISIBLE) && !child->GetFlag(FLAG_LOCKED) &&
            child->GetOBB().Contains(point))
            return child;
    }
    return nullptr;
}

// ---- Transform and look -------------------------------------------------------------

void engLayoutObject::SetPosition(const vec2<float>& p) {
    if (!local.SetPosition(p)) return;
    transformDirty = true;
    OnMoved();
    if (parent) parent->OnChildChanged(this);
    RefreshHover();
}

void engLayoutObject::SetSize(const vec2<float>& s) {
    if (s.x == size.x && s.y == size.y) return;
    size = s;
    box.SetSize(size);
    // The resized box waits for placement like a moved one.
    boxDirty = true;
    transformDirty = true;
    OnResized();
    for (size_t i = 0; i < children.size(); ++i) children[i]->OnParentResized();
    if (parent) parent->OnChildChanged(this);
}

void engLayoutObject::SetScale(const vec2<float>& s) {
    if (!local.SetScale(s)) return;
    transformDirty = true;
    OnScaled();
    if (parent) parent->OnChildChanged(this);
}

void engLayoutObject::SetAngle(float degrees) {
    if (!local.SetAngle(degrees)) return;
    transformDirty = true;
    OnRotated();
    if (parent) parent->OnChildChanged(this);
}

void engLayoutObject::SetWorldPosition(const vec2<float>& p) {
    if (!parent) {
        SetPosition(p);
        return;
    }
    SetPosition(InverseTransform(parent->GetWorldMatrix(), p));
}

void engLayoutObject::SetVar(const char* text) {
    const char* wanted = text ? text : "";
    if (var != wanted) var = wanted;
}

void engLayoutObject::SetAlpha(float value) {
    if (value == alpha) return;
    alpha = value;
    alphaActive = alpha != 1.0f;
    OnAlphaChanged();
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetAlpha(value);
}

void engLayoutObject::SetHintText(const wchar_t* text) {
    StringTable* table = StringTable::Instance();
    if (hintId >= 0 && hintId < table->GetRowCount()) table->SetText(hintId, text ? text : L"");
}

const std::wstring& engLayoutObject::GetHintText() const {
    return StringTable::Instance()->GetText(hintId);
}

void engLayoutObject::SetFlag(int bit, bool value) {
    if (bit < 0 || bit >= FLAG_COUNT || GetFlag(bit) == value) return;
    if (value)
        flags |= 1u << bit;
    else
        flags &= ~(1u << bit);
    if (bit == FLAG_VISIBLE && !value) {
        if (hovered) {
            hovered = false;
            OnHover(false);
        }
    } else if ((bit == FLAG_VISIBLE || bit == FLAG_ENABLED) && value) {
        // Shown or enabled under a resting pointer: hover without motion.
        RefreshHover();
    }
}

const engOBB& engLayoutObject::GetOBB() {
    if (boxDirty) {
        boxDirty = false;
        box.Update(world);
    }
    return box;
}

void engLayoutObject::WorldToLocal(vec2<float>& out, const vec2<float>& in) const {
    out = InverseTransform(GetWorldMatrix(), in);
}

void engLayoutObject::LocalToWorld(vec2<float>& out, const vec2<float>& in) const {
    const Matrix3& m = GetWorldMatrix();
    out = vec2<float>(in.x * m.m00 + in.y * m.m01 + m.m02, in.x * m.m10 + in.y * m.m11 + m.m12);
}

void engLayoutObject::ApplyDrawColor() { ApplyDrawColor(color); }

void engLayoutObject::ApplyDrawColor(const TBaseColor<int>& c) {
    TBaseColor<int> out;
    GetDrawColor(out, c);
    if (g_Engine) g_Engine->SetColor(out.r, out.g, out.b, out.a);
}

void engLayoutObject::GetDrawColor(TBaseColor<int>& out, const TBaseColor<int>& c) const {
    if (!alphaActive) {
        out = c;
        return;
    }
    // All four fade, so colours darken as they go.
    const auto fade = [this](int component) {
        float f = static_cast<float>(component) * (1.0f / 255.0f) * alpha;
        f = std::clamp(f, 0.0f, 1.0f);
        return std::clamp(static_cast<int>(f * 255.0f), 0, 255);
    };
    out = TBaseColor<int>(fade(c.r), fade(c.g), fade(c.b), fade(c.a));
}

// ---- Requests and events -------------------------------------------------------------

bool engLayoutObject::ApplyRequest(const engLayoutRequest& request) {
    const TaggedValue& value = request.value;
    switch (request.kind) {
        case engLayoutRequest::KIND_VISIBLE:
        case engLayoutRequest::KIND_ENABLED: {
            bool on = false;
            if (!value.ToBool(on)) return false;
            SetFlag(request.kind == engLayoutRequest::KIND_VISIBLE ? FLAG_VISIBLE : FLAG_ENABLED,
                    on);
            return true;
        }
        case engLayoutRequest::KIND_POSITION: {
            vec2<float> p;
            if (!ToPoint(value, p)) return false;
            SetPosition(p);
            return true;
        }
        case engLayoutRequest::KIND_ANGLE: {
            float degrees = 0.0f;
            if (!value.ToFloat(degrees)) return false;
            SetAngle(degrees);
            return true;
        }
        case engLayoutRequest::KIND_SCALE: {
            vec2<float> s;
            float uniform = 0.0f;
            if (ToPoint(value, s))
                SetScale(s);
            else if (value.ToFloat(uniform))
                SetScale(uniform);
            else
                return false;
            return true;
        }
        case engLayoutRequest::KIND_COLOR: {
            TBaseColor<int> c;
            if (!value.ToColor(c)) return false;
            SetColor(c);
            return true;
        }
        case engLayoutRequest::KIND_ALPHA: {
            float a = 0.0f;
            if (!value.ToFloat(a)) return false;
            SetAlpha(a);
            return true;
        }
        default: return OnRequest(request);
    }
}

bool engLayoutObject::ApplyValue(int kind, const TaggedValue& value) {
    return ApplyRequest(engLayoutRequest(nullptr, kind, "", value));
}

void engLayoutObject::SendValue(const TaggedValue& value, int index) {
    ApplyValue(engLayoutRequest::KIND_VALUE + index, value);
}

engLayoutObject::PlayRequest engLayoutObject::ReadPlayRequest(const engLayoutRequest& request,
                                                               bool playing, bool& on) {
    if (request.kind != engLayoutRequest::KIND_VALUE) return PlayRequest::None;
    if (request.value.ToBool(on)) return PlayRequest::Set;
    if (request.value.kind != TaggedValue::KIND_EMPTY) return PlayRequest::None;
    PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(playing));
    return PlayRequest::Answered;
}

void engLayoutObject::PostEvent(int kind, const TaggedValue& value, const char* eventName) {
    if (!layout) return;
    if (!eventName) {
        if (var.empty()) return;
        eventName = var.c_str();
    }
    layout->PostEvent(this, kind, eventName, value);
}

void engLayoutObject::PassChildEvent(engLayoutObject* sender, int kind, const char* eventName,
                                     const TaggedValue& value) {
    OnChildEvent(engLayoutRequest(sender, kind, eventName, value));
}

bool engLayoutObject::IsVisibleInTree() const {
    for (const engLayoutObject* o = this; o; o = o->parent)
        if (!o->GetFlag(FLAG_VISIBLE)) return false;
    return true;
}

// ---- Tree ---------------------------------------------------------------------------

void engLayoutObject::SetLayout(engLayout* target) {
    if (target == layout) return;
    if (layout && layout->GetFocus() == this) layout->SetFocus(nullptr);
    layout = target;
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetLayout(target);
    OnLayoutChanged();
}

void engLayoutObject::MakeNamesUnique(engLayoutObject* root, engLayoutObject* object) {
    if (!root || !object) return;
    // Most names are free: the tree is walked for a set of names only when
    // one is not.
    std::unordered_set<std::string> taken;
    RenameUnique(root, object, taken);
}

void engLayoutObject::AddChild(engLayoutObject* child, bool keepScreenPosition,
                               bool uniqueNames) {
    InsertChild(GetChildCount(), child, keepScreenPosition, uniqueNames);
}

void engLayoutObject::InsertChild(int index, engLayoutObject* child, bool keepScreenPosition,
                                  bool uniqueNames) {
    if (!child) return;
    if (uniqueNames) {
        engLayoutObject* root = layout;
        if (!root) {
            root = this;
            while (root->parent) root = root->parent;
        }
        MakeNamesUnique(root, child);
    }
    child->parent = this;
    child->SetLayout(layout);
    if (keepScreenPosition) child->SetPosition(child->GetPosition() - RoundedPositionSum(this));
    if (index < 0 || index + 1 > GetChildCount())
        children.push_back(child);
    else
        children.insert(children.begin() + index, child);
    OnChildAdded(child);
    child->OnAttached();
}

void engLayoutObject::RemoveChild(engLayoutObject* child, bool keepScreenPosition) {
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end()) return;
    if (keepScreenPosition) child->SetPosition(child->GetPosition() + RoundedPositionSum(this));
    engLayout* owner = child->layout;
    child->SetLayout(nullptr);
    // Looked up again: the layout hooks may have changed the list.
    const auto still = std::find(children.begin(), children.end(), child);
    if (still != children.end()) children.erase(still);
    // The layout must not hand out objects that left it.
    if (owner) owner->ForgetObjects(child);
    OnChildRemoved(child);
}

int engLayoutObject::GetIndexInParent() const { return parent ? parent->IndexOfChild(this) : 0; }

engLayoutObject* engLayoutObject::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children[static_cast<size_t>(index)];
}

int engLayoutObject::IndexOfChild(const engLayoutObject* child) const {
    const auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

engLayoutObject* engLayoutObject::FindChild(const std::string& childName) const {
    // Letter case folds byte for byte, so names of other lengths never match.
    for (engLayoutObject* child : children)
        if (child->GetName().size() == childName.size() &&
            StringCompareNoCase(child->GetName(), childName) == 0)
            return child;
    for (engLayoutObject* child : children)
        if (engLayoutObject* found = child->FindChild(childName)) return found;
    return nullptr;
}

int engLayoutObject::FindAllByVar(const char* text, std::vector<engLayoutObject*>& out) {
    int count = 0;
    if (text && StringCompareNoCase(var, text) == 0) {
        out.push_back(this);
        ++count;
    }
    for (size_t i = 0; i < children.size(); ++i) count += children[i]->FindAllByVar(text, out);
    return count;
}

engLayoutObject* engLayoutObject::FindByVar(const char* text) {
    if (text && StringCompareNoCase(var, text) == 0) return this;
    for (size_t i = 0; i < children.size(); ++i)
        if (engLayoutObject* found = children[i]->FindByVar(text)) return found;
    return nullptr;
}

// ---- XML ----------------------------------------------------------------------------

void engLayoutObject::LoadFromXml(const engXmlNode& element) {
    valid = true;
    if (!className.empty()) {
        vec2<float> point;
        if (element.GetAttributeVec2("center", point))
            local = engTransform(local.GetAngle(), point, local.GetScale());
        float angle = 0.0f;
        if (element.GetAttributeFloat("angle", angle))
            local = engTransform(angle, local.GetPosition(), local.GetScale());
        if (element.GetAttributeVec2("scale", point))
            local = engTransform(local.GetAngle(), local.GetPosition(), point);
        element.GetAttributeVec2("size", size);
        element.GetAttributeColor("color", color);
        element.GetAttribute("var", var);
        element.GetAttributeInt("hint", hintId);
        element.GetAttributeBool("before", drawnBefore);
        const char* const flagNames[] = {"visible", "enabled", "locked", "paused"};
        for (int bit = 0; bit < 4; ++bit) {
            bool on = false;
            if (!element.GetAttributeBool(flagNames[bit], on)) continue;
            if (on)
                flags |= 1u << bit;
            else
                flags &= ~(1u << bit);
        }
    }
    transformDirty = true;
    box.SetSize(size);
    boxDirty = true;

    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    for (engXmlNode child = element.FirstChildElement("obj"); child;
         child = child.NextSiblingElement("obj")) {
        std::string word;
        child.GetAttribute("class", word);
        engLayoutFactory* factory = registry->Find(word.c_str());
        if (!factory) continue;
        std::string childName;
        child.GetAttribute("name", childName);
        engLayoutObject* object = factory->Create(childName.c_str());
        AddChild(object, false, true);
        object->LoadFromXml(child);
    }
}

void engLayoutObject::SaveToXml(engXmlNode& element) {
    if (!className.empty()) {
        element.SetAttribute("class", className);
        element.SetAttribute("name", name);
        if (savePosition && !(parent && parent->PlacesChildren()))
            element.SetAttributeVec2("center", local.GetPosition());
        const bool sizedByChild = std::any_of(children.begin(), children.end(),
                                              [](engLayoutObject* c) { return c->SizesParent(); });
        if (saveSize && !sizedByChild) element.SetAttributeVec2("size", size);
        element.SetAttributeFloat("angle", local.GetAngle());
        element.SetAttributeVec2("scale", local.GetScale());
        element.SetAttributeColor("color", color);
        if (hintId >= 0) element.SetAttributeInt("hint", hintId);
        element.SetAttributeBool("visible", GetFlag(FLAG_VISIBLE));
        element.SetAttributeBool("enabled", GetFlag(FLAG_ENABLED));
        element.SetAttributeBool("locked", GetFlag(FLAG_LOCKED));
        element.SetAttributeBool("paused", GetFlag(FLAG_PAUSED));
        element.SetAttributeBool("before", drawnBefore);
        SaveOwnAttributes(element);
    }
    if (!var.empty()) element.SetAttribute("var", var);
    for (engLayoutObject* child : children) {
        engXmlNode node = element.AddChildElement("obj");
        child->SaveToXml(node);
    }
}

engLayoutObject* engLayoutObject::Clone() {
    engLayoutFactory* factory = LayoutFactoryRegistry::Instance()->Find(className.c_str());
    if (!factory) return nullptr;
    engXml document;
    engXmlNode& root = document.CreateRoot("root");
    SaveToXml(root);
    std::string copyName;
    root.GetAttribute("name", copyName);
    engLayoutObject* copy = factory->Create(copyName.c_str());
    copy->LoadFromXml(root);
    return copy;
}
