// A creature's tools from its description's "ani_tools" list: each tool a
// name and the slot attachments that show it, plus the name of the tool
// shown now.
#pragma once

#include <string>

class ToolSet {
public:
    bool Empty() const { return true; }

    // The name of the tool shown; empty for none.
    std::string shown;
};
