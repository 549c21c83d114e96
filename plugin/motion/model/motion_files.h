// Readers of one motion entry and one expression entry of the JSON form,
// shared by the motion and expression files and the JSON model loader.
#pragma once

#include "plugin/motion/model/model_data.h"

namespace velmotion {

struct JsonNode;

void ReadMotionEntry(const JsonNode& entry, Motion* motion);
void ReadExpressionEntry(const JsonNode& entry, Expression* expression);

}  // namespace velmotion
