// Which Java runtime runs the configurator.
//
// First the runtime installed beside the configurator. An installation
// directory copied from another platform holds a runtime folder whose programs
// cannot run here; then the system's Java runs the same archive.
#pragma once

#include <string>

namespace konfigstart {

// Relative to the configurator's installation directory.
inline constexpr char kBundledRuntime[] = "JRE_1.3.1_09/bin/java";

// $JAVA_HOME/bin/java when JAVA_HOME is set and that is executable, else the
// first executable "java" in /usr/local/bin, /usr/bin and /bin (no shell, no
// PATH). Empty when there is none.
std::string SystemJava();

}  // namespace konfigstart
