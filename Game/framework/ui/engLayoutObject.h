// The node of every user-interface tree: a rectangle with a local transform
// inside its parent, a size, a colour and an alpha, nine behaviour flags, a
// name, a var by which game code and layout files address it, an optional
// hint, a property map and an ordered list of owned children. Widgets
// specialise it through the hooks at the end; the layout root derives from
// it too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/TaggedValue.h"
#include "framework/core/engNamedItem.h"
#include "framework/core/engObject.h"
#include "framework/core/vec2.h"
#include "framework/media/engOBB.h"
#include "framework/media/engResource.h"
#include "framework/media/engTransform.h"
#include "framework/ui/engLayoutRequest.h"

class engLayout;
class engLayoutFactory;
class engXmlNode;

// Per-object values by int key; a missing key reads as an empty value.
class LayoutPropertyMap {
public:
    const TaggedValue& Get(int key) const;
    // An empty value erases the key.
    void Set(int key, const TaggedValue& value);

    std::map<int, TaggedValue> values;
};

class engLayoutObject : public engAbstractResource,
                        public engColoredItem,
                        public engNamedItem {
public:
    // Bits of the flag word, addressed by number.
    enum : int {
        FLAG_VISIBLE = 0,
        FLAG_ENABLED = 1,
        FLAG_LOCKED = 2,         // nothing inside is picked by ChildAt
        FLAG_PAUSED = 3,         // Update stops here
        FLAG_DRAWS_SELF = 4,     // own content drawn and hit-tested
        FLAG_UPDATES = 5,        // OnUpdate is called
        FLAG_TRACKS_POINTER = 6, // hover and presses
        FLAG_FITS_CONTENT = 7,   // size follows content (widgets)
        FLAG_TAKES_PRESS = 8,    // a press on it is reported as consumed
        FLAG_COUNT = 9,
    };
    static constexpr uint32_t DEFAULT_FLAGS = 0x1F3;  // bits 0, 1, 4..8

    engLayoutObject();
    engLayoutObject(const engLayoutObject&) = delete;
    engLayoutObject& operator=(const engLayoutObject&) = delete;
    // Releases, and deletes children that an object never made valid still
    // holds.
    ~engLayoutObject() override;

    void Init() override;
    void Release() override;
    bool Load() override;
    void Unload() override;

    virtual void Update(float dt);
    virtual void UpdateTransform();
    virtual void Draw();
    virtual void DrawSelf();
    virtual void DrawChildren();
    virtual void DrawChildrenBefore();
    // Outside the framework's own draw pass: game list drawers call it.
    virtual void DrawContent() { OnDrawContent(); }
    // Engine pointer action at a screen point; true when a press was taken.
    virtual bool OnPointer(int kind, const vec2<int>& point);
    virtual bool Key(int key, bool down) { return OnKey(key, down); }
    virtual bool Char(int character) { return OnChar(character); }
    virtual void SetFocused(bool focused) { OnFocus(focused); }
    virtual void LoadAll();
    virtual void UnloadAll();
    virtual bool HitTestDeep(const vec2<int>& point);

    engLayoutObject* GetParent() const { return parent; }
    const std::string& GetClassName() const { return className; }

    void SetPosition(float x, float y) { SetPosition(vec2<float>(x, y)); }
    virtual void SetPosition(const vec2<float>& p);
    const vec2<float>& GetPosition() const { return local.GetPosition(); }
    void SetSize(float s) { SetSize(s, s); }
    void SetSize(float w, float h) { SetSize(vec2<float>(w, h)); }
    virtual void SetSize(const vec2<float>& s);
    const vec2<float>& GetSize() const { return size; }
    virtual void SetScale(const vec2<float>& s);
    void SetScale(float x, float y) { SetScale(vec2<float>(x, y)); }
    void SetScale(float s) { SetScale(s, s); }
    const vec2<float>& GetScale() const { return local.GetScale(); }
    virtual void SetAngle(float degrees);
    float GetAngle() const { return local.GetAngle(); }
    virtual void SetWorldPosition(const vec2<float>& p);
    vec2<float> GetWorldPosition() const { return world.GetPosition(); }
    bool IsHovered() const { return hovered; }
    void SetVar(const char* text);
    const std::string& GetVar() const { return var; }
    engLayout* GetLayout() const { return layout; }
    virtual void SetAlpha(float value);
    float GetAlpha() const { return alpha; }
    void SetHintText(const wchar_t* text);
    const std::wstring& GetHintText() const;
    void SetHintId(int id) { hintId = id; }
    int GetHintId() const { return hintId; }
    void SetDrawnBefore(bool value) { drawnBefore = value; }
    bool IsDrawnBefore() const { return drawnBefore; }
    bool SkipsFocusPick() const { return skipFocusPick; }
    // Content parts drawn (text glyph quads, image slices).
    virtual int GetPartCount() { return 0; }
    virtual void SetFlag(int bit, bool value);
    bool GetFlag(int bit) const { return (flags >> bit) & 1u; }
    void SendValue(const TaggedValue& value, int index);

    void AddChild(engLayoutObject* child, bool keepScreenPosition, bool uniqueNames);
    virtual void InsertChild(int index, engLayoutObject* child, bool keepScreenPosition,
                             bool uniqueNames);
    // The child stays alive; the caller owns it again.
    virtual void RemoveChild(engLayoutObject* child, bool keepScreenPosition);
    int GetIndexInParent() const;
    // Null for an index outside the list.
    engLayoutObject* GetChild(int index) const;
    // The top-most visible, unlocked descendant whose box holds the point.
    virtual engLayoutObject* ChildAt(const vec2<float>& point);
    engLayoutObject* FindChild(const std::string& childName) const;
    int IndexOfChild(const engLayoutObject* child) const;
    int GetChildCount() const { return static_cast<int>(children.size()); }
    int FindAllByVar(const char* text, std::vector<engLayoutObject*>& out);
    engLayoutObject* FindByVar(const char* text);

    const LayoutPropertyMap& GetProperties() const { return properties; }
    LayoutPropertyMap& GetProperties() { return properties; }
    const Matrix3& GetLocalMatrix() const { return local.GetMatrix(); }
    const Matrix3& GetWorldMatrix() const { return world.GetMatrix(); }
    const engOBB& GetOBB();

    virtual void LoadFromXml(const engXmlNode& element);
    virtual void SaveToXml(engXmlNode& element);
    // A fresh copy through the factory of the class name; null without one.
    // The copy has no parent or layout and has not run Init.
    virtual engLayoutObject* Clone();

    // Queued in the layout under name, or under the var when name is null;
    // nothing without a layout or a name.
    void PostEvent(int kind, const TaggedValue& value, const char* eventName = nullptr);
    void WorldToLocal(vec2<float>& out, const vec2<float>& in) const;
    void LocalToWorld(vec2<float>& out, const vec2<float>& in) const;
    void ApplyDrawColor();
    void ApplyDrawColor(const TBaseColor<int>& c);
    void GetDrawColor(TBaseColor<int>& out) const { GetDrawColor(out, color); }
    // Faded by the alpha while it is not 1.
    void GetDrawColor(TBaseColor<int>& out, const TBaseColor<int>& c) const;

    // Kinds 2 to 8 change properties (false when the value does not
    // convert); others go to OnRequest.
    bool ApplyRequest(const engLayoutRequest& request);
    bool ApplyValue(int kind, const TaggedValue& value);
    bool IsVisibleInTree() const;
    // Hands {kind, sender, name, value} to this object's OnChildEvent.
    void PassChildEvent(engLayoutObject* sender, int kind, const char* eventName,
                        const TaggedValue& value);
    void SetLayout(engLayout* target);
    // Renames object and its subtree so that no name is found in root.
    static void MakeNamesUnique(engLayoutObject* root, engLayoutObject* object);

    // Hooks.
    virtual bool OnInit() { return true; }
    virtual void OnRelease() {}
    virtual void OnUpdate(float /*dt*/) {}
    virtual void OnTransformChanged() {}
    virtual void OnDraw() {}
    virtual void OnDrawContent() {}
    virtual void OnPointerRaw(int /*kind*/, int /*x*/, int /*y*/) {}
    virtual void OnHover(bool /*inside*/) {}
    virtual void OnPointerMove(int /*x*/, int /*y*/) {}
    virtual void OnButton(int /*button*/, bool /*down*/) {}
    virtual void OnFocus(bool /*focused*/) {}
    virtual bool OnKey(int /*key*/, bool /*down*/) { return false; }
    virtual bool OnChar(int /*character*/) { return false; }
    virtual bool OnLoad() { return true; }
    virtual bool OnUnload() { return true; }
    virtual void OnLayoutChanged() {}
    virtual void OnMoved() {}
    virtual void OnResized() {}
    virtual void OnRotated() {}
    virtual void OnScaled() {}
    virtual void OnAlphaChanged() {}
    virtual void OnAttached() {}
    virtual void OnChildAdded(engLayoutObject* /*child*/) {}
    virtual void OnChildRemoved(engLayoutObject* /*child*/) {}
    virtual void OnParentResized() {}
    virtual void OnChildChanged(engLayoutObject* /*child*/) {}
    // Text objects reload their localised text.
    virtual void RefreshText() {}
    virtual void OnChildEvent(const engLayoutRequest& /*request*/) {}
    // Requests of kinds 0, 1 and 9 and above.
    virtual bool OnRequest(const engLayoutRequest& /*request*/) { return false; }
    virtual bool HitTest(const vec2<int>& point);
    // Widgets append the names of the images, effects and fonts they use.
    virtual void CollectResources(std::vector<std::string>& /*names*/) {}

protected:
    // A widget's own attributes, written after the common ones and before
    // the var.
    virtual void SaveOwnAttributes(engXmlNode& /*element*/) {}
    // Arrange objects place their children themselves (their positions are
    // not saved) and may size their parent (whose size is then not saved).
    virtual bool PlacesChildren() const { return false; }
    virtual bool SizesParent() const { return false; }

    // Re-evaluates hovering at the input state's pointer.
    void RefreshHover();

    // The value requests of objects that play: a bool value starts or stops
    // them (Set, with the value in on), an empty one is answered with the
    // state they are in (Answered).
    enum class PlayRequest { None, Set, Answered };
    PlayRequest ReadPlayRequest(const engLayoutRequest& request, bool playing, bool& on);

    std::string className;
    uint32_t flags = DEFAULT_FLAGS;
    engLayout* layout = nullptr;
    engLayoutObject* parent = nullptr;
    std::string var;
    int32_t hintId = -1;
    bool skipFocusPick = false;
    bool drawnBefore = false;
    vec2<float> size{50.0f, 50.0f};
    engTransform local;
    engTransform world;
    bool hovered = false;
    LayoutPropertyMap properties;
    bool transformDirty = true;
    engOBB box;
    bool boxDirty = false;
    bool alphaActive = false;
    float alpha = 1.0f;
    bool savePosition = true;
    bool saveSize = true;
    std::vector<engLayoutObject*> children;

private:
    friend class engLayoutFactory;
    friend class engLayout;

    void DeleteChildren();
};
