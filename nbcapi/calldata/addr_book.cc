#include "nbcapi/calldata/addr_book.h"

#include <vector>

#include "nbcapi/common/debug_log.h"

namespace nb {

// Built on the first call and shared by all books. After the columns come the unique tag, the one
// optional column and the permission to delete an invalid index.
const TableLayout& CAddrBook::Layout() {
  static const TableLayout layout{{{"BEZCHNG", 'C', 40, 0},
                                   {"FIRMA", 'C', 40, 0},
                                   {"NAME", 'C', 40, 0},
                                   {"VORNAME", 'C', 40, 0},
                                   {"ABTEILUNG", 'C', 40, 0},
                                   {"STRASSE", 'C', 40, 0},
                                   {"PLZ", 'C', 10, 0},
                                   {"ORT", 'C', 40, 0},
                                   {"KOMMENT", 'C', 80, 0},
                                   {"TELEFON", 'C', 64, 0},
                                   {"MOBILFON", 'C', 64, 0},
                                   {"TELEFAX", 'C', 64, 0},
                                   {"TRANSFER", 'C', 64, 0},
                                   {"TERMINAL", 'C', 64, 0},
                                   {"BENUTZER", 'C', 12, 0},
                                   {"PASSWORT", 'C', 12, 0},
                                   {"TRANSPROT", 'C', 1, 0},
                                   {"TERMMODE", 'C', 40, 0},
                                   {"NOTIZEN", 'C', 254, 0},
                                   {"EMAIL", 'C', 254, 0},
                                   {"HOMEPAGE", 'C', 254, 0}},
                                  {"T_BEZCHNG", "BEZCHNG", "", true, false},
                                  {"MOBILFON"},
                                  true};
  return layout;
}

// The binding order of the columns; TERMINAL and TERMMODE are not used.
std::vector<CTableField*> CAddrBook::Columns::All() {
  // CTable holds these pointers while the table is open. cols_ is destroyed before table_, so the
  // destructor's Close() has to unbind them first.
  return {&display_name, &company,  &department, &comment,  &surname,          &first_name,
          &town,         &postcode, &street,     &telephone, &fax,             &mobile,
          &transfer,     &user,     &password,   &transfer_protocol, &notes, &email, &homepage};
}

bool CAddrBook::Open(const std::string& path) {
  // Needed because CTable::Open returns true at once when a table is open and would ignore the new
  // path.
  Close();
  if (path.empty()) return false;
  if (!table_.Open(path, cols_.All())) {
    current_ = CAddrRecord();
    return false;
  }
  // Read asks has_mobile_, so it must be set before the first record is read.
  has_mobile_ = cols_.mobile.bound();
  current_ = CAddrRecord();
  if (table_.table()->Top() == 0) Read(&current_);
  ctx_.set_error_code(0);
  return true;
}

void CAddrBook::Close() {
  table_.Close(false);
  has_mobile_ = false;
}

void CAddrBook::Read(CAddrRecord* r) {
  r->display_name = cols_.display_name.GetText();
  r->company = cols_.company.GetText();
  r->department = cols_.department.GetText();
  r->surname = cols_.surname.GetText();
  r->first_name = cols_.first_name.GetText();
  r->street = cols_.street.GetText();
  r->postcode = cols_.postcode.GetText();
  r->town = cols_.town.GetText();
  r->telephone = cols_.telephone.GetText();
  r->mobile = has_mobile_ ? cols_.mobile.GetText() : std::string();
  r->fax = cols_.fax.GetText();
  r->comment = cols_.comment.GetText();
  r->transfer = cols_.transfer.GetText();
  r->user = cols_.user.GetText();
  r->password = cols_.password.GetText();
  r->transfer_protocol = cols_.transfer_protocol.GetText();
  r->notes = cols_.notes.GetText();
  r->email = cols_.email.GetText();
  r->homepage = cols_.homepage.GetText();
}

void CAddrBook::Write(const CAddrRecord& r) {
  cols_.display_name.SetText(r.display_name);
  cols_.company.SetText(r.company);
  cols_.department.SetText(r.department);
  cols_.surname.SetText(r.surname);
  cols_.first_name.SetText(r.first_name);
  cols_.street.SetText(r.street);
  cols_.postcode.SetText(r.postcode);
  cols_.town.SetText(r.town);
  cols_.telephone.SetText(r.telephone);
  cols_.mobile.SetText(r.mobile);  // unbound without the column: no effect
  cols_.fax.SetText(r.fax);
  cols_.comment.SetText(r.comment);
  cols_.transfer.SetText(r.transfer);
  cols_.user.SetText(r.user);
  cols_.password.SetText(r.password);
  cols_.transfer_protocol.SetText(r.transfer_protocol);
  cols_.notes.SetText(r.notes);
  cols_.email.SetText(r.email);
  cols_.homepage.SetText(r.homepage);
}

// A listing starts here and goes on with Next from the position this leaves. Record numbers start
// at 1, so 0 is free to mean none.
int CAddrBook::First(CAddrRecord* record) {
  if (!table_.is_open()) return 0;
  int rc = table_.table()->Top();
  ctx_.set_error_code(0);
  if (rc != 0) return 0;
  Read(record);
  return static_cast<int>(table_.table()->RecNo());
}

int CAddrBook::Next(CAddrRecord* record) {
  if (!table_.is_open()) return 0;
  int rc = table_.table()->Skip();
  ctx_.set_error_code(0);
  if (rc != 0) return 0;
  Read(record);
  return static_cast<int>(table_.table()->RecNo());
}

int CAddrBook::Add(const CAddrRecord& record) {
  if (!table_.is_open()) return kNotOpen;
  dbase::Table* t = table_.table();
  if (t->AppendStart() != 0) return kRefused;
  Write(record);
  const std::string key = StoredKey();
  int rc = t->Append();
  t->Flush();
  ctx_.set_error_code(0);
  if (rc == 0) return kAdded;
  if (rc != dbase::kUnique) return kRefused;
  // The name exists. A deleted record of that name is revived with the new
  // texts; a live one stays as it is.
  if (t->Seek(key) == 0 && t->Deleted()) {
    uint32_t recno = t->RecNo();
    t->Recall();
    std::vector<uint8_t> saved(t->Record(), t->Record() + t->RecWidth());
    Write(record);
    const int written = t->Write(recno);
    if (written == dbase::kUnique) std::copy(saved.begin(), saved.end(), t->Record());
    if (written == 0) {
      NbLog("Adressbuch: gelöschter Eintrag %s wiederbelebt", record.display_name.c_str());
    }
  }
  ctx_.set_error_code(0);
  return kExists;
}

std::string CAddrBook::StoredKey() {
  const dbase::Field* field = table_.table()->GetField("BEZCHNG");
  return std::string(reinterpret_cast<const char*>(field->Ptr()), field->Width());
}

bool CAddrBook::Find(const std::string& name) {
  dbase::Table* t = table_.table();
  // A record marked deleted (by another program, or by a Remove whose pack
  // failed) is no contact: whatever is written into it goes with the next pack.
  for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
    if (!t->Deleted() && cols_.display_name.GetText() == name) return true;
  }
  ctx_.set_error_code(0);
  return false;
}

int CAddrBook::Change(const std::string& old_name, const std::string& name,
                      const std::string& telephone) {
  if (!table_.is_open()) return kNotOpen;
  if (!Find(old_name)) return kMissing;
  dbase::Table* t = table_.table();
  uint32_t recno = t->RecNo();
  CAddrRecord record;
  Read(&record);
  std::vector<uint8_t> saved(t->Record(), t->Record() + t->RecWidth());
  record.display_name = name;
  record.telephone = telephone;
  Write(record);
  const std::string key = StoredKey();
  int rc = t->Write(recno);
  if (rc != 0) std::copy(saved.begin(), saved.end(), t->Record());  // nothing to flush later
  ctx_.set_error_code(0);
  if (rc == 0) return kAdded;
  if (rc != dbase::kUnique) return kRefused;
  // The name is taken. A deleted record that holds it gives way: it is
  // revived with the renamed contact, whose own record is deleted instead.
  if (t->Seek(key) != 0 || !t->Deleted()) {
    ctx_.set_error_code(0);
    return kExists;
  }
  const uint32_t holder = t->RecNo();
  saved.assign(t->Record(), t->Record() + t->RecWidth());
  Write(record);
  rc = t->Write(holder);
  if (rc == 0) rc = t->Recall();
  if (rc == 0) rc = t->Go(recno);
  if (rc == 0) rc = t->Delete();
  if (rc != 0 && t->RecNo() == holder) std::copy(saved.begin(), saved.end(), t->Record());
  ctx_.set_error_code(0);
  if (rc != 0) return kRefused;
  NbLog("Adressbuch: gelöschter Eintrag %s wiederbelebt mit %s", name.c_str(), old_name.c_str());
  return kAdded;
}

// Delete acts on the record Find stopped at and only marks it; Pack then takes it out of the file.
// Record numbers handed out earlier may name other contacts afterwards. kRefused can come from
// either step.
int CAddrBook::Remove(const std::string& name) {
  if (!table_.is_open()) return kNotOpen;
  if (!Find(name)) return kMissing;
  dbase::Table* t = table_.table();
  int rc = t->Delete();
  if (rc == 0) rc = t->Pack();
  ctx_.set_error_code(0);
  return rc == 0 ? kAdded : kRefused;
}

}  // namespace nb
