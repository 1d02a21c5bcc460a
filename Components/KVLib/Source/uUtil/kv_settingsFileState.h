#pragma once
// Whether the program's settings file has been named (utl::SettingsFile::init): a library used without
// the program's start has none, and a reader that may run there reads no setting then.

namespace utl {

bool settingsFileInitialized();

}  // namespace utl
