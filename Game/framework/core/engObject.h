// The base of the framework's engine-side objects (files, timers, resources)
// and the colour part of sprites and layout objects.
#pragma once

#include "framework/core/Colors.h"

class engBaseObject {};

class engObject : public engBaseObject {
public:
    engObject() = default;
    engObject(const engObject&) = default;
    engObject& operator=(const engObject&) = default;
    virtual ~engObject() = default;

    virtual void Refresh() {}
    virtual void Release() {}
    virtual bool IsValid() const { return valid; }

protected:
    // What "valid" means belongs to the deriving class (a file: open).
    bool valid = false;
};

class engColoredItem {
public:
    engColoredItem() = default;
    explicit engColoredItem(const TBaseColor<int>& initial) : color(initial) {}
    engColoredItem(const engColoredItem&) = default;
    engColoredItem& operator=(const engColoredItem&) = default;
    virtual ~engColoredItem() = default;

    // No setter clamps: a colour may carry values outside 0..255 until drawn.
    virtual void SetColor(const TBaseColor<int>& c);
    virtual void SetColor(const TBaseColor3<int>& c);
    virtual void SetColor(int r, int g, int b);
    virtual void SetColor(int r, int g, int b, int a);
    // Callers may change the colour in place; that bypasses OnColorChanged.
    virtual TBaseColor<int>* GetColor() { return &color; }
    virtual void OnColorChanged() {}

protected:
    TBaseColor<int> color{255, 255, 255, 255};
};
