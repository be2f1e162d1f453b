// The address book: the user's contacts in a dBASE table whose unique key is
// the display name ("BEZCHNG"), listed in ascending order of that name.
//
// Threads: used only from the thread of the entry point that calls it.
#pragma once

#include <string>

#include "nbcapi/calldata/call_table.h"

namespace nb {

// One contact; every text in UTF-8.
struct CAddrRecord {
  std::string display_name, company, department, surname, first_name, street, postcode, town,
      telephone, mobile, fax, comment, transfer, user, password, transfer_protocol, notes, email,
      homepage;
};

class CAddrBook {
 public:
  // Results of Add, Change and Remove.
  enum AddResult { kAdded = 0, kExists = 1, kNotOpen = 2, kRefused = 3, kMissing = 4 };

  CAddrBook() = default;
  ~CAddrBook() { Close(); }
  CAddrBook(const CAddrBook&) = delete;
  CAddrBook& operator=(const CAddrBook&) = delete;

  // The 21 columns; tag T_BEZCHNG on BEZCHNG, unique.
  static const TableLayout& Layout();

  // Opens the table at `path`, creating it with its index when missing and
  // rebuilding a missing, invalid or non-unique index. A table that lacks
  // "MOBILFON" opens (mobile numbers then read empty); one that lacks any
  // other column does not, and stays as it is. The first record becomes the
  // current record.
  bool Open(const std::string& path);
  void Close();
  bool is_open() const { return table_.is_open(); }
  bool has_mobile() const { return has_mobile_; }
  const CAddrRecord& current() const { return current_; }

  // The first (next) record in name order into `*record`: its record number,
  // or 0 when there is none (or the book is not open).
  int First(CAddrRecord* record);
  int Next(CAddrRecord* record);
  // Appends a contact: kAdded; kExists when the display name is taken (a
  // deleted record of that name is revived with the new texts); kNotOpen;
  // kRefused when the table refused the append or the write.
  int Add(const CAddrRecord& record);
  // Gives the contact named `old_name` the display name `name` and the
  // telephone number `telephone`, keeping its other texts: kAdded (0);
  // kExists when another contact has `name` (nothing changed); kMissing when
  // no live contact is named `old_name` (a record marked deleted is none);
  // kNotOpen; kRefused. A deleted record holding `name` is revived with the
  // contact's texts, and the contact's own record is deleted: kAdded.
  int Change(const std::string& old_name, const std::string& name, const std::string& telephone);
  // Removes the live contact named `name` and packs the table: kAdded (0);
  // kMissing; kNotOpen; kRefused when the table refused the deletion.
  int Remove(const std::string& name);

 private:
  // Goes to the live contact named `name` (as read back): true when found.
  bool Find(const std::string& name);
  // The display name as the record buffer holds it, for Seek.
  std::string StoredKey();
  struct Columns {
    CTableField display_name{"BEZCHNG"}, company{"FIRMA"}, department{"ABTEILUNG"},
        comment{"KOMMENT"}, surname{"NAME"}, first_name{"VORNAME"}, town{"ORT"}, postcode{"PLZ"},
        street{"STRASSE"}, telephone{"TELEFON"}, fax{"TELEFAX"}, mobile{"MOBILFON"},
        transfer{"TRANSFER"}, user{"BENUTZER"}, password{"PASSWORT", true},
        transfer_protocol{"TRANSPROT"}, notes{"NOTIZEN"}, email{"EMAIL"}, homepage{"HOMEPAGE"};
    std::vector<CTableField*> All();
  };
  void Read(CAddrRecord* record);
  void Write(const CAddrRecord& record);

  dbase::Context ctx_;
  CTable table_{&ctx_, &Layout()};
  Columns cols_;
  CAddrRecord current_;
  bool has_mobile_ = false;
};

}  // namespace nb
