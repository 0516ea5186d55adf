#include "session/NotifyManager.h"

#include <cstddef>

void NotifyManager::Post(INotify* notify, bool replace) {
    if (!notify) return;
    Ref<INotify> incoming(notify);
    for (Ref<INotify>& p : pending) {
        if (!p->SameAs(*notify)) continue;
        if (replace)
            p = incoming;
        else
            p->Merge(*notify);
        return;
    }
    pending.push_back(incoming);
}

void NotifyManager::Update(float dt) {
    // Only what was pending when the pass began: a notice that posts itself
    // again waits for the next update instead of firing without end.
    size_t left = pending.size();
    for (size_t i = 0; left > 0 && i < pending.size(); --left) {
        pending[i]->delay -= dt;
        if (pending[i]->delay > 0.0f) {
            ++i;
            continue;
        }
        // Fired after leaving the list: the call may post new ones.
        Ref<INotify> due = pending[i];
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        due->Fire();
    }
}
