// What the task board's other pieces give, in their least form until their
// own work lands; each answer is the one that changes nothing.
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"

// --- Work orders and the board ---------------------------------------
void AIManager::OnOrderAdded(int index) { (void)index; }
bool AIManager::HasBuildOrderAt(const vec2<int>& cell) const {
    return FindTaskAt(cell, CharTaskKind::Build | CharTaskKind::Replace) != nullptr;
}
std::vector<CharTask*>& AIManager::CollectBuildOrdersAt(std::vector<CharTask*>& out, const vec2<int>& cell) const {
    for (const Ref<CharTask>& order : orders)
        if (order->cell == cell && order->kind == CharTaskKind::Build) out.push_back(order.Get());
    return out;
}
void AIManager::ReleaseHeldOrders() {
    for (const Ref<CharTask>& order : orders) order->hold = 0;
}
bool AIManager::IsResourceAvailable(int resource) const { (void)resource; return false; }
bool AIManager::IsResourceUnused(int resource) const { (void)resource; return true; }
bool AIManager::IsNearHome(const vec2<int>& cell) const { (void)cell; return true; }
void AIManager::CancelRodadOrder(CharTask* order) { (void)order; }
int32_t AIManager::GetRodadRequestResource(int32_t id) const {
    for (const RodadRequest& request : rodadRequests)
        if (request.id == id) return request.product;
    return -1;
}
bool AIManager::HasWorker(const Worker* w) const {
    for (const Ref<Worker>& held : workers)
        if (held.Get() == w) return true;
    return false;
}
Worker* AIManager::FindStandingWorkerAt(const vec2<int>& cell, const Worker* excluded) const {
    (void)cell;
    (void)excluded;
    return nullptr;
}
void AIManager::CollectWorkersAt(const vec2<int>& cell, std::vector<Worker*>& out) const {
    out.clear();
    (void)cell;
}
bool AIManager::IsBlockedByWorkerAhead(Worker* w) const { (void)w; return false; }
bool AIManager::PushWorkersFromCell(const vec2<int>& cell, Worker* excluded) {
    (void)cell;
    (void)excluded;
    return false;
}
void AIManager::CancelOthersHeadingTo(const void* object, Worker* w) {
    (void)object;
    (void)w;
}
void AIManager::ReleaseWorker(Worker* w) { (void)w; }
Wish* AIManager::FindWishByName(const std::string& name) const {
    for (const Ref<Wish>& wish : wishes)
        if (wish->name == name) return wish.Get();
    return nullptr;
}
bool AIManager::SameLayerClass(int a, int b) {
    (void)a;
    (void)b;
    return false;
}

// --- The frame --------------------------------------------------------
void AIManager::Update(float dt) { (void)dt; }
void AIManager::CheckOrders() {}
void AIManager::DispatchCandidates() {}
void AIManager::BuildCandidates(std::vector<Pair>& list) { list.clear(); }
void AIManager::CheckWorkers() {}
bool AIManager::ComesBefore(const Pair& a, const Pair& b) { return a.cost < b.cost; }
void AIManager::SortCandidates(std::vector<Pair>& list, std::vector<Pair>& scratch) {
    (void)list;
    (void)scratch;
}

// --- Forward pieces of the board's later work ------------------------
void AIManager::SuspendOrder(CharTask* order, int reason) {
    (void)order;
    (void)reason;
}
void AIManager::RecheckOrder(CharTask* order) { (void)order; }
bool AIManager::CheckOrderBuildable(CharTask* order) { (void)order; return true; }
int AIManager::SkillForOrder(const CharTask* order) const { (void)order; return -1; }
bool AIManager::CheckSkillRule(Worker* w, const CharTask* order) const {
    (void)w;
    (void)order;
    return true;
}
bool AIManager::IsResourceWanted(int resource) const { (void)resource; return true; }
void AIManager::UpdateNewWorkerTimer(float dt) { (void)dt; }
void AIManager::CheckAmbushPoints(const vec2<int>& cell) { (void)cell; }
void AIManager::RefundRodad(int resource, int count) {
    (void)resource;
    (void)count;
}
void AIManager::CancelPathsOfOwner(const void* owner) { (void)owner; }
void AIManager::WelcomeReaction(Worker* newcomer) { (void)newcomer; }
void AIManager::DetachWorkerAt(const vec2<int>& cell) { (void)cell; }
// An active dig order nobody holds on the cell or beside it.
bool AIManager::HasFreeDigOrderNear(const vec2<int>& cell) const {
    for (const Ref<CharTask>& order : orders) {
        if (order->kind != CharTaskKind::Dig || !order->active || order->worker) continue;
        const vec2<int> d = order->cell - cell;
        if (d.x * d.x + d.y * d.y < 2) return true;
    }
    return false;
}
void AIManager::CompleteReplaceDig(Worker* w, const vec2<int>& cell) {
    (void)w;
    (void)cell;
}
// A plain build order, not listed; its checks come with the build orders.
CharTask* AIManager::MakeBuildOrder(int resource, const vec2<int>& cell) {
    return new CharTask(cell.x, cell.y, CharTaskKind::Build, resource, -1, nullptr);
}
void AIManager::CellsOfObjectsWithProperty(int property, std::vector<vec2<int>>& out) const {
    (void)property;
    (void)out;
}
void AIManager::AlarmIdleDwarves(IEnemyBase* attacker, Worker* caller) {
    (void)attacker;
    (void)caller;
}
void AIManager::AlarmDwarves(IEnemyBase* attacker, Worker* caller) {
    (void)attacker;
    (void)caller;
}
