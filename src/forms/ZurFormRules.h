#pragma once

#include "declaration/ZurBoxRules.h"
#include "forms/ZurFormDescription.h"

#include <memory>

namespace zurform {

// The rules of every box the form shows (its page's dataset, row, column,
// caption, format and formula), for the checks and the window.
std::shared_ptr<const TZurBoxRules> MakeBoxRules(const TZurFormDescription& form);

} // namespace zurform
