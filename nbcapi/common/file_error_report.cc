#include "nbcapi/common/file_error_report.h"

#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/message_catalog.h"
#include "nbcapi/common/messages.h"
#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb {

void ReportFileWriteError(const std::string& path, int error) {
  const std::string reason = platform::SystemErrorText(error);
  NbLog("Datei %s kann nicht geschrieben werden: %s (%d)", path.c_str(), reason.c_str(), error);
  const std::string text = LanguageOfLocale() == MessageLanguage::kGerman
                               ? "Die Datei " + path + " kann nicht geschrieben werden.\n\n" + reason
                               : "The file " + path + " cannot be written.\n\n" + reason;
  ShowMessage(kMessageCaption, text, kMbIconExclamation);
}

}  // namespace nb
