#pragma once
// The fixed registration of text keys: the four lists of dotted keys whose texts the main window copies
// into the translator at start and at every change of language, and the main window's own translation
// set for the keys that no unit keeps in a table of its own.

#include <QString>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "kv_Translator.h"

namespace TolvMain {

// The four lists, in registration order (24, 455, 131 and 78 keys).
std::array<std::span<const char* const>, 4> registeredTextKeys();

// The main window's texts of the listed keys that no unit's table holds, "\n" written as an escape.
std::span<const kvtr::Text> mainKeyTexts();

using TextPairs = std::vector<std::pair<QString, QString>>;
// Every table the window's translation set takes the listed keys' texts from, in the language: the
// units' own tables (TolvGlobal::textTables), then mainKeyTexts. A listed key belongs to one of them.
std::vector<TextPairs> keyTextTables(int language);

}  // namespace TolvMain
