// The placement rules of the level map the editor holds: the planets it may
// be used on, the distance from the start point, the depth band, and
// whether it is ready and required. Every change goes straight into the
// world's level properties; saving is the editor's business.
#pragma once

#include "ui/EditPropertiesDialog.h"

class World;

class PropertiesDialog : public EditPropertiesDialog {
public:
    // Not owned; a new dialog for every showing.
    explicit PropertiesDialog(World* world_);

    // The rows, read from the level properties.
    void Open() override;
    void OnPropertyChanged(int index) override;

    World* world = nullptr;
};
