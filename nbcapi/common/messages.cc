#include "nbcapi/common/messages.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "nbcapi/common/message_catalog.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/platform/mutex.h"

namespace nb {
namespace {

Mutex g_mu;
// Loaded on first use, in the locale's language (the other one when that
// catalog is missing); kept for the life of the process.
std::shared_ptr<const MessageCatalog> g_catalog GUARDED_BY(g_mu);

std::shared_ptr<const MessageCatalog> LoadForLocale() {
  MessageLanguage wanted = LanguageOfLocale();
  MessageLanguage other =
      wanted == MessageLanguage::kGerman ? MessageLanguage::kEnglish : MessageLanguage::kGerman;
  auto catalog = std::make_shared<MessageCatalog>();
  std::string path;
  std::vector<std::string> errors;
  bool found = LoadMessageCatalog(wanted, catalog.get(), &path, &errors) ||
               LoadMessageCatalog(other, catalog.get(), &path, &errors);
  // A damaged or missing catalog is an installation fault: say so once, on
  // standard error, since the user will miss the messages.
  for (const std::string& e : errors) {
    std::fprintf(stderr, "nbcapi: message catalog %s: %s\n", path.c_str(), e.c_str());
  }
  if (!found) {
    std::fprintf(stderr, "nbcapi: no message catalog (%s) found in:\n", CatalogFileName(wanted));
    for (const std::string& folder : CatalogFolders()) {
      std::fprintf(stderr, "nbcapi:   %s\n", folder.c_str());
    }
  }
  return catalog;
}

std::shared_ptr<const MessageCatalog> Catalog() {
  MutexLock lock(&g_mu);
  if (!g_catalog) g_catalog = LoadForLocale();
  return g_catalog;
}

}  // namespace

namespace internal {
void ResetMessageTexts() {
  MutexLock lock(&g_mu);
  g_catalog.reset();
}
}  // namespace internal

std::string MessageText(int number) {
  std::shared_ptr<const MessageCatalog> catalog = Catalog();
  auto it = catalog->find(number);
  return it != catalog->end() ? it->second : std::string();
}

int ProgError(int number, unsigned box_type, unsigned extra_flags) {
  std::string main = MessageText(number);
  if (main.empty()) return -1;
  std::string second = number <= INT_MAX - 1000 ? MessageText(number + 1000) : std::string();
  return ShowMessage(kMessageCaption, main + "\n\n" + second, box_type | extra_flags, number);
}

}  // namespace nb
