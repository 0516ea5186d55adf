/*
 * Keeps the table of tutorial steps, decides whether a step may start, and holds back those that
 * must wait. Steps are read from XML on first need and get their text from a separate locale table
 * keyed by the hash of the step's name. Starts by name, by quest or after another step all end in
 * StartTutorialStep, which checks the prerequisite and the profile switch, then reuses the showing
 * window, opens one or queues the step. UpdateTutorial takes up queued steps once no window is
 * showing. All of it works on the one TutorialState, whose done flags keep finished steps from
 * being found again.
 */
#include "quests/TutorialSteps.h"

#include <cstring>

#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"
#include "quests/TutorialDialog.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"

namespace {

const char* const kStepsFile = "data/tutorial.xml";
const char* const kLocaleFile = "data/tutorial_locale.csv";

void LogTutorial(int level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

// A missing attribute gives an empty name, which is how the code tells that a step has no need,
// target layout or closing event.
HashStringBase<32> NameAttribute(const engXmlNode& node, const char* attribute) {
    return HashStringBase<32>(ReadAttributeString(node, attribute, ""));
}

// The index matches POINTER_OBJECTS, so "arrow_left_up" gives 4. An unknown word gives 1,
// "hand_right_up", the same as a missing attribute.
int ArrowTypeOf(const std::string& word) {
    for (int i = 0; i < TutorialDialog::POINTER_COUNT; ++i)
        if (word == TutorialDialog::POINTER_OBJECTS[i]) return i;
    return 1;
}

// True means that steps of this class are turned off. A missing hook or value counts as not turned
// off.
bool SwitchSet(bool important) {
    if (!g_ProfileAccess.tutorialSwitch) return false;
    const bool* value = g_ProfileAccess.tutorialSwitch(important);
    return value && *value;
}

// A name without a text gets an empty entry here. The reference points into the table, which
// LoadTutorialLocale clears, so callers copy the text.
const std::string& LocaleText(const HashStringBase<32>& name) { return Tutorial().locale[name.hash]; }

}  // namespace

TutorialState& Tutorial() {
    static TutorialState state;
    return state;
}

// ---- Reading ------------------------------------------------------------------------

TutorialStep ParseTutorialStep(const engXmlNode& node) {
    TutorialStep step;
    step.name = NameAttribute(node, "name");
    step.startOnClose = NameAttribute(node, "start_on_close");
    step.startOnTaskCompleted = NameAttribute(node, "start_on_task_completed");
    step.close = NameAttribute(node, "close");
    step.closeEventLayout = NameAttribute(node, "close_event_layout");
    step.closeEvent = NameAttribute(node, "close_event");
    step.panel = ReadAttributeString(node, "panel", "");
    step.arrowType = ArrowTypeOf(ReadAttributeString(node, "arrow_type", "hand_right_up"));
    step.arrowDestLayout = NameAttribute(node, "arrow_dest_layout");
    step.arrowDest = NameAttribute(node, "arrow_dest");
    step.blockDialog = ReadAttributeString(node, "block_dialog", "");
    step.need = NameAttribute(node, "need");
    step.catchMouse = ReadAttributeBool(node, "catch_mouse", true);
    step.important = ReadAttributeBool(node, "important", false);
    return step;
}

// Lines with fewer than two fields are skipped; when a name occurs twice, the later line wins.
void ParseTutorialLocale(const std::vector<std::string>& lines, std::map<uint32_t, std::string>& table) {
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        SplitString(line, ';', fields, 2, true);
        if (fields.size() >= 2) table[HashStringBase<32>(fields[0]).hash] = fields[1];
    }
}

void LoadTutorialLocale() {
    TutorialState& state = Tutorial();
    // Cleared before the file is opened, so an unreadable file leaves steps without text rather
    // than with the previous language's.
    state.locale.clear();
    engTextFile file(kLocaleFile, engFile::MODE_MEMORY);
    if (!file.IsOpen()) {
        LogTutorial(engLog::LEVEL_WARNING,
                    std::string("Tutorial: can't read '") + kLocaleFile + "'; steps have no text");
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    while (!file.IsEof()) {
        file.ReadLine(line, -1);
        lines.push_back(line);
    }
    ParseTutorialLocale(lines, state.locale);
}

void LoadTutorialSteps() {
    TutorialState& state = Tutorial();
    // A filled table is never read again, which also preserves its done flags. An empty one is
    // tried again at each call, so a failed read can succeed later.
    if (!state.steps.empty()) return;
    engXml document;
    const bool read = document.LoadFile(kStepsFile) && document.root.IsValid();
    // The first "tutorial" element and every element after it, whatever its name.
    engXmlNode first = read ? document.root.FirstChildElement("tutorial") : engXmlNode();
    if (!first.IsValid()) {
        // Lookups and starts come through here again and again while the table is empty; the flag
        // keeps that to one log line until a read succeeds.
        if (!state.loadFailureReported)
            LogTutorial(engLog::LEVEL_ERROR, std::string("Tutorial: no steps read from '") + kStepsFile + "'");
        state.loadFailureReported = true;
        return;
    }
    state.loadFailureReported = false;
    // Has to come before the loop, which copies each text into its step.
    LoadTutorialLocale();
    for (engXmlNode node = first; node.IsValid(); node = node.NextSiblingElement()) {
        TutorialStep step = ParseTutorialStep(node);
        step.text = LocaleText(step.name);
        state.steps.push_back(step);
    }
}

// Changes the texts in the table only; an open window holds its own copy of the step and keeps the
// old text.
void RelocalizeTutorial() {
    LoadTutorialLocale();
    for (TutorialStep& step : Tutorial().steps) step.text = LocaleText(step.name);
}

// ---- Lookups and starts -------------------------------------------------------------

int FindTutorialStep(const HashStringBase<32>& name) {
    LoadTutorialSteps();
    const std::vector<TutorialStep>& steps = Tutorial().steps;
    // Steps that are done are passed over, so -1 means either an unknown name or a finished step.
    // Of several open steps with one name, the first in file order is found.
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i].done && steps[i].name.hash == name.hash) return static_cast<int>(i);
    return -1;
}

// True means the step was shown or is waiting in the queue; false means it was refused. An index
// of -1 from a failed lookup is refused too, so callers can pass FindTutorialStep's result
// straight in.
bool StartTutorialStep(int index) {
    LoadTutorialSteps();
    TutorialState& state = Tutorial();
    if (index < 0 || index >= static_cast<int>(state.steps.size())) return false;
    const TutorialStep step = state.steps[static_cast<size_t>(index)];
    // The lookup finds only steps not yet done, so a hit means the prerequisite is still open. A
    // need that names no step in the table does not block.
    if (step.need.text[0] != 0 && FindTutorialStep(step.need) >= 0) return false;
    if (SwitchSet(step.important)) return false;
    if (TutorialDialog* dialog = state.showing) {
        // An unfinished step is not interrupted. A finished one is still in its window, either
        // chaining from CompleteStep or about to close, and the new step takes that window over.
        if (!dialog->currentStep.done) {
            QueueTutorialStep(step);
            return true;
        }
        dialog->currentStep = step;
        // CompleteStep may already have asked to close; that request is withdrawn so the window
        // survives with its new step.
        dialog->KeepOpen();
        dialog->ShowStep();
    } else {
        Game* game = Game::PeekInstance();
        if (!game) return false;
        state.showing = game->ShowTutorialDialog(step);
        if (!state.showing) return false;
    }
    state.showing->clickDelay = TutorialDialog::CLICK_DELAY;
    return true;
}

bool StartTutorialStepByName(const HashStringBase<32>& name) { return StartTutorialStep(FindTutorialStep(name)); }

bool StartTutorialStepOnQuest(const HashStringBase<32>& questName) {
    LoadTutorialSteps();
    const std::vector<TutorialStep>& steps = Tutorial().steps;
    // Only the first open step for the quest is tried; if it is refused, later ones are not. The
    // quest name must not be empty, since steps without the attribute hold an empty name.
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i].done && steps[i].startOnTaskCompleted.hash == questName.hash)
            return StartTutorialStep(static_cast<int>(i));
    return false;
}

// Marks the table only, not the copy in an open window. If the step is queued, its lookup will
// fail when its turn comes and the entry is dropped.
void MarkTutorialStepDone(const HashStringBase<32>& name) {
    const int index = FindTutorialStep(name);
    if (index >= 0) Tutorial().steps[static_cast<size_t>(index)].done = true;
}

bool StartTutorialStepsAfter(const HashStringBase<32>& completed) {
    TutorialState& state = Tutorial();
    for (size_t i = 0; i < state.steps.size(); ++i) {
        const TutorialStep& step = state.steps[i];
        if (step.done || step.startOnClose.hash != completed.hash) continue;
        // A refused step does not end the search. On success the loop must stop at once: the
        // completed name can be a reference into the window's currentStep, which the start has
        // just overwritten.
        if (StartTutorialStepByName(HashStringBase<32>(step.name))) return true;
    }
    return false;
}

// Makes all steps available again without reading the files anew; a window already showing is left
// alone.
void ResetTutorial() {
    TutorialState& state = Tutorial();
    state.queue.clear();
    for (TutorialStep& step : state.steps) step.done = false;
}

// ---- The tick and the queue ---------------------------------------------------------

void UpdateTutorial() {
    TutorialState& state = Tutorial();
    if (state.showing) return;
    if (!state.queue.empty()) {
        StartTutorialStep(FindTutorialStep(state.queue.front()));
        // The entry goes whether or not its step started, so a refused step cannot block the
        // queue.
        PopTutorialQueue();
    }
    const Game* game = Game::PeekInstance();
    if (!game || game->storageOpenings != 0) return;
    static const HashStringBase<32> club("club");
    const ResourceType* resource = FindResourceByName(club);
    const Recipe* recipe = resource ? resource->producingRecipe : nullptr;
    // Asked on each tick that gets this far. Once "first_tool" is done its lookup gives -1 and the
    // start is refused; if a queued step has just opened above, it joins the queue instead.
    if (recipe && recipe->enabled && recipe->HasIngredientsInStock()) StartTutorialStepByName("first_tool");
}

// Returns how many steps were waiting ahead of it, so 2 when two were queued, or -1 if the step is
// already there.
int QueueTutorialStep(const TutorialStep& step) {
    std::vector<HashStringBase<32>>& queue = Tutorial().queue;
    for (const HashStringBase<32>& queued : queue)
        if (queued.hash == step.name.hash) return -1;
    const int before = static_cast<int>(queue.size());
    queue.push_back(step.name);
    return before;
}

void PopTutorialQueue() {
    std::vector<HashStringBase<32>>& queue = Tutorial().queue;
    if (queue.empty()) return;
    // The last entry moves into the first place, so the order is not kept: a, b, c becomes c, b,
    // and c is next.
    queue.front() = queue.back();
    queue.pop_back();
}
