/*
 * Probes JAVA_HOME and then three fixed paths with access(), so a JAVA_HOME without an executable
 * bin/java falls through to the list.
 */
#include "launcher/java_runtime.h"

#include <unistd.h>

#include <cstdlib>

namespace konfigstart {

std::string SystemJava() {
  const char* home = std::getenv("JAVA_HOME");
  if (home != nullptr && *home != '\0') {
    std::string java = std::string(home) + "/bin/java";
    if (access(java.c_str(), X_OK) == 0) return java;
  }
  for (const char* java : {"/usr/local/bin/java", "/usr/bin/java", "/bin/java"}) {
    if (access(java, X_OK) == 0) return java;
  }
  return "";
}

}  // namespace konfigstart
