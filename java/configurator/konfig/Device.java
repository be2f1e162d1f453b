package konfig;

/**
 * The telephone system as the configurator reaches it: the native methods of
 * the library class NbCapi, under their own names, with the library's results
 * (see NbCapi.java for what each result means).
 *
 * <p>Only the {@link Worker}'s thread calls these methods; the implementation
 * refuses a call from the event dispatch thread.
 */
public interface Device {
  /** Message box flags and answers, with the library's (Windows) values. */
  int MB_YESNO = 0x4;
  int MB_ICONSTOP = 0x10;
  int MB_ICONQUESTION = 0x20;
  int MB_ICONEXCLAMATION = 0x30;
  int IDOK = 1;
  int IDYES = 6;
  int IDNO = 7;

  /** Shows the library's messages and questions; returns IDOK, IDYES or IDNO. */
  interface MessagePresenter {
    int show(String caption, String text, int flags);
  }

  /** From now on every message of the library goes to `presenter`. */
  void presentMessagesWith(MessagePresenter presenter);

  int InitPort(int model, int spare);
  int Exit();
  int SaveAllSettings();
  int SetAnzahlNebenstellen(int count, int spare);
  int SchreibeLog(String text);
  int GetAlleMsn(String[] msns);
  int SetAlleMsn(String[] msns);
  int GetMsns(String[] cells);
  int SetMsns(String[] cells);
  int GetAnschlussBezeichnung(String[] names);
  int SetAnschlussBezeichnung(String[] names);
  int GetEndGeraeteTyp(int[] types, int[] typesN);
  int SetEndGeraeteTyp(int[] types, int[] typesN);
  int GetAmtsHolung(boolean[] on);
  int SetAmtsHolung(boolean[] on);
  int GetCallWaitingProtection(boolean[] on);
  int SetCallWaitingProtection(boolean[] on);
  int GetAnrufBeantworter();
  int SetAnrufBeantworter(boolean[] ab);
  int GetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  int SetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  int GetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  int SetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  int GetInterneRufUmleitung(String[] numbers, int[] types);
  int SetInterneRufUmleitung(String[] numbers, int[] types);
  int GetKurzwahlen(String[] numbers, String[] names);
  int SetKurzwahlen(String[] numbers, String[] names);
  int GetRingLock(String[] periods);
  int SetRingLock(String[] periods);
  int GetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  int SetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  int GetStatistikDaten(int[] values);
  int GetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  int SetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  int StartMsnErmittlung();
  int BeendeMsnErmittlung();
  int GetAnzahlAnrufer();
  int GetAnruferListe(int[] slots, int[] unused2, String[] times, int[] unused4, String[] numbers);
  int GetAnruferListeNr(int[] slots, String[] times, String[] numbers, int[] records);
  int LoescheAnruferDaten(int from, int to);
  int GetAnzahlVerbindungsdaten();
  int GetVerbindungsdaten(int[] slots, int[] units, String[] times, String[] durations, String[] numbers);
  int GetVerbindungsdatenNr(int[] slots, int[] units, String[] times, String[] durations, String[] numbers, int[] records);
  int LoescheVerbindungsDaten(int from, int to);
  int IdentUpdateDatei(String path, String[] info);
  int Update(String path, int flags);
  int SpeichereNbString(boolean user, String section, String name, String value);
  int SpeichereNbInt(boolean user, String section, String name, int value);
  int LeseNbInt(boolean user, String section, String name);
  int LeseNbString(boolean user, String section, String name, String value);
  int WerksEinstellungen();
  int AddrOpen(String path);
  int AddrGetNameTelefon(int max, String[] out);
  int AddrAddNameTelefon(String name, String number);
  int AddrSetNameTelefon(String oldName, String name, String number);
  int AddrDelNameTelefon(String name);
  int AddrFindName(String number, String[] name);
  int AddrImport(String path, String format, int[] counts, String[] duplicates);
  int AddrExport(String path, String format);
  /** COM port flags of GetComPorts. */
  int COM_USER_MAPPED = 1;
  int COM_PRESENT = 2;
  int COM_MAY_OPEN = 4;
  int COM_HELD = 8;
  int GetComPorts(int[] numbers, String[] devices, String[] byIds, int[] flags, String[] groups);
  int InitPortCom(int model, int comPort);
  int GetExternSperre(String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);
  int SetExternSperre(String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);
  int Ident(String[] fields);
  int Waehle(int extension, int spare, String number);
  int Auflegen(int extension, int spare);
}
