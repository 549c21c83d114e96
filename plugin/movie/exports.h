// Marks a function as an export of the library (everything else is hidden).
#pragma once

#define TXMOVIE_EXPORT extern "C" __attribute__((visibility("default")))
