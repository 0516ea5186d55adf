// The dwarves' notices on the events panel: hunger, low health, stuck in
// water (each listed while the dwarf's need lasts) and a dwarf's death at a
// cell.
#pragma once

#include "framework/core/ReferenceCount.h"
#include "session/EventsManager.h"

class Worker;

// A notice about one dwarf, which it keeps counted; placed where the dwarf
// now is and equal to another of its kind about the same dwarf.
class WorkerNeedEvent : public InfoEvent {
public:
    WorkerNeedEvent(int kind, Worker* dwarf);
    ~WorkerNeedEvent() override;
    vec2<int> GetCell() const override;
    bool SameAs(const InfoEvent& other) const override;

    Ref<Worker> worker;

protected:
    // The dwarf is there and not inactive.
    bool Present() const;
};

// Satiety 3 or less.
class WorkerHungryEvent : public WorkerNeedEvent {
public:
    explicit WorkerHungryEvent(Worker* dwarf) : WorkerNeedEvent(INFO_EVENT_HUNGRY, dwarf) {}
    bool IsActive() const override;
    void OnOpened() override;
};

// Health 3 or less; opening it also selects the dwarf in the panel.
class WorkerLowHealtEvent : public WorkerNeedEvent {
public:
    explicit WorkerLowHealtEvent(Worker* dwarf) : WorkerNeedEvent(INFO_EVENT_LOW_HEALT, dwarf) {}
    bool IsActive() const override;
    void OnOpened() override;
};

// Swimming at the surface.
class WorkerInWaterEvent : public WorkerNeedEvent {
public:
    explicit WorkerInWaterEvent(Worker* dwarf) : WorkerNeedEvent(INFO_EVENT_INWATER, dwarf) {}
    bool IsActive() const override;
    void OnOpened() override;
};

// A dwarf died at the cell: always active, equal to another at that cell.
class DieEvent : public InfoEvent {
public:
    explicit DieEvent(const vec2<int>& at) : InfoEvent(INFO_EVENT_DWARF_DIE, at) {}
    bool IsActive() const override { return true; }
    bool SameAs(const InfoEvent& other) const override;
};
