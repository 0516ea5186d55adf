// The dwarves' skill types of "data/skills.xml". For now what the options
// call after a change of language; the skill types come with the dwarves.
#pragma once

// Reads the skill texts again for the current language; with no skill types
// read there are none to refresh.
inline void RefreshSkillTexts() {}
