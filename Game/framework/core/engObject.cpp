/*
 * Stores a colour given in one of several forms, then calls OnColorChanged, even when the new
 * colour equals the old one.
 */
#include "framework/core/engObject.h"

void engColoredItem::SetColor(const TBaseColor<int>& c) {
    color.r = c.r;
    color.g = c.g;
    color.b = c.b;
    color.a = c.a;
    OnColorChanged();
}

void engColoredItem::SetColor(const TBaseColor3<int>& c) {
    color.r = c.r;
    color.g = c.g;
    color.b = c.b;
    // A colour without alpha becomes opaque; the previous alpha is not kept.
    color.a = 255;
    OnColorChanged();
}

void engColoredItem::SetColor(int r, int g, int b) {
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = 255;
    OnColorChanged();
}

void engColoredItem::SetColor(int r, int g, int b, int a) {
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    OnColorChanged();
}
