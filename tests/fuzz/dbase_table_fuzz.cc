// Table open and listing on arbitrary bytes as a table (.dbf) and its index
// (.mdx). Input: a 4-byte little-endian length n, then n bytes of table, then
// the index bytes (none when the input ends: the index is then missing).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/common/little_endian.h"
#include "nbcapi/platform/dbase_table.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nbdbf-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return dir;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ListAll(nb::dbase::Table* t) {
  int n = 0;
  for (int rc = t->Top(); rc == 0 && n < 100000; rc = t->Skip(), ++n) {
    for (const auto& f : t->fields()) (void)f->Long();
    (void)t->Deleted();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dbf = Dir() + "/t.dbf", mdx = Dir() + "/t.mdx";
  unlink(dbf.c_str());
  unlink(mdx.c_str());
  size_t n = size >= 4 ? nb::LoadLe32(data) : 0;
  if (size < 4) {
    Put(dbf, data, size);
  } else {
    n = n > size - 4 ? size - 4 : n;
    Put(dbf, data + 4, n);
    if (4 + n < size) Put(mdx, data + 4 + n, size - 4 - n);
  }
  {
    // The engine, read-only: as found.
    nb::dbase::Context ctx;
    ctx.set_read_only(true);
    if (auto t = nb::dbase::Table::Open(&ctx, dbf)) {
      (void)t->RecCount();
      ListAll(t.get());
      if (nb::dbase::Index* idx = t->OpenIndex()) {
        std::string reason;
        idx->FullCheck(&reason);
        t->SelectTag(idx->tag());
        ListAll(t.get());
        (void)t->Seek("0");
      }
    }
  }
  {
    // The incoming call list: open (which may rebuild the index), list, add.
    nb::CIncomingCallList list;
    if (list.Open(dbf)) {
      nb::CIncomingCall c;
      int k = 0;
      for (int32_t r = list.First(&c); r > 0 && k < 100000; r = list.Next(&c)) ++k;
      list.Add(c);
      (void)list.Count();
      list.Delete(1);
    }
  }
  return 0;
}
