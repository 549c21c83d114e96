// Marks a function as an export of the library (everything else is hidden).
#pragma once

#define VELMOTION_EXPORT __attribute__((visibility("default")))
