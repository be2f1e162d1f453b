/**
 * The class NbCapi as a configurator written elsewhere declares it: the native
 * methods of libNbCapi.so and nothing else (no showMessage hook, no search for
 * the library beyond java.library.path).
 */
public class NbCapi {
  static {
    System.loadLibrary("NbCapi");
  }

  public native int InitPort(int model, int spare);
  public native int Exit();
  public native int SaveAllSettings();
  public native int SetAnzahlNebenstellen(int count, int spare);
  public native int SchreibeLog(String text);
  public native int GetAlleMsn(String[] msns);
  public native int SetAlleMsn(String[] msns);
  public native int GetMsns(String[] cells);
  public native int SetMsns(String[] cells);
  public native int GetAnschlussBezeichnung(String[] names);
  public native int SetAnschlussBezeichnung(String[] names);
  public native int GetEndGeraeteTyp(int[] types, int[] typesN);
  public native int SetEndGeraeteTyp(int[] types, int[] typesN);
  public native int GetAmtsHolung(boolean[] on);
  public native int SetAmtsHolung(boolean[] on);
  public native int GetCallWaitingProtection(boolean[] on);
  public native int SetCallWaitingProtection(boolean[] on);
  public native int GetAnrufBeantworter();
  public native int SetAnrufBeantworter(boolean[] ab);
  public native int GetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  public native int SetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  public native int GetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  public native int SetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  public native int GetInterneRufUmleitung(String[] numbers, int[] types);
  public native int SetInterneRufUmleitung(String[] numbers, int[] types);
  public native int GetKurzwahlen(String[] numbers, String[] names);
  public native int SetKurzwahlen(String[] numbers, String[] names);
  public native int GetRingLock(String[] periods);
  public native int SetRingLock(String[] periods);
  public native int GetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  public native int SetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  public native int GetStatistikDaten(int[] values);
  public native int GetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  public native int SetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  public native int StartMsnErmittlung();
  public native int BeendeMsnErmittlung();
  public native int GetAnzahlAnrufer();
  public native int GetAnruferListe(
      int[] slots, int[] unused2, String[] times, int[] unused4, String[] numbers);
  public native int LoescheAnruferDaten(int from, int to);
  public native int GetAnzahlVerbindungsdaten();
  public native int GetVerbindungsdaten(
      int[] slots, int[] units, String[] times, String[] durations, String[] numbers);
  public native int LoescheVerbindungsDaten(int from, int to);
  public native int IdentUpdateDatei(String path, String[] info);
  public native int Update(String path, int flags);
  public native int SpeichereNbString(boolean user, String section, String name, String value);
  public native int SpeichereNbInt(boolean user, String section, String name, int value);
  public native int LeseNbInt(boolean user, String section, String name);
  public native int LeseNbString(boolean user, String section, String name, String value);
  public native int WerksEinstellungen();
  public native int AddrOpen(String path);
  public native int AddrGetNameTelefon(int max, String[] out);
  public native int AddrAddNameTelefon(String name, String number);
  public native int GetExternSperre(
      String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);
  public native int SetExternSperre(
      String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);
  public native int Ident(String[] fields);
  public native int Waehle(int extension, int spare, String number);
  public native int Auflegen(int extension, int spare);
}
