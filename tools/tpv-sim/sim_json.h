#pragma once

#include <nlohmann/json.hpp>

namespace tpvsim {

// Ordered, so that bodies go out with their keys in the order they were built.
using Json = nlohmann::ordered_json;

}  // namespace tpvsim
