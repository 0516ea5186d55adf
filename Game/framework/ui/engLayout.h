// The root of one user-interface tree, loaded from "Layouts/<name>.xml": an
// index of its objects by var, the queue of the events they post, the
// keyboard focus, the running layout animations and an optional listener
// through which a dialog observes and filters drawing, input and events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

class engFile;
class engLayoutAnimation;
class engXml;

class engLayout : public engLayoutObject {
public:
    // The observer a dialog attaches; the layout owns it.
    class Listener {
    public:
        Listener() = default;
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;
        virtual ~Listener() = default;

        // False skips the whole draw.
        virtual bool BeforeDraw() { return true; }
        virtual void AfterDraw() {}
        // Around each object's Draw: before (false skips the subtree), after.
        virtual bool DrawObject(engLayoutObject* object, bool before);
        // False skips the animations and the tree update.
        virtual bool BeforeUpdate(float /*dt*/) { return true; }
        // Each false drops the input.
        virtual bool BeforePointer(int /*kind*/, int /*x*/, int /*y*/) { return true; }
        virtual bool BeforeKey(int /*key*/, bool /*down*/) { return true; }
        virtual bool BeforeChar(int /*character*/) { return true; }
        // False discards the event before it is queued.
        virtual bool FilterEvent(const engLayoutRequest& /*event*/) { return true; }
        virtual void OnHoverEnter(engLayoutObject* /*object*/) {}
        virtual void OnHoverLeave(engLayoutObject* /*object*/) {}

        engLayout* layout = nullptr;
    };

    engLayout();
    ~engLayout() override;

    void Init() override;
    void Release() override;
    // Loads the whole tree when it is not loaded; always true.
    bool Load() override;
    void Unload() override;
    void Update(float dt) override;
    void Draw() override;
    // Presses (kinds 4 to 8) also move the focus; true when one did.
    bool OnPointer(int kind, const vec2<int>& point) override;
    bool Key(int key, bool down) override;
    bool Char(int character) override;
    void LoadAll() override;
    void UnloadAll() override;
    // A copy under the same name with a copy of every object; its own file
    // is not read again.
    engLayoutObject* Clone() override;

    // Each returns whether the layout is valid afterwards.
    virtual bool LoadFromFile(engFile& file);
    virtual bool Load(const std::string& layoutName);
    // Writes under the language folder, which must be one of the game's
    // languages; false with a log line otherwise or when writing fails.
    virtual bool Save();
    virtual bool SaveAs(const std::string& layoutName, bool rename);
    // Replaces the file whole or leaves it as it was.
    virtual bool SaveToFile(const std::string& path);
    virtual bool SetFocusByVar(const std::string& focusVar);
    // False for an object of another layout.
    virtual bool SetFocus(engLayoutObject* object);
    engLayoutObject* GetFocus() const { return focus; }
    virtual void PostEvent(engLayoutObject* sender, int kind, const char* eventName,
                           const TaggedValue& value);
    virtual void PostEventRecord(const engLayoutRequest& event);
    // Moves the oldest event into out; false when none is queued.
    virtual bool PopEvent(engLayoutRequest& out);
    int GetEventCount() const { return static_cast<int>(events.size()); }
    void ClearEvents() { events.clear(); }
    void RemoveEvent(int index);
    // Null for an index outside the queue.
    const engLayoutRequest* GetEvent(int index) const;
    // Applies {kind, value} to the object of the var; false (logged) when
    // no object has it.
    virtual bool ThrowRequest(int kind, const std::string& targetVar, const TaggedValue& value);
    virtual bool AddAnimationByNameToVar(const std::string& animation, int flags,
                                         const std::string& targetVar);
    virtual bool AddAnimationToVar(const engLayoutAnimation& animation, int flags,
                                   const std::string& targetVar);
    virtual bool AddAnimationByName(const std::string& animation, int flags,
                                    engLayoutObject* target);
    // Starts a copy on the target (the root object when null), in reverse
    // when flags is not 0.
    virtual bool AddAnimation(const engLayoutAnimation& animation, int flags,
                              engLayoutObject* target);
    virtual void RemoveAnimation(int index);
    virtual void RemoveAnimationsOf(engLayoutObject* object);
    virtual void RemoveAnimationsOfVar(const std::string& targetVar);
    virtual void RemoveAllAnimations();
    bool IsAnimating(const engLayoutObject* object) const;
    bool HasAnimations() const { return !animations.empty(); }
    // Null for an index outside the list.
    engLayoutAnimation* GetAnimation(int index) const;
    int GetAnimationCount() const { return static_cast<int>(animations.size()); }
    void ShowByVar(const char* targetVar, bool visible);
    void SetListener(Listener* value);
    Listener* GetListener() const { return listener; }
    engLayoutObject* GetRootObject() const { return GetChild(0); }
    // The first object of the var in depth-first order (the layout itself
    // first); null when none.
    engLayoutObject* FindObject(const std::string& targetVar);
    // Depth-first over every descendant until visit answers false.
    void ForEachObject(bool (*visit)(engLayoutObject*, void*), void* user);
    void CollectResources(std::vector<std::string>& names) override;
    // RefreshText of every descendant (after a language change).
    void RefreshTexts();
    // Advances the animations; at most one ends per call.
    void UpdateAnimations(float dt);
    // The top-most visible object under the point that takes the focus pick.
    engLayoutObject* FindFocusable(engLayoutObject* from, const vec2<float>& point);

    // An object left the tree with its subtree: drops the lookup cache and
    // the var entries that pointed into it.
    void ForgetObjects(engLayoutObject* subtree);

    // "Layouts/<name>.xml".
    std::string FilePath() const;

private:
    // Position 0, 0, no turn, scale 1 and the screen's size.
    void ResetPlacement();
    // The root's size and var, its objects, then Init over the tree.
    bool ReadTree(engXml& document);
    // The object of the var, or null with a log line.
    engLayoutObject* AnimationTarget(const std::string& targetVar);
    void RebuildVarIndex();
    // Ends animation i: hover at the pointer again, "animend", deleted.
    void EndAnimation(size_t index);
    void DeleteAnimations();

    std::vector<engLayoutRequest> events;
    Listener* listener = nullptr;
    std::map<HashStringBase<32>, engLayoutObject*> varIndex;
    engLayoutObject* focus = nullptr;
    std::vector<engLayoutAnimation*> animations;
    std::string lastVar;
    engLayoutObject* lastObject = nullptr;
};
