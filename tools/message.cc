// nbctl message N...: prints the texts of numbered messages as the user sees
// them (main text, a blank line, the second text), in the locale's language.
#include <cstdio>
#include <string>
#include <vector>

#include "nbcapi/common/messages.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

bool ParseNumber(const std::string& word, int* number) {
  if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *number = std::stoi(word);
  return true;
}

int RunMessage(const Args& args) {
  if (args.words.empty()) return UsageError("message needs at least one message number");
  std::vector<int> numbers;
  for (const std::string& w : args.words) {
    int n = 0;
    if (!ParseNumber(w, &n)) return UsageError("not a message number: " + w);
    numbers.push_back(n);
  }
  int rc = kExitOk;
  for (int n : numbers) {
    std::string main = MessageText(n);
    if (main.empty()) {
      std::fprintf(stderr, "nbctl: message %d has no text\n", n);
      rc = kExitFailed;
      continue;
    }
    std::printf("%d: %s\n\n%s\n", n, main.c_str(), MessageText(n + 1000).c_str());
  }
  return rc;
}

}  // namespace

NB_NBCTL_VERB(message, "message N...  (texts of numbered messages)", RunMessage);

}  // namespace nb::tool
