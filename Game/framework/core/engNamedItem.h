// The name part of layout objects: a name text and a hook that learns of
// every change.
#pragma once

#include <string>

class engNamedItem {
public:
    engNamedItem() = default;
    engNamedItem(const engNamedItem&) = default;
    engNamedItem& operator=(const engNamedItem&) = default;
    virtual ~engNamedItem() = default;

    // OnNameChanged follows only a real change.
    virtual void SetName(const std::string& text) {
        if (text == name) return;
        name = text;
        OnNameChanged();
    }
    virtual const std::string& GetName() const { return name; }
    virtual void OnNameChanged() {}

protected:
    std::string name;
};
