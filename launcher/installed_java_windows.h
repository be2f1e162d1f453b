// The Java runtime installed on this Windows machine, for a configurator
// whose own runtime folder is missing.
#pragma once

#include <string>

namespace konfigstart {

// javaw.exe of %JAVA_HOME% when that exists, else of the runtime the JavaSoft
// registry keys name as current ("JRE", "Java Runtime Environment", then the
// JDK keys, each under HKEY_LOCAL_MACHINE in the view of either bitness).
// Empty when there is none.
std::wstring InstalledJavaw();

}  // namespace konfigstart
