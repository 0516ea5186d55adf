// The placement ghost of an item type that has no object yet: the board
// shows it over a build order's cell.
#pragma once

class Item;

// Draws the type centred at the world point (x, y), scroll included, in the
// engine's current colour: its layout when it has one, else its first image.
void DrawTypePreview(Item* type, float x, float y);
// Draws image index of the type's list the same way (nothing when the list
// is shorter).
void DrawTypeImage(Item* type, int index, float x, float y);
