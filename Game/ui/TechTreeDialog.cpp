/*
 * Shows the technologies as a chart of boxes joined by arrows, which can be scrolled, zoomed and
 * paged. BuildLayout makes the chart once in a layout that outlives the dialogs, so it has to run
 * before a dialog is constructed. Open then fills the boxes from the nodes and creates the swyper.
 * From there the slider and the held buttons go through ScrollTo, and swipes through ApplySwipe;
 * both meet in PlaceAndCull, which moves the container and hides boxes outside the view. The draw
 * listener clips the container to its frame.
 */
#include "ui/TechTreeDialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/GameSettings.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/core/engXml.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/Swyper.h"
#include "world/World.h"

// When set, pointing at a box with the control key held completes its research; see OnInput.
extern bool DeveloperMode;

namespace {

constexpr float ICON_SIDE = 50.0f;
const TBaseColor<int> kOpenTitle(255, 255, 255, 255);
const TBaseColor<int> kLockedTitle(190, 160, 100, 255);

// Accepts a null object, so optional parts of a layout need no check at the call.
void Show(engLayoutObject* object, bool visible) {
    if (object) object->SetFlag(engLayoutObject::FLAG_VISIBLE, visible);
}

bool Shown(const engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }

void SetText(engLayoutObject* object, const std::string& text) {
    if (object) object->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(text));
}

// The product of the scales of the object's ancestors.
vec2<float> AncestorScale(const engLayoutObject* object) {
    vec2<float> s(1.0f, 1.0f);
    // The walk starts at the parent, so the object's own scale is left out and callers multiply it
    // in where they need it. Parents scaled 0.5 and 0.5 give 0.25; a null object gives 1.
    for (const engLayoutObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent()) {
        s.x *= p->GetScale().x;
        s.y *= p->GetScale().y;
    }
    return s;
}

bool Contains(engLayoutObject* object, const vec2<int>& point) { return object && object->HitTest(point); }

// A box or page button carries its technology as the pair (node index, tier).
constexpr int VALUE_PROPERTY = 0;
const int GO_INVENTORY = static_cast<int>(HASH_GO_INVENTORY);

TaggedValue NodeValue(const TechNode& node) { return TaggedValue::FromIntPair({node.index, node.tier}); }

// -1 when the object carries no number.
int IntValue(const engLayoutObject* object) {
    int value = -1;
    if (!object || !object->GetProperties().Get(VALUE_PROPERTY).ToInt(value)) return -1;
    return value;
}

// The reverse of SetNodeValue. Null when the object carries no pair, as with an icon slot, which
// holds a single recipe index instead.
TechNode* NodeOf(const engLayoutObject* object) {
    if (!object) return nullptr;
    std::pair<int, int> at;
    if (!object->GetProperties().Get(VALUE_PROPERTY).ToCell(at)) return nullptr;
    return Reciper::Instance()->GetTechNode(at.first, at.second);
}

void SetNodeValue(engLayoutObject* object, const TechNode& node) {
    if (object) object->GetProperties().Set(VALUE_PROPERTY, NodeValue(node));
}

void Fade(engLayout* layout, engLayoutObject* object, float from, float to, const char* easing, float delay) {
    if (!layout || !object) return;
    engLayoutAnimation fade;
    engLayoutAnimation::Value* alpha = fade.AddValueEased(engLayoutAnimation::PROP_FADE, easing);
    alpha->SetStart(from);
    alpha->SetEnd(to);
    alpha->SetDelay(delay);
    alpha->SetTime(0.7f);
    layout->AddAnimation(fade, 0, object);
}

// Copies of one object from a single reading of it: every box is a copy of
// the same template, and writing the template out once per box doubled the
// cost of building the chart.
class Stamp {
public:
    // With a null source or no factory for its class, node stays null and Make returns null, so a
    // layout may lack an arrow template.
    explicit Stamp(engLayoutObject* source) {
        if (!source) return;
        factory = LayoutFactoryRegistry::Instance()->Find(source->GetClassName().c_str());
        if (!factory) return;
        Read(source);
        // A copy renames the children whose names repeat, which means
        // walking every name of the copy once per clash; a first copy's
        // reading already carries those names, so later copies keep them
        // as they are.
        engLayoutObject* first = Make();
        if (!first) return;
        Read(first);
        delete first;
    }
    // The caller owns the copy until it gives it to a parent. A set node implies a set factory,
    // since Read runs only after the factory was found.
    engLayoutObject* Make() const {
        if (!node) return nullptr;
        engLayoutObject* copy = factory->Create(name.c_str());
        copy->LoadFromXml(*node);
        return copy;
    }

private:
    // The node points into the document, so clearing the document ends the previous reading, and
    // the two must be replaced together.
    void Read(engLayoutObject* source) {
        document.Clear();
        engXmlNode& root = document.CreateRoot("root");
        source->SaveToXml(root);
        name.clear();
        root.GetAttribute("name", name);
        node = &root;
    }

    engXml document;
    engXmlNode* node = nullptr;
    engLayoutFactory* factory = nullptr;
    std::string name;
};

// The nearest ancestor that is a box.
engLayoutObject* BoxAround(engLayoutObject* object) {
    for (engLayoutObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent())
        if (p->GetVar() == "item") return p;
    return nullptr;
}

// The timer calls back into the dialog by pointer, so it has to be stopped before the dialog goes
// and before a new one is added under the same id.
void StopAnimateTimer() {
    TimerManager* timers = TimerManager::PeekInstance();
    if (!timers) return;
    if (auto* timer = dynamic_cast<engCallMethodTimer<TechTreeDialog>*>(timers->FindTimer(TechTreeDialog::ANIMATE_TIMER)))
        timer->Stop(true);
}

}  // namespace

// ---- The shared layout ----------------------------------------------------------------

void TechTreeDialog::ReleaseSharedLayout() {
    // The boxes and the container belong to the layout, so these pointers are dropped before it is
    // deleted. An empty list also lets the next BuildLayout fill it anew.
    boxes.clear();
    container = nullptr;
    sharedLayout.reset();
}

void TechTreeDialog::BuildLayout() {
    // A layout already built is kept as it is; ReleaseSharedLayout has to come first for a
    // rebuild.
    if (sharedLayout) return;
    // Every box and arrow asks after the same pictures.
    const FileLookupScope lookups;
    const GameSettings* settings = GameSettings::PeekInstance();
    const bool phone = settings && settings->UsesPhoneLayouts();
    sharedLayout = std::make_unique<engLayout>();
    // A phone falls back to the common layout when its own does not load.
    if (!sharedLayout->Load(phone ? "tech_tree_iphone" : "tech_tree") && phone) sharedLayout->Load("tech_tree");
    engLayout* layout = sharedLayout.get();

    container = layout->FindObject("container");
    contentOrigin = container ? container->GetPosition() : vec2<float>();
    engLayoutObject* templ = layout->FindObject("template");
    if (boxes.empty() && templ && container) {
        engLayoutObject* item = templ->FindByVar("item");
        engLayoutObject* right = templ->FindByVar("right");
        engLayoutObject* up = templ->FindByVar("up");
        engLayoutObject* down = templ->FindByVar("down");
        if (item) {
            const Stamp boxStamp(item);
            const Stamp rightStamp(right);
            const Stamp upStamp(up);
            const Stamp downStamp(down);
            // Both corners start at the origin and grow with each box, so the area measured below
            // includes the origin itself.
            vec2<float> low = contentOrigin;
            vec2<float> high = contentOrigin;
            auto addArrow = [](const Stamp& source, float w, float h) -> engLayoutObject* {
                engLayoutObject* arrow = source.Make();
                if (!arrow) return nullptr;
                arrow->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
                container->AddChild(arrow, false, false);
                arrow->SetSize(w, h);
                return arrow;
            };
            Reciper* book = Reciper::Instance();
            for (int t = 0; t < Reciper::TECH_TIERS; ++t) {
                for (const TechNode& node : book->techTree[t]) {
                    // A node without recipes gets no box. Open skips the same nodes, which is what
                    // keeps its walk in step with the boxes list.
                    if (node.recipes.empty()) continue;
                    engLayoutObject* box = boxStamp.Make();
                    if (!box) continue;
                    container->AddChild(box, false, false);
                    SetNodeValue(box, node);
                    boxes.push_back(box);
                    const int n = node.index;
                    const float w = box->GetSize().x * box->GetScale().x;
                    const float h = box->GetSize().y * box->GetScale().y;
                    // Positions are box centres. With a width of 100 and a gap of 20, column 2 is
                    // centred 2 * 100 + 50 + 2 * 20 = 290 right of the origin. Tiers go downwards
                    // in the same way, and even columns sit lower by EVEN_COLUMN_DROP.
                    const vec2<float> at(contentOrigin.x + n * w + w / 2 + (n >= 1 ? n * COLUMN_GAP : 0.0f),
                                         contentOrigin.y + t * h + h / 2 + (n % 2 == 0 ? EVEN_COLUMN_DROP : 0.0f) +
                                             (t >= 1 ? t * TIER_GAP : 0.0f));
                    box->SetPosition(at);
                    low.x = std::min(low.x, at.x - w / 2);
                    low.y = std::min(low.y, at.y - h / 2);
                    high.x = std::max(high.x, at.x + w / 2);
                    high.y = std::max(high.y, at.y + h / 2);
                    // The distance between two column centres, taken from the first box. Open uses
                    // it to find where a changed node lies.
                    if (columnPitch == 0.0f) columnPitch = w + COLUMN_GAP;
                    // An arrow is drawn along a row to a later column, or along a column to
                    // another tier. A link that changes both gets none.
                    for (const TechLink& link : node.successors) {
                        if (right && link.tier == t && link.index > n) {
                            // The arrow covers the gap and any columns it passes over. With a
                            // width of 100 and a gap of 20, a link from column 1 to column 3 is 1
                            // * 120 + 20 = 140 long. The vertical arrows do the same with heights
                            // and tiers.
                            engLayoutObject* a = addArrow(rightStamp, (link.index - n - 1) * (w + COLUMN_GAP) + COLUMN_GAP,
                                                          right->GetSize().y);
                            // Positions are centres here too, so half the arrow's length is added
                            // to the box's edge to make it start there.
                            if (a) a->SetPosition(at.x + w / 2 + a->GetSize().x * a->GetScale().x / 2, at.y);
                        } else if (up && link.tier < t && link.index == n) {
                            engLayoutObject* a =
                                addArrow(upStamp, up->GetSize().x, (t - link.tier - 1) * (h + TIER_GAP) + TIER_GAP);
                            if (a) a->SetPosition(at.x, at.y - h / 2 - a->GetSize().y * a->GetScale().y / 2);
                        } else if (down && link.tier > t && link.index == n) {
                            engLayoutObject* a =
                                addArrow(downStamp, down->GetSize().x, (link.tier - t - 1) * (h + TIER_GAP) + TIER_GAP);
                            if (a) a->SetPosition(at.x, at.y + h / 2 + a->GetSize().y * a->GetScale().y / 2);
                        }
                    }
                }
            }
            // Brings the size to screen units, which the view size is compared with. The
            // container's own scale is not part of it, because that one is the zoom and the swyper
            // applies it.
            const vec2<float> s = AncestorScale(container);
            contentSize = vec2<float>((high.x - low.x) * s.x, (high.y - low.y) * s.y);
        }
    }
    // The template has served its purpose once the copies exist, and must not show beside them.
    if (templ) templ->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    layout->LoadAll();
    // Drops the events that building raised, so that no dialog takes them for input.
    layout->ClearEvents();
}

// ---- Lifetime ------------------------------------------------------------------------

TechTreeDialog::TechTreeDialog() : Dialog(true, "") {
    // Borrowed, not owned. It is null when BuildLayout has not run, and the methods below allow
    // for that.
    layout = sharedLayout.get();
    if (!layout) return;
    hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, engLayoutHint::TRIGGER_REST_OR_PRESS));
    // The listener holds this dialog, so the destructor has to detach it from the shared layout.
    layout->SetListener(new ItemDrawListener(this));
    const GameSettings* settings = GameSettings::PeekInstance();
    if (settings && settings->deviceClass == 2) layout->SetScale(0.98f);
}

TechTreeDialog::~TechTreeDialog() {
    // The timer and the swyper go first, since both can still call into objects that the dialog is
    // letting go.
    StopAnimateTimer();
    swyper.Reset();
    hint = SharedRef<engLayoutHint>();
    fadingIn.clear();
    // The shared layout outlives the dialog; the base must not delete it. A
    // language change or a new level may have released it already.
    if (layout && layout == sharedLayout.get()) layout->SetListener(nullptr);
    layout = nullptr;
}

// ---- Opening -------------------------------------------------------------------------

void TechTreeDialog::Open() {
    if (layout) {
        slider = dynamic_cast<engLayoutSlider*>(layout->FindObject("pos"));
        clip = layout->FindObject("cut");
        viewArea = layout->FindObject("hit");
        prevButton = layout->FindObject("prev");
        nextButton = layout->FindObject("next");
    }
    Reciper* book = Reciper::Instance();
    bool targetFound = false;
    float target = 0.0f;
    bool animate = false;
    // Counts the boxes used so far. Boxes carry no lookup by node here; they pair up by being
    // visited in the order in which BuildLayout made them.
    size_t next = 0;
    for (int t = 0; t < Reciper::TECH_TIERS && layout; ++t) {
        for (TechNode& node : book->techTree[t]) {
            if (node.recipes.empty()) continue;
            if (next >= boxes.size()) break;
            engLayoutObject* box = boxes[next++];
            Show(box, true);
            // The first node whose state differs from the last snapshot is the one the chart
            // scrolls to. If none does, scrollFraction keeps what it held.
            if (!targetFound && node.state != node.previousState) {
                targetFound = true;
                target = static_cast<float>(node.index) * columnPitch;
            }
            if (engLayoutObject* title = box->FindByVar("t")) {
                SetText(title, node.title);
                title->ApplyValue(engLayoutRequest::KIND_COLOR,
                                  TaggedValue(node.state != TECH_LOCKED ? kOpenTitle : kLockedTitle));
            }
            if (engLayoutObject* states = box->FindByVar("bs")) {
                // A node that has just left research still shows its progress, as the box starts
                // out in its previous state and only then fades to the new one.
                if (node.state == TECH_RESEARCHING || node.previousState == TECH_RESEARCHING) {
                    if (auto* bar = dynamic_cast<engLayoutBar*>(box->FindByVar("b"))) bar->SetValue(node.progress);
                    std::string percent = "%1%";
                    // The cast cuts the fraction off: a progress of 0.456 shows as 45.
                    FormatArg(percent, std::to_string(static_cast<int>(node.progress * 100.0f)));
                    SetText(box->FindByVar("p"), percent);
                } else {
                    // Only a technology in research has a progress to tell.
                    SetText(box->FindByVar("p"), "");
                }
                const int count = states->GetChildCount();
                // The children stand in the order of the state numbers. The box opens on the
                // previous state, and the fades below take it to the present one.
                for (int i = 0; i < count; ++i) Show(states->GetChild(i), i == node.previousState);
                // Both states serve as child indices below, so both are checked against the number
                // of children.
                if (node.state != node.previousState && node.state < count && node.previousState < count &&
                    node.state >= 0 && node.previousState >= 0) {
                    Fade(layout, states->GetChild(node.previousState), 1.0f, 0.0f, "SineIn", 0.7f);
                    engLayoutObject* incoming = states->GetChild(node.state);
                    // Overlaps the fade before it: the old picture fades from 0.7 to 1.4 and the
                    // new one from 1.05 to 1.75.
                    Fade(layout, incoming, 0.0f, 1.0f, "SineOut", 1.05f);
                    // The new picture is still hidden at this point; OnAnimateTimer shows it when
                    // the timer fires.
                    fadingIn.push_back(incoming);
                    animate = true;
                }
                if (node.state == TECH_LOCKED && hint.IsValid()) {
                    if (engLayoutObject* lock = states->FindByVar("lk")) {
                        std::wstring text;
                        // A gate of -1 means that another technology holds this one back; any
                        // other value is the level named in the hint.
                        if (node.levelGate == -1) {
                            text = LocalizeWide("LockedByOtherTech");
                        } else {
                            text = LocalizeWide("LockedByLevel");
                            FormatArg(text, WStringFromInt(node.levelGate));
                        }
                        hint->SetText(lock, text);
                    }
                }
            }
            // Paging does not carry over from one opening to the next.
            node.iconPage = 0;
            FillIcons(box, node);
        }
    }
    if (animate)
        if (TimerManager* timers = TimerManager::Instance()) {
            StopAnimateTimer();
            auto* timer = new engCallMethodTimer<TechTreeDialog>(ANIMATE_TIMER, this, &TechTreeDialog::OnAnimateTimer);
            // Fires after 0.7, when the old picture begins to fade and before the new one does at
            // 1.05.
            timer->Start(0.7f, 1, true);
            timers->AddTimer(timer);
        }
    if (layout) {
        layout->ClearEvents();
        layout->Update(0.0f);
    }
    // Has to follow the loop above, which still compares each state with its previous one.
    book->SnapshotTechStates();
    // An empty chart has no width to take a fraction of.
    if (targetFound && contentSize.x > 0.0f) scrollFraction = std::clamp(target / contentSize.x, 0.0f, 1.0f);

    const GameSettings* settings = GameSettings::PeekInstance();
    const bool phone = settings && settings->UsesPhoneLayouts();
    // A fresh swyper for each opening, so no speed or zoom is left from the last. Its view size
    // and zoom must be set before ScrollRange and ScrollTo, which read them.
    swyper = new Swyper(contentSize.x + 50.0f, contentSize.y);
    swyper->zoom = phone ? 0.7f : 1.0f;
    if (viewArea) swyper->viewSize = viewArea->GetSize();
    // Elsewhere both limits keep their default of 1, so the wheel cannot change the zoom.
    if (phone) {
        swyper->minZoom = 0.7f;
        swyper->maxZoom = 2.0f;
    }
    // A chart no wider than its view has nowhere to scroll.
    if (ScrollRange() <= 0.0f) scrollFraction = 0.0f;
    // Places the chart and hides the boxes out of view before the dialog opens.
    ScrollTo(scrollFraction);
    Dialog::Open();
}

// Fills one page of a box's recipe icons. The page buttons take the place of the first and last
// slot, so a page holds fewer icons when it needs them. OnButton changes iconPage and calls this
// again.
void TechTreeDialog::FillIcons(engLayoutObject* box, const TechNode& node) {
    if (!box) return;
    engLayoutObject* previ = box->FindByVar("previ");
    engLayoutObject* nexti = box->FindByVar("nexti");
    // Both start hidden, so a button from the previous page does not stay behind.
    Show(previ, false);
    Show(nexti, false);
    engLayoutObject* icons = box->FindByVar("icn");
    if (icons) {
        const int n = static_cast<int>(node.recipes.size());
        const int page = std::max(0, node.iconPage);
        // With five slots and 12 recipes, page 0 shows recipes 0 to 3, page 1 shows 4 to 6, page 2
        // shows 7 to 9 and page 3 shows 10 and 11. The first page gives up one slot to a button
        // and middle pages two, hence 4 and then steps of 3.
        const int start = page == 0 ? 0 : 4 + 3 * (page - 1);
        const int cap = page == 0 ? (n - start < 6 ? 5 : 4) : (n - start < 6 ? 4 : 3);
        const int slots = icons->GetChildCount();
        int r = start;
        for (int j = 0; j < slots; ++j) {
            engLayoutObject* slot = icons->GetChild(j);
            if (j == 0 && page >= 1) {
                Show(slot, false);
                if (previ) {
                    // The button carries its node, which is how OnButton finds what to page.
                    SetNodeValue(previ, node);
                    previ->SetPosition(slot->GetPosition());
                    Show(previ, true);
                }
                continue;
            }
            // The last slot becomes the next button only if recipes remain. With five recipes on
            // page 0, cap is 5 and the slot keeps its icon; with six, cap is 4 and the button
            // shows.
            if (j == slots - 1 && start + cap < n) {
                Show(slot, false);
                if (nexti) {
                    SetNodeValue(nexti, node);
                    nexti->SetPosition(slot->GetPosition());
                    Show(nexti, true);
                }
                continue;
            }
            if (r >= n) {
                Show(slot, false);
                ++r;
                continue;
            }
            const Recipe* recipe = node.recipes[static_cast<size_t>(r)];
            // A single number, where boxes and page buttons carry a pair; OnButton and OnInput
            // read it back with IntValue.
            slot->GetProperties().Set(VALUE_PROPERTY, TaggedValue(recipe->index));
            Show(slot, true);
            slot->SetFlag(engLayoutObject::FLAG_ENABLED, true);
            // The first two children stand for a crafted and a not yet crafted recipe, and one of
            // them shows.
            if (slot->GetChildCount() > 2) {
                Show(slot->GetChild(0), recipe->crafted);
                Show(slot->GetChild(1), !recipe->crafted);
            }
            const ResourceType* product = recipe->GetProduct();
            if (auto* image = dynamic_cast<engLayoutImageHolder*>(slot->FindByVar("i")); image && product) {
                image->SetImage(product->file.c_str(), 0);
                // Larger pictures shrink and smaller ones stay as they are: 100 by 40 gets 0.5.
                // The scale is set in either case, since the slot may still have that of another
                // page's icon.
                float scale = 1.0f;
                if (engImage* picture = image->GetImage(0)) {
                    const vec2<int>& size = picture->GetSize();
                    const int side = std::max(size.x, size.y);
                    if (side > ICON_SIDE) scale = ICON_SIDE / static_cast<float>(side);
                }
                image->SetScale(scale);
            }
            if (hint.IsValid() && product) hint->SetText(slot, TextConverter::Instance()->Utf8ToWide(product->title.c_str()));
            ++r;
        }
    }
    if (layout) layout->Update(0.0f);
}

void TechTreeDialog::OnAnimateTimer() {
    for (engLayoutObject* object : fadingIn) {
        // Made transparent before it is shown, or it would flash at full strength until its own
        // fade begins.
        object->SetAlpha(0.0f);
        Show(object, true);
    }
    fadingIn.clear();
}

// ---- Events --------------------------------------------------------------------------

int TechTreeDialog::OnButton(const engLayoutRequest& event) {
    // The slider reports its fraction from 0 to 1, which ScrollTo takes as it is.
    if (event.kind == engLayoutRequest::KIND_VALUE && event.sender && event.sender == slider) {
        float fraction = 0.0f;
        if (event.value.ToFloat(fraction)) ScrollTo(fraction);
        return 0;
    }
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    engLayoutObject* sender = event.sender;
    // Clones are renamed when added, so the var tells the slots.
    if (event.IsFrom("panel") || sender->GetName() == "panel") {
        const vec2<int> pointer = engInput::Instance()->pointer;
        // A box at the edge can reach past the frame, so a click counts only inside the view.
        if (!Contains(viewArea, pointer) || !CurrentWorld) return 0;
        const int index = IntValue(sender);
        if (!IsValidRecipeIndex(CurrentWorld->recipes, index)) return 0;
        const Recipe& recipe = CurrentWorld->recipes[static_cast<size_t>(index)];
        const TechNode* node = Reciper::Instance()->GetTechNode(recipe.techIndex, recipe.techTier);
        // A locked technology's recipes can be seen but do not lead on to the inventory.
        if (!node || node->state == TECH_LOCKED) return 0;
        selectedRecipe = index;
        return GO_INVENTORY;
    }
    if (event.IsFrom("previ")) {
        TechNode* node = NodeOf(sender);
        // Page 0 has nothing before it, so the page number does not go below zero.
        if (node && node->iconPage >= 1) {
            --node->iconPage;
            FillIcons(BoxAround(sender), *node);
        }
    } else if (event.IsFrom("nexti")) {
        // No upper bound is needed here, as FillIcons shows this button only while recipes remain
        // after the page.
        if (TechNode* node = NodeOf(sender)) {
            ++node->iconPage;
            FillIcons(BoxAround(sender), *node);
        }
    }
    return 0;
}

bool TechTreeDialog::OnInput(int kind, int x, int y) {
    const vec2<int> point(x, y);
    const GameSettings* settings = GameSettings::PeekInstance();
    // On a desktop, or without settings, a press outside the dialog's area closes it. The press
    // counts as consumed unless it lies on the game panel.
    if ((!settings || settings->IsDesktopDevice()) && kind == IEngine::MOUSE_LEFT_DOWN && layout) {
        engLayoutObject* area = layout->FindObject("hittest");
        if (area && !area->HitTest(point)) {
            RequestClose();
            return !PointOnGamePanel(point);
        }
    }
    const bool consumed = inputActive ? Dialog::OnInput(kind, x, y) : false;
    // The pointer is read from the input and not from x and y, because a wheel event has its step
    // count in y.
    const vec2<int> pointer = engInput::Instance()->pointer;
    const bool inside = Contains(viewArea, pointer);
    bool hover = true;
    // Outside the view the swyper gets no events, except during a drag, which may leave the frame
    // and must still see its moves and its release.
    if (swyper && !swyper->dragging && !inside) {
        // The hint is given the point 0, 0 in place of the true one, so that it does not answer to
        // slots cut off by the frame.
        if (hint.IsValid()) hint->OnPointer(kind, 0, 0);
        hover = false;
    } else if (swyper && swyper->OnPointer(kind, x, y)) {
        return consumed;
    }
    if (hover) {
        if (inside) {
            if (hint.IsValid()) hint->OnPointer(kind, x, y);
            Reciper* book = Reciper::Instance();
            for (engLayoutObject* box : boxes) {
                // PlaceAndCull hides boxes that are out of view, so this passes over them.
                if (!Shown(box) || !box->HitTestDeep(pointer)) continue;
                TechNode* node = NodeOf(box);
                if (!node) continue;
                if (DeveloperMode && engInput::Instance()->control != 0) book->CompleteResearch(*node);
                engLayoutObject* icons = box->FindByVar("icn");
                if (node->state != TECH_RESEARCHING || !icons) continue;
                auto* bar = dynamic_cast<engLayoutBar*>(box->FindByVar("b"));
                // Stays 0 when no icon is under the pointer, which clears the preview of an
                // earlier one.
                float preview = 0.0f;
                for (int j = 0; j < icons->GetChildCount(); ++j) {
                    engLayoutObject* slot = icons->GetChild(j);
                    if (!Shown(slot) || !slot->HitTestDeep(pointer)) continue;
                    const int index = IntValue(slot);
                    if (!CurrentWorld || !IsValidRecipeIndex(CurrentWorld->recipes, index)) continue;
                    const Recipe& recipe = CurrentWorld->recipes[static_cast<size_t>(index)];
                    // How far the bar would get with one more craft: progress so far, what is
                    // already pending, and the step for the next craft. With a rodadCount of 3 and
                    // 2 crafts queued, the step asked for is number 6.
                    preview = ResearchStep(static_cast<int>(node->recipes.size()),
                                           recipe.rodadCount + recipe.CountQueuedCrafts() + 1) +
                              node->progress + book->PendingResearchProgress(TechLink{node->index, node->tier});
                    break;
                }
                if (bar) bar->SetValue2(preview);
            }
        } else if (hint.IsValid()) {
            hint->OnPointer(kind, 0, 0);
        }
    }
    if (kind == IEngine::MOUSE_LEFT_DOWN) {
        pressPoint = point;
        // The press only records a direction; Update does the scrolling for as long as scrollHeld
        // is set. Hidden buttons do not react.
        if (Contains(prevButton, point) && Shown(prevButton)) {
            scrollDirection = -1;
            scrollHeld = true;
        } else if (Contains(nextButton, point) && Shown(nextButton)) {
            scrollDirection = 1;
            scrollHeld = true;
        }
    } else if (kind == IEngine::MOUSE_LEFT_UP) {
        scrollHeld = false;
        pressPoint = vec2<int>();
    }
    return consumed;
}

// ---- Frame ---------------------------------------------------------------------------

float TechTreeDialog::ScrollRange() const {
    if (!swyper) return 0.0f;
    // The swyper's own width, margin included, as its clamp has it: the
    // chart's bare width left the last column under the frame's edge.
    const float range = swyper->zoom * swyper->contentSize.x - swyper->viewSize.x;
    // With a zoom of 0.7, a width of 1050 and a view of 500 the range is 735 - 500 = 235. A chart
    // that fits gives 0, so callers must test before dividing by it.
    return range > 0.0f ? range : 0.0f;
}

int TechTreeDialog::Update(float dt) {
    if (swyper && container) {
        container->SetScale(swyper->zoom);
        vec2<float> screen = contentOrigin;
        // The wheel and pinch zoom measure the pointer from this point, so it is renewed each
        // frame in world coordinates.
        if (engLayoutObject* parent = container->GetParent()) parent->LocalToWorld(screen, contentOrigin);
        swyper->origin = screen;
        // Read before swyper->Update, which clears the flag. A change made by the glide inside
        // that call is therefore picked up in the next frame.
        if (swyper->changed) {
            const float range = ScrollRange();
            // The position tells how far the view has moved into the chart, so the container goes
            // the opposite way.
            ApplySwipe(vec2<float>(-swyper->position.x, -swyper->position.y),
                       range > 0.0f ? swyper->position.x / range : 0.0f);
        }
        swyper->Update(dt);
    }
    if (hint.IsValid()) hint->Update(dt);
    // The fraction moves by dt, so a held button crosses the whole range in one second. It stops
    // at either end.
    if (scrollHeld && ((scrollFraction > 0.0f && scrollDirection < 0) || (scrollFraction < 1.0f && scrollDirection > 0)))
        ScrollTo(scrollFraction + static_cast<float>(scrollDirection) * dt);
    return Dialog::Update(dt);
}

void TechTreeDialog::ScrollTo(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    float offset = 0.0f;
    if (container && swyper) {
        const float s = AncestorScale(container).x;
        swyper->position.x = ScrollRange() * fraction;
        // A jump by slider or button ends any glide, which would otherwise carry the chart away
        // from the chosen place.
        swyper->velocity = vec2<float>();
        swyper->Clamp();
        // Turns screen units into those of the container's parent: a position of 300 under a scale
        // of 0.5 is an offset of 600. With a scale of 0 the offset stays 0.
        if (s != 0.0f) offset = swyper->position.x / s;
    }
    // Moves the container sideways only; its height on the screen stays as it was.
    PlaceAndCull(fraction, -offset, 0.0f, false);
}

void TechTreeDialog::ApplySwipe(const vec2<float>& point, float fraction) {
    const vec2<float> s = container ? AncestorScale(container) : vec2<float>(1.0f, 1.0f);
    PlaceAndCull(std::clamp(fraction, 0.0f, 1.0f), s.x != 0.0f ? point.x / s.x : 0.0f, s.y != 0.0f ? point.y / s.y : 0.0f,
                 true);
}

void TechTreeDialog::PlaceAndCull(float fraction, float offsetX, float offsetY, bool bothAxes) {
    scrollFraction = fraction;
    if (slider && layout) {
        // Events above this count come from the slider. During a swipe they are removed from the
        // end, for one that reached OnButton would call ScrollTo and stop the glide.
        const int before = layout->GetEventCount();
        slider->SetValueNotify(fraction);
        // A swipe moves the slider without it reporting a change of its own.
        if (bothAxes)
            while (layout->GetEventCount() > before) layout->RemoveEvent(layout->GetEventCount() - 1);
    }
    if (container) {
        const float y = bothAxes ? contentOrigin.y + offsetY : container->GetPosition().y;
        container->SetPosition(contentOrigin.x + offsetX, y);
    }
    // The move has to reach the boxes before their bounds are tested against the view below.
    if (layout) layout->Update(0.0f);
    if (viewArea) {
        const engOBB& view = viewArea->GetOBB();
        // Sets both ways, so a box that was hidden comes back once it touches the view again.
        for (engLayoutObject* box : boxes) Show(box, box->GetOBB().Intersects(view));
    }
    // Each button shows only while there is something left to scroll to on its side.
    Show(prevButton, fraction > 0.0f);
    Show(nextButton, fraction < 1.0f);
    if (layout) layout->ClearEvents();
}

// ---- Drawing -------------------------------------------------------------------------

bool TechTreeDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    // Objects other than the container are drawn by their visible flag alone; the container is the
    // one that gets the clip.
    if (!object || object != TechTreeDialog::container) return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    if (!g_Engine) return true;
    engLayoutObject* cut = dialog ? dialog->clip : nullptr;
    if (before && cut) {
        // The world position is the centre, so half the size is taken off to get the corner. A
        // frame of 400 by 200 centred at 300, 200 gives the corner 100, 100.
        const vec2<float> centre = cut->GetWorldPosition();
        const vec2<float> s = AncestorScale(cut);
        const float w = cut->GetSize().x * cut->GetScale().x * s.x;
        const float h = cut->GetSize().y * cut->GetScale().y * s.y;
        g_Engine->SetClipRect(static_cast<int>(std::lround(centre.x - w / 2)), static_cast<int>(std::lround(centre.y - h / 2)),
                              static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    } else if (!before) {
        // Called again after the container, this time to replace the frame's rectangle, which
        // would otherwise stay in force for whatever is drawn next.
        g_Engine->SetClipRect(0, 0, 0, 0);
    }
    return true;
}
